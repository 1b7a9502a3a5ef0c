// The arpeggiator inside the render loop: notes reach it instead of the voices, its steps play on
// the voices, and held keys change hands when it is switched on or off.
#include <vector>

#include "arp/arp_pattern.h"
#include "engine_fixture.h"

namespace {

class ArpEngine : public Engine {
public:
    static std::vector<int> gated_notes() {
        std::vector<int> notes;
        for (int n = 0; n < 128; ++n)
            if (sw_gated(n / 32) >> (n % 32) & 1) notes.push_back(n);
        return notes;
    }
    static void mode(int m) {
        sw_set_plain(ARP_MODE, m * 100);
        sw_publish();
    }
    // The distinct gated notes in the order they followed each other over `frames`, each block
    // holding at most one.
    static std::vector<int> sequence(int frames) {
        std::vector<int> seen;
        for (int done = 0; done < frames; done += 128) {
            sw_render(128);
            const std::vector<int> g = gated_notes();
            EXPECT_LE(g.size(), 1u) << "one step at a time, at frame " << done;
            if (!g.empty() && (seen.empty() || seen.back() != g[0])) seen.push_back(g[0]);
        }
        return seen;
    }
};

constexpr int kStep = 5515;  // 1/16 at 120 BPM, in frames

TEST_F(ArpEngine, SwitchingOnHandsHeldKeysOverAndSwitchingOffPlaysThemAgain) {
    for (int n : {60, 64, 67}) sp_note_on(n, 100);
    sw_render(16);
    EXPECT_EQ(gated_notes(), (std::vector<int>{60, 64, 67}));
    mode(ARP_UP);
    EXPECT_EQ(sequence(6 * kStep - 256), (std::vector<int>{60, 64, 67, 60, 64, 67}));
    mode(ARP_OFF);
    sw_render(16);
    EXPECT_EQ(gated_notes(), (std::vector<int>{60, 64, 67})) << "every held key sounds directly again";
    sp_note_off(64);
    sw_render(16);
    EXPECT_EQ(gated_notes(), (std::vector<int>{60, 67}));
}

TEST_F(ArpEngine, NotesPlayedWhileItRunsGoToTheArpeggiator) {
    mode(ARP_DOWN);
    sp_note_on(62, 100);
    sp_note_on(69, 100);
    sw_render(16);
    EXPECT_EQ(gated_notes(), (std::vector<int>{69})) << "the first step, not both keys";
    EXPECT_EQ(sequence(4 * kStep - 256), (std::vector<int>{69, 62, 69, 62}));
    sp_note_off(62);
    sp_note_off(69);
    for (int i = 0; i < 4; ++i) sw_render(128);
    EXPECT_TRUE(gated_notes().empty()) << "released keys stop the arpeggio";
    sp_note_on(65, 100);
    sw_panic();
    for (int i = 0; i < 4; ++i) sw_render(128);
    EXPECT_TRUE(gated_notes().empty()) << "all notes off reaches the arpeggiator";
    EXPECT_TRUE(sequence(3 * kStep).empty());
}

TEST_F(ArpEngine, ArpeggiatedVoicesSound) {
    mode(ARP_UP);
    sw_set_value(ARP_GATE, 8192);  // a quarter of each step
    sw_set_value(E1_RELEASE, 0);
    sw_publish();
    sp_note_on(60, 100);
    float loudest_on = 0, loudest_off = 0;
    for (int block = 0; block < 4 * kStep / 128; ++block) {
        const float* out = sw_render(128);
        const int frame = block * 128 % kStep;
        float peak = 0;
        for (int i = 0; i < 256; ++i) peak = std::max(peak, std::abs(out[i]));
        if (frame < kStep / 5) loudest_on = std::max(loudest_on, peak);
        if (frame > kStep / 2 && frame < kStep * 9 / 10) loudest_off = std::max(loudest_off, peak);
    }
    EXPECT_GT(loudest_on, 0.05f);
    EXPECT_LT(loudest_off, loudest_on * 0.5f) << "the gate closes inside each step: " << loudest_on << " " << loudest_off;
}

}  // namespace
