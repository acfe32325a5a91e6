/*
 * Paints the artwork for a meter face into an image, using a fixed 310 x 183 drawing space that is
 * scaled to the requested picture size. drawMeterFace looks up the MeterStyle for a design number
 * and hands it to FacePainter, which draws its layers in a fixed order: backdrop, lamp, scale and
 * marks, numbers, optional percent scale, legend, frame and optional glass. Every angular position
 * comes from angleOf, which uses the needle's own mapping for readings up to 0 VU and a linear
 * spread above it. The file-scope geometry (pivot, face area, end angle) is shared by all the
 * drawing helpers.
 */
#include "MeterStyle.h"

#include "editor/meters/ZNVMeterNeedle.h"

namespace Artwork
{
float meterNeedleAngle (float decibels)
{
    // The unit reports 800 steps per decibel.
    VRN::ZNVMeterNeedle needle;
    // The result is used as an angle about the pivot by the JUCE path and point helpers below,
    // which measure angles in radians clockwise from twelve o'clock.
    return needle.valueToAngle (decibels * 800.0f);
}

namespace
{
    // Faces are drawn in the units of the meter's place on the panel (310 x 183)
    // and scaled to the picture, so the needle's geometry holds exactly: it
    // turns about a pivot below the face.
    constexpr float faceWidth = 310.0f, faceHeight = 183.0f;
    // The pivot lies below the face (1.3 times its height), so every arc and tick of radius r is
    // centred off the picture.
    const juce::Point<float> pivot { faceWidth * 0.5f, faceHeight * 1.3f };
    const juce::Rectangle<float> faceArea { 0.0f, 0.0f, faceWidth, faceHeight };

    // The needle stops at 0 VU; the marks above it are printed as on a classic
    // VU scale, spread evenly to the mirror image of the scale's left end.
    constexpr float topOfScale = 3.0f;
    // Taken as the negated angle of -20 dB, so the printed scale runs from -endAngle at -20 dB to
    // +endAngle at the top mark, symmetric about vertical; initialised at load by calling the
    // needle mapping above.
    const float endAngle = -meterNeedleAngle (-20.0f);

    // Maps a reading to its angle on the face; the two branches meet at 0 dB, so the scale is
    // continuous there.
    float angleOf (float decibels)
    {
        if (decibels <= 0.0f)
            return meterNeedleAngle (decibels);
        // Above 0 dB the angle is interpolated linearly from the 0 dB angle to endAngle; for
        // example 1.5 dB lands halfway between them and 3 dB lands exactly on endAngle.
        const auto zero = meterNeedleAngle (0.0f);
        return zero + (endAngle - zero) * decibels / topOfScale;
    }

    // Point at the given radius and angle from the pivot, in face units.
    juce::Point<float> at (float radius, float angle)
    {
        return pivot.getPointOnCircumference (radius, angle);
    }

    // Open arc of constant radius about the pivot between two angles, for stroking.
    juce::Path arc (float radius, float from, float to)
    {
        juce::Path p;
        p.addCentredArc (pivot.x, pivot.y, radius, radius, 0.0f, from, to, true);
        return p;
    }

    // Filled ring segment between two radii about the pivot; addPieSegment takes the inner radius
    // as a proportion of the outer one, so outer must be non-zero.
    juce::Path band (float inner, float outer, float from, float to)
    {
        juce::Path p;
        p.addPieSegment (pivot.x - outer, pivot.y - outer, outer * 2.0f, outer * 2.0f, from, to, inner / outer);
        return p;
    }

    // One scale mark: its reading and whether it is a long, numbered mark or a short one.
    struct Mark
    {
        float decibels;
        bool major;
    };

    // Builds the mark list in no particular order: 11 major marks, 11 minor ones, and with fine
    // set 18 more minor ones filling the -20 to -11 dB gaps and the quarter-decibel steps.
    std::vector<Mark> marks (bool fine)
    {
        std::vector<Mark> list;
        for (float db : { -20.0f, -10.0f, -7.0f, -5.0f, -3.0f, -2.0f, -1.0f, 0.0f, 1.0f, 2.0f, 3.0f })
            list.push_back ({ db, true });
        for (float db : { -15.0f, -9.0f, -8.0f, -6.0f, -4.0f, -2.5f, -1.5f, -0.5f, 0.5f, 1.5f, 2.5f })
            list.push_back ({ db, false });
        if (fine)
            for (float db : { -19.0f, -18.0f, -17.0f, -16.0f, -14.0f, -13.0f, -12.0f, -11.0f, -6.5f, -5.5f, -4.5f,
                              -3.5f, -2.75f, -2.25f, -1.75f, -1.25f, -0.75f, -0.25f })
                list.push_back ({ db, false });
        return list;
    }

