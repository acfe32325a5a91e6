/*
 * Paints a 10 by 10 rounded light in its own colour with a faint dark outline, and starts hidden.
 */
#include "OverrideLED.h"

namespace VRN
{
OverrideLED::OverrideLED()
{
    setSize (10, 10);
    // Red by default; setting ledColourId changes it for this light.
    setColour (ledColourId, juce::Colour (0xffff0000));
    setVisible (false);
}

void OverrideLED::paint (juce::Graphics& g)
{
    if (! isVisible())
        return;

    const auto r = getLocalBounds().toFloat().reduced (0.5f);
    g.setColour (findColour (ledColourId));
    g.fillRoundedRectangle (r, 2.0f);
    g.setColour (juce::Colours::black.withAlpha (0.3f));
    g.drawRoundedRectangle (r, 2.0f, 0.5f);
}
} // namespace VRN
