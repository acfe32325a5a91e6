// The processor's host state: what a host project saves and recalls, and the
// device settings file written with every save.

#include "PluginProcessor.h"

#include "../device/StateIdentifiers.h"
#include "../platform/ReplaceFile.h"

#include <vrn_device_finder/vrn_device_finder.h>
#include <vrn_tcp_ip/vrn_tcp_ip.h>

namespace VRN
{
using namespace StateIdentifiers;

namespace
{
    // Hosts call the state overrides on threads of their own, while the message
    // thread writes the state tree. The message manager's lock holds the message
    // thread at a safe point while a host's thread works on the tree and runs the
    // listeners its writes reach; on the message thread itself it costs nothing.
    // Network checks and file writes stay outside it, so the user interface never
    // waits for them.
    template <typename Work>
    auto withStateTree (Work&& work)
    {
        // Where the tree is held already (the message thread, or a wrapper that has
        // locked it), taking the framework's lock again would leave it held inside its own object.
        auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();

        if (messageManager == nullptr || messageManager->currentThreadHasLockedMessageManager())
            return work();

        const juce::MessageManagerLock messageThreadHeld;
        return work();
    }

    // The value of a legacy property or a saved PARAM as its parameter takes it:
    // snapped to the range and its step.
    void setParameterToPlainValue (juce::RangedAudioParameter& parameter, double value)
    {
        const auto& range = parameter.getNormalisableRange();
        parameter.setValueNotifyingHost (range.convertTo0to1 (range.snapToLegalValue ((float) value)));
    }
} // namespace

void PluginProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    // copyState writes the parameter values into the tree before it copies it.
    const auto copy = withStateTree ([this]
                                     { return apvts.copyState(); });

    if (auto xml = copy.createXml())
        copyXmlToBinary (*xml, destData);

    saveDeviceSettings();
}

void PluginProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // The tagged block: size, magic number and length checks, then the XML text.
    const auto xml = getXmlFromBinary (data, sizeInBytes);

    if (xml == nullptr)
        return;

    // Exactly this product's state, case included.
    if (! withStateTree ([&]
                         { return xml->getTagName() == apvts.state.getType().toString(); }))
        return;

    {
        const juce::ScopedLock lock (savedSerialLock);
        savedSerial = xml->getStringAttribute ("SERIAL");
    }

    // The unit at the stored address is the one in use: its knobs are adopted again
    // before anything is sent to it.
    if (tcpIp->checkConnection() != -1 && deviceFinder->CheckRightDevice() == 1)
        withStateTree ([this]
                       { pluginInitValue = true; });

    for (auto* element : xml->getChildWithTagNameIterator ("PARAM"))
    {
        const auto id = element->getStringAttribute ("id");

        if (id.isEmpty())
            continue;

        if (auto* parameter = apvts.getParameter (id))
            setParameterToPlainValue (*parameter, element->getStringAttribute ("value").getDoubleValue());
    }

    const auto connected = withStateTree ([this]
                                          {
        migrateLegacyProperty (BRIGHTNESS_SCREEN_LED, "7");
        migrateLegacyProperty (METER_IMAGE_INDEX, "6");

        return (bool) apvts.state[CONNECTION] && (int) apvts.state[DEVICE_PORT] > 0; });

    if (connected)
    {
        sendAllParameters();
        ignoreDeviceDataFor (1500);
    }
    else
    {
        resendPending = true;
    }
}

juce::String PluginProcessor::getSavedSerial() const
{
    const juce::ScopedLock lock (savedSerialLock);
    return savedSerial;
}

// Called with the state tree held (see withStateTree).
void PluginProcessor::migrateLegacyProperty (const juce::Identifier& legacyProperty, const juce::String& parameterId)
{
    auto& state = apvts.state;

    if (! state.hasProperty (legacyProperty))
        return;

    if (auto* parameter = apvts.getParameter (parameterId))
        setParameterToPlainValue (*parameter, (double) state[legacyProperty]);

    state.removeProperty (legacyProperty, nullptr);
}

void PluginProcessor::saveDeviceSettings()
{
    struct Settings
    {
        juce::String folderPath, text;
    };

    const auto settings = withStateTree ([this]() -> Settings
                                         {
        const auto& state = apvts.state;
        const auto foundUnits = state.getChildWithName (DEVICE_IP_LIST);

        if (! foundUnits.isValid() || foundUnits.getNumChildren() == 0)
            return {};

        juce::ValueTree deviceSettings ("VRNState");
        deviceSettings.appendChild (foundUnits.createCopy(), nullptr);
        deviceSettings.setProperty (DEVICE_IP, state[DEVICE_IP], nullptr);
        deviceSettings.setProperty (SERIAL, state[SERIAL].toString(), nullptr);

        const auto xml = deviceSettings.createXml();
        return { state[APPDATA_PATH].toString(), xml != nullptr ? xml->toString() : juce::String() }; });

    if (settings.text.isEmpty() || ! juce::File::isAbsolutePath (settings.folderPath))
        return;

    const juce::File folder (settings.folderPath);

    if (! folder.isDirectory() && folder.createDirectory().failed())
        return;

    // Nobody is told of a failed write: the host's state has been saved already.
    Platform::replaceFileContent (folder.getChildFile ("device_settings.xml"), settings.text);
}
} // namespace VRN
