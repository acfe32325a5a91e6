#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace VRN
{
// The small red light in a knob's corner that says the unit's own knob has been
// turned by hand. Hidden until its knob shows it.
class OverrideLED : public juce::Component
{
public:
    enum ColourIds
    {
        ledColourId = 0x2000000
    };

    OverrideLED();

    void paint (juce::Graphics& g) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OverrideLED)
};
} // namespace VRN
