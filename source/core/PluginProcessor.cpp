#include "PluginProcessor.h"

#include "../editor/WrappedZNVEditor.h"

#include "DeviceJson.h"
#include "DeviceValue.h"
#include "../device/StateIdentifiers.h"
#include "../platform/Folders.h"
#include "../platform/QuitSignals.h"

#include <vrn_broadcast/vrn_broadcast.h>
#include <vrn_device_finder/vrn_device_finder.h>
#include <vrn_tcp_ip/vrn_tcp_ip.h>

#include <cstdlib>

namespace VRN
{
using namespace StateIdentifiers;

namespace
{
    // For the holds of knob changes: a clock that the system's time setting cannot move.
    juce::int64 steadyMs() noexcept { return (juce::int64) juce::Time::getMillisecondCounterHiRes(); }
} // namespace

PluginProcessor::PluginProcessor (std::unique_ptr<Platform::LocalAddressTable> addressTable) :
    AudioProcessor (BusesProperties()
                        .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                        .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
    apvts (*this, nullptr, stateTreeType, createParameterLayout())
{
    startTimer (1000);
    addControlLayouts();
    initialiseState (std::move (addressTable));

    auto& state = apvts.state;
    state.setProperty (DEVICE_NAME, "ZARNOV", nullptr);
    state.setProperty (DEVICE_FINDER_SEARCHING, true, nullptr);
    state.setProperty (DEVICE_IP, juce::String(), nullptr);
    state.setProperty (DEVICE_PORT, 0, nullptr);
    state.setProperty (CONNECTION, false, nullptr);

    state.addListener (this);

    presetManager = std::make_unique<Service::PresetManager> (apvts, "Varnholt Audio Works", "Zarnovik");

    devicePortValue.referTo (state.getPropertyAsValue (DEVICE_PORT, nullptr));
    knobBatch.setTargetSource ([this] { return KnobBatchProcessor::Target { rootMirror.address(), rootMirror.port() }; });

    // Stopped by a signal, the standalone program saves its state as when its window is closed.
    if (wrapperType == wrapperType_Standalone)
        Platform::quitNormallyOnSignals();

    // Made here, on the message thread, so that the pool's threads only ever copy it.
    weakThis = this;

    // A host may save from a thread of its own before the message thread has run once.
    stateSnapshot.refresh();

    kickReconnect();
}

PluginProcessor::~PluginProcessor()
{
    // Results still on their way to the message thread are dropped, and the
    // link's waits end early, so that a host closing a project is not held up
    // by a search for a unit that does not answer.
    masterReference.clear();
    closing = true;
    tcpIp->stopWaiting();
    broadcast->stopWaiting();

    // The reconnect jobs use the device link objects: they end before anything
    // they touch goes, however long that takes (their waits are cut short above).
    if (! reconnectPool.removeAllJobs (true, 90000))
        while (! reconnectPool.removeAllJobs (true, 1000))
        {
        }
    apvts.state.removeListener (this);

    tcpIp.reset();
    broadcast.reset(); // waits for its discovery jobs
    deviceFinder.reset();
}

//==============================================================================
void PluginProcessor::addControlLayouts()
{
    struct KnobPlace
    {
        const char* paramId;
        const char* name;
        float max;
        int x, y;
    };

    // clang-format off
    static constexpr KnobPlace knobs[] = {
        { "0", "Attack", 255.0f, 424, 94 },        { "1", "Release", 255.0f, 424, 326 },
        { "2", "Input", 255.0f, 190, 127 },        { "3", "Output", 255.0f, 1282, 127 },
        { "8", "Threshold", 255.0f, 190, 293 },    { "10", "Mode", 10.0f, 1048, 94 },
        { "11", "ScFilter", 255.0f, 1048, 327 },   { "12", "Mix", 255.0f, 1282, 293 },
        { "17", "Input2", 255.0f, 190, 564 },      { "15", "Attack2", 255.0f, 424, 531 },
        { "18", "Output2", 255.0f, 1282, 564 },    { "19", "Threshold2", 255.0f, 190, 730 },
        { "16", "Release2", 255.0f, 424, 763 },    { "20", "ScFilter2", 255.0f, 1048, 764 },
        { "21", "Mix2", 255.0f, 1282, 730 },
    };
    // clang-format on

    for (auto& k : knobs)
        knobLayouts.add (new KnobLayout { k.paramId, 1, k.name, 0.0f, k.max, 0.0f, k.x, k.y, 128, 113 });

    buttonLayouts.add (new ButtonLayout { "14", 1, "Bypass", false, 643, 385, 60, 60 });
    buttonLayouts.add (new ButtonLayout { "5", 1, "Autogain", false, 1510, 223, 80, 80 });
    buttonLayouts.add (new ButtonLayout { "22", 1, "Dual Mono", false, 9, 223, 80, 80 });
}

void PluginProcessor::initialiseState (std::unique_ptr<Platform::LocalAddressTable> addressTable)
{
    for (auto* parameter : getParameters())
        if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameter))
            apvts.addParameterListener (withId->paramID, this);

