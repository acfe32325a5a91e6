#include "Artwork.h"

namespace Artwork
{
namespace
{
    juce::Typeface::Ptr& panelTypeface()
    {
        static juce::Typeface::Ptr typeface;
        return typeface;
    }
} // namespace

void loadPanelTypeface (const juce::File& fontFile)
{
    juce::MemoryBlock data;
    fontFile.loadFileAsData (data);
    panelTypeface() = juce::Typeface::createSystemTypefaceFor (data.getData(), data.getSize());
    jassert (panelTypeface() != nullptr);
}

juce::Font panelFont (float height)
{
    return juce::Font (juce::FontOptions (panelTypeface()).withHeight (height));
}

juce::Path textPath (const juce::String& text, juce::Font font, juce::Point<float> centre)
{
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (font, text, 0.0f, 0.0f);

    juce::Path path;
    glyphs.createPath (path);

    // Centre on the ink of capitals and figures, not on the font's line box.
    const auto width = glyphs.getBoundingBox (0, -1, true).getWidth();
    const auto capHeight = font.getAscent() * 0.72f;
    path.applyTransform (juce::AffineTransform::translation (centre.x - width * 0.5f, centre.y + capHeight * 0.5f));
    return path;
}

void fillTextPath (juce::Graphics& g, const juce::String& text, juce::Font font, juce::Point<float> centre,
                   const juce::FillType& fill)
{
    g.setFillType (fill);
    g.fillPath (textPath (text, font, centre));
}

void drawText (juce::Graphics& g, const juce::String& text, juce::Font font, juce::Point<float> centre,
               juce::Colour colour)
{
    fillTextPath (g, text, font, centre, juce::FillType (colour));
}
} // namespace Artwork
