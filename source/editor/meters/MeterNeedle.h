#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

namespace VRN
{
// A needle drawn over a VU meter face. Its own timer moves it towards
// targetValue and repaints it when its tip would move visibly on the screen,
// so readings arriving at any rate cost at most one small repaint per tick,
// and a still or settling needle none once it is within a fraction of a
// pixel of where it is drawn.
class MeterNeedle : public juce::Component,
                    public juce::Timer
{
public:
    explicit MeterNeedle (juce::Colour needleColour);
    ~MeterNeedle() override;

    void paint (juce::Graphics& g) override;

    // The needle's angle in radians for a value: 0 points straight up, positive turns clockwise.
    virtual float valueToAngle (float value) = 0;

    void timerCallback() override;

    // Interval of the needle's timer, in milliseconds.
    static constexpr int tickMs = 110;

    // How far, in pixels of the screen, the tip may lie from where it is drawn.
    static constexpr float visibleMovePx = 0.25f;

protected:
    juce::Colour needleColour;
    float currentValue = 0.0f;

public:
    float targetValue = 1.0f;

protected:
    float smoothing = 0.15f;
    float strokeWidth = 1.5f;

    // The angle that the needle is drawn at, also when something else causes
    // the repaint: the tolerance is then measured from what is on the screen.
    std::optional<float> drawnAngle;

private:
    juce::Point<float> pivot() const;
    juce::Point<float> tipAt (float angle) const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MeterNeedle)
};
} // namespace VRN