    auto& state = apvts.state;
    state.setProperty (PORT, 21, nullptr);
    state.setProperty (DEVICE_NAME, deviceName, nullptr);
    state.setProperty (DEVICE_VRN_TYPE, "ZARNOV", nullptr);
    state.setProperty (PLUGIN_INIT, true, nullptr);
    state.setProperty (MOUSE_DRAG, false, nullptr);

    const auto settingsFolder = Platform::roamingAppDataFolder().getChildFile ("Varnholt").getChildFile ("Zarnovik");
    state.setProperty (APPDATA_PATH, settingsFolder.getFullPathName(), nullptr);

    pluginInitValue.referTo (state.getPropertyAsValue (PLUGIN_INIT, nullptr));
    pluginInitValue = true;

    state.setProperty (HTTP_PORT, httpPortFromEnvironment(), nullptr);

    if (addressTable == nullptr)
        addressTable = std::make_unique<Platform::SystemAddressTable>();

    broadcast = std::make_unique<Broadcast> (state[DEVICE_NAME].toString(), state, std::move (addressTable));
    tcpIp = std::make_unique<TcpIp> (state[DEVICE_NAME].toString(), state);
    deviceFinder = std::make_unique<DeviceFinder> (tcpIp.get(), broadcast.get(), state);
    udpReceiver = std::make_unique<UDPReceiver> (apvts);
}

//==============================================================================
juce::AudioProcessorValueTreeState::ParameterLayout PluginProcessor::createParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    addFloatParameter (layout, 0, "Attack", 255.0f);
    addFloatParameter (layout, 1, "Release", 255.0f);
    addFloatParameter (layout, 2, "Input", 255.0f);
    addFloatParameter (layout, 3, "Output", 255.0f);
    addFloatParameter (layout, 8, "Threshold", 255.0f);
    addFloatParameter (layout, 10, "Mode", 10.0f);
    addFloatParameter (layout, 11, "ScFilter", 255.0f);
    addFloatParameter (layout, 12, "Mix", 255.0f);
    addFloatParameter (layout, 17, "Input2", 255.0f);
    addFloatParameter (layout, 15, "Attack2", 255.0f);
    addFloatParameter (layout, 18, "Output2", 255.0f);
    addFloatParameter (layout, 19, "Threshold2", 255.0f);
    addFloatParameter (layout, 16, "Release2", 255.0f);
    addFloatParameter (layout, 20, "ScFilter2", 255.0f);
    addFloatParameter (layout, 21, "Mix2", 255.0f);

    addBoolParameter (layout, 14, "Bypass");
    addBoolParameter (layout, 5, "Autogain");
    addBoolParameter (layout, 22, "Dual Mono");

    addIntParameter (layout, 6, "Meter Image", 20, 0);
    addIntParameter (layout, 7, "Display Brightness", 15, 8);

    return layout;
}

void PluginProcessor::addFloatParameter (juce::AudioProcessorValueTreeState::ParameterLayout& layout,
                                         int id, const juce::String& name, float upperEnd)
{
    layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { juce::String (id), 1 }, name,
                                                             juce::NormalisableRange<float> (0.0f, upperEnd, 0.01f, 1.0f),
                                                             0.0f));
}

