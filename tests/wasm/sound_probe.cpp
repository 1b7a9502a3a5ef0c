// vorna-sound-probe: plays a script of engine calls on the native library and writes every rendered
// sample to stdout as little-endian 32-bit floats, for the WebAssembly build to be compared against.
//
// The script comes on stdin, one call a line: an entry point and its integer arguments
// (sw_init, sw_set_plain P X, sw_publish, sp_note_on NOTE VELOCITY, sp_note_off NOTE), or
//   load               sw_poll until the sound's wavetables are loaded;
//   render FRAMES N    N calls of sw_render(FRAMES), each block's 2 * FRAMES samples written out.
// Exit status 1 on a line it does not know.
#include <cstdio>
#include <cstring>

#include "vorna_engine.h"

namespace {

constexpr int kMaxLoadPolls = 4096;
constexpr int kMaxArgs = 2;

struct Call {
    const char* name;
    int args;
    void (*run)(const int* a);
};

void load(const int*) {
    for (int i = 0; i < kMaxLoadPolls && !sw_poll(); ++i) {
    }
}

void render(const int* a) {
    for (int i = 0; i < a[1]; ++i) {
        const float* block = sw_render(a[0]);
        std::fwrite(block, sizeof(float), size_t(2 * a[0]), stdout);
    }
}

const Call kCalls[] = {
    {"sw_init", 0, [](const int*) { sw_init(); }},
    {"sw_set_plain", 2, [](const int* a) { sw_set_plain(a[0], a[1]); }},
    {"sw_publish", 0, [](const int*) { sw_publish(); }},
    {"sp_note_on", 2, [](const int* a) { sp_note_on(a[0], a[1]); }},
    {"sp_note_off", 1, [](const int* a) { sp_note_off(a[0]); }},
    {"load", 0, load},
    {"render", 2, render},
};

const Call* find_call(const char* name) {
    for (const Call& c : kCalls)
        if (std::strcmp(c.name, name) == 0) return &c;
    return nullptr;
}

// Reads one call of the line and runs it; false when the line is not a known call.
bool run_line(const char* line) {
    char name[32];
    int a[kMaxArgs] = {};
    int n = std::sscanf(line, "%31s %d %d", name, &a[0], &a[1]);
    if (n < 1) return true;  // a blank line
    const Call* c = find_call(name);
    if (!c || n - 1 != c->args) return false;
    c->run(a);
    return true;
}

}  // namespace

int main() {
    static_assert(sizeof(float) == 4, "samples travel as 32-bit floats");
    char line[256];
    while (std::fgets(line, sizeof line, stdin)) {
        if (!run_line(line)) {
            std::fprintf(stderr, "vorna-sound-probe: not a call: %s", line);
            return 1;
        }
    }
    return std::fflush(stdout) == 0 ? 0 : 1;
}
