#include "SliderWithOverrideLED.h"

#include "device/StateIdentifiers.h"

namespace VRN
{
namespace
{
    bool overrideFlagOf (const juce::ValueTree& flagTree)
    {
        return static_cast<bool> (flagTree.getProperty (StateIdentifiers::MANUAL_OVERRIDE, false));
    }
} // namespace

SliderWithOverrideLED::SliderWithOverrideLED (juce::ValueTree paramChild) :
    paramTree (paramChild)
{
    addAndMakeVisible (slider);
    addAndMakeVisible (led);
    led.setVisible (false);
    paramTree.addListener (this);

    // An editor opened while the unit's knob is already overridden shows it at once.
    if (auto flag = paramTree.getChildWithName (StateIdentifiers::MANUAL_OVERRIDE); flag.isValid())
        showOverride (overrideFlagOf (flag));
}

SliderWithOverrideLED::~SliderWithOverrideLED()
{
    paramTree.removeListener (this);
}

void SliderWithOverrideLED::resized()
{
    // The unit's data may change the tree on another thread; see valueTreePropertyChanged.
    const juce::MessageManagerLock lock;

    slider.setBounds (0, 0, getWidth(), getHeight());

    if (led.isVisible())
        led.setBounds (getWidth() - 12, getHeight() - 12, 10, 10);
}

void SliderWithOverrideLED::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    if (property != StateIdentifiers::MANUAL_OVERRIDE)
        return;

    showOverride (overrideFlagOf (tree));
}

void SliderWithOverrideLED::valueTreeChildAdded (juce::ValueTree&, juce::ValueTree& child)
{
    // The unit's first report for a knob arrives as a new flag child that
    // already holds its value, with no property change to hear.
    if (child.hasType (StateIdentifiers::MANUAL_OVERRIDE))
        showOverride (overrideFlagOf (child));
}

void SliderWithOverrideLED::showOverride (bool overridden)
{
    // The tree may be changed off the message thread; the lock waits until the
    // message thread is free and is taken at once on the message thread.
    {
        const juce::MessageManagerLock lock;
        led.setVisible (overridden);
        led.repaint();
    }

    {
        const juce::MessageManagerLock lock;
        slider.setEnabled (! overridden);
    }

    resized();
}
} // namespace VRN
