// Reading the renderer's input files (patches, MIDI files) whole, regular files only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "result.h"

// The bytes of the regular file at path, refused beyond max_bytes. Folders, named pipes and
// devices are refused without waiting for them.
Result<std::vector<uint8_t>> read_input_file(const std::string& path, uint64_t max_bytes);
