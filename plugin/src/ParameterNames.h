// Host-visible parameter names made from the engine's identifiers and labels ("Env 1 Attack").
#pragma once

#include <string>
#include <vector>

namespace vorna {

// The group word of an identifier: "E1_ATTACK" gives "Env 1", "CUTOFF" gives "Filter".
std::string parameterGroup(const std::string& identifier);
// A label in title form: "WT POS" gives "WT Pos", "LP/HP" gives "Lp/hp".
std::string parameterTitle(const std::string& label);
// Group and title joined, before the uniqueness rule.
std::string parameterName(const std::string& identifier, const std::string& label);

// Names for a list of (engine number, identifier, label) in host order; a name already taken by an
// earlier entry gets a space and the engine number appended.
struct NamedParameter {
    int number;
    std::string identifier, label;
};
std::vector<std::string> uniqueParameterNames(const std::vector<NamedParameter>& parameters);

}  // namespace vorna
