// Parsing and checking of vorna-render's options.
#include "arguments.h"

#include <charconv>
#include <cmath>
#include <set>

namespace {

// Turns the words of the command line into an Options value, or into one error message at the
// first problem. parse_arguments walks the words from left to right, splits off a value where an
// option takes one, refuses repeats and hands the pair to set_option, which checks it by itself
// and stores it. Rules that span several options are checked after the walk, from the set of names
// seen. Whether a preset number exists or a file can be read is not decided here, since that needs
// the engine or the disk.
constexpr double kMaxTailSeconds = 60;

// The ranges and defaults below are plain text, so a change to a check in set_option or to a
// default in Options has to be repeated here by hand.
const char kUsage[] =
    "usage: vorna-render [options]\n"
    "\n"
    "Renders notes on a VORNA sound into a WAV file. With no options it plays a short demo into\n"
    "vorna-demo.wav: pad chords, a bass line, a lead and an arpeggio, each on its factory preset\n"
    "(with --preset or --patch, all of it on that sound).\n"
    "\n"
    "sound (one of):\n"
    "  --preset N        factory preset N (0..99; --list-presets lists them)\n"
    "  --patch FILE      a patch: a file of patch records, at most 8192 bytes\n"
    "notes (one of; without either, the demo):\n"
    "  --notes LIST      note:start:length[:velocity],... times in seconds, velocity 1..127\n"
    "                    (default 100), e.g. \"60:0:1.5,64:0.5:1\"; moves may join the notes:\n"
    "                      bend:time:value          pitch bend -8192..8191, 0 the centre\n"
    "                      cc:time:wheel:value      mod wheel 0..16383\n"
    "                      cc:time:aftertouch:value channel pressure 0..16383\n"
    "                      param:time:number:knob   parameter number (as vorna-params lists\n"
    "                                               them) to a knob value 0..65535\n"
    "                    e.g. \"57:0:4,param:0:32:20000,param:2:32:60000,bend:3:8191\"; events\n"
    "                    at one time play in the order of the list, releases first\n"
    "  --midi FILE       a Standard MIDI File, format 0 or 1; all channels play\n"
    "output:\n"
    "  --out FILE        the WAV file to write (needed with --notes or --midi)\n"
    "  --rate HZ         44118 (default: the engine's own 44117.647 Hz samples as they are),\n"
    "                    44100, 48000 or 96000 (converted by a windowed-sinc resampler)\n"
    "  --bits B          32 (default, IEEE float) or 24 (PCM)\n"
    "  --tail SECONDS    release time rendered after the last note-off, 0..60 (default 1)\n"
    "  --list-presets    prints the factory presets: number, category and name\n"
    "  --help            this text\n";

// Options that take a value. A name added here also needs a branch in set_option, which otherwise
// accepts the value and drops it without a message.
const std::set<std::string> kValued = {"--preset", "--patch", "--notes", "--midi", "--out", "--rate", "--bits", "--tail"};

// Accepts a string that is a number from its first to its last character: "12x" stops the
// conversion at x, so p differs from end, and a number too large for int32_t sets ec.
bool to_int(const std::string& s, int32_t& out) {
    const char* end = s.data() + s.size();
    auto [p, ec] = std::from_chars(s.data(), end, out);
    return !s.empty() && ec == std::errc() && p == end;
}

bool to_seconds(const std::string& s, double& out) {
    const char* end = s.data() + s.size();
    auto [p, ec] = std::from_chars(s.data(), end, out);
    // from_chars also reads "inf" and "nan" as doubles, and a NaN would slip through the range
    // comparisons of the caller, hence the finiteness test.
    return !s.empty() && ec == std::errc() && p == end && std::isfinite(out);
}

Status set_option(Options& o, const std::string& name, const std::string& value) {
    // The start of an error message, e.g. "--bits 16: ". An empty value is shown as a pair of
    // quotes so that the message does not seem to lack it.
    const std::string bad = name + " " + (value.empty() ? "\"\"" : value) + ": ";
    if (name == "--preset") {
        int32_t n = 0;
        // The upper end is left to start_engine, because the number of presets is known after the
        // engine has started.
        if (!to_int(value, n) || n < 0) return Error{bad + "the preset must be a whole number, 0 or more"};
        o.preset = n;
    } else if (name == "--patch") {
        if (value.empty()) return Error{bad + "needs a file name"};
        o.patch_path = value;
    } else if (name == "--notes") {
        o.notes = value;
    } else if (name == "--midi") {
        if (value.empty()) return Error{bad + "needs a file name"};
        o.midi_path = value;
    } else if (name == "--out") {
        if (value.empty()) return Error{bad + "needs a file name"};
        o.out_path = value;
    } else if (name == "--rate") {
        int32_t r = 0;
        if (!to_int(value, r) || (r != kNativeRate && r != 44100 && r != 48000 && r != 96000))
            return Error{bad + "the rate must be 44118, 44100, 48000 or 96000"};
        o.rate = r;
    } else if (name == "--bits") {
        if (value == "32") o.format = SampleFormat::kFloat32;
        else if (value == "24") o.format = SampleFormat::kPcm24;
        else return Error{bad + "the bits must be 32 (float) or 24 (PCM)"};
    } else if (name == "--tail") {
        double t = 0;
        // The message and the usage text spell the limit out as 60, so they must change together
        // with kMaxTailSeconds.
        if (!to_seconds(value, t) || t < 0 || t > kMaxTailSeconds)
            return Error{bad + "the tail must be a number of seconds from 0 to 60"};
        o.tail_seconds = t;
    }
    return Done{};
}

}  // namespace

