// Hosts the plug-in refuses to run in, and the message that says so.
#pragma once

#include <string>
#include <vector>

namespace juce {
class Component;
}

namespace vorna {

// The strings that identify the host: its executable's name (and, on Windows, the company, product
// and description of its version information), "VORNA_HOST_AS", and `hostName`; empty and
// duplicate strings dropped.
std::vector<std::string> hostIdentity(const std::string& hostName);

// True when any string contains "splice" or "create" in any letter case.
bool isUnsupportedHost(const std::vector<std::string>& identity);

namespace host {

// Opens, once per process, an asynchronous warning box saying that the host is not supported,
// associated with `window` (none when null). Message thread only.
void sayUnsupported(juce::Component* window);

}  // namespace host

}  // namespace vorna
