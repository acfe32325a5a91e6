#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// A titled horizontal slider, bound either to a plug-in parameter or to a
// property of the state tree's root (both ways: the user's changes are written
// at once, the tree's changes move the slider asynchronously).
class LabeledSlider : public juce::GroupComponent,
                      public juce::ValueTree::Listener
{
public:
    LabeledSlider (juce::RangedAudioParameter& parameter, juce::AudioProcessorValueTreeState& apvts,
                   const juce::String& title);
    LabeledSlider (juce::Identifier property, juce::AudioProcessorValueTreeState& apvts);
    ~LabeledSlider() override;

    void resized() override;
    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;

    juce::Slider slider { juce::Slider::LinearHorizontal, juce::Slider::TextBoxBelow };

private:
    juce::AudioProcessorValueTreeState& apvts;
    juce::String propertyName;
    std::unique_ptr<juce::SliderParameterAttachment> attachment;

    void showSlider();
    void writeValueToState();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LabeledSlider)
};
