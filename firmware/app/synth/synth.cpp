// The synthesizer's side of the edited patch: the published copies it plays from, and its tempo.
#include "synth.h"

#include "bytes.h"

namespace {

// Hands patches to the audio path through two published copies and a working one. Publishing
// overwrites the older copy and advances a generation; taking compares generations and copies the
// newer one. Resets have their own counter pair, taken separately.
SynthPatches g_patches;
SynthTempo g_tempo;

constexpr int32_t kStartBpm = 120;

}  // namespace

void synth_init() {
    // Zeroed counters equal their taken twins, so nothing counts as new before the first publish.
    fill_bytes(reinterpret_cast<uint8_t*>(&g_patches), 0, int32_t(sizeof g_patches));
    copy_bytes(g_patches.working, default_image(), PATCH_BYTES);
    copy_bytes(g_patches.published[0], default_image(), PATCH_BYTES);
    copy_bytes(g_patches.published[1], default_image(), PATCH_BYTES);
    synth_set_tempo(kStartBpm);
}

void synth_publish(const uint8_t* image, bool whole_patch) {
    uint8_t older = uint8_t(g_patches.newest ^ 1);
    copy_bytes(g_patches.published[older], image, PATCH_BYTES);
    // Switched only after the copy, so synth_published_patch returns the previous image until
    // then.
    g_patches.newest = older;
    ++g_patches.publish_generation;
    if (whole_patch) ++g_patches.reset_generation;
}

bool synth_reset_arrived() { return g_patches.taken_reset_generation != g_patches.reset_generation; }

void synth_take_reset() { g_patches.taken_reset_generation = g_patches.reset_generation; }

bool synth_take_patch() {
    // Several publishes between two takes collapse into one copy of the latest.
    if (g_patches.taken_publish_generation == g_patches.publish_generation) return false;
    copy_bytes(g_patches.working, synth_published_patch(), PATCH_BYTES);
    g_patches.taken_publish_generation = g_patches.publish_generation;
    return true;
}

void synth_set_tempo(int32_t bpm) {
    g_tempo.bpm_x100 = bpm * 100;
    // Multiplying before dividing keeps precision: 120 BPM gives 12000, then 389410.
    g_tempo.rate_q33 = uint64_t(g_tempo.bpm_x100) * 0x44000000000ull / 0x218711a000ull;
}

const SynthPatches& synth_patches() { return g_patches; }
const uint8_t* synth_published_patch() { return g_patches.published[g_patches.newest]; }

const SynthTempo& synth_tempo() { return g_tempo; }
