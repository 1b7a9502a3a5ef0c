// The engine's parameter identifiers ("A_POS", "E1_ATTACK"), by parameter number.
#pragma once

namespace vorna {

// The identifier of engine parameter n, or "" for a number outside the table.
const char* paramIdentifier(int n);

}  // namespace vorna