    // Number for a mark. The magnitude is truncated to a whole number, so -2.5 would read "2";
    // callers pass only major marks, which are whole numbers.
    juce::String numberText (float db, bool withSign)
    {
        const auto magnitude = juce::String ((int) std::abs (db));
        // Zero and unsigned numbers get no prefix; otherwise negatives get the UTF-8 sign
        // character in the literal below and positives get "+".
        if (! withSign || db == 0.0f)
            return magnitude;
        return (db < 0.0f ? juce::String (juce::CharPointer_UTF8 ("\xe2\x88\x92")) : juce::String ("+")) + magnitude;
    }

    // Draws one face from a style; it holds references to the Graphics and the style, so both must
    // outlive it.
    class FacePainter
    {
    public:
        // A small picture gets heavier lines and figures, so that a preview
        // still reads at its size in the meter chooser.
        FacePainter (juce::Graphics& graphics, const MeterStyle& styleToUse, float pictureWidth) :
            g (graphics), s (styleToUse), weight (pictureWidth < 400.0f ? 1.8f : 1.0f)
        {
        }

        // Order matters: each layer paints over the ones before, so the backdrop comes first and
        // the glass sheen last, over everything else.
        void paint()
        {
            drawBackdrop();
            drawLamp();
            drawScale();
            drawNumbers();
            if (s.percentScale)
                drawPercentScale();
            drawLegend();
            drawFrame();
            if (s.glass)
                drawGlass();
        }

    private:
        juce::Graphics& g;
        const MeterStyle& s;
        // Line and figure multiplier: 1.8 for pictures narrower than 400 pixels, else 1.0.
        const float weight;

        // Marks and numbers above 0 dB take the hot colour; 0 dB itself and below take the ink
        // colour.
        juce::Colour colourOf (float db) const { return db > 0.0f ? s.hot : s.ink; }

        // Strokes a path with the style's effects; the width is scaled by weight first, so 1.0
        // becomes 1.8 on a small preview.
        void stroke (const juce::Path& path, float width, juce::Colour colour)
        {
            width *= weight;
            // Glow lays three translucent passes, wider by 3.2, 2.0 and 1.0 (also scaled by
            // weight), under the final stroke.
            if (s.glow)
                for (float extra : { 3.2f, 2.0f, 1.0f })
                {
                    g.setColour (colour.withAlpha (0.1f));
                    g.strokePath (path, juce::PathStrokeType (width + extra * weight, juce::PathStrokeType::curved,
                                                              juce::PathStrokeType::rounded));
                }

            // Engraving draws a faint white copy offset by (0.4, 0.5) under the line, as a
            // highlight edge.
            if (s.engraved)
            {
                g.setColour (juce::Colours::white.withAlpha (0.25f));
                g.strokePath (path, juce::PathStrokeType (width), juce::AffineTransform::translation (0.4f, 0.5f));
            }

            g.setColour (colour);
            // Butt caps keep tick ends at exactly the computed radii.
            g.strokePath (path, juce::PathStrokeType (width, juce::PathStrokeType::curved, juce::PathStrokeType::butt));
        }

        void line (juce::Point<float> a, juce::Point<float> b, float width, juce::Colour colour)
        {
            juce::Path p;
            p.startNewSubPath (a);
            p.lineTo (b);
            stroke (p, width, colour);
        }

        // Draws a string centred on a point, with optional slant, rotation, glow, engraving and
        // outline.
        void text (const juce::String& t, juce::Font font, juce::Point<float> centre, juce::Colour colour,
                   float rotation = 0.0f, bool italic = false, bool outlined = false)
        {
            auto path = textPath (t, font, centre);
            // The shear moves x by -0.22 times y; the translation adds back 0.22 times the
            // centre's y, so points on the centre line stay put and the text leans about its own
            // middle.
            if (italic)
                path.applyTransform (juce::AffineTransform::shear (-0.22f, 0.0f).translated (0.22f * centre.y, 0.0f));
            // Rotation is about the text centre, after the slant, so rotated numbers stay on their
            // radius.
            if (rotation != 0.0f)
                path.applyTransform (juce::AffineTransform::rotation (rotation, centre.x, centre.y));

            if (s.glow)
            {
                g.setColour (colour.withAlpha (0.15f));
                // The text glow width is not scaled by weight.
                g.strokePath (path, juce::PathStrokeType (2.5f));
            }
            if (s.engraved)
            {
                g.setColour (juce::Colours::white.withAlpha (0.25f));
                g.fillPath (path, juce::AffineTransform::translation (0.4f, 0.5f));
            }

            g.setColour (colour);
            if (outlined)
                g.strokePath (path, juce::PathStrokeType (0.6f));
            else
                g.fillPath (path);
        }

