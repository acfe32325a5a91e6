#pragma once

#include "CoalescedCheck.h"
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
#include <optional>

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

    // The user's choice of a unit (chosen from the found units with its serial,
    // or an address typed): DEVICE_IP names it at once, its TCP check and the
    // reading of its serial from the unit run on the reconnect pool, and the
    // outcome is applied on the message thread. A unit that answers becomes the
    // one to prefer, by the serial it gives (else the one chosen with it), and
    // stays in use while it answers; one that does not gives the unit in use
    // before back. Until then a save names the unit in use before. done hears
    // the outcome, unless a newer choice or a rescan has been made meanwhile or
    // the processor is gone. Message thread.
    void connectToDevice (const juce::String& address, const juce::String& serial, std::function<void (bool answered)> done);

    // Forgets the current unit and searches again at once; a choice still being checked is dropped.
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

protected:
    // Between the admission of the unit's report of a knob and its write, where a
    // host's thread may change the knob's parameter (see putBackChangeMadeMeanwhile).
    // Nothing happens here; tests make such a change at this moment.
    virtual void unitReportAdmitted (int /*knobId*/) {}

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
    // Message thread: the last knobs text is being taken over again while a restore is in flight.
    bool keepingRestoredValues = false;
    // Message thread: restores that wait for the check of the unit in use, which one check serves.
    int restoresAwaitingUnitCheck = 0;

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

    // Counted on the message thread, bumped by every choice of the user's (when
    // it starts and when its outcome is applied) and by every rescan: a reconnect
    // attempt or a check applies its outcome only while the count is the one it
    // was started with, so the newest choice wins.
    int connectionGeneration = 0;

    // Message thread: while the user's choice is being checked, the address of
    // the unit in use before it, to go back to when the chosen one does not answer.
    // Before the snapshot, whose copies name that unit.
    std::optional<juce::String> unitBeforeChoice;

    HostStateSnapshot stateSnapshot { apvts.state, [this] { return copyStateForHost(); } };
    // The device settings file: decided under the lock, written outside it by
    // one thread at a time, which writes the newest text before it stops.
    juce::CriticalSection deviceSettingsLock;
    juce::File wantedDeviceSettingsFile, lastDeviceSettingsFile;
    juce::String wantedDeviceSettingsText, lastDeviceSettingsText;
    bool writingDeviceSettings = false;

    // Set first thing in the destructor: the link's waits end early and nothing new starts.
    std::atomic<bool> closing { false };

    // The automatic checks of the tree reactions run on the pool, one of each at a time.
    CoalescedCheck portCheck, reachabilityCheck;
    juce::WeakReference<PluginProcessor> weakThis;

    // Message thread: a unit has taken our connection (the discovery also sets
    // CONNECTION when a unit merely answers).
    bool unitTookConnection() const;

    // A connection's steps before and after its TCP check, which is made on the pool.
    bool startConnection (const juce::String& address);
    void applyConnectionCheck (const juce::String& address, bool answered);
    void preferUnit (const juce::String& serial);
    void applyChoiceOutcome (const juce::String& address, const juce::String& serial, bool answered);

    // Message thread: an attempt started with this generation still applies what it finds.
    bool attemptIsCurrent (int generation) const;
    void attemptReconnect (int generation);
    void applyReconnectResult (const juce::String& address, const juce::String& serial, int port, bool portShown, bool answered);

    // Message thread: the unit in use no longer answers. The state says so, and
    // the search for it begins at once.
    void unitLost();
    void checkPortAfterBroadcast();
    void checkReachabilityAfterDataChange();
    void startPortCheck();
    void startReachabilityCheck();

    void timerCallback() override;
    void parameterChanged (const juce::String& parameterID, float newValue) override;
    void queueForUnit (int knobId, int deviceValue, float plainValue) noexcept;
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
    // What the check of the unit in use found when a state was restored.
    enum class UnitCheck
    {
        unconfirmed, // no unit in use to check, another unit at its address, or a socket of ours failed
        unitInUse,   // the unit at the address is the one in use
        gone         // no unit answers at the address: no connection, or no "/dinfo" page that a unit gives
    };

    void finishRestore();
    UnitCheck checkUnitInUse (const juce::String& address);
    void completeRestores (int count, UnitCheck check, const juce::String& checkedAddress);
    void migrateLegacyProperty (const juce::Identifier& legacyProperty, const juce::String& parameterId);
    void saveDeviceSettings (const juce::ValueTree& savedState, const juce::String& identifiedSerial);

    void applyDeviceKnobs (const DeviceJson::KnobReadings& knobs, bool complete = true);
    juce::ValueTree applyDeviceKnob (int id, float value, bool manualOverride);
    void putBackChangeMadeMeanwhile (int id);
    juce::ValueTree storeManualOverride (const juce::String& parameterId, bool manualOverride);
    void applyDeviceMeters (const juce::var& comp);

    JUCE_DECLARE_WEAK_REFERENCEABLE (PluginProcessor)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginProcessor)
};

// The unit's web server port: "VRN_DEVICE_HTTP_PORT" read as atol reads it when
// it lies in 1 to 65535, else 80.
int httpPortFromEnvironment();

} // namespace VRN
