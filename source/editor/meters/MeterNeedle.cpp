#include "MeterNeedle.h"

#include <cmath>

namespace VRN
{
MeterNeedle::MeterNeedle (juce::Colour colour) :
    needleColour (colour)
{
    startTimer (tickMs);
}

MeterNeedle::~MeterNeedle() = default;

void MeterNeedle::timerCallback()
{
    currentValue += (targetValue - currentValue) * smoothing;

    // A repaint also keeps the window's own drawing timer going: a needle
    // that stays where it is drawn costs nothing.
    const auto angle = valueToAngle (currentValue);

    if (angle != drawnAngle)
    {
        drawnAngle = angle;
        repaint();
    }
}

void MeterNeedle::paint (juce::Graphics& g)
{
    const auto angle = valueToAngle (currentValue);
    const auto w = static_cast<float> (getWidth());
    const auto h = static_cast<float> (getHeight());

    g.setColour (needleColour);
    g.setOpacity (0.9f);

    // The pivot lies below the component, as on a real meter whose needle
    // hinge is hidden under the scale.
    const juce::Point<float> pivot { 0.5f * w, 1.3f * h };
    const auto length = 1.13f * h;
    const juce::Point<float> tip { pivot.x + std::sin (angle) * length, pivot.y - std::cos (angle) * length };

    const auto stroke = [&g] (juce::Point<float> from, juce::Point<float> to, float thickness)
    {
        juce::Path line;
        line.startNewSubPath (from);
        line.lineTo (to);
        g.strokePath (line, juce::PathStrokeType (thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    };

    stroke (pivot, tip, strokeWidth);

    g.setColour (juce::Colours::black.withAlpha (0.3f));
    const juce::Point<float> shadowOffset { 1.0f, 1.0f };
    stroke (pivot + shadowOffset, tip + shadowOffset, strokeWidth * 0.8f);
}
} // namespace VRN
