/*
 * Loads the panel's typeface from a font file and turns text into filled paths that are centred on
 * a point by the middle of their capitals. textPath lays out the text, converts it to a path and
 * moves it; fillTextPath and drawText fill that path, and drawWordmark lays out one word the same
 * way but replaces its fifth letter with a small meter dial. loadPanelTypeface must run before
 * panelFont is used, because the typeface lives in a single static pointer that stays empty until
 * then.
 */
#include "Artwork.h"

namespace Artwork
{
namespace
{
    juce::Typeface::Ptr& panelTypeface()
    {
        // A function-local static, shared by every caller and empty until loadPanelTypeface sets
        // it.
        static juce::Typeface::Ptr typeface;
        return typeface;
    }
} // namespace

void loadPanelTypeface (const juce::File& fontFile)
{
    juce::MemoryBlock data;
    fontFile.loadFileAsData (data);
    panelTypeface() = juce::Typeface::createSystemTypefaceFor (data.getData(), data.getSize());
    // The check applies only in debug builds; in release an unreadable file leaves the pointer
    // empty without any signal.
    jassert (panelTypeface() != nullptr);
}

juce::Font panelFont (float height)
{
    return juce::Font (juce::FontOptions (panelTypeface()).withHeight (height));
}

juce::Path textPath (const juce::String& text, juce::Font font, juce::Point<float> centre)
{
    juce::GlyphArrangement glyphs;
    // Laid out on a baseline at y 0, starting at x 0, so the later translation alone places the
    // text.
    glyphs.addLineOfText (font, text, 0.0f, 0.0f);

    juce::Path path;
    glyphs.createPath (path);

    // Centre on the ink of capitals and figures, not on the font's line box.
    const auto width = glyphs.getBoundingBox (0, -1, true).getWidth();
    // The cap height is taken as 72% of the ascent; shifting the baseline down by half of it puts
    // the middle of the capitals on centre.y.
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

void drawWordmark (juce::Graphics& g, float height, juce::Point<float> centre, juce::Colour letters, juce::Colour dial)
{
    const auto font = panelFont (height).withExtraKerningFactor (0.16f);
    const juce::String word ("ZARNOVIK");
    constexpr int dialIndex = 4;

    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (font, word, 0.0f, 0.0f);
    const auto bounds = glyphs.getBoundingBox (0, -1, true);
    const auto capHeight = font.getAscent() * 0.72f;
    // Unlike textPath, this centres on the bounding box's own centre, so any left offset of the
    // first glyph is accounted for.
    const auto offset = juce::AffineTransform::translation (centre.x - bounds.getCentreX(), centre.y + capHeight * 0.5f);

    juce::Path path;
    // Every glyph except the fifth goes into one path, so the letters are filled in a single call.
    for (int i = 0; i < glyphs.getNumGlyphs(); ++i)
        if (i != dialIndex)
            glyphs.getGlyph (i).createPath (path);
    g.setColour (letters);
    g.fillPath (path, offset);

    // The dial sits where the O would: a ring the height of the capitals, a
    // short scale and a needle leaning towards its right end.
    const auto& o = glyphs.getGlyph (dialIndex);
    // The dial's box spans the fifth glyph's width and runs from the baseline up to the cap
    // height, mapped through the same offset as the letters.
    const auto box = juce::Rectangle<float> (o.getLeft(), -capHeight, o.getRight() - o.getLeft(), capHeight)
                         .transformedBy (offset);
    const auto stroke = height * 0.085f;
    // Inset by half the stroke, so the stroked ring stays inside the box.
    const auto ring = box.reduced (stroke * 0.5f);
    g.setColour (letters);
    g.drawEllipse (ring, stroke);

    const auto rx = ring.getWidth() * 0.5f, ry = ring.getHeight() * 0.5f;
    // The pivot sits 0.4 of the half-height below the ring's centre, which leaves the scale and
    // needle room above it.
    const juce::Point<float> pivot { ring.getCentreX(), ring.getCentreY() + ry * 0.4f };
    g.setColour (dial);
    // Five ticks at -0.9, -0.45, 0, 0.45 and 0.9 radians from straight up; the 0.91 bound keeps
    // the last tick even if the repeated float additions land slightly above 0.9.
    for (float a = -0.9f; a <= 0.91f; a += 0.45f)
        g.drawLine ({ pivot.getPointOnCircumference (rx * 0.62f, ry * 0.78f, a),
                      pivot.getPointOnCircumference (rx * 0.78f, ry * 0.98f, a) },
                    stroke * 0.4f);
    // The needle, at 0.55 radians, leans right of centre and stops short of the ring.
    g.drawLine ({ pivot, pivot.getPointOnCircumference (rx * 0.8f, ry * 1.0f, 0.55f) }, stroke * 0.5f);
    g.fillEllipse (pivot.x - stroke * 0.6f, pivot.y - stroke * 0.6f, stroke * 1.2f, stroke * 1.2f);
}
} // namespace Artwork
