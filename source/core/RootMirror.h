#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <atomic>

namespace VRN
{
// The root properties that code off the message thread needs, as the state root
// last said: where knob values go (DEVICE_IP, HTTP_PORT), whether single changes
// may go (PLUGIN_INIT), and the unit last identified (SERIAL) for the reconnect
// job. The host's threads and the pool must not read the tree while the message
// thread writes it; this copy is kept by the writers themselves, as they write.
class RootMirror : private juce::ValueTree::Listener
{
public:
    explicit RootMirror (juce::ValueTree& stateTree);
    ~RootMirror() override;

    juce::String address() const;
    bool hasAddress() const { return addressKnown.load(); } // wait-free, for the audio thread
    juce::String serial() const;
    int port() const { return httpPort.load(); }
    bool isPluginInit() const { return pluginInit.load(); }

private:
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& property) override;
    void valueTreeRedirected (juce::ValueTree&) override { copyFromRoot(); }
    void copyFromRoot();

    juce::ValueTree& state;
    juce::CriticalSection textLock;
    juce::String deviceIp, deviceSerial;
    std::atomic<int> httpPort { 80 };
    std::atomic<bool> pluginInit { false };
    std::atomic<bool> addressKnown { false };

    JUCE_DECLARE_NON_COPYABLE (RootMirror)
};
} // namespace VRN
