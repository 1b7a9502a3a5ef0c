// The voice filter's driver: the cutoff sum, the stereo offset and its flag, the right channel's
// start and shared set-up, and the clearing when the voices fall silent.
#include <cstring>
#include <random>
#include <vector>

#include "engine/render.h"
#include "engine/voice_filter.h"
#include "engine_fixture.h"
#include "synth/matrix_slots.h"
#include "synth/param_table.h"

namespace {

// A patch image to hand the driver: the default sound with a few fields set.
struct Patch {
    // A private copy of the default image, so changes for one case cannot reach another. The
    // setters return the patch itself, which lets calls be chained.
    uint8_t image[PATCH_BYTES];
    Patch() { std::memcpy(image, default_image(), PATCH_BYTES); }
    Patch& u8(int32_t p, uint8_t v) { image[param_offset(p)] = v; return *this; }
    Patch& u16(int32_t p, uint16_t v) {
        // Two-byte fields are stored low byte first, whatever the byte order of the host.
        image[param_offset(p)] = uint8_t(v);
        image[param_offset(p) + 1] = uint8_t(v >> 8);
        return *this;
    }
};

ModBlock block_of(int32_t cutoff, int32_t offset, int32_t env2_q30 = 0) {
    ModBlock m{};
    m.sub_blocks = SUB_BLOCKS;
    m.filter_stereo = offset != 0;
    // Every sub-block gets the same frame, so the cutoff holds still through the block and the
    // parameters read afterwards apply to all of it.
    for (ModSubBlock& sb : m.sub) sb.filter = FilterFrame{cutoff, 20000, 0, 0, 65535, offset, env2_q30};
    return m;
}

std::vector<int32_t> noise(uint32_t seed) {
    std::mt19937 random(seed);
    std::vector<int32_t> x(MAX_BLOCK);
    // Values run from -2^25 to 2^25 - 1, about +-2.0 with 24 fraction bits. The fixed seed makes
    // each run repeat the same input.
    for (int32_t& v : x) v = int32_t(random() % (1u << 26)) - (1 << 25);
    return x;
}

TEST(VoiceFilter, CutoffSumsKnobKeyTrackingAndEnv2) {
    const struct { uint8_t keytrack; int32_t note; int16_t env2; int32_t env2_level; int32_t added; } cases[] = {
        {0, 80, 0, 0, 0},
        {1, 44, 0, 0, 12 * 0x20000},                    // twelve semitones above note 32
        {1, 20, 0, 0, -12 * 0x20000},
        {0, 60, 16384, 1 << 29, (1 << 24) / 2 / 2},     // half the amount at half the level
        {0, 60, -32768, 1 << 30, -(1 << 24)},           // the whole range down
    };
    for (const auto& c : cases) {
        VoiceFilter f;
        voice_filter_init(f);
        Patch p;
        p.u8(KEYTRACK, c.keytrack).u16(ENV2_CUTOFF, uint16_t(c.env2));
        const ModBlock m = block_of(0x800000, 0, c.env2_level);
        std::vector<int32_t> x = noise(1);
        // The bus is mono, so no right channel buffer is needed.
        filter_block(f, FilterBlockInput{p.image, &m, c.note, false}, x.data(), nullptr, 16);
        EXPECT_EQ(f.svf[0].params.cutoff, 0x800000 + c.added) << "note " << c.note << " env2 " << c.env2;
    }
}

TEST(VoiceFilter, StereoOffsetSplitsTheChannelsAndNoOffsetSharesTheLeftSetUp) {
    Patch p;
    const std::vector<int32_t> x = noise(2);
    for (int32_t offset : {0, 0x100000}) {
        VoiceFilter f;
        voice_filter_init(f);
        const ModBlock m = block_of(0x900000, offset);
        // Both channels get identical input, so a difference in the output can only come from the
        // filter settings.
        std::vector<int32_t> left = x, right = x;
        filter_block(f, FilterBlockInput{p.image, &m, 60, true}, left.data(), right.data(), MAX_BLOCK);
        if (offset == 0) {
            EXPECT_EQ(left, right);
            EXPECT_EQ(f.svf[1].g1, f.svf[0].g1);
            EXPECT_EQ(f.svf[1].d2, f.svf[0].d2);
        } else {
            EXPECT_NE(left, right);
            // The offset is applied in full to each side, in opposite directions: 0x800000 on the
            // left and 0xa00000 on the right, twice the offset apart.
            EXPECT_EQ(f.svf[0].params.cutoff, 0x900000 - offset);
            EXPECT_EQ(f.svf[1].params.cutoff, 0x900000 + offset);
        }
    }
}

TEST(VoiceFilter, RightChannelStartsFromTheLeftWhenTheBusTurnsStereo) {
    VoiceFilter f;
    voice_filter_init(f);
    Patch p;
    const ModBlock m = block_of(0x900000, 0);
    std::vector<int32_t> left = noise(3), right(MAX_BLOCK, 0);
    // This mono block charges the left integrators while the right ones stay at zero, which makes
    // the two channels differ before the bus turns stereo.
    filter_block(f, FilterBlockInput{p.image, &m, 60, false}, left.data(), right.data(), MAX_BLOCK);
    ASSERT_NE(f.svf[0].stage[0].low, 0);
    EXPECT_EQ(f.svf[1].stage[0].low, 0) << "a mono bus leaves the right channel alone";
    const SvfState before = f.svf[0];
    left = noise(4);
    right = left;
    filter_block(f, FilterBlockInput{p.image, &m, 60, true}, left.data(), right.data(), MAX_BLOCK);
    // With equal input and no offset the outputs match only if the right channel took over the
    // left's state; starting from zero it would differ at first.
    EXPECT_EQ(left, right) << "the right channel went on from the left's integrators";
    // Shows that the left filter moved on during the second block, so the match above is not that
    // of two idle filters.
    EXPECT_NE(std::memcmp(&before.stage, &f.svf[0].stage, sizeof before.stage), 0);
}

TEST(VoiceFilter, StereoFlagNeedsARoutedSourceAndAnOffsetOrAModulatedOffset) {
    // The destination number comes from the parameter table, so the test follows the table if its
    // numbering changes.
    const uint8_t dest = param_table_desc(FILTER_STEREO).dest;
    // Fills matrix slot 3: field 0 is the source, field 1 the destination and field 2 the signed
    // amount.
    auto slot = [](Patch& p, uint8_t source, uint8_t to, int16_t amount) {
        p.u8(matrix_slot_param(3, 0), source).u8(matrix_slot_param(3, 1), to).u16(matrix_slot_param(3, 2), uint16_t(amount));
    };
    // The false cases each take one condition away from a case that is true: the routing from
    // off_centre, and the source, the amount or the destination from modulated.
    Patch centred, off_centre, tiny, routed_off, modulated, no_source, no_amount, other_dest;
    off_centre.u16(FILTER_STEREO, 60000);
    tiny.u16(FILTER_STEREO, 32769);  // an offset that rounds to nothing
    routed_off.u16(FILTER_STEREO, 60000).u8(FILTER_A, 0).u8(FILTER_B, 0).u8(FILTER_N, 0).u8(FILTER_S, 0);
    // The knob stays centred here, yet the flag must be set, because the modulation can move the
    // offset away from zero while playing.
    slot(modulated, 1, dest, 1000);
    slot(no_source, 0, dest, 1000);
    slot(no_amount, 5, dest, 0);
    slot(other_dest, 5, uint8_t(dest - 1), 1000);
    EXPECT_FALSE(voice_filter_stereo(centred.image));
    EXPECT_TRUE(voice_filter_stereo(off_centre.image));
    EXPECT_FALSE(voice_filter_stereo(tiny.image));
    EXPECT_FALSE(voice_filter_stereo(routed_off.image));
    EXPECT_TRUE(voice_filter_stereo(modulated.image));
    EXPECT_FALSE(voice_filter_stereo(no_source.image));
    EXPECT_FALSE(voice_filter_stereo(no_amount.image));
    EXPECT_FALSE(voice_filter_stereo(other_dest.image));
}

class VoiceFilterInEngine : public Engine {};

TEST_F(VoiceFilterInEngine, CentredStereoKnobOnAStereoBusGivesBothChannelsOneSetUp) {
    // 32768 is the centre of the knob. Both passes run on a stereo bus, which separates the bus
    // being stereo from the filter needing two set-ups.
    for (int32_t knob : {32768, 60000}) {
        sw_init();
        sw_set_value(RAND_PAN, 40000);  // the voice buses turn stereo
        sw_set_value(FILTER_STEREO, knob);
        sw_publish();
        sw_note(57, 1);
        for (int i = 0; i < 8; ++i) sw_render(128);
        const RenderState& r = render_state();
        ASSERT_TRUE(r.voices_stereo);
        const SvfState& left = r.filter.svf[0];
        const SvfState& right = r.filter.svf[1];
        if (knob == 32768) {
            EXPECT_FALSE(r.filter_stereo);
            EXPECT_EQ(right.g1, left.g1);
            EXPECT_EQ(right.d1, left.d1);
            EXPECT_EQ(right.d2, left.d2);
            EXPECT_EQ(right.input_gain, left.input_gain);
        } else {
            EXPECT_TRUE(r.filter_stereo);
            EXPECT_GT(right.g1, left.g1) << "the right channel's cutoff is raised, the left's lowered";
        }
    }
}

TEST_F(VoiceFilterInEngine, SilenceClearsTheFilterOnce) {
    // High resonance keeps the band integrator ringing, so it is clearly non-zero before the note
    // ends.
    sw_set_value(RES, 60000);
    sw_publish();
    sw_note(45, 1);
    for (int i = 0; i < 8; ++i) sw_render(128);
    // A reference to the live state, so the checks below see later blocks and the value written
    // further down reaches the engine.
    VoiceFilter& f = render_state().filter;
    ASSERT_NE(f.svf[0].stage[0].band, 0);
    sw_note(45, 0);
    // Waits for the release to finish, for at most 400 blocks or about 1.2 seconds.
    for (int i = 0; i < 400 && sw_voices() > 0; ++i) sw_render(128);
    // One more block is rendered with no voice sounding, and the filter must be clear by its end.
    sw_render(128);
    // The OR is zero only when all three values are zero, which covers both stages and both
    // channels.
    EXPECT_EQ(f.svf[0].stage[0].band | f.svf[0].stage[1].low | f.svf[1].stage[0].low, 0);
    // If each silent block cleared the state again, this marker would be gone after the next
    // render.
    f.svf[0].stage[0].band = 12345;  // a later silent block leaves the state alone
    sw_render(128);
    EXPECT_EQ(f.svf[0].stage[0].band, 12345);
}

}  // namespace
