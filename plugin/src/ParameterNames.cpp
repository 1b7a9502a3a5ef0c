// Group words, title case and the uniqueness rule of host parameter names.
#include "ParameterNames.h"

#include <cctype>
#include <set>

namespace vorna {

namespace {

// Turns engine identifiers and labels into names for the host. The part of the identifier before
// the first underscore picks a group word from two tables, the label is put into title case, and
// the two are joined unless the title already starts with the group. Names are made in list order
// against a set of those already given, so reordering the list can change which entry carries a
// number.
struct Word {
    const char* key;
    const char* word;
};

// Groups that carry a number: E1 gives "Env 1", M12 gives "Mod 12".
const Word kNumberedGroups[] = {{"E", "Env"}, {"L", "LFO"}, {"M", "Mod"}, {"V", "Voice"},
                                {"CHAOS", "Chaos"}, {"MACRO", "Macro"}};

// Compared with the whole prefix, digits included, and only after the numbered groups have failed.
const Word kGroups[] = {
    {"A", "Osc A"},        {"B", "Osc B"},         {"SUB", "Sub"},         {"NOISE", "Noise"},
    {"FILTER", "Filter"},  {"CUTOFF", "Filter"},   {"RES", "Filter"},      {"DRIVE", "Filter"},
    {"FAT", "Filter"},     {"KEYTRACK", "Filter"}, {"LEVEL", "Master"},    {"MONO", "Voicing"},
    {"LEGATO", "Voicing"}, {"GLIDE", "Voicing"},   {"VOICES", "Voicing"},  {"SCALE", "Scale"},
    {"DIST", "Distortion"}, {"CHORUS", "Chorus"},  {"DELAY", "Delay"},     {"OTT", "Compressor"},
    {"COMP", "Compressor"}, {"REVERB", "Reverb"},  {"ARP", "Arp"},         {"RAND", "Random"},
    {"FX", "FX"},          {"HYPER", "Hyper"},     {"DIM", "Dimension"},   {"FLANGER", "Flanger"},
    {"PHASER", "Phaser"},  {"EQ", "EQ"},           {"FXF", "FX Filter"},
};

// Words of a label that keep their capitals.
const char* const kKeptWords[] = {"LFO", "OTT", "BPM", "ENV", "WT"};

std::string lower(std::string s) {
    // The cast matters: tolower is undefined for a negative char, which a UTF-8 byte can be.
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string firstThenLower(const std::string& s) {
    return s.empty() ? s : s.substr(0, 1) + lower(s.substr(1));
}

std::string trim(const std::string& s) {
    size_t a = 0, b = s.size();
    while (a < b && std::isspace(static_cast<unsigned char>(s[a]))) ++a;
    while (b > a && std::isspace(static_cast<unsigned char>(s[b - 1]))) --b;
    return s.substr(a, b - a);
}

}  // namespace

std::string parameterGroup(const std::string& identifier) {
    // Without an underscore, find answers npos and the whole identifier is the prefix.
    const std::string prefix = identifier.substr(0, identifier.find('_'));
    std::string digits, letters;
    for (char c : prefix) (std::isdigit(static_cast<unsigned char>(c)) ? digits : letters) += c;
    if (!digits.empty()) {
        for (const Word& g : kNumberedGroups)
            if (letters == g.key) return std::string(g.word) + " " + digits;
        // Only ENV with a number means the filter here; a bare ENV falls through to the last line
        // and gives "Env".
        if (letters == "ENV") return "Filter";
    }
    for (const Word& g : kGroups)
        if (prefix == g.key) return g.word;
    return firstThenLower(prefix);
}

std::string parameterTitle(const std::string& label) {
    std::string title;
    size_t start = 0;
    while (true) {
        size_t space = label.find(' ', start);
        std::string word = label.substr(start, space == std::string::npos ? std::string::npos : space - start);
        // Words of one or two characters stay as written, which also carries empty words through,
        // so double spaces inside a label survive.
        bool kept = word.size() <= 2;
        for (const char* k : kKeptWords) kept = kept || word == k;
        if (start > 0) title += ' ';
        title += kept ? word : firstThenLower(word);
        if (space == std::string::npos) break;
        start = space + 1;
    }
    return title;
}

std::string parameterName(const std::string& identifier, const std::string& label) {
    const std::string group = parameterGroup(identifier);
    const std::string trimmed = trim(label);
    const std::string title = trimmed.empty() ? std::string() : parameterTitle(trimmed);
    if (title.empty()) return group;
    // Avoids doubled words: group "Env 1" with label "ENV 1 ATTACK" gives "ENV 1 Attack", not "Env
    // 1 ENV 1 Attack".
    if (lower(title).compare(0, group.size(), lower(group)) == 0) return title;
    return group + " " + title;
}

std::vector<std::string> uniqueParameterNames(const std::vector<NamedParameter>& parameters) {
    std::vector<std::string> names;
    std::set<std::string> taken;
    for (const NamedParameter& p : parameters) {
        std::string name = parameterName(p.identifier, p.label);
        // A second "Env 1 Attack" with engine number 40 becomes "Env 1 Attack 40"; the first keeps
        // its plain name.
        if (taken.count(name) > 0) name += " " + std::to_string(p.number);
        taken.insert(name);
        names.push_back(name);
    }
    return names;
}

}  // namespace vorna
