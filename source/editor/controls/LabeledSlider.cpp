#include "LabeledSlider.h"

LabeledSlider::LabeledSlider (juce::RangedAudioParameter& parameter, juce::AudioProcessorValueTreeState& state,
                              const juce::String& title) :
    apvts (state),
    propertyName (title)
{
    setText (title);
    setTextLabelPosition (juce::Justification::centredTop);
    showSlider();
    attachment = std::make_unique<juce::SliderParameterAttachment> (parameter, slider, nullptr);
}

LabeledSlider::LabeledSlider (juce::Identifier property, juce::AudioProcessorValueTreeState& state) :
    apvts (state),
    propertyName (property.toString())
{
    setText (propertyName);
    setTextLabelPosition (juce::Justification::centredTop);
    showSlider();
    slider.onValueChange = [this]
    { writeValueToState(); };
    apvts.state.addListener (this);
}

LabeledSlider::~LabeledSlider()
{
    if (attachment == nullptr)
        apvts.state.removeListener (this);
}

void LabeledSlider::showSlider()
{
    addAndMakeVisible (slider);
    slider.setNumDecimalPlacesToDisplay (0);
}

void LabeledSlider::resized()
{
    slider.setBounds (getLocalBounds().reduced (10));
}

void LabeledSlider::writeValueToState()
{
    if (attachment == nullptr)
        apvts.state.setProperty (juce::Identifier (propertyName), slider.getValue(), nullptr);
}

void LabeledSlider::valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& property)
{
    if (attachment != nullptr || property.toString() != propertyName)
        return;

    // Read from the root: a child's property of the same name is no concern of ours.
    // The change comes back through writeValueToState as the same value, which
    // the tree does not pass on again.
    const auto value = static_cast<double> (apvts.state.getProperty (juce::Identifier (propertyName), 0.0));
    slider.setValue (value, juce::sendNotificationAsync);
}
