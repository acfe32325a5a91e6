#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace Service
{
// Stores the shared state as preset files and brings them back. A preset holds
// the sound settings: loading one keeps the unit in use, the found units and
// everything else that describes this machine or the current connection.
class PresetManager : public juce::ValueTree::Listener
{
public:
    PresetManager (juce::AudioProcessorValueTreeState& state, const juce::String& companyName, const juce::String& productName);
    ~PresetManager() override;

    void savePreset (const juce::String& presetName);
    void deletePreset (const juce::String& presetName);
    void loadPreset (const juce::String& presetName);
    juce::StringArray getAllPresets() const;

    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;
    void valueTreeRedirected (juce::ValueTree& tree) override;

private:
    juce::AudioProcessorValueTreeState* apvts;

public:
    juce::Value presetNameValue;

private:
    juce::Value deviceIpValue;
    juce::ValueTree deviceList;

public:
    juce::File presetFolder;
    juce::String presetExtension;

private:
    juce::String presetNameProperty;

    // The root properties that a loaded preset never changes.
    static const juce::Array<juce::Identifier>& liveProperties();

    // The preset's file, or an invalid File for a name that is empty or would
    // leave the preset folder (a path separator, "." or "..").
    juce::File presetFile (const juce::String& presetName) const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetManager)
};
} // namespace Service
