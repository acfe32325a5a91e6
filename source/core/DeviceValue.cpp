#include "DeviceValue.h"

#include <cmath>

namespace VRN
{
int toDeviceValue (const juce::String& parameterId, float plainValue, bool dualMonoMode)
{
    auto value = (double) plainValue;
    const auto number = parameterId.getIntValue();

    if (number == 5)
        value *= 255.0;
    else if (parameterId == "10" && dualMonoMode)
        value += 12.0;
    else if (number == 6)
        value += 1.0;

    return (int) std::round (value);
}
} // namespace VRN