        //==========================================================================
        void drawBackdrop()
        {
            using B = MeterStyle::Backdrop;
            // A transparent faceLow means a plain face colour, turning the gradient into a flat
            // fill.
            const auto top = s.face, low = s.faceLow.isTransparent() ? s.face : s.faceLow;
            g.setGradientFill (juce::ColourGradient (top, 0.0f, 0.0f, low, 0.0f, faceHeight, false));
            g.fillRect (faceArea);
            // Fixed seed, so spots and streaks come out the same on every render and preview and
            // full picture match.
            juce::Random random (7);

            switch (s.backdrop)
            {
                case B::flat:
                case B::gradient:
                    break;

                case B::aged:
                    // 14 radial blotches of radius 8 to 34 units, fading from centre to edge, then
                    // a darkening vignette.
                    for (int i = 0; i < 14; ++i)
                    {
                        const juce::Point<float> c { random.nextFloat() * faceWidth, random.nextFloat() * faceHeight };
                        const auto r = 8.0f + random.nextFloat() * 26.0f;
                        g.setGradientFill (juce::ColourGradient (juce::Colour (0xff3a2410).withAlpha (0.16f), c,
                                                                 juce::Colour (0xff3a2410).withAlpha (0.0f),
                                                                 c.translated (r, 0.0f), true));
                        g.fillEllipse (c.x - r, c.y - r, r * 2.0f, r * 2.0f);
                    }
                    vignette (0.55f);
                    break;

                case B::brushed:
                    // Thin strips every 0.8 units, each randomly lighter or darker at low alpha.
                    for (float y = 0.0f; y < faceHeight; y += 0.8f)
                    {
                        g.setColour ((random.nextBool() ? juce::Colours::white : juce::Colours::black)
                                         .withAlpha (0.03f + 0.05f * random.nextFloat()));
                        g.fillRect (0.0f, y, faceWidth, 0.4f);
                    }
                    break;

                case B::phosphor:
                    vignette (0.7f);
                    for (float y = 0.0f; y < faceHeight; y += 1.6f)
                    {
                        g.setColour (juce::Colours::black.withAlpha (0.22f));
                        g.fillRect (0.0f, y, faceWidth, 0.6f);
                    }
                    break;

                case B::blueprint:
                    // A 10-unit grid; fmod picks every fifth line (x = 5, 55, 105 and so on) and
                    // draws it brighter. Steps are whole numbers, so the exact float comparison
                    // holds.
                    for (float x = 5.0f; x < faceWidth; x += 10.0f)
                    {
                        g.setColour (juce::Colours::white.withAlpha (std::fmod (x - 5.0f, 50.0f) == 0.0f ? 0.16f : 0.07f));
                        g.fillRect (x, 0.0f, 0.4f, faceHeight);
                    }
                    for (float y = 3.0f; y < faceHeight; y += 10.0f)
                    {
                        g.setColour (juce::Colours::white.withAlpha (std::fmod (y - 3.0f, 50.0f) == 0.0f ? 0.16f : 0.07f));
                        g.fillRect (0.0f, y, faceWidth, 0.4f);
                    }
                    break;

                case B::carbon:
                    // 6-unit cells; the parity of (x + y) / 6 switches the gradient between across
                    // and down, e.g. the cell at (6, 0) has parity 1 and shades downward.
                    for (float y = 0.0f; y < faceHeight; y += 6.0f)
                        for (float x = 0.0f; x < faceWidth; x += 6.0f)
                        {
                            const bool across = (int) ((x + y) / 6.0f) % 2 == 0;
                            g.setGradientFill (juce::ColourGradient (
                                juce::Colours::white.withAlpha (0.10f), x, y, juce::Colours::black.withAlpha (0.25f),
                                across ? x + 6.0f : x, across ? y : y + 6.0f, false));
                            g.fillRect (x, y, 6.0f, 6.0f);
                        }
                    break;

                case B::sunburst:
                    for (int i = 0; i < 36; ++i)
                    {
                        // 36 rays over -1.2 to +1.2 radians; each is 2.4/72 wide, half the
                        // spacing, so rays and gaps are equal. The 400-unit radius reaches past
                        // the face.
                        const auto a = -1.2f + 2.4f * (float) i / 36.0f;
                        juce::Path ray;
                        ray.addPieSegment (pivot.x - 400.0f, pivot.y - 400.0f, 800.0f, 800.0f, a, a + 2.4f / 72.0f, 0.0f);
                        g.setColour (s.inkDim.withAlpha (0.10f));
                        g.fillPath (ray);
                    }
                    break;

                case B::twoTone:
                    g.setColour (s.faceLow);
                    // Lower part from y = 112 takes the faceLow colour, with a one-unit divider
                    // line just above it.
                    g.fillRect (faceArea.withTop (112.0f));
                    g.setColour (s.inkDim);
                    g.fillRect (0.0f, 111.0f, faceWidth, 1.0f);
                    break;
            }
        }

