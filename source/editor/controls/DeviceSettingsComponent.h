#pragma once

#include "LabeledSlider.h"

// The "Device Settings" tab: the display brightness slider, then the controls
// the editor adds, in one column.
class DeviceSettingsComponent : public juce::Component
{
public:
    explicit DeviceSettingsComponent (juce::AudioProcessorValueTreeState& apvts);
    ~DeviceSettingsComponent() override;

    // Shows the control below the others and owns it from now on.
    void addItem (std::unique_ptr<juce::Component> item);

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    juce::AudioProcessorValueTreeState& apvts;
    std::unique_ptr<LabeledSlider> brightnessSlider;
    juce::OwnedArray<juce::Component> items;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DeviceSettingsComponent)
};
