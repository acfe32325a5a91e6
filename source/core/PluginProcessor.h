#pragma once

#include "ControlLayout.h"
#include "DeviceJson.h"
#include "DeviceKnobMemory.h"
#include "HostStateSnapshot.h"
#include "KnobChangeGuard.h"
#include "RootMirror.h"
#include "PresetManager.h"
#include "../device/KnobBatchProcessor.h"
#include "../device/UDPReceiver.h"
#include "../platform/LocalAddresses.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

namespace VRN
{
class Broadcast;
class DeviceFinder;
class TcpIp;

// The processor of every deliverable. The sound is made by the unit, so the
// audio passes through; the real work is keeping the unit and the shared state
// tree in step.
class PluginProcessor : public juce::AudioProcessor,
                        private juce::Timer,
                        private juce::AudioProcessorValueTreeState::Listener,
                        private juce::ValueTree::Listener
{
public:
    // The local addresses that discovery probes come from the system; tests hand
    // in a table of their own, so that no probe reaches a network of the machine.
    explicit PluginProcessor (std::unique_ptr<Platform::LocalAddressTable> addressTable = nullptr);
    ~PluginProcessor() override;

    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages) override;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    // Queues one search for the unit on the reconnect pool, unless one is pending.
    void kickReconnect();

    // Points the link at the unit at this address (already in DEVICE_IP) and checks
    // it with one TCP connect; on failure DEVICE_IP and currentIp end empty. An
    // empty address only forgets currentIp.
    void connectToDevice (const juce::String& address);

    // Does what connectToDevice does, with its check on the reconnect pool; the
    // outcome is applied on the message thread, then handed to done, unless a
    // newer call has been made meanwhile or the processor is gone.
    void connectToDeviceInBackground (const juce::String& address, std::function<void (bool answered)> done);

    // Forgets the current unit and searches again at once.
    void rescanDevices();

    // Applies a knobs or comp text of the unit's data that came from this address.
    void processDeviceJson (const juce::String& jsonText, const juce::String& deviceAddress);

    // Sets parameter "id" from a value on the parameter's own scale.
    void setParameterFromDevice (int id, float value);

    // The unit's data is ignored from now for this long (after a full resend).
    void ignoreDeviceDataFor (int milliseconds);

    // Queues every parameter for the unit, even while PLUGIN_INIT holds back single changes.
    void sendAllParameters();

    // The serial number of the unit to prefer, as the last restored host state or connection left it.
    juce::String getSavedSerial() const;

    // Sends Mode again, after the editor's Dual Mono button has changed dualMonoMode.
    void sendModeToDevice();

    // The type of the state tree, which a restored host state must name.
    static constexpr const char* stateTreeType = "ZARNOV";

    juce::AudioProcessorValueTreeState apvts;

private:
    const juce::String deviceName { "ZARNOV" };

public:
    juce::String currentIp;
    std::atomic<bool> dualMonoMode { false };

private:
    juce::ThreadPool reconnectPool { 3 };

    std::unique_ptr<DeviceFinder> deviceFinder;
    std::unique_ptr<TcpIp> tcpIp;
    std::unique_ptr<Broadcast> broadcast;
    std::unique_ptr<UDPReceiver> udpReceiver;

public:
    std::unique_ptr<Service::PresetManager> presetManager;

private:

    juce::Value pluginInitValue;
    std::atomic<bool> reconnectPending { false };
    std::atomic<bool> applyingReconnect { false };
    juce::int64 lastReconnectMs = 0; // message thread only
    std::atomic<bool> resendPending { false };
    juce::String savedSerial;
    juce::CriticalSection savedSerialLock;
    std::atomic<juce::int64> ignoreDeviceUntilMs { 0 };

    // Restores whose values are set and whose resend is not yet decided.
    std::atomic<int> restoresInFlight { 0 };
    // Message thread: the last knobs text is being taken over again while restored values wait to be sent.
    bool keepingRestoredValues = false;

public:
    juce::OwnedArray<KnobLayout> knobLayouts;
    juce::OwnedArray<ButtonLayout> buttonLayouts;

private:
    KnobChangeGuard knobChanges;
    // Before the knob sender, whose thread reads it until the sender is gone.
    RootMirror rootMirror { apvts.state };
    KnobBatchProcessor knobBatch;
    DeviceKnobMemory knobMemory { apvts };
    juce::Value devicePortValue;

    HostStateSnapshot stateSnapshot { apvts.state, [this] { return copyStateForHost(); } };
    juce::CriticalSection deviceSettingsLock;
    juce::File lastDeviceSettingsFile;
    juce::String lastDeviceSettingsText;

    // Set first thing in the destructor: the link's waits end early and nothing new starts.
    std::atomic<bool> closing { false };

    // The automatic checks of the tree reactions run on the pool, one of each at a time.
    std::atomic<bool> portCheckPending { false };
    std::atomic<bool> reachabilityCheckPending { false };
    juce::WeakReference<PluginProcessor> weakThis;

    // Message thread: a unit has taken our connection (the discovery also sets
    // CONNECTION when a unit merely answers).
    bool unitTookConnection() const;

    // The user's connections, counted on the message thread: only the newest
    // applies its outcome, and a reconnect attempt begun before it applies nothing.
    std::atomic<int> userConnectionGeneration { 0 };

    // connectToDevice's steps before and after its check.
    bool startConnection (const juce::String& address);
    void applyConnectionCheck (const juce::String& address, bool answered);

    void attemptReconnect();
    void applyReconnectResult (const juce::String& address, const juce::String& serial, int port);
    void checkPortAfterBroadcast (const juce::String& address);
    void checkReachabilityAfterDataChange();

    void timerCallback() override;
    void parameterChanged (const juce::String& parameterID, float newValue) override;
    void queueForUnit (int knobId, int deviceValue) noexcept;
    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;
    void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override {}
    void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override {}
    void valueTreeChildOrderChanged (juce::ValueTree&, int, int) override {}
    void valueTreeParentChanged (juce::ValueTree&) override {}
    void valueTreeRedirected (juce::ValueTree& tree) override;

    static juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();
    static void addFloatParameter (juce::AudioProcessorValueTreeState::ParameterLayout& layout,
                                   int id, const juce::String& name, float upperEnd);
    static void addBoolParameter (juce::AudioProcessorValueTreeState::ParameterLayout& layout,
                                  int id, const juce::String& name);
    static void addIntParameter (juce::AudioProcessorValueTreeState::ParameterLayout& layout,
                                 int id, const juce::String& name, int upperEnd, int defaultValue);

    void addControlLayouts();
    void initialiseState (std::unique_ptr<Platform::LocalAddressTable> addressTable);

    // Host state and the device settings file.
    HostStateSnapshot::Copy copyStateForHost();
    void finishRestore (bool unitChecksOut);
    void migrateLegacyProperty (const juce::Identifier& legacyProperty, const juce::String& parameterId);
    void saveDeviceSettings (const juce::ValueTree& savedState, const juce::String& identifiedSerial);

    void applyDeviceKnobs (const DeviceJson::KnobReadings& knobs, bool complete = true);
    juce::ValueTree applyDeviceKnob (int id, float value, bool manualOverride);
    juce::ValueTree storeManualOverride (const juce::String& parameterId, bool manualOverride);
    void applyDeviceMeters (const juce::var& comp);

    JUCE_DECLARE_WEAK_REFERENCEABLE (PluginProcessor)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginProcessor)
};

// The unit's web server port: "VRN_DEVICE_HTTP_PORT" read as atol reads it when
// it lies in 1 to 65535, else 80.
int httpPortFromEnvironment();

} // namespace VRN
