#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace TestSupport
{
// The component drawn off screen at its own size, on a transparent ground.
juce::Image renderComponent (juce::Component& component);

// Whether two colours differ by at most the tolerance in each channel, alpha included.
bool coloursMatch (juce::Colour actual, juce::Colour expected, int tolerance = 2);
} // namespace TestSupport
