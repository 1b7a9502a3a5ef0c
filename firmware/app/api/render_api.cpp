// Entry points of rendering, notes, controllers and the transport.
#include "vorna_engine.h"

#include "engine/note_input.h"
#include "engine/render.h"
#include "engine/voice_engine.h"
#include "synth/edit_state.h"
#include "synth/param_table.h"

// Renders blocks of stereo sound as floats and feeds notes, controllers and the transport into the
// engine. The entry points share one RenderState: notes go through its queue, controllers are
// written straight into it, and sw_render lets render_block fill its block before deliver scales,
// measures and converts that block into out. The USB level setting decides where the master volume
// is applied.
static_assert(SW_NOTE_QUEUE_SIZE == NOTE_QUEUE_SIZE, "the interface's note queue size is the engine's");

namespace {

constexpr int32_t kUsbFixed = 1;
constexpr int32_t kUsbSpeakerOff = 2;
constexpr float kQ22ToFloat = 1.0f / 4194304.0f;

int32_t usb_level() { return edit().settings[param_offset(USB_LEVEL)]; }

void deliver(int32_t n) {
    RenderState& r = render_state();
    int32_t mode = usb_level();
    int32_t* block = r.block;
    if (mode == kUsbFixed)
        for (int32_t i = 0; i < 2 * n; ++i) block[i] = int32_t(int64_t(block[i]) * r.master_volume_q30 >> 30);
    else if (mode == kUsbSpeakerOff)
        for (int32_t i = 0; i < 2 * n; ++i) block[i] = 0;
    int32_t peak_l = r.peak[0], peak_r = r.peak[1];
    for (int32_t i = 0; i < n; ++i) {
        int32_t l = block[2 * i] >> 2, rr = block[2 * i + 1] >> 2;
        int32_t al = l < 0 ? -l : l, ar = rr < 0 ? -rr : rr;
        peak_l = al > peak_l ? al : peak_l;
        peak_r = ar > peak_r ? ar : peak_r;
        r.out[2 * i] = float(l) * kQ22ToFloat;
        r.out[2 * i + 1] = float(rr) * kQ22ToFloat;
    }
    r.peak[0] = peak_l;
    r.peak[1] = peak_r;
}

}  // namespace

const float* sw_render(int32_t frames) {
    // With no frames nothing is rendered or converted, and the caller gets out as the last call
    // left it.
    int32_t n = frames < 0 ? 0 : frames > MAX_BLOCK ? MAX_BLOCK : frames;
    RenderState& r = render_state();
    int32_t volume = r.master_volume_q30;
    // In this mode the block is rendered at unity and deliver applies the volume afterwards, so
    // the saved value must be back before deliver reads it.
    if (usb_level() == kUsbFixed) r.master_volume_q30 = ONE_Q30;
    if (n > 0) render_block(n);
    r.master_volume_q30 = volume;
    deliver(n);
    return r.out;
}

int32_t sw_poll(void) {
    int32_t ready = sp_poll();
    // This block is not delivered, so its sound is dropped. The answer was taken before it, so the
    // caller has to poll again.
    if (!ready) render_block(MAX_BLOCK);
    return ready;
}

void sw_panic(void) {
    note_input_forget();
    // The panic always finds room, and the notes still waiting die with it.
    note_queue_clear(render_state().queue);
    note_queue_push(render_state().queue, NOTE_ALL_OFF, false, 100, 0);
}

int32_t sw_voices(void) { return voice_engine().rendered; }

void sp_note_on(int32_t note, int32_t velocity) { note_input_on(note, velocity); }
void sp_note_off(int32_t note) { note_input_off(note); }

void sw_note(int32_t note, int32_t on) {
    if (on) sp_note_on(note, 100);
    else sp_note_off(note);
}

namespace {

// A 14-bit controller value stretched to 16 bits, 16383 to 65535. The pitch bend stretches each
// half on its own so that its centre, 8192, is exactly 0x8000: a wheel at rest bends nothing.
uint16_t controller_value(int32_t which, int32_t v) {
    // At the top, 16383 gives 65532 + 3 = 65535. The lower half's formula would put the centre at
    // 32770.
    if (which == 2 && v >= 8192) return uint16_t(v * 4 + ((v - 8192) >> 11));
    return uint16_t(v * 4 + (v >> 12));
}

}  // namespace

void sp_controller(int32_t which, int32_t value14) {
    if (uint32_t(which) > 2u) return;
    int32_t v = value14 < 0 ? 0 : value14 > 16383 ? 16383 : value14;
    render_state().controllers[which] = controller_value(which, v);
}

void sw_transport(int32_t play) { transport_play(render_state().transport, play != 0); }

uint32_t sw_gated(int32_t w) { return uint32_t(w) < 4u ? voice_engine().gated[w] : 0; }
