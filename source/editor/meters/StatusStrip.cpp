/*
 * Draws a filled strip with centred text in colours chosen by the link state. setStatus stores the
 * state and the text and repaints only when one of them changes; paint reads both back.
 */
#include "StatusStrip.h"

namespace
{
struct StripColours
{
    juce::Colour background, text;
};

StripColours coloursFor (int state)
{
    switch (state)
    {
        case StatusStrip::good:
            return { juce::Colour (0xffffffff), juce::Colour (0xff000000) };
        case StatusStrip::busy:
            return { juce::Colour (0xffffd54f), juce::Colour (0xff000000) };
        case StatusStrip::error:
            return { juce::Colour (0xffd32f2f), juce::Colour (0xffffffff) };
        // Any state outside the enum gets fully transparent colours, so nothing shows.
        default:
            return { juce::Colour (0x00000000), juce::Colour (0x00000000) };
    }
}
} // namespace

StatusStrip::StatusStrip()
{
    // The strip lies over the meter; clicks belong to what is below it.
    setInterceptsMouseClicks (false, false);
}

StatusStrip::~StatusStrip() = default;

void StatusStrip::setStatus (int newState, const juce::String& newText)
{
    if (newState == state && newText == text)
        return;

    state = newState;
    text = newText;
    repaint();
}

void StatusStrip::paint (juce::Graphics& g)
{
    const auto colours = coloursFor (state);
    const auto w = getWidth();
    const auto h = getHeight();

    g.fillAll (colours.background);

    g.setColour (colours.text);
    g.setFont (juce::Font (juce::FontOptions().withHeight (static_cast<float> (h) * 0.7f)));
    // Leaves 8 pixels clear on each side, and the font is 70 % of the height: a 100x20 strip gives
    // an 84-wide box and a 14-pixel font. jmax keeps a very narrow strip from getting a negative
    // width.
    g.drawText (text, juce::Rectangle<int> (8, 0, juce::jmax (0, w - 16), juce::jmax (0, h)),
                juce::Justification::centred, true);
}