void PluginProcessor::addBoolParameter (juce::AudioProcessorValueTreeState::ParameterLayout& layout,
                                        int id, const juce::String& name)
{
    layout.add (std::make_unique<juce::AudioParameterBool> (juce::ParameterID { juce::String (id), 1 }, name, false));
}

void PluginProcessor::addIntParameter (juce::AudioProcessorValueTreeState::ParameterLayout& layout,
                                       int id, const juce::String& name, int upperEnd, int defaultValue)
{
    layout.add (std::make_unique<juce::AudioParameterInt> (juce::ParameterID { juce::String (id), 1 }, name,
                                                           0, upperEnd, defaultValue,
                                                           juce::AudioParameterIntAttributes().withAutomatable (false)));
}

//==============================================================================
int httpPortFromEnvironment()
{
    constexpr int defaultPort = 80;
    const char* text = std::getenv ("VRN_DEVICE_HTTP_PORT");

    if (text == nullptr)
        return defaultPort;

    // atol's reading, without its undefined behaviour on overflow.
    while (*text == ' ' || (*text >= '\t' && *text <= '\r'))
        ++text;

    bool negative = false;
    if (*text == '+' || *text == '-')
        negative = (*text++ == '-');

    long long number = 0;
    for (; *text >= '0' && *text <= '9'; ++text)
        number = std::min (number * 10 + (*text - '0'), 1000000LL);

    if (negative)
        number = -number;

    return (number >= 1 && number <= 65535) ? static_cast<int> (number) : defaultPort;
}

//==============================================================================
const juce::String PluginProcessor::getName() const { return deviceName; }
void PluginProcessor::prepareToPlay (double, int) {}
void PluginProcessor::releaseResources() {}

void PluginProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;

    const auto lastChannel = juce::jmin (getTotalNumOutputChannels(), buffer.getNumChannels());

    for (auto channel = getTotalNumInputChannels(); channel < lastChannel; ++channel)
        buffer.clear (channel, 0, buffer.getNumSamples());
}

double PluginProcessor::getTailLengthSeconds() const { return 0.0; }
bool PluginProcessor::acceptsMidi() const { return false; }
bool PluginProcessor::producesMidi() const { return false; }

juce::AudioProcessorEditor* PluginProcessor::createEditor()
{
    return new WrappedZNVEditor (*this);
}

bool PluginProcessor::hasEditor() const { return true; }
int PluginProcessor::getNumPrograms() { return 1; }
int PluginProcessor::getCurrentProgram() { return 0; }
void PluginProcessor::setCurrentProgram (int) {}
const juce::String PluginProcessor::getProgramName (int) { return deviceName; }
void PluginProcessor::changeProgramName (int, const juce::String&) {}

//==============================================================================
// Parameter values to the unit.

void PluginProcessor::parameterChanged (const juce::String& parameterID, float newValue)
{
    // Hosts call this from the audio thread: nothing on this path locks or allocates.
    const auto deviceValue = toDeviceValue (parameterID, newValue, dualMonoMode.load());

    // Until the unit's own knobs have been adopted, a change would overwrite them.
    if (rootMirror.isPluginInit())
        return;

    queueForUnit (parameterID.getIntValue(), deviceValue, newValue);
}

void PluginProcessor::queueForUnit (int knobId, int deviceValue, float plainValue) noexcept
{
    // Held before it is queued, so that no report the unit sent before it can
    // slip in between. Without a unit the sender drops it: nothing to hold then.
    if (rootMirror.hasAddress())
        knobChanges.changeQueued (knobId, deviceValue, plainValue, steadyMs());

    knobBatch.queueKnobValue (knobId, (float) deviceValue);
}

