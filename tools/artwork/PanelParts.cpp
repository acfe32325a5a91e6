/*
 * Renders the panel's bitmap parts into fresh ARGB images: the knob's frames, the lit and unlit
 * push-button face, the menu button and the logo, plus a drop shadow painted straight into a
 * caller's Graphics. Each image is drawn in the units it will be shown in and scaled to the
 * image's pixel size by a transform set once at the start, so a part that the panel stretches
 * still keeps its proportions there. drawKnobStrip stacks drawKnobFrame's output into one tall
 * filmstrip, frame i for proportion i / (knobFrameCount - 1). Every part is built from layered
 * fills, in back-to-front order.
 */
#include "Artwork.h"

namespace Artwork
{
namespace
{
    // Angles follow getPointOnCircumference: radians clockwise from twelve o'clock, so 0 points
    // straight up.
    juce::Point<float> polar (juce::Point<float> centre, float radius, float angle)
    {
        return centre.getPointOnCircumference (radius, angle);
    }

    juce::Rectangle<float> circle (juce::Point<float> centre, float radius)
    {
        // The square bounding a circle, as the ellipse calls need it.
        return { centre.x - radius, centre.y - radius, radius * 2.0f, radius * 2.0f };
    }

} // namespace

namespace
{
    constexpr float knobSkirtRadius = 40.0f, knobCapRadius = 30.0f;
}

void drawKnobShadow (juce::Graphics& g, juce::Point<float> knobCentre)
{
    // The shadow falls down and a little to the right of the knob, and reaches 7 units past the
    // skirt.
    const auto c = knobCentre.translated (1.5f, 4.0f);
    const auto r = knobSkirtRadius + 7.0f;
    g.setGradientFill (juce::ColourGradient (juce::Colours::black.withAlpha (0.75f), c, juce::Colours::transparentBlack,
                                             { c.x + r, c.y }, true));
    g.fillEllipse (circle (c, r));
}

juce::Image drawKnobFrame (float proportion)
{
    juce::Image frame (juce::Image::ARGB, knobFrameSize, knobFrameSize, true);
    juce::Graphics g (frame);
    // Everything below is drawn in knob-bounds units; the scale fits them into the square frame,
    // so the picture looks true again once the panel stretches the frame back to knobBoundsWidth x
    // knobBoundsHeight.
    g.addTransform (juce::AffineTransform::scale ((float) knobFrameSize / knobBoundsWidth,
                                                  (float) knobFrameSize / knobBoundsHeight));

    const juce::Point<float> c { knobBoundsWidth * 0.5f, knobBoundsHeight * 0.5f };
    // Proportion maps linearly onto the knob's sweep: 0 gives knobStartAngle, 1 gives knobEndAngle
    // and 0.5 the angle halfway between.
    const auto angle = knobStartAngle + proportion * (knobEndAngle - knobStartAngle);
    constexpr float skirt = knobSkirtRadius, cap = knobCapRadius;

    // Skirt with grip flutes that turn with the knob.
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff3a3b3e), c.x, c.y - skirt, juce::Colour (0xff0b0b0c),
                                             c.x, c.y + skirt, false));
    g.fillEllipse (circle (c, skirt));

    // The 24 flutes are offset from the pointer angle, so the whole ring turns with the knob from
    // frame to frame.
    constexpr int flutes = 24;
    for (int i = 0; i < flutes; ++i)
    {
        const auto a = angle + juce::MathConstants<float>::twoPi * (float) i / flutes;
        const auto facing = std::cos (a + 0.7f); // towards the light at the top left
        // A flute facing the light gets up to 0.18 alpha; one facing away stays at the 0.05 floor,
        // because jmax clips the negative cosine to zero.
        g.setColour (juce::Colours::white.withAlpha (0.05f + 0.13f * juce::jmax (0.0f, facing)));
        g.drawLine ({ polar (c, cap + 3.0f, a), polar (c, skirt - 1.0f, a) }, 1.1f);
        g.setColour (juce::Colours::black.withAlpha (0.35f));
        g.drawLine ({ polar (c, cap + 3.0f, a + 0.05f), polar (c, skirt - 1.0f, a + 0.05f) }, 0.9f);
    }

    g.setColour (juce::Colours::black.withAlpha (0.8f));
    g.drawEllipse (circle (c, skirt - 0.4f), 0.8f);

    // The skirt's index mark.
    g.setColour (Palette::print);
    g.drawLine ({ polar (c, cap + 2.5f, angle), polar (c, skirt - 1.5f, angle) }, 2.6f);

    // Raised cap: a bevel ring, then the turned face.
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff6c6f75), c.x - cap, c.y - cap, juce::Colour (0xff141416),
                                             c.x + cap, c.y + cap, false));
    // The bevel ring is 1.6 units wider than the cap face painted over it next, so only its rim
    // shows.
    g.fillEllipse (circle (c, cap + 1.6f));
    juce::ColourGradient face (juce::Colour (0xff4a4c51), c.x - cap * 0.6f, c.y - cap * 0.8f, juce::Colour (0xff1f2023),
                               c.x + cap * 0.5f, c.y + cap, false);
    face.addColour (0.55, juce::Colour (0xff2e3034));
    g.setGradientFill (face);
    g.fillEllipse (circle (c, cap));

    // The soft highlight fades out just below the centre, over the upper part of the cap.
    g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha (0.12f), c.x, c.y - cap,
                                             juce::Colours::transparentWhite, c.x, c.y + cap * 0.2f, false));
    g.fillEllipse (circle (c, cap));

    // The pointer, with its shadow towards the bottom right.
    const auto pointerFrom = polar (c, 9.0f, angle), pointerTo = polar (c, cap - 3.0f, angle);
    g.setColour (juce::Colours::black.withAlpha (0.5f));
    g.drawLine ({ pointerFrom.translated (0.6f, 1.0f), pointerTo.translated (0.6f, 1.0f) }, 3.6f);
    juce::Path pointer;
    pointer.startNewSubPath (pointerFrom);
    pointer.lineTo (pointerTo);
    g.setColour (Palette::print);
    g.strokePath (pointer, juce::PathStrokeType (3.2f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

    return frame;
}

juce::Image drawKnobStrip()
{
    juce::Image strip (juce::Image::ARGB, knobFrameSize, knobFrameSize * knobFrameCount, true);
    juce::Graphics g (strip);

    // Frame i sits at y = i * knobFrameSize. The first frame is at the minimum and the last at the
    // maximum, so knobFrameCount must be at least 2 to avoid dividing by zero.
    for (int i = 0; i < knobFrameCount; ++i)
        g.drawImageAt (drawKnobFrame ((float) i / (float) (knobFrameCount - 1)), 0, i * knobFrameSize);

    return strip;
}

juce::Image drawButtonFace (bool lit)
{
    constexpr int size = 236;
    juce::Image image (juce::Image::ARGB, size, size, true);
    juce::Graphics g (image);
    const juce::Point<float> c { size * 0.5f, size * 0.5f };
    // Radii in pixels about the centre of the 236 px square: the bezel ring, the dark well inside
    // it and the lens inside the well.
    constexpr float bezel = 100.0f, well = 84.0f, lens = 76.0f;

    if (lit)
    {
        // Light spilling onto the panel around the bezel.
        g.setGradientFill (juce::ColourGradient (Palette::lamp.withAlpha (0.55f), c, Palette::lamp.withAlpha (0.0f),
                                                 { c.x + size * 0.5f, c.y }, true));
        // The spill reaches the image edge at radius 118 and fades to nothing there.
        g.fillEllipse (circle (c, size * 0.5f));
    }

    g.setGradientFill (juce::ColourGradient (juce::Colours::black.withAlpha (0.6f), c.translated (0, 6),
                                             juce::Colours::transparentBlack, { c.x + bezel + 10.0f, c.y + 6 }, true));
    // The shadow sits 6 px below the bezel and extends 10 px past it.
    g.fillEllipse (circle (c.translated (0, 6), bezel + 10.0f));

    // Polished bezel ring.
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xffd9dbde), c.x - bezel, c.y - bezel,
                                             juce::Colour (0xff3c3e42), c.x + bezel * 0.7f, c.y + bezel, false));
    g.fillEllipse (circle (c, bezel));
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff2a2b2e), c.x, c.y - well, juce::Colour (0xff8d9096),
                                             c.x, c.y + well, false));
    // A gradient ring 4 px wide (radius 88 down to 84), shaded opposite to the bezel, is left
    // visible around the black well filled next.
    g.fillEllipse (circle (c, well + 4.0f));
    g.setColour (juce::Colour (0xff0a0a0a));
    g.fillEllipse (circle (c, well));

    // The lens: a glowing dome when lit, dark smoked glass when not.
    if (lit)
    {
        // Both lens fills are radial from 10 px above the centre out to the lens radius, so the
        // brightest point sits a little high.
        juce::ColourGradient glow (juce::Colour (0xfffff4d6), c.x, c.y - 10.0f, juce::Colour (0xffb85400), c.x,
                                   c.y + lens, true);
        glow.addColour (0.45, juce::Colour (0xffffb84a));
        glow.addColour (0.8, juce::Colour (0xfff08a12));
        g.setGradientFill (glow);
    }
    else
    {
        juce::ColourGradient smoke (juce::Colour (0xff4a3f35), c.x, c.y - 10.0f, juce::Colour (0xff141110), c.x,
                                    c.y + lens, true);
        smoke.addColour (0.6, juce::Colour (0xff2a2420));
        g.setGradientFill (smoke);
    }
    g.fillEllipse (circle (c, lens));

    // A frosted ring inside the lens and a reflection of the room light.
    g.setColour ((lit ? juce::Colours::white : juce::Colour (0xff8a7a68)).withAlpha (lit ? 0.25f : 0.12f));
    g.drawEllipse (circle (c, lens * 0.62f), 3.0f);
    g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha (lit ? 0.55f : 0.28f), c.x, c.y - lens,
                                             juce::Colours::transparentWhite, c.x, c.y - lens * 0.15f, false));
    // The reflection spans 1.4 lens radii across and runs from near the top of the lens almost to
    // the centre; its gradient is fully clear by 0.15 radii above the centre.
    g.fillEllipse (c.x - lens * 0.7f, c.y - lens * 0.92f, lens * 1.4f, lens * 0.9f);
    g.setColour (juce::Colours::black.withAlpha (0.6f));
    g.drawEllipse (circle (c, lens), 2.0f);

    return image;
}

