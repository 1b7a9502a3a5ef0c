// Identity strings of the host, the words that mark a host as unsupported, and the warning box.
#include "HostCheck.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "Platform.h"

namespace vorna {

namespace {

const char* const kUnsupportedWords[] = {"splice", "create"};

std::string lower(std::string s) {
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

}  // namespace

std::vector<std::string> hostIdentity(const std::string& hostName) {
    std::vector<std::string> all = platform::hostExecutableStrings();
    all.push_back(platform::environment("VORNA_HOST_AS"));
    all.push_back(hostName);
    std::vector<std::string> identity;
    for (const std::string& s : all)
        if (!s.empty() && std::find(identity.begin(), identity.end(), s) == identity.end()) identity.push_back(s);
    return identity;
}

bool isUnsupportedHost(const std::vector<std::string>& identity) {
    for (const std::string& s : identity) {
        const std::string l = lower(s);
        for (const char* word : kUnsupportedWords)
            if (l.find(word) != std::string::npos) return true;
    }
    return false;
}

namespace host {

void sayUnsupported(juce::Component* window) {
    static bool said = false;  // message thread only
    if (said) return;
    said = true;
    constexpr const char* kMessage = "Sorry, this host application is not supported.";
    // Without a display (a host rendering headless) a window cannot open: say it on stderr.
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr) {
        std::fprintf(stderr, "Vorna: %s\n", kMessage);
        return;
    }
    auto options = juce::MessageBoxOptions()
                       .withIconType(juce::MessageBoxIconType::WarningIcon)
                       .withTitle("Vorna")
                       .withMessage(kMessage)
                       .withButton("OK")
                       .withAssociatedComponent(window);
    juce::AlertWindow::showAsync(options, nullptr);
}

}  // namespace host

}  // namespace vorna
