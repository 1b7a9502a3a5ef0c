// The engine's parameter count and the parameter numbers the plug-in uses by name, from the
// engine's parameter table.
#pragma once

#include <iterator>

namespace vorna {

namespace param {

// Every engine parameter by its identifier (param::TEMPO is the tempo's number).
enum Number : int {
#define P(id, IDENT, ...) IDENT = id,
#include "params.def"
#undef P
};

// The table's parameter numbers, one per row in number order.
inline constexpr int kRows[] = {
#define P(id, ...) id,
#include "params.def"
#undef P
};

}  // namespace param

constexpr int kParamCount = int(std::size(param::kRows));
static_assert(param::kRows[kParamCount - 1] == kParamCount - 1, "parameters are numbered 0 to count - 1");
constexpr int kClearAllMarks = kParamCount;  // the sw_clear_changed argument that clears every mark
constexpr int kTempoParam = param::TEMPO;
constexpr int kBendRangeParam = param::BEND_RANGE;

}  // namespace vorna
