// The one buffer through which all variable-length byte data enters and leaves the engine.
#include "exchange.h"

namespace {

uint8_t g_exchange[EXCHANGE_BYTES];

}  // namespace

uint8_t* exchange_buffer() { return g_exchange; }
