// The fixed NRPN numbers of the parameters: a number, once given, always names the same one.
#pragma once

#include <stdint.h>

constexpr int32_t NRPN_COUNT = 370;
constexpr int32_t NRPN_NONE = 16383;

// The parameter an NRPN number names, -1 for none.
int32_t nrpn_param(int32_t nrpn);
// The NRPN number of parameter p, NRPN_NONE for none.
int32_t param_nrpn(int32_t p);
