#pragma once

#include <juce_core/juce_core.h>

namespace VRN
{
// A parameter's plain value on the unit's scale: Autogain (id 5) times 255, Mode
// (id "10") plus 12 in dual mono, Meter Image (id 6) plus 1, then rounded to the
// nearest integer, halves away from zero.
int toDeviceValue (const juce::String& parameterId, float plainValue, bool dualMonoMode);

// Mode as the unit reports it, on the knob's 0 to 10: a unit may echo the 12
// added in dual mono, which taken as it is would clamp to 10 and go back as 22.
float modeFromReport (float reported);

// The unit's report of knob id on the scale that toDeviceValue sends, unrounded,
// so that it can be matched with a value sent: the switches are reported as 0 to
// 1 (Autogain's 255 as 1), Mode with or without the 12 of dual mono.
float reportOnSentScale (int knobId, float reported, bool dualMonoMode);
} // namespace VRN
