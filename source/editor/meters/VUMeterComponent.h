#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// One VU meter face, stretched over the component.
class VUMeterComponent : public juce::Component
{
public:
    VUMeterComponent();
    ~VUMeterComponent() override;

    // Shares the picture's pixels; called whenever the Meter Image parameter changes.
    void setImage (const juce::Image& image);

    void paint (juce::Graphics& g) override;

private:
    juce::Image meterImage;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VUMeterComponent)
};
