// vorna-params: prints the engine's parameter table with the default sound's values, or, with
// --json, a probe of the engine's answers that the WebAssembly build is compared against.
#include <cstdio>
#include <cstring>

#include "vorna_engine.h"

namespace {

// Prints what the engine reports about its parameters, as a text table or as one JSON object. main
// starts the engine and picks the form from the argument. The probe depends on its order: it reads
// the initial values first, then changes the sound for the knob texts, the records, the curves and
// the closing hash.
const int kProbeKnobs[] = {0, 1, 16384, 32767, 32768, 49151, 65534, 65535};
// The distortion curves the probe draws: every mode (DIST_MODE, 16 choices) at these drives
// (DIST_DRIVE), 97 points each as the editor asks.
constexpr int kDistMode = 98, kDistDrive = 99, kDistModes = 16, kCurvePoints = 97;
const int kCurveDrives[] = {0, 8192, 20000, 65535};
constexpr int kCurveDriveCount = int(sizeof kCurveDrives / sizeof kCurveDrives[0]);

void print_table() {
    std::printf("VORNA parameter table: %d parameters, layout hash 0x%08X\n\n", sw_param_count(),
                sw_layout_hash());
    std::printf("%4s  %-12s %6s %6s %7s  %s\n", "id", "label", "knob", "steps", "dest", "default");
    for (int p = 0; p < sw_param_count(); ++p)
        std::printf("%4d  %-12s %6d %6d %7d  %s\n", p, sw_label(p), sw_value(p), sw_steps(p),
                    sw_param_dest(p), sw_text(p));
}

void json_string(const char* s) {
    std::putchar('"');
    // A null string prints as an empty one.
    for (; s && *s; ++s) {
        if (*s == '"' || *s == '\\') std::putchar('\\');
        std::putchar(*s);
    }
    std::putchar('"');
}

void json_bytes(int n) {
    // The count was worked out before this call, so the buffer holds what the engine call that
    // returned n left there.
    const uint8_t* b = sw_buf();
    std::putchar('"');
    for (int i = 0; i < n; ++i) std::printf("%02x", b[i]);
    std::putchar('"');
}

template <typename F>
void json_array(const char* key, int n, F item) {
    std::printf("\"%s\":[", key);
    for (int i = 0; i < n; ++i) {
        if (i) std::putchar(',');
        item(i);
    }
    // The comma is unconditional, so another member must follow each array; the probe ends with
    // plain numbers for that reason.
    std::printf("],\n");
}

void print_probe() {
    sw_init();
    const int count = sw_param_count();
    std::printf("{\"count\":%d,\"hash\":%u,\n", count, sw_layout_hash());
    json_array("labels", count, [](int p) { json_string(sw_label(p)); });
    json_array("steps", count, [](int p) { std::printf("%d", sw_steps(p)); });
    json_array("flags", count, [](int p) {
        // One bit per answer, from bit 0 up: answers of 1, 0, 1, 0 print as 5.
        std::printf("%d", sw_bipolar(p) | sw_automatable(p) << 1 | sw_laneable(p) << 2 | sw_steps_vary(p) << 3);
    });
    json_array("dests", count, [](int p) { std::printf("%d", sw_param_dest(p)); });
    json_array("values", count, [](int p) { std::printf("%d", sw_value(p)); });
    json_array("plains", count, [](int p) { std::printf("%d", sw_get_plain(p)); });
    json_array("texts", count, [](int p) { json_string(sw_text(p)); });
    // Each step prints two elements, an array of texts and a hex string, so the 8 knob values give
    // 16.
    json_array("knobTexts", int(sizeof kProbeKnobs / sizeof kProbeKnobs[0]), [count](int k) {
        sw_apply(0, 1);
        // All parameters are set before the first text is read, so no text shows a half-changed
        // sound.
        for (int p = 0; p < count; ++p) sw_set_value(p, kProbeKnobs[k]);
        std::putchar('[');
        for (int p = 0; p < count; ++p) {
            if (p) std::putchar(',');
            json_string(sw_text(p));
        }
        std::printf("],");
        json_bytes(sw_encode());
    });
    // These follow the last pass above, which set every parameter to knob value 65535.
    json_array("records", count, [](int p) { json_bytes(sw_record(p)); });
    json_array("distCurves", kDistModes * kCurveDriveCount, [](int i) {
        // The drive changes fastest. Step 22 is mode 22 / 4 = 5 at knob 5 * 65535 / 15 = 21845,
        // with drive 22 % 4 = 2, which is 20000.
        sw_set_value(kDistMode, i / kCurveDriveCount * 65535 / (kDistModes - 1));
        sw_set_value(kDistDrive, kCurveDrives[i % kCurveDriveCount]);
        const int32_t* curve = sw_dist_curve(kCurvePoints);
        std::putchar('[');
        for (int k = 0; k < kCurvePoints; ++k) std::printf(k ? ",%d" : "%d", curve[k]);
        std::putchar(']');
    });
    // Comes last because it changes the sound; the two numbers below are read after it.
    sw_set_plain(338, 1700);
    std::printf("\"hashMpe\":%u,\"mpeSteps\":%d}\n", sw_layout_hash(), sw_steps(65));
}

}  // namespace

int main(int argc, char** argv) {
    // Anything but no argument or a single --json ends with status 2 before the engine starts.
    if (argc > 2 || (argc == 2 && std::strcmp(argv[1], "--json") != 0)) {
        std::fprintf(stderr, "usage: vorna-params [--json]\n");
        return 2;
    }
    sw_init();
    if (argc == 2) print_probe();
    else print_table();
    return 0;
}
