#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// A titled combo box bound to a plug-in parameter. The editor fills its items.
class LabeledComboBox : public juce::GroupComponent
{
public:
    LabeledComboBox (const juce::String& title, juce::RangedAudioParameter& parameter);
    ~LabeledComboBox() override;

    void resized() override;

    juce::ComboBox comboBox;

private:
    std::unique_ptr<juce::ComboBoxParameterAttachment> attachment;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LabeledComboBox)
};
