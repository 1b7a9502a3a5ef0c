// The MIDI map: for each controller number the parameter it moves, learnable controllers, the
// default assignments and the map's byte form (entries name parameters by NRPN number).
#include "midi_map.h"

#include "nrpn_table.h"
#include "synth/param_table.h"

namespace {

constexpr uint16_t kNone = 65535;
constexpr int32_t kEntryBytes = 3;

struct MidiMap {
    uint16_t param[CC_COUNT];  // kNone: unmapped
    // Goes up after each reset, successful assignment or accepted decode, so a caller can compare
    // it with an earlier reading to notice a change.
    uint32_t generation;
};

MidiMap g_map;

// Both ends are inclusive.
struct Range {
    uint8_t first, last;
};

// Every other controller is a bank select, the mod wheel, data entry or increment, an NRPN or RPN
// number, a pedal or switch, or a channel mode message.
constexpr Range kLearnable[] = {{2, 5}, {7, 31}, {33, 37}, {39, 63}, {70, 87}, {89, 95}, {102, 119}};

struct Default {
    uint8_t cc;
    int16_t param;
};

constexpr Default kDefaults[] = {
    {5, GLIDE},           {7, LEVEL},           {16, MACRO1},         {17, MACRO2},         {18, MACRO3},
    {19, MACRO4},         {20, A_POS},          {21, B_POS},          {22, A_AMT},          {23, B_AMT},
    {24, A_LEVEL},        {25, B_LEVEL},        {26, SUB_LEVEL},      {27, NOISE_LEVEL},    {28, A_DETUNE},
    {29, B_DETUNE},       {30, A_BLEND},        {31, FILTER_MIX},     {70, DRIVE},          {71, RES},
    {72, E1_RELEASE},     {73, E1_ATTACK},      {74, CUTOFF},         {75, E1_DECAY},       {76, L1_RATE},
    {77, L2_RATE},        {78, E1_SUSTAIN},     {79, FAT},            {80, ENV2_CUTOFF},    {81, E2_ATTACK},
    {82, E2_DECAY},       {83, E2_SUSTAIN},     {85, E2_RELEASE},     {86, L3_RATE},        {87, L4_RATE},
    {90, HYPER_MIX},      {91, REVERB_MIX},     {92, DIST_MIX},       {93, CHORUS_MIX},     {94, DELAY_MIX},
    {95, PHASER_MIX},     {102, FLANGER_MIX},   {103, OTT_MIX},       {104, DIST_DRIVE},    {105, DELAY_FEEDBACK},
    {106, REVERB_SIZE},   {107, REVERB_DECAY},  {108, FXF_CUTOFF},    {109, FXF_RES},       {110, FXF_MIX},
    {111, EQ_GAIN1},      {112, EQ_GAIN2},      {113, ARP_RATE},      {114, ARP_GATE},
};

void clear_map() {
    for (uint16_t& p : g_map.param) p = kNone;
}

// The byte form names parameters by NRPN number, so one without a number could not be saved and is
// refused here.
bool mappable(int32_t p) { return param_automatable(p) && param_nrpn(p) != NRPN_NONE; }

// cc (learnable) to p (mappable), unmapping p elsewhere; the generation is the caller's.
void set_entry(int32_t cc, int32_t p) {
    // Clearing comes before the write, so a parameter sits on at most one controller, and
    // assigning it again to the same cc still works. Whatever cc held before is overwritten.
    for (uint16_t& q : g_map.param)
        if (q == p) q = kNone;
    g_map.param[cc] = uint16_t(p);
}

}  // namespace

void midimap_reset() {
    clear_map();
    // These entries go straight to set_entry without the checks midimap_assign makes, so kDefaults
    // itself must list only learnable controllers and mappable parameters. If a controller or
    // parameter were listed twice, the later entry would win.
    for (const Default& d : kDefaults) set_entry(d.cc, d.param);
    ++g_map.generation;
}

uint32_t midimap_generation() { return g_map.generation; }

bool midimap_learnable(int32_t cc) {
    for (const Range& r : kLearnable)
        if (cc >= r.first && cc <= r.last) return true;
    return false;
}

int32_t midimap_param(int32_t cc) {
    // The unsigned cast turns a negative cc into a huge number, so one comparison covers both ends
    // of the array.
    if (uint32_t(cc) >= uint32_t(CC_COUNT) || g_map.param[cc] == kNone) return -1;
    return g_map.param[cc];
}

// The first match is the only one, since set_entry keeps each parameter on a single controller.
int32_t midimap_cc_of(int32_t p) {
    if (!param_valid(p)) return -1;
    for (int32_t cc = 0; cc < CC_COUNT; ++cc)
        if (g_map.param[cc] == p) return cc;
    return -1;
}

bool midimap_assign(int32_t cc, int32_t p) {
    if (!midimap_learnable(cc)) return false;
    // A negative p unmaps the controller; the generation goes up even if it was already unmapped.
    if (p < 0) {
        g_map.param[cc] = kNone;
    } else {
        if (!mappable(p)) return false;
        set_entry(cc, p);
    }
    ++g_map.generation;
    return true;
}

// Writes the version byte, then three bytes per mapped controller in rising cc order: two mappings
// take 7 bytes. Returns 0 when the buffer is too small, by which time out may already hold part of
// the map.
int32_t midimap_encode(uint8_t* out, int32_t size) {
    if (!out || size < 1) return 0;
    int32_t n = 0;
    out[n++] = MIDIMAP_VERSION;
    for (int32_t cc = 0; cc < CC_COUNT; ++cc) {
        if (g_map.param[cc] == kNone) continue;
        if (n + kEntryBytes > size) return 0;
        const int32_t nrpn = param_nrpn(g_map.param[cc]);
        out[n++] = uint8_t(cc);
        // Low byte first: NRPN 300 is stored as 44, 1.
        out[n++] = uint8_t(nrpn & 0xff);
        out[n++] = uint8_t(nrpn >> 8);
    }
    return n;
}

bool midimap_decode(const uint8_t* bytes, int32_t n) {
    // Everything that can reject the data is checked before clear_map, so a refused image leaves
    // the current map and generation alone. The length must be 1 plus a multiple of 3: 7 passes, 8
    // does not.
    if (!bytes || n < 1 || bytes[0] != MIDIMAP_VERSION || (n - 1) % kEntryBytes != 0) return false;
    clear_map();
    for (int32_t i = 1; i + kEntryBytes <= n; i += kEntryBytes) {
        const int32_t cc = bytes[i], p = nrpn_param(bytes[i + 1] | bytes[i + 2] << 8);
        // Unusable entries are skipped and the rest still load. The learnable test also bounds the
        // array index, as a cc byte can be up to 255 while the ranges stop at 119.
        if (p >= 0 && midimap_learnable(cc) && mappable(p)) set_entry(cc, p);
    }
    ++g_map.generation;
    return true;
}