        // Radial gradient from clear at the centre to the given black alpha at the corner (0, 0),
        // which sets the radius.
        void vignette (float strength)
        {
            g.setGradientFill (juce::ColourGradient (juce::Colours::transparentBlack, faceArea.getCentre(),
                                                     juce::Colours::black.withAlpha (strength), { 0.0f, 0.0f }, true));
            g.fillRect (faceArea);
        }

        void drawLamp()
        {
            using L = MeterStyle::Lamp;
            const auto lamp = s.lampColour;
            // Each glow fills the whole face with a radial gradient fading to clear at radius r
            // from c.
            auto glowAt = [&] (juce::Point<float> c, float r, float alpha)
            {
                g.setGradientFill (juce::ColourGradient (lamp.withAlpha (alpha), c, lamp.withAlpha (0.0f),
                                                         c.translated (r, 0.0f), true));
                g.fillRect (faceArea);
            };

            switch (s.lamp)
            {
                case L::none:
                    break;
                case L::warmBelow:
                // Warm and cool differ only by lampColour; the geometry is shared.
                case L::coolBelow:
                    glowAt ({ faceWidth * 0.5f, faceHeight * 0.95f }, 190.0f, 0.55f);
                    break;
                case L::topEdge:
                    g.setGradientFill (juce::ColourGradient (lamp.withAlpha (0.5f), 0.0f, 0.0f, lamp.withAlpha (0.0f),
                                                             0.0f, faceHeight * 0.6f, false));
                    g.fillRect (faceArea);
                    break;
                case L::twinSpots:
                    glowAt ({ 30.0f, faceHeight }, 130.0f, 0.5f);
                    glowAt ({ faceWidth - 30.0f, faceHeight }, 130.0f, 0.5f);
                    break;
                case L::fullBacklit:
                    glowAt (faceArea.getCentre().translated (0.0f, 20.0f), 220.0f, 0.35f);
                    break;
            }
        }

        //==========================================================================
        void drawScale()
        {
            using S = MeterStyle::Scale;
            const auto r = s.radius;
            const auto left = angleOf (-20.0f), zero = angleOf (0.0f), right = angleOf (topOfScale);
            // Sign used to place ticks and the second arc relative to the scale line: +1 when
            // numbers sit inside the scale radius, -1 otherwise.
            const auto out = s.numbersInside ? 1.0f : -1.0f; // ticks point away from the numbers

            // The hot zone is drawn before the scale line and marks, so they sit on top of it.
            drawHotZone (r);

            switch (s.scale)
            {
                case S::arc:
                case S::triangles:
                case S::mirror:
                case S::ruler:
                    // The mirror scale adds a metallic strip 6 units wide behind the line, its
                    // gradient running down across the strip.
                    if (s.scale == S::mirror)
                    {
                        g.setGradientFill (juce::ColourGradient (juce::Colour (0xffe8ecf0), 0.0f, pivot.y - r - 6.0f,
                                                                 juce::Colour (0xff6f767e), 0.0f, pivot.y - r + 4.0f, false));
                        g.fillPath (band (r - 3.0f, r + 3.0f, left, right));
                    }
                    stroke (arc (r, left, zero), 1.0f, s.ink);
                    // A thinner hot segment is used when a hot band already marks that region.
                    stroke (arc (r, zero, right), s.hotZone == MeterStyle::HotZone::band ? 1.0f : 1.6f, s.hot);
                    break;

                case S::doubleArc:
                    stroke (arc (r, left, right), 0.8f, s.ink);
                    // The second arc is 7 units from the first, towards the numbers' side per out.
                    stroke (arc (r + out * -7.0f, left, right), 0.8f, s.ink);
                    break;

                case S::band:
                    g.setColour (s.ink);
                    g.fillPath (band (r - 4.0f, r + 4.0f, left, zero));
                    g.setColour (s.hot);
                    g.fillPath (band (r - 4.0f, r + 4.0f, zero, right));
                    break;

                case S::zones:
                    for (auto [from, to, colour] : { std::tuple { -20.0f, -7.0f, juce::Colour (0xff4caf7a) },
                                                     std::tuple { -7.0f, -2.0f, juce::Colour (0xffe0b44a) },
                                                     std::tuple { -2.0f, 0.0f, juce::Colour (0xffe07a3a) },
                                                     std::tuple { 0.0f, topOfScale, s.hot } })
                    {
                        g.setColour (colour);
                        // Each zone is trimmed 0.004 radians at both ends, leaving small gaps
                        // between the coloured segments.
                        g.fillPath (band (r - 5.0f, r, angleOf (from) + 0.004f, angleOf (to) - 0.004f));
                    }
                    break;

                case S::dots:
                case S::ledBlocks:
                case S::ticksOnly:
                    break;
            }

            // Marks are drawn after the line for every scale type; dots and ticksOnly rely on them
            // alone.
            for (auto& m : marks (s.fineTicks))
                drawMark (m, r, out);
        }