juce::Image drawMenuButton (bool down)
{
    // Shown at 52 x 37 on the panel: drawn in those units so that it is not squashed.
    constexpr int size = 52;
    constexpr float shownHeight = 37.0f;
    juce::Image image (juce::Image::ARGB, size, size, true);
    juce::Graphics g (image);
    // Scaling y by 52 / 37 lets the drawing use 52 x 37 units across the whole square image, so
    // the panel's squeeze back to 52 x 37 restores the true shape.
    g.addTransform (juce::AffineTransform::scale (1.0f, (float) size / shownHeight));

    // The body leaves a 2-unit margin on every side: it ends at x 50 and y 35.
    const juce::Rectangle<float> body { 2.0f, 2.0f, 48.0f, 33.0f };
    g.setGradientFill (juce::ColourGradient (down ? juce::Colour (0xff121314) : juce::Colour (0xff3b3d42), body.getX(),
                                             body.getY(), down ? juce::Colour (0xff202124) : juce::Colour (0xff1c1d20),
                                             body.getX(), body.getBottom(), false));
    g.fillRoundedRectangle (body, 6.0f);
    g.setColour (down ? Palette::copper : juce::Colour (0xff5c5f66));
    g.drawRoundedRectangle (body.reduced (0.5f), 6.0f, 1.2f);

    // When down, the bars drop one unit (about 1.4 px in the image) and turn copper, like the
    // border.
    const auto shift = down ? 1.0f : 0.0f;
    g.setColour (down ? Palette::copper : Palette::print);
    // Three bars 7 units apart, centred in the body's height.
    for (float y : { 11.5f, 18.5f, 25.5f })
    {
        juce::Path bar;
        bar.startNewSubPath (15.0f, y + shift);
        bar.lineTo (37.0f, y + shift);
        g.strokePath (bar, juce::PathStrokeType (2.8f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }

    return image;
}

juce::Image drawLogo()
{
    // The About window shows the logo stretched into 200 x 36; drawing in those
    // units keeps the letters in their true proportions there.
    constexpr int width = 1200, height = 300;
    constexpr float shownWidth = 200.0f, shownHeight = 36.0f;
    juce::Image image (juce::Image::ARGB, width, height, true);
    juce::Graphics g (image);
    // The scale is 6 across and about 8.3 down, so the logo is drawn in 200 x 36 units.
    g.addTransform (juce::AffineTransform::scale (width / shownWidth, height / shownHeight));

    // The wordmark is centred across the 200 units; the rule and the small line of text below it
    // share that centre.
    drawWordmark (g, 22.0f, { 100.0f, 13.5f }, juce::Colours::white, Palette::copper);
    g.setColour (Palette::copper);
    g.fillRect (14.0f, 24.5f, 172.0f, 0.9f);
    drawText (g, "VARNHOLT AUDIO WORKS", panelFont (7.0f).withExtraKerningFactor (0.32f), { 100.0f, 30.8f },
              juce::Colour (0xffe9d9c4));

    return image;
}
} // namespace Artwork
