/*
 * Test helpers that snapshot a component at scale 1 and compare two colours channel by channel
 * within a tolerance.
 */
#include "Rendering.h"

#include <cstdlib>

namespace TestSupport
{
juce::Image renderComponent (juce::Component& component)
{
    return component.createComponentSnapshot (component.getLocalBounds(), true, 1.0f);
}

bool coloursMatch (juce::Colour actual, juce::Colour expected, int tolerance)
{
    // With tolerance 2, channel values 100 and 102 match, but 100 and 103 do not.
    const auto near = [tolerance] (juce::uint8 a, juce::uint8 b)
    { return std::abs ((int) a - (int) b) <= tolerance; };

    return near (actual.getRed(), expected.getRed()) && near (actual.getGreen(), expected.getGreen())
           && near (actual.getBlue(), expected.getBlue()) && near (actual.getAlpha(), expected.getAlpha());
}
} // namespace TestSupport
