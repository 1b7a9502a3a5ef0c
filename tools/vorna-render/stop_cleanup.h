// Removal of the unfinished output file when a signal stops the renderer part-way.
#pragma once

#include <string>

// From now on SIGHUP, SIGINT and SIGTERM delete the file at path before they end the process, and a
// file-size limit fails the write that reaches it (an error the renderer reports) instead of
// ending the process.
void remove_on_stop(const std::string& path);
// The file is finished or already gone: the signals end the process without deleting anything.
void keep_on_stop();
