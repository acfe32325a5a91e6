#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Draws every knob as one frame of a vertical film strip of square knob
// pictures, frame 0 (the minimum) at the top. One instance serves all knobs.
class LookAndFeelSlider : public juce::LookAndFeel_V4
{
public:
    LookAndFeelSlider();
    ~LookAndFeelSlider() override;

    // Shares the strip's pixels and works out its frames once.
    void setFilmStrip (const juce::Image& strip);

    // The frame follows the slider's value, not its skewed position.
    void drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPosProportional,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider) override;

private:
    juce::Image filmStrip;
    int frameCount = 0;
    int frameWidth = 0;
    int frameHeight = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LookAndFeelSlider)
};
