/*
 * Draws knobs from a film strip. setFilmStrip works out the frame size once, and drawRotarySlider
 * picks a frame from the slider's value.
 */
#include "LookAndFeelSlider.h"

LookAndFeelSlider::LookAndFeelSlider() = default;

LookAndFeelSlider::~LookAndFeelSlider() = default;

void LookAndFeelSlider::setFilmStrip (const juce::Image& strip)
{
    filmStrip = strip;

    if (filmStrip.isNull())
    {
        frameCount = 0;
        return;
    }

    // Frames are square and as wide as the strip: a strip 100 wide and 6400 high gives 64 frames,
    // each 100 by 100.
    frameCount = filmStrip.getHeight() / filmStrip.getWidth();

    if (frameCount > 0)
    {
        frameHeight = filmStrip.getHeight() / frameCount;
        frameWidth = filmStrip.getWidth();
    }
}

void LookAndFeelSlider::drawRotarySlider (juce::Graphics& g, int, int, int width, int height, float, float, float,
                                          juce::Slider& slider)
{
    if (filmStrip.isNull() || frameCount <= 0)
        return;

    const auto v = static_cast<float> (slider.getValue());
    const auto lo = static_cast<float> (slider.getMinimum());
    const auto hi = static_cast<float> (slider.getMaximum());

    // A slider without a range shows its first frame rather than dividing by zero.
    const auto proportion = hi > lo ? (v - lo) / (hi - lo) : 0.0f;
    // Truncates rather than rounds: halfway through the range of 64 frames gives 0.5 × 63 = 31.5,
    // so frame 31; the maximum gives frame 63.
    const auto index = static_cast<int> (proportion * static_cast<float> (frameCount - 1));

    g.drawImage (filmStrip, 0, 0, width, height, 0, index * frameHeight, frameWidth, frameHeight);
}