        void drawMark (const Mark& m, float r, float out)
        {
            using S = MeterStyle::Scale;
            const auto a = angleOf (m.decibels);
            const auto colour = colourOf (m.decibels);
            // Major marks are 9 units; minor whole-decibel marks 5.5, e.g. -15; half and quarter
            // steps 4, e.g. -2.5.
            const auto length = m.major ? 9.0f : (m.decibels == std::floor (m.decibels) ? 5.5f : 4.0f);

            switch (s.scale)
            {
                case S::arc:
                case S::mirror:
                    line (at (r, a), at (r + out * -length, a), m.major ? 1.4f : 0.8f, colour);
                    break;
                case S::doubleArc:
                    line (at (r, a), at (r + out * -(m.major ? 10.0f : 7.0f), a), m.major ? 1.4f : 0.8f, colour);
                    break;
                case S::ruler:
                    if (m.major)
                        line (at (r + 8.0f, a), at (r - 8.0f, a), 1.3f, colour);
                    else
                        line (at (r, a), at (r - 5.0f, a), 0.8f, colour);
                    break;
                case S::band:
                    // On a filled band the ticks are cut in the face colour so they show against
                    // the band.
                    line (at (r - 4.0f, a), at (r + (m.major ? 7.0f : 4.0f), a), m.major ? 1.2f : 0.7f,
                          m.major ? s.face : s.face.withAlpha (0.8f));
                    break;
                case S::zones:
                    line (at (r + 1.0f, a), at (r + (m.major ? 8.0f : 4.5f), a), m.major ? 1.3f : 0.8f, colour);
                    break;
                case S::dots:
                {
                    // Dots grow towards 0 VU, where the reading matters most.
                    const auto grow = 1.0f + 0.8f * (angleOf (m.decibels) - angleOf (-20.0f)) / (endAngle * 2.0f);
                    const auto d = (m.major ? 3.4f : 1.7f) * grow;
                    g.setColour (colour);
                    const auto c = at (r, a);
                    if (s.glow)
                    {
                        g.setColour (colour.withAlpha (0.2f));
                        g.fillEllipse (c.x - d * 1.6f, c.y - d * 1.6f, d * 3.2f, d * 3.2f);
                        g.setColour (colour);
                    }
                    g.fillEllipse (c.x - d * 0.5f, c.y - d * 0.5f, d, d);
                    break;
                }
                case S::ledBlocks:
                    break;
                case S::ticksOnly:
                    // Minor marks that fall between whole decibels get no tick in this style.
                    if (m.major)
                        line (at (r - 14.0f, a), at (r + 4.0f, a), 1.1f, colour);
                    else if (m.decibels == std::floor (m.decibels))
                        line (at (r - 3.0f, a), at (r + 4.0f, a), 0.7f, colour.withAlpha (0.7f));
                    break;
                case S::triangles:
                {
                    const auto size = m.major ? 4.2f : 2.4f;
                    juce::Path t;
                    const auto tip = at (r + out * -1.0f, a);
                    const auto base = at (r + out * -(1.0f + size * 1.6f), a);
                    // (cos a, sin a) is perpendicular to the radial direction under JUCE's angle
                    // convention, so the base spreads sideways across the scale.
                    const auto side = juce::Point<float> (std::cos (a), std::sin (a)) * size * 0.6f;
                    t.addTriangle (tip, base + side, base - side);
                    g.setColour (colour);
                    g.fillPath (t);
                    break;
                }
            }
        }