void PluginProcessor::sendAllParameters()
{
    if (rootMirror.address().isEmpty())
        return;

    // One entry at a time, as single changes are queued, so that the sender's
    // tick never waits for the whole resend.
    for (int id = 0; id < KnobBatchProcessor::numKnobIds; ++id)
        if (const auto* value = apvts.getRawParameterValue (juce::String (id)))
        {
            const auto plain = value->load();
            queueForUnit (id, toDeviceValue (juce::String (id), plain, dualMonoMode.load()), plain);
        }
}

void PluginProcessor::sendModeToDevice()
{
    const auto* mode = apvts.getRawParameterValue ("10");

    if (mode == nullptr)
        return;

    const auto deviceValue = toDeviceValue ("10", mode->load(), dualMonoMode.load());

    if (rootMirror.isPluginInit())
        return;

    queueForUnit (10, deviceValue, mode->load());
}

//==============================================================================
// The unit's data: its knob positions and override flags, and its meter readings.

void PluginProcessor::processDeviceJson (const juce::String& jsonText, const juce::String& deviceAddress)
{
    if (jsonText.isEmpty()
        || deviceAddress != apvts.state[DEVICE_IP].toString()
        || juce::Time::currentTimeMillis() < ignoreDeviceUntilMs.load())
        return;

    // The unit's own knobs text, thirty times a second, is read without the
    // general parser; anything else takes the long way.
    if (const auto readings = DeviceJson::readUnitKnobs (jsonText))
    {
        applyDeviceKnobs (*readings);
        return;
    }

    const auto parsed = DeviceJson::parseObject (jsonText);
    auto* object = parsed.getDynamicObject();

    if (object == nullptr)
        return;

    static const juce::Identifier knobsMember { "knobs" }, compMember { "comp" };

    if (object->hasProperty (knobsMember))
    {
        DeviceJson::KnobReadings readings;
        const auto wellFormed = DeviceJson::knobReadingsOf (object->getProperty (knobsMember), readings);

        // A malformed element stops the text there: the elements before it still count.
        applyDeviceKnobs (readings, wellFormed.has_value());

        if (! wellFormed.has_value())
            return;
    }

    if (object->hasProperty (compMember))
        applyDeviceMeters (object->getProperty (compMember));
}

void PluginProcessor::applyDeviceKnobs (const DeviceJson::KnobReadings& knobs, bool complete)
{
    if (knobs.count == 0 && complete)
        return;

    const bool dragging = apvts.state[MOUSE_DRAG];
    const bool dualMono = dualMonoMode.load();
    const auto now = steadyMs();
    const bool adopting = pluginInitValue.getValue();
    const KnobChangeGuard::ApplyingUnitReports applying (knobChanges);

    // Restored values waiting to be sent whole keep their place: the unit's
    // knobs, applied, would replace them and go back to it, and the resend would
    // then send the unit's own values. The text still counts as adopted; the
    // resend, when the reconnect logic applies the unit, ignores the unit's data
    // for a moment and makes the restored values the unit's.
    const auto numApplied = (keepingRestoredValues || resendPending.load()) ? 0 : juce::jmin (knobs.count, DeviceKnobMemory::numKnobs);

    for (int id = 0; id < numApplied; ++id)
    {
        const auto& reading = knobs.readings[(size_t) id];

        // A report the unit sent before our change reached it would undo the
        // change; only its flag is taken, and it is not remembered as applied.
        // The first data after a connection is taken over whole, as ever.
        if (! knobChanges.admitsReport (id, reportOnSentScale (id, reading.value, dualMono), reading.manualOverride || adopting, now))
        {
            storeManualOverride (juce::String (id), reading.manualOverride);
            continue;
        }

        unitReportAdmitted (id);

        // Applying a knob that is as the last datagram left it would change nothing.
        if (knobMemory.isUnchanged (id, reading.value, reading.manualOverride, dragging))
            continue;

        const auto flagTree = applyDeviceKnob (id, reading.value, reading.manualOverride);
        knobMemory.remember (id, reading.value, reading.manualOverride, dragging, flagTree);
        putBackChangeMadeMeanwhile (id);
    }

    // Only now: the first data after a connection is taken over without being sent back.
    if (complete)
        pluginInitValue = false;
}

