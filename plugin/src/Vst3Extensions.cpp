// The VST3 client extensions: the host's name from its application interface runs the host check.
#include "Processor.h"

#include <pluginterfaces/vst/ivsthostapplication.h>

namespace vorna {

void Processor::Vst3::setIHostApplication(Steinberg::FUnknown* host) {
    if (host == nullptr) return;
    Steinberg::Vst::IHostApplication* application = nullptr;
    // The interface id comes from the header itself, so no SDK source has to be linked in.
    if (host->queryInterface(Steinberg::Vst::IHostApplication_iid, reinterpret_cast<void**>(&application)) !=
            Steinberg::kResultOk ||
        application == nullptr)
        return;
    Steinberg::Vst::String128 name = {};
    std::string hostName;
    if (application->getName(name) == Steinberg::kResultOk) {
        name[127] = 0;
        hostName = juce::String(juce::CharPointer_UTF16(reinterpret_cast<const juce::CharPointer_UTF16::CharType*>(name)))
                       .toStdString();
    }
    application->release();
    owner.checkHost(hostName);
}

}  // namespace vorna