        void drawHotZone (float r)
        {
            using H = MeterStyle::HotZone;
            const auto zero = angleOf (0.0f), right = angleOf (topOfScale);
            // Points the hot zone towards the numbers when they are inside, away from them when
            // outside.
            const auto side = s.numbersInside ? 1.0f : -1.0f;

            switch (s.hotZone)
            {
                case H::band:
                    g.setColour (s.hot);
                    // jmin and jmax order the radii, so the 6-unit band is valid on either side.
                    g.fillPath (band (juce::jmin (r, r - side * 6.0f), juce::jmax (r, r - side * 6.0f), zero, right));
                    break;
                case H::wedge:
                {
                    juce::Path wedge;
                    // Wedge is an 18-unit-deep ring segment just inside the scale radius, at 60%
                    // alpha.
                    wedge.addPieSegment (pivot.x - r, pivot.y - r, r * 2.0f, r * 2.0f, zero, right, (r - 18.0f) / r);
                    g.setColour (s.hot.withAlpha (0.6f));
                    g.fillPath (wedge);
                    break;
                }
                case H::hatch:
                {
                    const auto inner = juce::jmin (r, r - side * 7.0f), outer = juce::jmax (r, r - side * 7.0f);
                    // The save state restores the clip when the case ends, so later layers are not
                    // clipped to the band.
                    juce::Graphics::ScopedSaveState state (g);
                    g.reduceClipRegion (band (inner, outer, zero, right));
                    g.setColour (s.hot);
                    // Diagonal lines from x = 150 across the face; only the parts inside the
                    // clipped band show.
                    for (float x = 150.0f; x < faceWidth; x += 2.6f)
                        g.drawLine (x, 0.0f, x - 30.0f, faceHeight * 0.7f, 0.8f);
                    stroke (arc (r - side * 7.0f, zero, right), 0.8f, s.hot);
                    break;
                }
                case H::ticks:
                case H::none:
                    break;
            }

            // LED blocks are drawn here, whatever the hot-zone type, so they sit under the marks
            // drawn later.
            if (s.scale == MeterStyle::Scale::ledBlocks)
                drawLedBlocks (r);
        }

        void drawLedBlocks (float r)
        {
            // A ladder of lamps, one per step of the needle's travel.
            constexpr int blocks = 27;
            const auto left = angleOf (-20.0f), right = angleOf (topOfScale);
            // Blocks divide the full -20 dB to top-mark span evenly by angle, not by decibels.
            const auto step = (right - left) / blocks;

            for (int i = 0; i < blocks; ++i)
            {
                // Each block is trimmed by 14% of a step at both ends, leaving a gap between
                // neighbours.
                const auto a0 = left + step * (float) i + step * 0.14f, a1 = left + step * (float) (i + 1) - step * 0.14f;
                const auto mid = (a0 + a1) * 0.5f;
                // A block's colour follows the reading at its middle: hot above 0 dB, amber from
                // -3 to 0 dB, ink below.
                const auto colour = mid > angleOf (0.0f)    ? s.hot
                                    : mid > angleOf (-3.0f) ? juce::Colour (0xffffb020)
                                                            : s.ink;
                g.setColour (colour.withAlpha (0.18f));
                // A slightly larger translucent block behind gives a halo; a thin white strip near
                // the outer edge adds a highlight.
                g.fillPath (band (r - 16.0f, r + 2.0f, a0 - 0.01f, a1 + 0.01f));
                g.setColour (colour);
                g.fillPath (band (r - 14.0f, r, a0, a1));
                g.setColour (juce::Colours::white.withAlpha (0.25f));
                g.fillPath (band (r - 4.0f, r - 1.0f, a0 + step * 0.1f, a1 - step * 0.1f));
            }
        }

        //==========================================================================
        void drawNumbers()
        {
            // Number size grows by 40% of the extra weight, e.g. 1.32 times on a small preview.
            const auto font = panelFont (s.numberSize * (1.0f + (weight - 1.0f) * 0.4f)).withHorizontalScale (s.numberWidth).withExtraKerningFactor (s.numberSpacing);
            // Clear of the marks on the numbers' side of the line.
            const auto marksReach = [this]
            {
                using S = MeterStyle::Scale;
                switch (s.scale)
                {
                    case S::ticksOnly:
                        return s.numbersInside ? 16.0f : 6.0f;
                    case S::ledBlocks:
                        return s.numbersInside ? 16.0f : 4.0f;
                    default:
                        return 7.0f;
                }
            }();
            // Clearance from the scale line to the number centres: half the number size plus the
            // marks' reach plus 2, e.g. size 12 with default marks gives 6 + 7 + 2 = 15 units.
            const auto gap = s.numberSize * 0.5f + marksReach + 2.0f;
            const auto r = s.numbersInside ? s.radius - gap : s.radius + gap;

            // Only major marks are numbered, so the fine marks are left out of the list.
            for (auto& m : marks (false))
            {
                if (! m.major)
                    continue;
                const auto a = angleOf (m.decibels);
                text (numberText (m.decibels, s.signedNumbers), font, at (r, a), colourOf (m.decibels),
                      s.rotatedNumbers ? a : 0.0f, s.italic, s.outlined);
            }
        }

