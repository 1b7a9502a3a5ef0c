// Identifiers taken from the engine's parameter table, the one source of truth for them.
#include "ParamIds.h"

namespace vorna {

namespace {

const char* const kIdentifiers[] = {
#define P(id, IDENT, ...) #IDENT,
#include "params.def"
#undef P
};

constexpr int kCount = int(sizeof(kIdentifiers) / sizeof(kIdentifiers[0]));
static_assert(kCount == 425, "the plug-in expects 425 engine parameters");

}  // namespace

const char* paramIdentifier(int n) { return n >= 0 && n < kCount ? kIdentifiers[n] : ""; }

}  // namespace vorna
