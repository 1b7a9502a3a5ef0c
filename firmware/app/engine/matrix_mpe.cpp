// MPE per voice: each note follows its channel's pressure and Y, and the MPE slots on the
// wavetable positions and AMP are reckoned per voice with the voice's own values.
#include "matrix_mpe.h"

#include "bytes.h"
#include "matrix_outputs.h"
#include "matrix_sums.h"

namespace {

constexpr int32_t kOf127Q24 = 0x20408;  // 2^24 / 127

void take_channel(Voice& v, const MpeChannel& c) {
    v.mpe_bend = c.bend;
    v.mpe_pressure_q24 = c.pressure * kOf127Q24;
    v.mpe_y_q24 = c.y * kOf127Q24;
    v.mpe_age = v.age;
}

void follow_channel(Voice& v, const MpeChannel& c) {
    v.mpe_bend = c.bend;
    v.mpe_pressure_q24 += (c.pressure * kOf127Q24 - v.mpe_pressure_q24) >> 2;
    v.mpe_y_q24 += (c.y * kOf127Q24 - v.mpe_y_q24) >> 2;
}

// The MPE slots with the voice's own MPE values; their sums start at 0.
void voice_slots(const MatrixSetup& m, const int32_t global[MOD_SOURCE_VALUES], Voice& v) {
    int32_t src[MOD_SOURCE_VALUES];
    copy_bytes(reinterpret_cast<uint8_t*>(src), reinterpret_cast<const uint8_t*>(global), int32_t(sizeof src));
    src[SRC_MPE_Y] = v.mpe_y_q24;
    src[SRC_MPE_Z] = v.mpe_pressure_q24;
    int32_t pos[2] = {0, 0}, amp = 0;
    bool amp_set = false;
    for (uint32_t bits = m.mpe; bits != 0; bits &= bits - 1) {
        const MatrixSlot& s = m.slot[__builtin_ctz(bits)];
        const int32_t c = slot_contribution(m, s, src);
        if (s.dest == DEST_A_POS) pos[0] += c;
        else if (s.dest == DEST_B_POS) pos[1] += c;
        else {
            amp += c;
            amp_set = true;
        }
    }
    v.mpe_pos[0] = clamp_i32(pos[0], -ONE_Q16, ONE_Q16);
    v.mpe_pos[1] = clamp_i32(pos[1], -ONE_Q16, ONE_Q16);
    const int32_t gain = amp_gain_q16(clamp_i32(amp, -ONE_Q16, ONE_Q16));
    v.gain_q30 = amp_set ? int32_t((int64_t(VOICE_GAIN_Q30) * gain) >> 16) : VOICE_GAIN_Q30;
}

}  // namespace

void mpe_follow(const MatrixSetup& m, const int32_t src[MOD_SOURCE_VALUES], const MpeChannel channels[MIDI_CHANNELS],
                Voice voices[]) {
    for (int32_t i = 0; i < VOICE_COUNT; ++i) {
        Voice& v = voices[i];
        const MpeChannel& c = channels[v.channel & (MIDI_CHANNELS - 1)];
        if (v.age != v.mpe_age) take_channel(v, c);
        else if (v.gate && v.channel != 0) follow_channel(v, c);
        if (m.mpe != 0 && voice_sounding(v)) voice_slots(m, src, v);
    }
}