        void drawPercentScale()
        {
            // Percent of the 0 VU level, on the same needle travel.
            const auto r = s.radius - 30.0f;
            const auto left = angleOf (-20.0f), zero = angleOf (0.0f);
            stroke (arc (r, left, zero), 0.8f, s.inkDim);

            for (int percent = 10; percent <= 100; percent += 10)
            {
                // Converts a fraction of the 0 VU level to decibels: 100% gives 0 dB, 50% about -6
                // dB and 10% exactly -20 dB, the left end.
                const auto a = angleOf (20.0f * std::log10 ((float) percent / 100.0f));
                // Labels appear at 10, 20, 40, 60, 80 and 100; the others get shorter unlabelled
                // ticks.
                const bool labelled = percent % 20 == 0 || percent == 10;
                line (at (r, a), at (r - (labelled ? 5.0f : 3.0f), a), 0.8f, s.inkDim);
                if (labelled)
                    text (juce::String (percent), panelFont (7.0f), at (r - 10.0f, a), s.inkDim);
            }
            // The percent sign sits just past 0 dB, at the angle for 1.2 dB.
            text ("%", panelFont (7.5f), at (r - 10.0f, angleOf (1.2f)), s.inkDim);
        }

        void drawLegend()
        {
            using L = MeterStyle::Legend;
            const auto font = panelFont (s.legendSize).withExtraKerningFactor (0.08f);
            const auto small = panelFont (7.0f).withExtraKerningFactor (0.35f);
            juce::Point<float> c;

            // Picks the centre of the main legend; the badge and top-bar styles draw their own
            // text and return early.
            switch (s.legendPlace)
            {
                case L::centre:
                    c = { faceWidth * 0.5f, 112.0f };
                    break;
                case L::leftLow:
                    c = { 40.0f, 128.0f };
                    break;
                case L::rightLow:
                    c = { faceWidth - 40.0f, 128.0f };
                    break;
                case L::topRight:
                    c = { faceWidth - 34.0f, 18.0f };
                    break;
                case L::badge:
                {
                    c = { faceWidth * 0.5f, 114.0f };
                    // The pill is 18 units wider than the legend text and 1.1 times the legend
                    // size tall, with fully rounded ends; the legend is drawn in the face colour
                    // on it.
                    const auto width = textPath (s.legend, font, c).getBounds().getWidth() + 18.0f;
                    const juce::Rectangle<float> pill (c.x - width * 0.5f, c.y - s.legendSize * 0.55f, width,
                                                       s.legendSize * 1.1f);
                    g.setColour (s.ink);
                    g.fillRoundedRectangle (pill, pill.getHeight() * 0.5f);
                    text (s.legend, font, c, s.face);
                    if (s.subLegend.isNotEmpty())
                        text (s.subLegend, small, { c.x, pill.getBottom() + 9.0f }, s.inkDim);
                    return;
                }
                case L::topBar:
                {
                    g.setColour (s.inkDim.withAlpha (0.35f));
                    g.fillRect (0.0f, 0.0f, faceWidth, 17.0f);
                    text (s.legend, panelFont (9.0f).withExtraKerningFactor (0.4f), { faceWidth * 0.5f, 8.5f }, s.ink);
                    if (s.subLegend.isNotEmpty())
                        text (s.subLegend, small, { faceWidth * 0.5f, 120.0f }, s.inkDim);
                    return;
                }
            }

            // Outlined lettering is used for the legend only above size 20.
            text (s.legend, font, c, s.ink, 0.0f, s.italic, s.outlined && s.legendSize > 20.0f);
            if (s.subLegend.isNotEmpty())
                text (s.subLegend, small, { c.x, c.y + s.legendSize * 0.5f + 9.0f }, s.inkDim);
        }

