#include "ZNVMeterNeedle.h"

namespace VRN
{
ZNVMeterNeedle::ZNVMeterNeedle() :
    MeterNeedle (juce::Colour (0xffffffff))
{
    currentValue = 0.0f;
    targetValue = 0.0f;
    smoothing = 1.0f;
}

float ZNVMeterNeedle::valueToAngle (float v)
{
    // Readings in dB of the faces' scale; anything louder than 0 VU rests at 0.
    const auto x = v >= -16000.0f ? juce::jmin (v, 0.0f) * 0.00125f : -20.0f;

    // The faces' scale is not linear in dB: -20..-9 takes the first 15 % of the
    // arc, -9..-4 the next 20 %, and the top 4 dB open up towards 0 VU.
    static const juce::NormalisableRange<float> middle { -9.0f, -4.0f, 0.001f, 1.0f };
    static const juce::NormalisableRange<float> top { -4.0f, 0.0f, 0.001f, 1.5f };

    float d;

    if (x <= -9.0f)
        d = 0.15f * juce::jlimit (0.0f, 1.0f, (x + 20.0f) * 0.09090909f);
    else if (x <= -4.0f)
        d = 0.15f + 0.2f * middle.convertTo0to1 (x);
    else
        d = 0.35f + 0.65f * top.convertTo0to1 (x);

    // The arc of the faces runs from -35.294 to +23.077 degrees.
    return d * 1.01876688f - 0.615998566f;
}
} // namespace VRN
