// The engine's parameter identifiers ("A_POS", "E1_ATTACK"), by parameter number.
#pragma once

namespace vorna {

// The identifier of engine parameter n, or "" outside 0..424.
const char* paramIdentifier(int n);

}  // namespace vorna
