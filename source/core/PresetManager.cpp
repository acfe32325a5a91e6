#include "PresetManager.h"

#include "../device/StateIdentifiers.h"
#include "../platform/Folders.h"
#include "../platform/ReplaceFile.h"

namespace Service
{
using namespace StateIdentifiers;

PresetManager::PresetManager (juce::AudioProcessorValueTreeState& state, const juce::String& companyName, const juce::String& productName) :
    apvts (&state)
{
    presetFolder = Platform::commonDocumentsFolder().getChildFile (companyName).getChildFile (productName);
    presetExtension = "fxb";
    presetNameProperty = "presetName";

    if (! presetFolder.exists())
        presetFolder.createDirectory();

    auto& root = apvts->state;
    root.addListener (this);

    presetNameValue.referTo (root.getPropertyAsValue (juce::Identifier (presetNameProperty), nullptr));
    deviceIpValue.referTo (root.getPropertyAsValue (DEVICE_IP, nullptr));

    deviceList = root.getChildWithName (DEVICE_IP_LIST);

    if (! deviceList.isValid())
    {
        deviceList = juce::ValueTree (DEVICE_IP_LIST);
        root.appendChild (deviceList, nullptr);
    }
}

PresetManager::~PresetManager()
{
    apvts->state.removeListener (this);
}

const juce::Array<juce::Identifier>& PresetManager::liveProperties()
{
    // Where files and knob requests go, and the state of the connection in use:
    // a preset saved on another machine or at another moment must not bring these back.
    static const juce::Array<juce::Identifier> properties {
        DEVICE_IP, SERIAL, APPDATA_PATH, DEVICE_NAME, HTTP_PORT, PLUGIN_INIT, CONNECTION,
        DEVICE_FINDER_SEARCHING, DEVICE_PORT, UDP_CONNECTED, UDP_CONNECTION_REASON,
        SLAVE_CONNECTED_IP, UDP_JSON_DATA_KNOBS, UDP_JSON_DATA_COMP, MOUSE_DRAG
    };

    return properties;
}

juce::File PresetManager::presetFile (const juce::String& presetName) const
{
    // The name becomes a file name: it must not reach any other folder.
    if (! Platform::isSingleFolderEntry (presetName))
        return {};

    const auto file = presetFolder.getChildFile (presetName + "." + presetExtension);

    if (file.getParentDirectory() != presetFolder)
        return {};

    return file;
}

void PresetManager::savePreset (const juce::String& presetName)
{
    const auto file = presetFile (presetName);

    if (file == juce::File())
        return;

    presetNameValue = presetName;

    auto copy = apvts->copyState();
    copy.removeChild (copy.getChildWithName (DEVICE_IP_LIST), nullptr);
    copy.removeProperty (DEVICE_IP, nullptr);

    if (auto xml = copy.createXml())
        Platform::replaceFileContent (file, xml->toString());
}

void PresetManager::deletePreset (const juce::String& presetName)
{
    const auto file = presetFile (presetName);

    if (file == juce::File() || ! file.existsAsFile())
        return;

    if (file.deleteFile())
        presetNameValue = juce::String();
}

void PresetManager::loadPreset (const juce::String& presetName)
{
    const auto file = presetFile (presetName);

    if (file == juce::File() || ! file.existsAsFile())
        return;

    // A file that is not XML leaves the state as it is.
    const auto xml = juce::parseXML (file);

    if (xml == nullptr)
        return;

    const auto fromFile = juce::ValueTree::fromXml (*xml);

    if (! fromFile.isValid())
        return;

    // Any root tag is read, but the state keeps its own type, which host states are checked against.
    auto& live = apvts->state;
    juce::ValueTree copy (live.getType());
    copy.copyPropertiesAndChildrenFrom (fromFile.createCopy(), nullptr);

    for (const auto& property : liveProperties())
    {
        if (live.hasProperty (property))
            copy.setProperty (property, live[property], nullptr);
        else
            copy.removeProperty (property, nullptr);
    }

    // The found units are the list that the discovery keeps filling: the state
    // keeps that very object, and a list saved in the file is never taken.
    for (auto saved = copy.getChildWithName (DEVICE_IP_LIST); saved.isValid(); saved = copy.getChildWithName (DEVICE_IP_LIST))
        copy.removeChild (saved, nullptr);

    if (deviceList.isValid())
    {
        deviceList.getParent().removeChild (deviceList, nullptr);
        copy.appendChild (deviceList, nullptr);
    }

    apvts->replaceState (copy);
    presetNameValue = presetName;
}

juce::StringArray PresetManager::getAllPresets() const
{
    juce::StringArray names;

    for (const auto& file : presetFolder.findChildFiles (juce::File::findFiles, false, "*." + presetExtension))
        names.add (file.getFileNameWithoutExtension());

    return names;
}

void PresetManager::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    // Entries of the found-units list carry a DEVICE_IP of their own: only the unit in use counts.
    if (property != DEVICE_IP || tree != apvts->state)
        return;

    deviceIpValue = tree[DEVICE_IP];
    tree.setProperty (juce::Identifier (presetNameProperty), juce::String(), nullptr);
    presetNameValue = juce::String();
}

void PresetManager::valueTreeRedirected (juce::ValueTree& tree)
{
    presetNameValue.referTo (tree.getPropertyAsValue (juce::Identifier (presetNameProperty), nullptr));
    deviceIpValue.referTo (tree.getPropertyAsValue (DEVICE_IP, nullptr));
}
} // namespace Service
