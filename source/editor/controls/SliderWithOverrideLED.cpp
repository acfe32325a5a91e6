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

    // Runs component changes while the message thread is held. The unit's data
    // may change the tree on another thread; there the lock waits until the
    // message thread is free. The message thread itself needs no lock, and
    // JUCE's lock taken there leaves its own mutex locked when it is destroyed.
    template <typename Changes>
    void withMessageThreadHeld (Changes&& changes)
    {
        if (juce::MessageManager::existsAndIsCurrentThread())
        {
            changes();
            return;
        }

        const juce::MessageManagerLock lock;
        changes();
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
    withMessageThreadHeld ([this]
                           { placeChildren(); });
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

void SliderWithOverrideLED::placeChildren()
{
    slider.setBounds (0, 0, getWidth(), getHeight());

    // A hidden light keeps its earlier place.
    if (led.isVisible())
        led.setBounds (getWidth() - 12, getHeight() - 12, 10, 10);
}

void SliderWithOverrideLED::showOverride (bool overridden)
{
    // One hold of the message thread for the light, the knob and the light's place.
    withMessageThreadHeld ([this, overridden]
                           { lightAndLock (overridden); });
}

void SliderWithOverrideLED::lightAndLock (bool overridden)
{
    led.setVisible (overridden);
    led.repaint();
    slider.setEnabled (! overridden);
    placeChildren();
}
} // namespace VRN