        //==========================================================================
        void drawFrame()
        {
            using F = MeterStyle::Frame;
            switch (s.frame)
            {
                case F::none:
                    break;
                case F::line:
                    g.setColour (s.inkDim);
                    g.drawRect (faceArea.reduced (5.0f), 0.8f);
                    break;
                case F::doubleLine:
                    g.setColour (s.inkDim);
                    g.drawRect (faceArea.reduced (4.0f), 0.6f);
                    g.drawRect (faceArea.reduced (7.0f), 0.6f);
                    break;
                case F::screws:
                    // Screws sit 10 units from the sides; the lower pair is at y = 143, not at the
                    // bottom corners.
                    for (auto c : { juce::Point<float> (10, 10), { faceWidth - 10, 10 }, { 10, 143 }, { faceWidth - 10, 143 } })
                    {
                        g.setGradientFill (juce::ColourGradient (juce::Colour (0xffd0c8b8), c.x - 4, c.y - 4,
                                                                 juce::Colour (0xff5a5046), c.x + 4, c.y + 4, false));
                        g.fillEllipse (c.x - 4.0f, c.y - 4.0f, 8.0f, 8.0f);
                        g.setColour (juce::Colour (0xff30281f));
                        // The slot runs between two points on the screw rim whose angles differ by
                        // about pi, so it crosses the centre.
                        g.drawLine ({ c.getPointOnCircumference (3.0f, 0.6f), c.getPointOnCircumference (3.0f, 3.74f) }, 1.0f);
                    }
                    break;
                case F::wood:
                {
                    juce::Path surround;
                    surround.addRectangle (faceArea);
                    surround.addRoundedRectangle (faceArea.reduced (12.0f, 10.0f), 6.0f);
                    // Even-odd filling turns the two shapes into a frame: the area between the
                    // outer rectangle and the rounded inner opening.
                    surround.setUsingNonZeroWinding (false);
                    juce::Graphics::ScopedSaveState state (g);
                    g.reduceClipRegion (surround);
                    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff7a4a26), 0, 0, juce::Colour (0xff3e2212),
                                                             0, faceHeight, false));
                    g.fillRect (faceArea);
                    // Fixed seed, so the grain is the same on every render.
                    juce::Random random (3);
                    for (float y = 0.0f; y < faceHeight; y += 1.3f)
                    {
                        g.setColour (juce::Colour (0xff2a160a).withAlpha (0.15f + 0.25f * random.nextFloat()));
                        juce::Path grain;
                        grain.startNewSubPath (0.0f, y);
                        // Each grain line wavers by a sine of its own height, so neighbouring
                        // lines differ.
                        grain.cubicTo (100.0f, y + 3.0f * std::sin (y), 200.0f, y - 2.0f, faceWidth, y + 1.0f);
                        g.strokePath (grain, juce::PathStrokeType (0.5f));
                    }
                    g.setColour (juce::Colours::black.withAlpha (0.6f));
                    g.drawRoundedRectangle (faceArea.reduced (12.0f, 10.0f), 6.0f, 1.5f);
                    break;
                }
                case F::rounded:
                {
                    juce::Path corners;
                    corners.addRectangle (faceArea);
                    corners.addRoundedRectangle (faceArea.reduced (3.0f), 22.0f);
                    // Even-odd filling leaves only the four corners outside the 22-unit rounded
                    // rectangle, which are filled near-black.
                    corners.setUsingNonZeroWinding (false);
                    g.setColour (juce::Colour (0xff050705));
                    g.fillPath (corners);
                    break;
                }
            }
        }

        void drawGlass()
        {
            // Curved highlight in the top-left corner, brightest at the corner and fading inward.
            juce::Path sheen;
            sheen.startNewSubPath (0.0f, 0.0f);
            sheen.lineTo (faceWidth * 0.55f, 0.0f);
            sheen.quadraticTo (faceWidth * 0.3f, faceHeight * 0.35f, 0.0f, faceHeight * 0.55f);
            sheen.closeSubPath();
            g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha (0.16f), 0.0f, 0.0f,
                                                     juce::Colours::white.withAlpha (0.02f), faceWidth * 0.3f,
                                                     faceHeight * 0.3f, false));
            g.fillPath (sheen);
        }
    };
} // namespace

// Renders a design at any pixel size. Scaling x and y separately stretches the face when the
// picture's aspect differs from 310 : 183.
juce::Image drawMeterFace (int design, int width, int height)
{
    // The image is not cleared; the backdrop's full-face fill covers it, since the face area maps
    // to the whole picture.
    juce::Image image (juce::Image::RGB, width, height, false);
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale ((float) width / faceWidth, (float) height / faceHeight));
    // Weight is chosen from the pixel width, so previews under 400 pixels wide get heavier lines
    // and figures.
    FacePainter (g, meterStyle (design), (float) width).paint();
    return image;
}
} // namespace Artwork
