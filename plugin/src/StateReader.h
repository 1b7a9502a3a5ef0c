// A reader of JUCE's value-tree stream format that trusts no size in the data: every count and
// length is checked against the bytes that remain, nesting is limited, and nothing is allocated
// beyond the size of the input.
#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <cstddef>

namespace vorna {

// Larger inputs are refused whole.
constexpr size_t kMaxStateBytes = size_t(64) << 20;

// A tree of type `type` with those of its properties whose names are in `keys` (other properties
// and children are skipped); an invalid tree when the input is not a complete, well-formed tree
// header and property list, or the type differs.
juce::ValueTree readStateTree(const void* data, size_t size, const juce::Identifier& type,
                              const juce::Array<juce::Identifier>& keys);

}  // namespace vorna
