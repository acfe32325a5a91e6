#pragma once

#include <juce_core/juce_core.h>

namespace VRN
{
// A parameter's plain value on the unit's scale: Autogain (id 5) times 255, Mode
// (id "10") plus 12 in dual mono, Meter Image (id 6) plus 1, then rounded to the
// nearest integer, halves away from zero.
int toDeviceValue (const juce::String& parameterId, float plainValue, bool dualMonoMode);
} // namespace VRN
