// Choice-name lists of the list and setting parameters, and the tempo division names.
#include "choice_lists.h"

namespace {

const char* const kOffOn[] = {
    "OFF", "ON",
};

const char* const kKeytrackModes[] = {
    "OFF", "ON", "POLY", "MONO",
};

const char* const kSubShapes[] = {
    "SINE", "TRIANGLE", "SQUARE", "SAW", "ROUND RECT", "PULSE",
};

const char* const kNoiseColors[] = {
    "WHITE", "PINK", "BROWN", "BLUE", "CRUSH",
};

const char* const kWarpsA[] = {
    "OFF", "SYNC", "SYNC WIN", "BEND+", "BEND-", "BEND+/-", "PWM", "ASYM+", "ASYM-", "ASYM+/-",
    "FLIP", "MIRROR", "REMAP 8SQR", "REMAP 16SQR", "REMAP FLAT", "REMAP BLACK", "QUANTIZE",
    "PD (B)", "FM (NOISE)", "FM (SUB)", "AM (B)", "AM (NOISE)", "AM (SUB)", "RM (B)", "RM (NOISE)",
    "RM (SUB)", "SYNC 1/2 WIN", "FM (B)",
};

const char* const kWarpsB[] = {
    "OFF", "SYNC", "SYNC WIN", "BEND+", "BEND-", "BEND+/-", "PWM", "ASYM+", "ASYM-", "ASYM+/-",
    "FLIP", "MIRROR", "REMAP 8SQR", "REMAP 16SQR", "REMAP FLAT", "REMAP BLACK", "QUANTIZE",
    "PD (A)", "FM (NOISE)", "FM (SUB)", "AM (A)", "AM (NOISE)", "AM (SUB)", "RM (A)", "RM (NOISE)",
    "RM (SUB)", "SYNC 1/2 WIN", "FM (A)",
};

const char* const kHarmModes[] = {
    "SINGLE", "AUTO WARP", "SWEEP",
};

const char* const kHarmFrameCounts[] = {
    "8", "16", "32", "64",
};


// The effects filter offers OFF and then the voice filter's types, which share the array.
const char* const kFxfTypes[] = {
    "OFF", "LP 6", "LP 12", "LP 24", "MG LOW 6", "MG LOW 12", "MG LOW 18", "MG LOW 24", "MG LADDER",
    "MG DIRTY", "ACID LADDER", "FRENCH LP", "HP 6", "HP 12", "HP 24", "BP 12", "BP 24", "PEAK 12",
    "PEAK 24", "NOTCH 12", "NOTCH 24", "BANDREJECT", "ALLPASSES", "REVERB", "COMB +", "COMB -",
    "COMB L6+", "COMB L6-", "COMB H6+", "COMB H6-", "COMB HL6+", "COMB HL6-", "FLANGE +",
    "FLANGE -", "FLANGE L6+", "FLANGE L6-", "FLANGE H6+", "FLANGE H6-", "FLANGE HL6+",
    "FLANGE HL6-", "PHASE 12+", "PHASE 12-", "PHASE 24+", "PHASE 24-", "PHASE 36+", "PHASE 36-",
    "PHASE 48+", "PHASE 48-", "PHS48 L6+", "PHS48 L6-", "PHS48 H6+", "PHS48 H6-", "PHS48 HL6+",
    "PHS48 HL6-", "FLG PHS +", "FLG PHS -", "L+H 6", "L+H 12", "L+B 12", "L+P 12", "L+N 12",
    "H+B 12", "H+P 12", "H+N 12", "B+P 12", "B+N 12", "P+P 12", "P+N 12", "N+N 12", "L/B/H 12",
    "L/B/H 24", "L/P/H 12", "L/P/H 24", "L/N/H 12", "L/N/H 24", "B/P/N 12", "B/P/N 24",
};

const char* const kLfoModes[] = {
    "FREE", "RETRIG", "ENVELOPE",
};

const char* const kLfoRandomModes[] = {
    "OFF", "S&H", "SMOOTH",
};

const char* const kMatrixSources[] = {
    "-", "LFO 1", "LFO 2", "ENV 2", "ENV 1", "LFO 3", "LFO 4", "CHAOS 1X", "CHAOS 1Y", "CHAOS 2X",
    "CHAOS 2Y", "NOTE", "RAND", "VELOCITY", "MOD WHEEL", "AFTERTOUCH", "BEND", "MACRO 1", "MACRO 2",
    "MACRO 3", "MACRO 4", "ENV 3", "MPE Y", "MPE Z",
};

const char* const kMatrixDests[] = {
    "-", "A WT POS", "A WARP", "A SEMI", "A FINE", "B WT POS", "B WARP", "B SEMI", "B FINE",
    "CUTOFF", "RES", "DRIVE", "FAT", "LFO1 RATE", "LFO1 SKEW", "LFO2 RATE", "LFO2 SKEW", "HYP RATE",
    "HYP DETUNE", "HYP MIX", "DIM SIZE", "DIM MIX", "DIST DRIVE", "DIST MIX", "DIST FREQ",
    "FLG RATE", "FLG DEPTH", "FLG FDBK", "FLG MIX", "PHS RATE", "PHS FREQ", "PHS DEPTH", "PHS FDBK",
    "PHS MIX", "CHO RATE", "CHO DEPTH", "CHO FDBK", "CHO MIX", "DLY FDBK", "DLY FREQ", "DLY MIX",
    "COMP THRESH", "OTT DEPTH", "COMP MIX", "REV SIZE", "REV DECAY", "REV HICUT", "REV MIX",
    "EQ FREQ 1", "EQ GAIN 1", "EQ FREQ 2", "EQ GAIN 2", "FXF CUTOFF", "FXF RES", "FXF DRIVE",
    "FXF MIX", "LFO3 RATE", "LFO3 SKEW", "LFO4 RATE", "LFO4 SKEW", "A OCT", "B OCT", "A COARSE",
    "B COARSE", "MAST TUNE", "A LEVEL", "B LEVEL", "SUB LEVEL", "NOISE LEVEL", "A DETUNE",
    "B DETUNE", "FILTER MIX", "AMP", "FXF FAT", "ENV1 ATTACK", "ENV1 HOLD", "ENV1 DECAY",
    "ENV1 SUSTAIN", "ENV1 RELEASE", "ENV2 ATTACK", "ENV2 HOLD", "ENV2 DECAY", "ENV2 SUSTAIN",
    "ENV2 RELEASE", "ENV3 ATTACK", "ENV3 HOLD", "ENV3 DECAY", "ENV3 SUSTAIN", "ENV3 RELEASE",
    "LFO1 DEPTH", "LFO2 DEPTH", "LFO3 DEPTH", "LFO4 DEPTH", "FILT STEREO", "FXF STEREO", "A PAN",
    "B PAN", "A PHASE", "B PHASE", "A BLEND", "B BLEND", "NOISE PITCH",
};

const char* const kAuxModes[] = {
    "x AUX", "x 1-AUX",
};

const char* const kVoiceModes[] = {
    "POLY", "MONO",
};

const char* const kScaleKeys[] = {
    "--", "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B", "MASTER",
};

const char* const kScales[] = {
    "Major", "Dorian", "Phrygian", "Lydian", "Mixolydian", "Minor", "Locrian", "Minor (Harmonic)",
    "Romanian Minor", "Gypsy", "Algerian", "Hindu", "Nat Bhairava", "Acoustic", "Arabian",
    "Flamenco", "Klezmer", "Neopolitan", "Persian", "Purvi Theta", "Todi Theta", "Ultra Phrygian",
    "Iwato", "Insen", "Japanese", "Balinese", "Hirajoshi", "Akebono", "Asian", "Egyptian",
    "Major Pentatonic", "Minor Pentatonic", "Major Blues", "Minor Blues", "Piongio", "Hexatonic",
    "Ancient Chinese", "Augmented", "Whole Tone", "Whole Dim.", "Half Dim.", "Minor (Melodic)",
    "Major+b7", "Eastern", "Bebop Minor", "Bebop Major", "Polymode", "Adonai Malakh", "Nine Tone",
    "Major/Minor", "Chromatic",
};

const char* const kChords[] = {
    "OFF", "ROOT", "3RD", "TRIAD", "7TH", "9TH", "SUS2", "SUS4", "6TH", "POWER", "OPEN", "OCTAVE",
};

const char* const kVoiceSteps[] = {
    "OFF", "1", "2", "3", "4", "5", "6", "7", "8",
};

const char* const kFxTypes[] = {
    "EMPTY", "HYPER/DIM", "DISTORTION", "FLANGER", "PHASER", "CHORUS", "DELAY", "COMPRESSOR",
    "REVERB", "EQ", "FILTER",
};

const char* const kDistModes[] = {
    "OFF", "TUBE", "SOFT CLIP", "HARD CLIP", "DIODE 1", "DIODE 2", "LINEAR FOLD", "SINE FOLD",
    "ZERO-SQUARE", "DOWNSAMPLE", "ASYM", "RECTIFY", "SINE SHAPER", "STOMP BOX", "TAPE SAT.",
    "SOFT SAT.",
};

const char* const kDistFilterModes[] = {
    "OFF", "PRE", "POST",
};

const char* const kDelayModes[] = {
    "OFF", "NORMAL", "PING-PONG", "TAP",
};

const char* const kReverbModes[] = {
    "OFF", "PLATE", "HALL",
};

const char* const kEq1Types[] = {
    "LO SHELF", "PEAK", "HP",
};

const char* const kEq2Types[] = {
    "HI SHELF", "PEAK", "LP",
};

const char* const kArpModes[] = {
    "OFF", "UP", "DOWN", "UP/DOWN", "DOWN/UP", "UP+DOWN", "DOWN+UP", "THUMB UP", "THUMB UD",
    "PINKY UP", "PINKY UD", "CONVERGE", "DIVERGE", "CON+DIVERGE", "PLAYED", "CHORD", "RANDOM",
    "RAND NO DUP", "RAND DRIFT", "RAND ONCE",
};

const char* const kArpRates[] = {
    "bar", "3/4", "bar t", "1/2", "3/8", "1/3", "1/4", "3/16", "1/6", "1/8", "3/32", "1/12", "1/16",
    "3/64", "1/24", "1/32", "3/128", "1/48", "1/64",
};

const char* const kArpRepeatCounts[] = {
    "INF", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12", "13", "14", "15", "16",
};

const char* const kArpRetrigModes[] = {
    "OFF", "NOTE", "1/4", "1/2", "BAR", "2 BARS", "4 BARS",
};

const char* const kUsbLevels[] = {
    "MASTER", "FIXED", "SPK OFF",
};

const char* const kArpScaleModes[] = {
    "PRESET", "GLOBAL",
};

const char* const kScaleOutModes[] = {
    "CORRECT", "MUTE", "THRU",
};

const char* const kScaleLightModes[] = {
    "SCALE PAGE", "ALWAYS",
};

const char* const kDivisions[] = {
    "32 bar", "24 bar", "32 bar t", "16 bar", "12 bar", "16 bar t", "8 bar", "6 bar", "8 bar t",
    "4 bar", "3 bar", "4 bar t", "2 bar", "1.5 bar", "2 bar t", "bar", "1/2.", "bar t", "1/2",
    "1/4.", "1/2 t", "1/4", "1/8.", "1/4 t", "1/8", "1/16.", "1/8 t", "1/16", "1/32.", "1/16 t",
    "1/32", "1/64.", "1/32 t", "1/64", "1/128.", "1/64 t", "1/128", "1/256.", "1/128 t", "1/256",
    "1/512.", "1/256 t", "fast",
};

template <int N>
constexpr NameList list_of(const char* const (&names)[N]) { return {names, uint8_t(N)}; }

const NameList kLists[NL_COUNT] = {
    {nullptr, 0},
    list_of(kOffOn),
    list_of(kKeytrackModes),
    list_of(kSubShapes),
    list_of(kNoiseColors),
    list_of(kWarpsA),
    list_of(kWarpsB),
    list_of(kHarmModes),
    list_of(kHarmFrameCounts),
    {kFxfTypes + 1, uint8_t(sizeof kFxfTypes / sizeof kFxfTypes[0] - 1)},
    list_of(kFxfTypes),
    list_of(kLfoModes),
    list_of(kLfoRandomModes),
    list_of(kMatrixSources),
    list_of(kMatrixDests),
    list_of(kAuxModes),
    list_of(kVoiceModes),
    list_of(kScaleKeys),
    list_of(kScales),
    list_of(kChords),
    list_of(kVoiceSteps),
    list_of(kFxTypes),
    list_of(kDistModes),
    list_of(kDistFilterModes),
    list_of(kDelayModes),
    list_of(kReverbModes),
    list_of(kEq1Types),
    list_of(kEq2Types),
    list_of(kArpModes),
    list_of(kArpRates),
    list_of(kArpRepeatCounts),
    list_of(kArpRetrigModes),
    list_of(kUsbLevels),
    list_of(kArpScaleModes),
    list_of(kScaleOutModes),
    list_of(kScaleLightModes),
    list_of(kDivisions),
};

}  // namespace

const NameList& name_list(uint8_t id) { return kLists[id < NL_COUNT ? id : uint8_t(NL_NONE)]; }