const char* usage_text() { return kUsage; }

Result<Options> parse_arguments(const std::vector<std::string>& args) {
    Options o;
    std::set<std::string> seen;
    // The index also moves inside the loop when an option takes the following word as its value.
    for (size_t i = 0; i < args.size(); ++i) {
        std::string name = args[i], value;
        if (name == "--help" || name == "-h") {
            o.help = true;
            continue;
        }
        if (name == "--list-presets") {
            o.list_presets = true;
            continue;
        }
        const size_t eq = name.find('=');
        // The part before the first = is the name, so "--out=a=b.wav" gives the file a=b.wav.
        // Words without leading dashes are not split and appear whole in the error.
        const bool inline_value = name.rfind("--", 0) == 0 && eq != std::string::npos;
        if (inline_value) {
            value = name.substr(eq + 1);
            name = name.substr(0, eq);
        }
        if (!kValued.count(name)) {
            if (name.rfind("-", 0) == 0) return Error{"unknown option " + name + " (see --help)"};
            return Error{"unexpected argument \"" + name + "\" (options start with --; see --help)"};
        }
        if (!inline_value) {
            if (i + 1 >= args.size()) return Error{name + " needs a value (see --help)"};
            // The next word is the value whatever it starts with, so "--preset -1" reaches the
            // range message of set_option.
            value = args[++i];
        }
        // Checked before the value is stored, so a second value never replaces the first.
        if (!seen.insert(name).second) return Error{name + " is given twice"};
        Status s = set_option(o, name, value);
        if (!s) return Error{s.message()};
    }
    // Help and the preset list need no consistent set of options, so the checks below are skipped.
    // Errors met during the walk have already returned, even with --help given.
    if (o.help || o.list_presets) return o;
    if (seen.count("--preset") && seen.count("--patch")) return Error{"give --preset or --patch, not both"};
    if (seen.count("--notes") && seen.count("--midi")) return Error{"give --notes or --midi, not both"};
    // The set of names is asked because out_path holds kDemoFile by default, so Options cannot
    // tell a given file from the default one.
    if ((seen.count("--notes") || seen.count("--midi")) && !seen.count("--out"))
        return Error{"--out FILE is needed with --notes or --midi"};
    return o;
}
