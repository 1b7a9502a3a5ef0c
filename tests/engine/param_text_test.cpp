// Value texts: every text format at its ends, in the middle and where the unit or the number of
// decimals changes, including the texts that depend on other parameters.
#include <string>
#include <vector>

#include "engine_fixture.h"
#include "synth/param_table.h"

namespace {

// The three ways a case can write. KNOB values span 0 to 65535 whatever the parameter is. PLAIN
// values are mostly the shown unit or the choice index times 100, so 5000 is 50% and 7500 is
// filter type 75, but a drawn shape takes its bare number. RECORD sends encoded patch bytes, which
// can also carry names and point lists that have no knob.
enum How { KNOB, PLAIN, RECORD };

// One write before the text is read: a knob value (sw_set_value), a plain value (sw_set_plain) or
// patch records applied without reset (sw_apply).
struct Write {
    // The parameter written, which may differ from the one whose text is read. The LINKED case
    // writes DELAY_LINK and then reads DELAY_TIME_R.
    int32_t p;
    How how;
    // The value for KNOB and PLAIN. RECORD ignores it, and those rows put 0 here so that the bytes
    // can follow in their place.
    int32_t x;
    // Empty by default, so knob and plain rows can stop after x. A record is the id, a length and
    // the payload. Ids from 255 up are written as 255, the length, then the id minus 255, and the
    // length counts that extra byte. The two-point shape for id 331 therefore has length 12: one
    // byte for 76, one for the point count and five for each of two points.
    std::vector<uint8_t> record = {};
};

// One expectation: start from the default sound, do the writes in order, then read the text of p.
// The writes have to set up whatever the text depends on, since nothing carries over from the row
// before.
struct TextCase {
    int32_t p;
    // Order matters where one write changes what another means or undoes it. A BPM switch comes
    // before its rate because it decides between note divisions and a free range. Writing L1_SKEW
    // after loading a stock shape clears that shape and turns DRAWN into POINTS; the other way
    // round, the shape would remain.
    std::vector<Write> writes;  // in order, on a fresh engine
    // Compared character for character, so the number of decimals, the sign and the unit all
    // count. The random volume rows tell "0.0 dB" at knob 1338 from "-0.0 dB" at 1339.
    const char* text;
};

// A drawn shape of two points (0,0) and (65535,65535), straight, as a record of L2_DRAWN (331).
const std::vector<uint8_t> kTwoPointShape = {255, 12, 331 - 255, 2, 0, 0, 0, 0, 128, 255, 255, 255, 255, 128};

// Many rows come in pairs on both sides of a change. For A_AMT, 327 / 65535 is 0.499% and shows
// 0%, while 328 / 65535 is 0.5005% and shows 1%. Pan halves round outwards: 24576 is a quarter
// turn left of centre, 12.5 of 50, and shows 13 L. With two frames, 32767 still selects frame 1
// and 32768 frame 2. A change to a formula's rounding or to its divisor tends to move such a
// boundary by a step or so and fails one of the pair.
const TextCase kCases[] = {
    // percent
    {A_AMT, {{A_AMT, KNOB, 0}}, "0%"},
    {A_AMT, {{A_AMT, KNOB, 327}}, "0%"},
    {A_AMT, {{A_AMT, KNOB, 328}}, "1%"},
    {A_AMT, {{A_AMT, PLAIN, 5000}}, "50%"},
    {FILTER_STEREO, {{FILTER_STEREO, KNOB, 65535}}, "100%"},
    // signed percent
    {ENV2_CUTOFF, {{ENV2_CUTOFF, KNOB, 0}}, "-100%"},
    {ENV2_CUTOFF, {{ENV2_CUTOFF, KNOB, 65535}}, "+100%"},
    {ENV2_CUTOFF, {{ENV2_CUTOFF, KNOB, 32931}}, "0%"},
    {ENV2_CUTOFF, {{ENV2_CUTOFF, KNOB, 32932}}, "+1%"},
    {M1_AMT, {{M1_AMT, KNOB, 32604}}, "-1%"},
    {M1_AMT, {{M1_AMT, PLAIN, -5000}}, "-50%"},
    // frame: DEFAULT has 9 frames, FM PIANO 2, the automaton tables 64
    {A_POS, {{A_POS, KNOB, 65535}}, "9"},
    {A_POS, {{A_TABLE, PLAIN, 2100}, {A_POS, KNOB, 32767}}, "1"},
    {A_POS, {{A_TABLE, PLAIN, 2100}, {A_POS, KNOB, 32768}}, "2"},
    {B_POS, {{B_TABLE, PLAIN, 6300}, {B_POS, KNOB, 32768}}, "33"},
    // envelope time across 10 ms, 1 s and 10 s
    {E1_ATTACK, {{E1_ATTACK, KNOB, 6554}}, "0.3 ms"},
    {E1_ATTACK, {{E1_ATTACK, KNOB, 13045}}, "10.0 ms"},
    {E1_ATTACK, {{E1_ATTACK, KNOB, 13046}}, "10 ms"},
    {E1_DECAY, {{E1_DECAY, KNOB, 32767}}, "1000 ms"},
    {E1_DECAY, {{E1_DECAY, KNOB, 32768}}, "1.00 s"},
    {E3_RELEASE, {{E3_RELEASE, KNOB, 51933}}, "10.00 s"},
    {E3_RELEASE, {{E3_RELEASE, KNOB, 51934}}, "10.0 s"},
    {E1_ATTACK, {{E1_ATTACK, KNOB, 65535}}, "32.0 s"},
    // sustain level
    {E1_SUSTAIN, {{E1_SUSTAIN, KNOB, 0}}, "-inf dB"},
    {E1_SUSTAIN, {{E1_SUSTAIN, KNOB, 1}}, "-192.7 dB"},
    {E1_SUSTAIN, {{E1_SUSTAIN, KNOB, 32768}}, "-12.0 dB"},
    {E1_SUSTAIN, {{E1_SUSTAIN, KNOB, 65347}}, "-0.1 dB"},
    {E1_SUSTAIN, {{E1_SUSTAIN, KNOB, 65348}}, "0.0 dB"},
    // skew
    {L1_SKEW, {{L1_SKEW, KNOB, 0}}, "SAW DOWN"},
    {L1_SKEW, {{L1_SKEW, KNOB, 1}}, "0%"},
    {L1_SKEW, {{L1_SKEW, KNOB, 32767}}, "50%"},
    {L1_SKEW, {{L1_SKEW, KNOB, 32768}}, "TRIANGLE"},
    {L1_SKEW, {{L1_SKEW, KNOB, 65535}}, "SAW UP"},
    // degrees
    {L1_PHASE, {{L1_PHASE, KNOB, 16384}}, "90 deg"},
    {L1_PHASE, {{L1_PHASE, KNOB, 65535}}, "360 deg"},
    {FLANGER_WIDTH, {{FLANGER_WIDTH, KNOB, 273}}, "1 deg"},
    {FLANGER_WIDTH, {{FLANGER_WIDTH, KNOB, 274}}, "2 deg"},
    // width and curve (M1_CURVE is an integer shown through its knob value)
    {A_WIDTH, {{A_WIDTH, KNOB, 0}}, "-100%"},
    {A_WIDTH, {{A_WIDTH, KNOB, 32767}}, "0%"},
    {E1_CURVE_A, {{E1_CURVE_A, KNOB, 39322}}, "+20%"},
    {M1_CURVE, {{M1_CURVE, PLAIN, 6400}}, "+50%"},
    {M1_CURVE, {{M1_CURVE, PLAIN, -12700}}, "-100%"},
    // integer
    {A_UNISON, {{A_UNISON, KNOB, 0}}, "1"},
    {A_UNISON, {{A_UNISON, PLAIN, 9900}}, "8"},
    {PHASER_POLES, {{PHASER_POLES, KNOB, 32768}}, "10"},
    // signed integer
    {A_OCT, {{A_OCT, KNOB, 0}}, "-4"},
    {A_OCT, {{A_OCT, KNOB, 65535}}, "+4"},
    {A_SEMI, {{A_SEMI, KNOB, 32768}}, "0"},
    {A_SEMI, {{A_SEMI, PLAIN, 700}}, "+7"},
    // cents; plain values round half away from zero
    {A_FINE, {{A_FINE, KNOB, 0}}, "-100 ct"},
    {A_FINE, {{A_FINE, KNOB, 65535}}, "+100 ct"},
    {A_FINE, {{A_FINE, PLAIN, 150}}, "+2 ct"},
    {A_FINE, {{A_FINE, PLAIN, -150}}, "-2 ct"},
    // semitones
    {A_RANGE, {{A_RANGE, KNOB, 65535}}, "48 st"},
    {A_RANGE, {{A_RANGE, PLAIN, 0}}, "0 st"},
    {A_RANGE, {{A_RANGE, PLAIN, 1200}}, "12 st"},
    // cutoff across 100 Hz, 1 kHz and 10 kHz
    {CUTOFF, {{CUTOFF, KNOB, 20762}}, "99.9 Hz"},
    {CUTOFF, {{CUTOFF, KNOB, 20764}}, "100 Hz"},
    {CUTOFF, {{CUTOFF, KNOB, 39863}}, "1000 Hz"},
    {CUTOFF, {{CUTOFF, KNOB, 39864}}, "1.00 kHz"},
    {CUTOFF, {{CUTOFF, KNOB, 58960}}, "10.00 kHz"},
    {CUTOFF, {{CUTOFF, KNOB, 58961}}, "10.0 kHz"},
    {CUTOFF, {{CUTOFF, PLAIN, 10000}}, "22.1 kHz"},
    {FXF_CUTOFF, {{FXF_CUTOFF, KNOB, 39864}}, "1.00 kHz"},
    // distortion frequency
    {DIST_FREQ, {{DIST_FREQ, KNOB, 0}}, "8.2 Hz"},
    {DIST_FREQ, {{DIST_FREQ, KNOB, 22190}}, "99.9 Hz"},
    {DIST_FREQ, {{DIST_FREQ, KNOB, 22192}}, "100 Hz"},
    {DIST_FREQ, {{DIST_FREQ, KNOB, 65535}}, "13.3 kHz"},
    // fat frequency with a dual filter type, percent with the others
    {FAT, {{FILTER_MODE, PLAIN, 5500}, {FAT, KNOB, 42603}}, "1000 Hz"},
    {FAT, {{FILTER_MODE, PLAIN, 5500}, {FAT, KNOB, 42605}}, "1.00 kHz"},
    {FAT, {{FILTER_MODE, PLAIN, 6700}, {FAT, KNOB, 63015}}, "10.0 kHz"},
    {FAT, {{FILTER_MODE, PLAIN, 6800}, {FAT, KNOB, 32768}}, "50%"},
    {FXF_FAT, {{FXF_MODE, PLAIN, 5600}, {FXF_FAT, KNOB, 63014}}, "10.00 kHz"},
    {FXF_FAT, {{FXF_MODE, PLAIN, 5500}, {FXF_FAT, KNOB, 63014}}, "96%"},
    // choice; a source index past the list without MPE shows the first name
    {FILTER_MODE, {{FILTER_MODE, PLAIN, 7500}}, "B/P/N 24"},
    {FXF_MODE, {{FXF_MODE, PLAIN, 5600}}, "L+H 6"},
    {ARP_REPEATS, {{ARP_REPEATS, KNOB, 65535}}, "16"},
    {M1_SRC, {{M1_SRC, PLAIN, 2300}}, "-"},
    {M1_SRC, {{MIDI_CH, PLAIN, 1700}, {M1_SRC, PLAIN, 2300}}, "MPE Z"},
    // table
    {A_TABLE, {{A_TABLE, PLAIN, -100}}, "ADDITIVE"},
    {B_TABLE, {{B_TABLE, PLAIN, -100}}, "ADDITIVE"},
    {A_TABLE, {{A_TABLE, PLAIN, 5700}}, "P1 PRESETS 2"},
    {A_TABLE, {{A_TABLE, PLAIN, 6300}}, "RULE 30"},
    {A_TABLE, {{A_TABLE, KNOB, 64511}}, "RULE 30"},
    {A_TABLE, {{A_TABLE, KNOB, 65535}}, "ADDITIVE"},
    // LFO rate, BPM on and off
    {L1_RATE, {{L1_RATE, PLAIN, 0}}, "32 bar"},
    {L1_RATE, {{L1_RATE, KNOB, 1000}}, "24 bar"},
    {L1_RATE, {{L1_RATE, PLAIN, 4200}}, "fast"},
    {L1_RATE, {{L1_SYNC, PLAIN, 0}, {L1_RATE, KNOB, 0}}, "0.00 Hz"},
    {L1_RATE, {{L1_SYNC, PLAIN, 0}, {L1_RATE, KNOB, 32768}}, "6.25 Hz"},
    {L1_RATE, {{L1_SYNC, PLAIN, 0}, {L1_RATE, KNOB, 65535}}, "100.00 Hz"},
    // BPM
    {TEMPO, {{TEMPO, PLAIN, 2000}}, "20 BPM"},
    {TEMPO, {{TEMPO, PLAIN, 12050}}, "121 BPM"},
    {TEMPO, {{TEMPO, KNOB, 32768}}, "160 BPM"},
    {TEMPO, {{TEMPO, PLAIN, 99999}}, "300 BPM"},
    // feedback
    {CHORUS_FEEDBACK, {{CHORUS_FEEDBACK, KNOB, 0}}, "0%"},
    {CHORUS_FEEDBACK, {{CHORUS_FEEDBACK, KNOB, 32768}}, "48%"},
    {CHORUS_FEEDBACK, {{CHORUS_FEEDBACK, KNOB, 65535}}, "95%"},
    // chorus rate
    {CHORUS_RATE, {{CHORUS_RATE, KNOB, 0}}, "0.00 Hz"},
    {CHORUS_RATE, {{CHORUS_RATE, KNOB, 32768}}, "1.25 Hz"},
    {CHORUS_RATE, {{CHORUS_RATE, KNOB, 65535}}, "20.00 Hz"},
    // chorus delay and depth
    {CHORUS_DELAY1, {{CHORUS_DELAY1, KNOB, 65535}}, "20.0 ms"},
    {CHORUS_DEPTH, {{CHORUS_DEPTH, KNOB, 0}}, "0.0 ms"},
    {CHORUS_DEPTH, {{CHORUS_DEPTH, KNOB, 32768}}, "6.5 ms"},
    // chorus filter and delay filter
    {CHORUS_FILTER, {{CHORUS_FILTER, KNOB, 0}}, "50 Hz"},
    {CHORUS_FILTER, {{CHORUS_FILTER, KNOB, 34413}}, "999 Hz"},
    {CHORUS_FILTER, {{CHORUS_FILTER, KNOB, 34414}}, "1.0 kHz"},
    {CHORUS_FILTER, {{CHORUS_FILTER, KNOB, 65535}}, "15.0 kHz"},
    {DELAY_FREQ, {{DELAY_FREQ, KNOB, 0}}, "40 Hz"},
    {DELAY_FREQ, {{DELAY_FREQ, KNOB, 65535}}, "18.0 kHz"},
    // delay time: linked, synced, free
    {DELAY_TIME_R, {{DELAY_LINK, PLAIN, 100}}, "LINKED"},
    {DELAY_TIME_L, {{DELAY_LINK, PLAIN, 100}}, "1/4"},
    {DELAY_TIME_L, {{DELAY_TIME_L, PLAIN, 0}}, "1/64 t"},
    {DELAY_TIME_R, {{DELAY_TIME_R, PLAIN, 1700}}, "1/2"},
    {DELAY_TIME_L, {{DELAY_SYNC, PLAIN, 0}, {DELAY_TIME_L, KNOB, 32768}}, "31 ms"},
    {DELAY_TIME_R, {{DELAY_SYNC, PLAIN, 0}, {DELAY_TIME_R, KNOB, 65535}}, "500 ms"},
    // dynamics time
    {OTT_TIME, {{OTT_TIME, KNOB, 0}}, "0.1 ms"},
    {OTT_TIME, {{OTT_TIME, KNOB, 20710}}, "99.9 ms"},
    {COMP_RELEASE, {{COMP_RELEASE, KNOB, 20711}}, "100 ms"},
    {COMP_RELEASE, {{COMP_RELEASE, KNOB, 65535}}, "1000 ms"},
    // level
    {LEVEL, {{LEVEL, KNOB, 0}}, "-inf dB"},
    {OTT_GAIN, {{OTT_GAIN, KNOB, 1}}, "-180.6 dB"},
    {LEVEL, {{LEVEL, KNOB, 32768}}, "0.0 dB"},
    {LEVEL, {{LEVEL, KNOB, 32846}}, "+0.1 dB"},
    {LEVEL, {{LEVEL, KNOB, 46341}}, "+6.0 dB"},
    {LEVEL, {{LEVEL, KNOB, 65535}}, "+12.0 dB"},
    // glide
    {GLIDE, {{GLIDE, KNOB, 1}}, "0 ms"},
    {GLIDE, {{GLIDE, KNOB, 43237}}, "1000 ms"},
    {GLIDE, {{GLIDE, KNOB, 43238}}, "1.00 s"},
    {GLIDE, {{GLIDE, KNOB, 65535}}, "8.00 s"},
    // gate
    {ARP_GATE, {{ARP_GATE, KNOB, 0}}, "1%"},
    {ARP_GATE, {{ARP_GATE, KNOB, 500}}, "2%"},
    {ARP_GATE, {{ARP_GATE, KNOB, 65535}}, "200%"},
    // click
    {CLICK, {{CLICK, PLAIN, 0}}, "OFF"},
    {CLICK, {{CLICK, KNOB, 32767}}, "ON"},
    {CLICK, {{CLICK, PLAIN, 500}}, "REC"},
    // MIDI channel
    {MIDI_CH, {{MIDI_CH, PLAIN, 500}}, "5"},
    {MIDI_CH, {{MIDI_CH, PLAIN, 1600}}, "16"},
    {MIDI_CH, {{MIDI_CH, PLAIN, 1700}}, "MPE"},
    {MIDI_CH, {{MIDI_CH, KNOB, 65535}}, "MPE"},
    // setting choice
    {USB_LEVEL, {{USB_LEVEL, PLAIN, 900}}, "SPK OFF"},
    {SCALE_OUT, {{SCALE_OUT, KNOB, 32768}}, "MUTE"},
    // key light
    {KEY_LIGHT, {{KEY_LIGHT, PLAIN, 100}}, "PNO1"},
    {KEY_LIGHT, {{KEY_LIGHT, PLAIN, 500}}, "PNO5"},
    {KEY_LIGHT, {{KEY_LIGHT, PLAIN, 600}}, "ALL1"},
    {KEY_LIGHT, {{KEY_LIGHT, KNOB, 65535}}, "ALL5"},
    // bend range
    {BEND_RANGE, {{BEND_RANGE, PLAIN, 0}}, "OFF"},
    {BEND_RANGE, {{BEND_RANGE, PLAIN, 200}}, "7 st"},
    {BEND_RANGE, {{BEND_RANGE, PLAIN, 300}}, "12 st"},
    {BEND_RANGE, {{BEND_RANGE, KNOB, 65535}}, "24 st"},
    // gain 24
    {A_HARM_GAIN, {{A_HARM_GAIN, KNOB, 0}}, "-24.0 dB"},
    {A_HARM_GAIN, {{A_HARM_GAIN, KNOB, 65535}}, "+23.9 dB"},
    {EQ_GAIN2, {{EQ_GAIN2, KNOB, 32631}}, "-0.1 dB"},
    {EQ_GAIN2, {{EQ_GAIN2, KNOB, 32632}}, "0.0 dB"},
    {EQ_GAIN2, {{EQ_GAIN2, KNOB, 32905}}, "+0.1 dB"},
    // voice tune
    {V1_TUNE, {{V1_TUNE, PLAIN, 100}}, "+0.0 ct"},
    {V1_TUNE, {{V1_TUNE, PLAIN, -1000}}, "-0.1 ct"},
    {V1_TUNE, {{V1_TUNE, PLAIN, 4600}}, "+9.7 ct"},
    {V1_TUNE, {{V1_TUNE, PLAIN, 4700}}, "+10 ct"},
    {V8_TUNE, {{V8_TUNE, KNOB, 0}}, "-100 ct"},
    // voice pan
    {V1_PAN, {{V1_PAN, PLAIN, -10000}}, "50 L"},
    {V1_PAN, {{V1_PAN, PLAIN, 100}}, "0.0 R"},
    {V1_PAN, {{V1_PAN, PLAIN, 4400}}, "9.7 R"},
    {V5_PAN, {{V5_PAN, PLAIN, 4500}}, "10 R"},
    // random cutoff and pan
    {RAND_CUT, {{RAND_CUT, KNOB, 32768}}, "25%"},
    {RAND_CUT, {{RAND_CUT, KNOB, 65535}}, "100%"},
    {RAND_PAN, {{RAND_PAN, KNOB, 20674}}, "9.9%"},
    {RAND_PAN, {{RAND_PAN, KNOB, 20675}}, "10%"},
    // random tune
    {RAND_TUNE, {{RAND_TUNE, KNOB, 30371}}, "9.9 ct"},
    {RAND_TUNE, {{RAND_TUNE, KNOB, 30372}}, "10 ct"},
    {RAND_TUNE, {{RAND_TUNE, KNOB, 65535}}, "100 ct"},
    // random volume
    {RAND_VOL, {{RAND_VOL, KNOB, 1338}}, "0.0 dB"},
    {RAND_VOL, {{RAND_VOL, KNOB, 1339}}, "-0.0 dB"},
    {RAND_VOL, {{RAND_VOL, KNOB, 32768}}, "-6.0 dB"},
    {RAND_VOL, {{RAND_VOL, KNOB, 65535}}, "-24 dB"},
    // mod rate, BPM off and on
    {FLANGER_RATE, {{FLANGER_RATE, KNOB, 65535}}, "20.00 Hz"},
    {FLANGER_RATE, {{FLANGER_SYNC, PLAIN, 100}, {FLANGER_RATE, PLAIN, 0}}, "32 bar"},
    {FLANGER_RATE, {{FLANGER_SYNC, PLAIN, 100}, {FLANGER_RATE, PLAIN, 3000}}, "1/32"},
    {PHASER_RATE, {{PHASER_SYNC, PLAIN, 100}, {PHASER_RATE, KNOB, 32768}}, "bar"},
    // phaser and EQ frequency
    {PHASER_FREQ, {{PHASER_FREQ, KNOB, 37684}}, "999 Hz"},
    {PHASER_FREQ, {{PHASER_FREQ, KNOB, 37685}}, "1.0 kHz"},
    {PHASER_FREQ, {{PHASER_FREQ, KNOB, 65535}}, "18.0 kHz"},
    {EQ_FREQ1, {{EQ_FREQ1, KNOB, 0}}, "22 Hz"},
    {EQ_FREQ2, {{EQ_FREQ2, KNOB, 36804}}, "999 Hz"},
    {EQ_FREQ2, {{EQ_FREQ2, KNOB, 36805}}, "1.0 kHz"},
    // ratio
    {COMP_RATIO, {{COMP_RATIO, KNOB, 0}}, "1.0:1"},
    {COMP_RATIO, {{COMP_RATIO, KNOB, 49152}}, "4.0:1"},
    {COMP_RATIO, {{COMP_RATIO, KNOB, 64301}}, "53.1:1"},
    {COMP_RATIO, {{COMP_RATIO, KNOB, 64302}}, "LIMIT"},
    // makeup
    {COMP_MAKEUP, {{COMP_MAKEUP, KNOB, 32768}}, "+18.8 dB"},
    {COMP_MAKEUP, {{COMP_MAKEUP, KNOB, 65535}}, "+30.1 dB"},
    // threshold, COMP_OTT on and off
    {OTT_THRESH, {{OTT_THRESH, KNOB, 65535}}, "100%"},
    {OTT_THRESH, {{COMP_OTT, PLAIN, 0}, {OTT_THRESH, KNOB, 0}}, "0.0 dB"},
    {OTT_THRESH, {{COMP_OTT, PLAIN, 0}, {OTT_THRESH, KNOB, 32768}}, "-18.1 dB"},
    {OTT_THRESH, {{COMP_OTT, PLAIN, 0}, {OTT_THRESH, KNOB, 64835}}, "-118.3 dB"},
    {OTT_THRESH, {{COMP_OTT, PLAIN, 0}, {OTT_THRESH, KNOB, 65534}}, "-120.0 dB"},
    {OTT_THRESH, {{COMP_OTT, PLAIN, 0}, {OTT_THRESH, KNOB, 65535}}, "-120.0 dB"},
    // point X
    {L1_PTX, {{L1_PTX, KNOB, 1}}, "0%"},
    {L1_PTX, {{L1_PTX, KNOB, 32768}}, "50%"},
    {L1_PTX, {{L1_PTX, KNOB, 65535}}, "100%"},
    // chaos rate across 100 Hz, and synced
    {CHAOS1_RATE, {{CHAOS1_RATE, KNOB, 0}}, "0.00 Hz"},
    {CHAOS1_RATE, {{CHAOS1_RATE, KNOB, 41350}}, "99.99 Hz"},
    {CHAOS1_RATE, {{CHAOS1_RATE, KNOB, 41351}}, "100 Hz"},
    {CHAOS1_RATE, {{CHAOS1_RATE, KNOB, 65535}}, "1000 Hz"},
    {CHAOS1_RATE, {{CHAOS1_SYNC, PLAIN, 100}, {CHAOS1_RATE, PLAIN, 2100}}, "1/4"},
    {CHAOS1_RATE, {{CHAOS1_SYNC, PLAIN, 100}, {CHAOS1_RATE, PLAIN, 4200}}, "fast"},
    // REVERB_DECAY shows the predelay in PLATE mode; REVERB_SPIN then shows the damping
    {REVERB_DECAY, {{REVERB_MODE, PLAIN, 100}}, "30.6 ms"},
    {REVERB_DECAY, {{REVERB_MODE, PLAIN, 100}, {REVERB_DECAY, KNOB, 41438}}, "99.9 ms"},
    {REVERB_DECAY, {{REVERB_MODE, PLAIN, 100}, {REVERB_DECAY, KNOB, 41439}}, "100 ms"},
    {REVERB_DECAY, {{REVERB_MODE, PLAIN, 100}, {REVERB_DECAY, KNOB, 65535}}, "250 ms"},
    {REVERB_DECAY, {{REVERB_MODE, PLAIN, 200}}, "35%"},
    {REVERB_SPIN, {{REVERB_DAMP, KNOB, 65535}, {REVERB_MODE, PLAIN, 100}}, "100%"},
    // pan; halves round away from the centre
    {A_PAN, {{A_PAN, KNOB, 0}}, "50 L"},
    {A_PAN, {{A_PAN, KNOB, 24576}}, "13 L"},
    {A_PAN, {{A_PAN, KNOB, 33095}}, "C"},
    {A_PAN, {{A_PAN, KNOB, 33096}}, "1 R"},
    {A_PAN, {{A_PAN, KNOB, 40960}}, "13 R"},
    {A_PAN, {{A_PAN, KNOB, 65535}}, "50 R"},
    // phase
    {A_PHASE, {{A_PHASE, KNOB, 0}}, "0 deg"},
    {A_PHASE, {{A_PHASE, KNOB, 65534}}, "359 deg"},
    {A_PHASE, {{A_PHASE, KNOB, 65535}}, "MEM"},
    // name or shape: a stock shape has points, a skew write clears them, one point is no shape
    {L1_DRAWN, {{L1_DRAWN, PLAIN, 0}}, "DRAWN"},
    {L1_DRAWN, {{L1_DRAWN, PLAIN, 0}, {L1_SKEW, KNOB, 0}}, "POINTS"},
    {L2_DRAWN, {{L2_DRAWN, RECORD, 0, kTwoPointShape}}, "DRAWN"},
    {L2_DRAWN, {{L2_DRAWN, RECORD, 0, {255, 2, 331 - 255, 1}}}, "POINTS"},
    {A_TABLE_NAME, {{A_TABLE_NAME, RECORD, 0, {255, 7, 316 - 255, 'A', 'B', 'C', 'D', 'E', 'F'}}}, "ABCDE"},
    // a user table that is not loaded and has no stored name shows its number
    {A_TABLE, {{A_TABLE, RECORD, 0, {0, 2, 64, 0}}}, "64"},
};

using ParamText = Engine;

// Where a unit changes, the two sides can show the same amount. E1_DECAY at 32767 is a hair under
// one second and rounds to "1000 ms", and 32768 shows "1.00 s", so the unit is picked before the
// number is rounded. CUTOFF does the same with "1000 Hz" and "1.00 kHz". The chorus and phaser
// frequencies behave differently and go from "999 Hz" straight to "1.0 kHz", so the formats cannot
// simply share one helper.
TEST_F(ParamText, EveryFormatAtItsEndsAndBreakpoints) {
    for (const TextCase& c : kCases) {
        // Puts the engine back to defaults before each case. Without it DELAY_LINK would stay on
        // after the LINKED row, and the later DELAY_TIME_R row that expects "1/2" would read
        // LINKED as well.
        start_on_default_sound();
        // Collects the writes as words for the failure message, such as a name followed by "plain
        // 0" and another followed by "knob 32768". Without it a failure would name the parameter
        // read but not the state it was read in.
        std::string how;
        for (const Write& w : c.writes) {
            how += std::string(" ") + param_ident(w.p);
            how += w.how == KNOB ? " knob " : w.how == PLAIN ? " plain " : " record";
            if (w.how == KNOB) {
                // Half a turn shows the shape of a curve. The envelope time fits 32 s times the
                // fifth power of the position, and 32 / 32 is the expected 1.00 s. The free LFO
                // rate fits 100 Hz times the fourth power, giving 6.25 Hz, and the free delay time
                // 500 ms times the fourth power, giving 31 ms. The compressor ratio fits 1 / (1 -
                // position): 49152 is three quarters, so 4.0:1, and from 64302 on the text is
                // LIMIT.
                sw_set_value(w.p, w.x);
            } else if (w.how == PLAIN) {
                // Plain values out of range are clamped, so 99999 for TEMPO shows 300 BPM and 9900
                // for A_UNISON shows 8. For lists the number is an index: BEND_RANGE 200 is entry
                // 2, "7 st", not two semitones. Voice tune and pan are curved: 4600 is 0.46 cubed
                // times 100 cents, 9.7 ct, and 4400 is 0.44 squared times 50, 9.7 R. From 10 up
                // both drop the decimal.
                sw_set_plain(w.p, w.x);
            } else {
                // The second argument 0 applies the record on top of the current sound instead of
                // resetting it first. The result must be 0, and the ASSERT ends the whole test
                // otherwise, because the text read afterwards would say nothing about the format.
                // A record can be accepted and still show less than it carries: the name record
                // holds six letters and the text gives back five, and a shape of one point still
                // reads POINTS.
                ASSERT_EQ(sw_apply(put(w.record), 0), 0);
                // Skips the number appended below, since x has no meaning for a record.
                continue;
            }
            how += std::to_string(w.x);
        }
        // Reads c.p, not the last parameter written, and uses EXPECT so that the remaining cases
        // still run. The reverb rows show why the state matters: the default decay reads 35% in
        // HALL, and the same knob position in PLATE reads 30.6 ms, which fits 0.35 squared times
        // 250 ms.
        EXPECT_EQ(text(c.p), c.text) << param_ident(c.p) << " after" << how;
    }
}

}  // namespace
