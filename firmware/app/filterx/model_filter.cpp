// Placeholder until the modelled types are built: every modelled type passes its input through.
#include "model_filter.h"

void model_init(ModelFilterState& s, uint8_t channel) {
    s.type = FT_ACID_LADDER;
    s.channel = channel;
}
void model_setup(ModelFilterState& s, const FilterParams& p) { s.type = p.type; }
void model_process(ModelFilterState&, int32_t*, int32_t) {}
void model_copy(ModelFilterState& to, const ModelFilterState& from) { to.type = from.type; }
void model_reset(ModelFilterState&) {}
void model_assign_memory(ModelFilterState&, int16_t*, int32_t) {}
