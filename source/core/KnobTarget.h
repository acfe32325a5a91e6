#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <atomic>

namespace VRN
{
// Where knob values go (DEVICE_IP, HTTP_PORT) and whether single changes may go
// (PLUGIN_INIT), as the state root last said. Parameter changes arrive on the
// host's threads, which must not read the tree while the message thread writes
// it; this copy is kept by the writers themselves, as they write.
class KnobTarget : private juce::ValueTree::Listener
{
public:
    explicit KnobTarget (juce::ValueTree& stateTree);
    ~KnobTarget() override;

    juce::String address() const;
    int port() const { return httpPort.load(); }
    bool isPluginInit() const { return pluginInit.load(); }

private:
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& property) override;
    void valueTreeRedirected (juce::ValueTree&) override { copyFromRoot(); }
    void copyFromRoot();

    juce::ValueTree& state;
    juce::CriticalSection addressLock;
    juce::String deviceIp;
    std::atomic<int> httpPort { 80 };
    std::atomic<bool> pluginInit { false };

    JUCE_DECLARE_NON_COPYABLE (KnobTarget)
};
} // namespace VRN
