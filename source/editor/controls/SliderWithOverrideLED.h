#pragma once

#include "OverrideLED.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace VRN
{
// A knob with its override light. While the unit reports its own knob for this
// parameter as turned by hand, the light is on and the knob takes no input.
class SliderWithOverrideLED : public juce::Component,
                              public juce::ValueTree::Listener
{
public:
    // paramChild: the parameter's PARAM child of the state tree; an invalid tree
    // is accepted, and the light then never comes on.
    explicit SliderWithOverrideLED (juce::ValueTree paramChild);
    ~SliderWithOverrideLED() override;

    void resized() override;
    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;
    void valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child) override;

    // Set up by the editor: style, text box, look-and-feel and parameter attachment.
    juce::Slider slider;

private:
    OverrideLED led;
    juce::ValueTree paramTree;

    void placeChildren();
    void showOverride (bool overridden);
    void lightAndLock (bool overridden);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SliderWithOverrideLED)
};
} // namespace VRN
