#include "MeterNeedle.h"

#include <cmath>

namespace
{
// Pixels of the screen per unit of the component: the wrapper scales the
// whole panel with a transform, and the desktop and the display may scale
// its window again, which JUCE's approximate figure leaves out.
float screenScale (const juce::Component& component)
{
    auto scale = juce::Component::getApproximateScaleFactorForComponent (&component)
                 * juce::Desktop::getInstance().getGlobalScaleFactor();

    if (auto* peer = component.getPeer())
        scale *= static_cast<float> (peer->getPlatformScaleFactor());

    return scale;
}
} // namespace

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

    // A repaint also keeps the window's own drawing timer going, and a
    // settling needle creeps by fractions of a pixel for many ticks: only a
    // move that shows is worth a repaint.
    const auto angle = valueToAngle (currentValue);

    if (drawnAngle.has_value())
    {
        if (angle == *drawnAngle)
            return;

        const auto move = tipAt (angle).getDistanceFrom (tipAt (*drawnAngle));

        if (move * screenScale (*this) <= visibleMovePx)
            return;
    }

    drawnAngle = angle;
    repaint();
}

juce::Point<float> MeterNeedle::pivot() const
{
    // Below the component, as on a real meter whose needle hinge is hidden
    // under the scale.
    return { 0.5f * static_cast<float> (getWidth()), 1.3f * static_cast<float> (getHeight()) };
}

juce::Point<float> MeterNeedle::tipAt (float angle) const
{
    const auto length = 1.13f * static_cast<float> (getHeight());
    return pivot() + juce::Point<float> { std::sin (angle) * length, -std::cos (angle) * length };
}

void MeterNeedle::paint (juce::Graphics& g)
{
    const auto angle = drawnAngle.value_or (valueToAngle (currentValue));
    const auto pivot = this->pivot();
    const auto tip = tipAt (angle);

    g.setColour (needleColour);
    g.setOpacity (0.9f);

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
