#pragma once

#include "EditorSettings.h"
#include "ZNVEditor/ZNVEditor.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace VRN
{
class PluginProcessor;
}

// The window the host shows. It scales the front panel, laid out 1600 units
// wide, to the window's width, keeps the panel's aspect ratio and remembers
// the scale in the editor's settings file for the next editor.
class WrappedZNVEditor : public juce::AudioProcessorEditor,
                         private juce::ValueTree::Listener
{
public:
    // settingsOptions: where the settings files lie; tests point them at a folder of their own.
    explicit WrappedZNVEditor (VRN::PluginProcessor& processor,
                               const juce::PropertiesFile::Options& settingsOptions = EditorSettings::defaultOptions());
    ~WrappedZNVEditor() override;

    void resized() override;

    ZNVEditor& getPanel() { return editor; }
    juce::PropertySet* getSettings() { return appProperties.getCommonSettings (true); }

    static constexpr int panelWidth = 1600;
    static constexpr int singleMonoHeight = 487;
    static constexpr int dualMonoHeight = 924;

private:
    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;
    void valueTreeRedirected (juce::ValueTree& tree) override;

    int panelHeight() const { return dualMono ? dualMonoHeight : singleMonoHeight; }
    void followDualMono();

    ZNVEditor editor;
    juce::AudioProcessorValueTreeState& apvts;
    juce::ApplicationProperties appProperties;
    bool dualMono = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WrappedZNVEditor)
};