void PluginProcessor::putBackChangeMadeMeanwhile (int id)
{
    const auto changed = knobChanges.changeQueuedMeanwhile (id);
    auto* parameter = knobMemory.parameterFor (id);

    if (! changed.has_value() || parameter == nullptr)
        return;

    // The change is the newer one: the parameter takes it again, and it goes to
    // the unit after the report's value. Its hold stays, so the unit's reports
    // of the value written over it are held back until it confirms the change.
    const auto normalised = parameter->convertTo0to1 (*changed);

    if (! juce::approximatelyEqual (normalised, parameter->getValue()))
        parameter->setValueNotifyingHost (normalised);
}

juce::ValueTree PluginProcessor::applyDeviceKnob (int id, float value, bool manualOverride)
{
    auto* parameter = knobMemory.parameterFor (id);
    const bool dragging = apvts.state[MOUSE_DRAG];

    if (parameter != nullptr && (manualOverride || ! dragging))
    {
        switch (id)
        {
            case 5:  // Autogain, Bypass and Dual Mono arrive as normalised values,
            case 14: // limited here so that no host ever sees one outside 0 to 1
            case 22:
            {
                const auto normalised = juce::jlimit (0.0f, 1.0f, value);

                if (! juce::approximatelyEqual (normalised, parameter->getValue()))
                    parameter->setValueNotifyingHost (normalised);

                break;
            }

            case 6: // Meter Image: the unit counts its images from 1
                setParameterFromDevice (id, value - 1.0f);
                break;

            case 10: // Mode, with or without the 12 added in dual mono
                setParameterFromDevice (id, modeFromReport (value));
                break;

            default:
                setParameterFromDevice (id, value);
                break;
        }
    }

    return storeManualOverride (juce::String (id), manualOverride);
}

juce::ValueTree PluginProcessor::storeManualOverride (const juce::String& parameterId, bool manualOverride)
{
    auto parameterTree = apvts.state.getChildWithProperty ("id", parameterId);

    if (! parameterTree.isValid())
        return {};

    if (auto flag = parameterTree.getChildWithName (MANUAL_OVERRIDE); flag.isValid())
    {
        flag.setProperty (MANUAL_OVERRIDE, manualOverride, nullptr);
        return flag;
    }

    // Given its property before it is appended, so listeners see one change: the new child.
    juce::ValueTree created (MANUAL_OVERRIDE);
    created.setProperty (MANUAL_OVERRIDE, manualOverride, nullptr);
    parameterTree.appendChild (created, nullptr);
    return created;
}

void PluginProcessor::applyDeviceMeters (const juce::var& comp)
{
    static const juce::Identifier compRight { "COMP_R" };
    auto& state = apvts.state;

    if (const auto* readings = comp.getArray())
    {
        if (readings->size() >= 2)
        {
            const auto left = DeviceJson::toInt (readings->getReference (0));
            const auto right = DeviceJson::toInt (readings->getReference (1));

            if (left.has_value() && right.has_value())
            {
                state.setProperty (COMP, *right, nullptr);
                state.setProperty (compRight, *left, nullptr);
            }
        }
        else if (readings->size() == 1)
        {
            if (const auto reading = DeviceJson::toInt (readings->getReference (0)))
                state.setProperty (COMP, *reading, nullptr);
        }
    }
    else if (comp.isInt())
    {
        state.setProperty (COMP, (int) comp, nullptr);
    }
}

void PluginProcessor::setParameterFromDevice (int id, float value)
{
    auto* parameter = knobMemory.parameterFor (id);

    if (parameter == nullptr)
        return;

    const auto& range = parameter->getNormalisableRange();
    const auto normalised = range.convertTo0to1 (range.snapToLegalValue (value));

    if (! juce::approximatelyEqual (normalised, parameter->getValue()))
        parameter->setValueNotifyingHost (normalised);
}

void PluginProcessor::ignoreDeviceDataFor (int milliseconds)
{
    ignoreDeviceUntilMs = juce::Time::currentTimeMillis() + milliseconds;
}

} // namespace VRN

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new VRN::PluginProcessor();
}
