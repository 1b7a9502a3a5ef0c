// Host parameter names from the engine's identifiers and labels.
#include <gtest/gtest.h>

#include "EngineLibrary.h"
#include "EngineParams.h"
#include "ParamIds.h"
#include "ParameterNames.h"

namespace vorna {
namespace {

// Builds host names from identifiers and labels, first for fixed cases and then for a loaded
// engine. The identifier chooses the group and the label supplies the rest in title case, so A_POS
// with "WT POS" gives "Osc A WT Pos". A blank label leaves the group alone, and a label equal to
// the group is not repeated. uniqueParameterNames then takes the whole list and adds the number to
// a name that is already taken.
TEST(ParameterNames, GroupsTitlesAndJoins) {
    const struct { const char *id, *label, *name; } cases[] = {
        {"A_POS", "WT POS", "Osc A WT Pos"},   {"SUB_LEVEL", "SUB", "Sub"},
        {"CUTOFF", "CUTOFF", "Filter Cutoff"}, {"ENV2_CUTOFF", "ENV 2", "Filter ENV 2"},
        {"E1_ATTACK", "ATTACK", "Env 1 Attack"}, {"L1_SYNC", "BPM", "LFO 1 BPM"},
        {"M10_AUX", "AUX", "Mod 10 Aux"},       {"LEVEL", "LEVEL", "Master Level"},
        {"CHORUS_ON", "CHORUS", "Chorus"},      {"OTT_GAIN", "GAIN", "Compressor Gain"},
        {"DIST_LPHP", "LP/HP", "Distortion Lp/hp"}, {"FXF_MODE", "FILTER", "FX Filter Filter"},
        {"MACRO1", "MACRO 1", "Macro 1"},       {"TEMPO", "TEMPO", "Tempo"},
        {"B_TABLE", "  ", "Osc B"},             {"KEY_X", "KEY TRK", "Key Trk"},
        {"CHAOS2_RATE", "RATE", "Chaos 2 Rate"}, {"V3_X", "", "Voice 3"},
    };
    for (const auto& c : cases) EXPECT_EQ(parameterName(c.id, c.label), c.name) << c.id;
}

TEST(ParameterNames, ALaterParameterWithTheSameNameGetsItsNumber) {
    // 128 comes first and keeps the plain name; 218 yields the same name and gets its number. The
    // result follows the input order, so parameter 5 stays last.
    const auto names = uniqueParameterNames({{128, "OTT_GAIN", "GAIN"}, {218, "COMP_MAKEUP", "GAIN"}, {5, "A_X", "Y"}});
    EXPECT_EQ(names, (std::vector<std::string>{"Compressor Gain", "Compressor Gain 218", "Osc A Y"}));
}

TEST(ParameterNames, TheEngineGives370DistinctNames) {
    std::string error;
    auto engine = loadEngine(error);
    ASSERT_NE(engine, nullptr) << error;
    engine->sw_decode(0);
    std::vector<NamedParameter> named;
    for (int n = 0; n < kParamCount; ++n)
        if (engine->sw_automatable(n)) named.push_back({n, paramIdentifier(n), engine->sw_label(n)});
    ASSERT_EQ(named.size(), 370u);
    const auto names = uniqueParameterNames(named);
    // A set drops duplicates, so equal sizes mean that no name occurs twice.
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), names.size());
    // Parameters that cannot be automated were skipped, so an index into names is not a parameter
    // number.
    std::map<int, std::string> byNumber;
    for (size_t i = 0; i < named.size(); ++i) byNumber[named[i].number] = names[i];
    EXPECT_EQ(byNumber[1], "Osc A WT Pos");
    EXPECT_EQ(byNumber[32], "Filter Cutoff");
    EXPECT_EQ(byNumber[218], "Compressor Gain 218");
    EXPECT_EQ(std::string(paramIdentifier(0)), "A_TABLE");
    EXPECT_EQ(std::string(paramIdentifier(424)), "SCALE_LIGHT");
    // One past the last parameter gives an empty string, not a null pointer.
    EXPECT_EQ(std::string(paramIdentifier(425)), "");
}

}  // namespace
}  // namespace vorna
