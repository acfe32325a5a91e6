/*
 * Converts plain parameter values to the integers the unit takes, and brings the unit's reports
 * back onto that same scale.
 */
#include "DeviceValue.h"

#include <cmath>

namespace VRN
{
int toDeviceValue (const juce::String& parameterId, float plainValue, bool dualMonoMode)
{
    auto value = (double) plainValue;
    const auto number = parameterId.getIntValue();

    // Example: Autogain at 0.5 gives 127.5, which rounds to 128; Mode at 3 in dual mono gives 15.
    if (number == 5)
        value *= 255.0;
    else if (parameterId == "10" && dualMonoMode)
        value += 12.0;
    else if (number == 6)
        value += 1.0;

    return (int) std::round (value);
}

float modeFromReport (float reported)
{
    return reported >= 12.0f && reported <= 22.0f ? reported - 12.0f : reported;
}

float reportOnSentScale (int knobId, float reported, bool dualMonoMode)
{
    if (knobId == 5)
        return reported * 255.0f;

    if (knobId == 10)
        return modeFromReport (reported) + (dualMonoMode ? 12.0f : 0.0f);

    return reported;
}
} // namespace VRN
