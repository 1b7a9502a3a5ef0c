// Identifiers taken from the engine's parameter table, the one source of truth for them.
#include "ParamIds.h"

#include "EngineParams.h"

namespace vorna {

namespace {

const char* const kIdentifiers[] = {
#define P(id, IDENT, ...) #IDENT,
#include "params.def"
#undef P
};

static_assert(int(std::size(kIdentifiers)) == kParamCount, "one identifier per parameter");

}  // namespace

const char* paramIdentifier(int n) { return n >= 0 && n < kParamCount ? kIdentifiers[n] : ""; }

}  // namespace vorna
