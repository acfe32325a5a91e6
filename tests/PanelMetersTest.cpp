/*
 * Tests how the meters are drawn: ZNVMeterNeedle's piecewise mapping from readings to angles and
 * its painting, the base MeterNeedle's smoothing per tick and the way it repaints only for moves
 * that show at the panel's scale on screen, StatusStrip's colours, margins and mouse handling,
 * BackgroundImage's stretched and dual-mono drawing, VUMeterComponent's face and
 * ZNVMeterMenuItem's preview. Components are rendered off-screen with TestSupport::renderComponent
 * and checked pixel by pixel with coloursMatch. Two-band or solid test pictures make the colour at
 * a point show where a picture was drawn and how far it was scaled.
 */
#include "editor/images/BackgroundImage.h"
#include "editor/meters/StatusStrip.h"
#include "editor/meters/VUMeterComponent.h"
#include "editor/meters/ZNVMeterMenuItem.h"
#include "editor/meters/ZNVMeterNeedle.h"
#include "support/Rendering.h"

#include <gtest/gtest.h>

#include <cmath>

using TestSupport::coloursMatch;
using TestSupport::renderComponent;

namespace
{
const auto red = juce::Colour (0xffff0000);
const auto blue = juce::Colour (0xff0000ff);
const auto transparent = juce::Colour (0x00000000);

// A picture whose top half is red and bottom half blue, so a draw shows where it landed and how it was scaled.
juce::Image twoBandPicture (int width, int height)
{
    juce::Image picture (juce::Image::ARGB, width, height, true);
    juce::Graphics g (picture);
    g.setColour (red);
    g.fillRect (0, 0, width, height / 2);
    g.setColour (blue);
    // The lower band takes height - height / 2 rows, so an odd height leaves no row uncovered.
    g.fillRect (0, height / 2, width, height - height / 2);
    return picture;
}

juce::Image solidPicture (int width, int height, juce::Colour colour)
{
    juce::Image picture (juce::Image::ARGB, width, height, true);
    picture.clear (picture.getBounds(), colour);
    return picture;
}

// A needle of the base class with its default smoothing, to watch how it moves.
struct LinearNeedle : VRN::MeterNeedle
{
    LinearNeedle() :
        VRN::MeterNeedle (juce::Colours::white) {}
    // With an identity law the shown value is also the needle's angle in radians, so the repaint
    // test can turn changes in value straight into pixels.
    float valueToAngle (float value) override { return value; }
    float shownValue() const { return currentValue; }
    // drawnAngle holds the last drawn angle; when it holds none this gives NaN, so the staleness
    // check below fails.
    float shownAngleOnScreen() const { return drawnAngle.value_or (std::nanf ("")); }
};

// Counts the repaints a component asks for: JUCE hands each one to the
// component's cached image before passing it up towards a window.
struct RepaintCounter : juce::CachedComponentImage
{
    // Nothing is ever painted here, because the counter only records invalidations.
    void paint (juce::Graphics&) override {}
    bool invalidateAll() override
    {
        ++count;
        return true;
    }
    bool invalidate (const juce::Rectangle<int>&) override { return invalidateAll(); }
    void releaseResources() override {}
    int count = 0;
};
} // namespace

struct NeedleCase
{
    float reading;
    float expectedAngle;
    const char* what;
};

TEST (ZNVMeterNeedle, MapsReadingsToTheFacesScale)
{
    // The case names put -800 at -1 dB and -16000 at -20 dB. Readings above 0 are capped at the 0
    // VU angle, and readings below -16000 rest at the left end. The expected angle just above -4
    // dB adds 0.65 x 1.01876688 x (1/3200)^1.5 to the angle at -3200, a term that grows with the
    // 1.5 power of the distance above -3200.
    const NeedleCase cases[] = {
        { 0.0f, 0.4027683f, "0 VU at the top of the arc" },
        { 1000.0f, 0.4027683f, "louder than 0 VU stops at 0 VU" },
        { -800.0f, 0.1706803f, "-1 dB on the top piece" },
        { -3200.0f, -0.2594301f, "-4 dB where the top piece starts" },
        { -3199.0f, -0.2594301f + 0.65f * 1.01876688f * std::pow (1.0f / 3200.0f, 1.5f), "just above -4 dB" },
        { -5600.0f, -0.3816822f, "-7 dB on the middle piece" },
        { -7200.0f, -0.4631835f, "-9 dB where the middle piece starts" },
        { -12000.0f, -0.5465372f, "-15 dB on the bottom piece" },
        { -16000.0f, -0.615998566f, "-20 dB at the left end" },
        { -16001.0f, -0.615998566f, "below the scale rests at the left end" },
        { -20000.0f, -0.615998566f, "far below the scale" },
    };

    VRN::ZNVMeterNeedle needle;

    for (const auto& c : cases)
        EXPECT_NEAR (needle.valueToAngle (c.reading), c.expectedAngle, 2.0e-6f) << c.what << " (reading " << c.reading << ")";
}

TEST (ZNVMeterNeedle, LawIsContinuousWhereItsPiecesMeet)
{
    VRN::ZNVMeterNeedle needle;

    // Moving the reading by 0.01 must barely change the angle, so the pieces join without a step
    // at -7200 and at -3200.
    for (auto breakpoint : { -7200.0f, -3200.0f })
        EXPECT_NEAR (needle.valueToAngle (breakpoint), needle.valueToAngle (breakpoint + 0.01f), 1.0e-5f)
            << "at reading " << breakpoint;
}

TEST (ZNVMeterNeedle, DrawsTheNeedleAtItsAngle)
{
    VRN::ZNVMeterNeedle needle;
    needle.setSize (310, 183);

    for (auto reading : { 0.0f, -3200.0f, -7200.0f, -16000.0f })
    {
        needle.targetValue = reading;
        needle.timerCallback(); // smoothing 1: the needle shows the new reading at the next tick

        const auto angle = needle.valueToAngle (reading);
        // The pivot sits at the horizontal centre and 1.3 heights down, below the component's
        // bottom edge, so only the outer part of the needle lies inside the component.
        const juce::Point<float> pivot { 155.0f, 1.3f * 183.0f };
        const auto along = [&] (float length, float side)
        {
            // along(length, side) gives the point length pixels out along the needle from the
            // pivot and side pixels across it, at right angles; angle 0 points straight up, with
            // positive side to the right.
            return pivot + juce::Point<float> (std::sin (angle) * length + side * std::cos (angle), -std::cos (angle) * length + side * std::sin (angle));
        };

        juce::Image canvas (juce::Image::ARGB, 310, 183, true);
        {
            juce::Graphics g (canvas);
            needle.paint (g);
        }

        // A point one height out along the needle must show the needle, and the point 6 pixels to
        // its side must be clear of both the needle and its shadow.
        const auto onNeedle = along (1.0f * 183.0f, 0.0f).roundToInt();
        const auto besideNeedle = along (1.0f * 183.0f, 6.0f).roundToInt();
        bool needleSeen = false; // the shadow lies over part of the line, so look around the point

        for (int dx = -1; dx <= 1; ++dx)
            for (int dy = -1; dy <= 1; ++dy)
            {
                const auto pixel = canvas.getPixelAt (onNeedle.x + dx, onNeedle.y + dy);
                // A needle pixel is taken to be one that is mostly opaque and bright.
                needleSeen = needleSeen || (pixel.getAlpha() > 0x80 && pixel.getBrightness() > 0.7f);
            }

        EXPECT_TRUE (needleSeen) << "reading " << reading;
        EXPECT_EQ (canvas.getPixelAt (besideNeedle.x, besideNeedle.y).getAlpha(), 0) << "reading " << reading;
    }
}

TEST (MeterNeedle, CoversItsSmoothingShareOfTheDistancePerTick)
{
    LinearNeedle needle; // starts at 0 with target 1 and smoothing 0.15

    // Each tick closes 0.15 of the remaining gap to 1: first 0.15, then 0.15 + 0.85 x 0.15 =
    // 0.2775, then 0.2775 + 0.7225 x 0.15 = 0.385875.
    const float expected[] = { 0.15f, 0.2775f, 0.385875f };

    for (auto value : expected)
    {
        needle.timerCallback();
        EXPECT_NEAR (needle.shownValue(), value, 1.0e-6f);
    }
}

struct PanelScaleCase
{
    float scale;
    const char* what;
};

TEST (MeterNeedle, RepaintsOnlyMovesThatShowOnTheScreen)
{
    const PanelScaleCase cases[] = {
        { 1.0f, "panel at its own size" },
        { 0.5f, "panel shrunk by the window" },
        { 2.5f, "panel enlarged by the window" },
    };

    constexpr float height = 183.0f;
    constexpr float tolerancePx = 0.25f;

    for (const auto& c : cases)
    {
        juce::Component panel;
        // The panel's scale makes the needle's size on screen differ from its own bounds, so the
        // needle has to judge visible movement in screen pixels.
        panel.setTransform (juce::AffineTransform::scale (c.scale));
        LinearNeedle needle; // from 0 towards 1 radian, 0.15 of the rest of the way a tick
        needle.setBounds (0, 0, 310, (int) height);
        panel.addAndMakeVisible (needle);
        auto* repaints = new RepaintCounter();
        // The component takes ownership of the counter, so the test never deletes it; the count is
        // set to zero so that only repaints caused by the ticks below are counted.
        needle.setCachedComponentImage (repaints);
        repaints->count = 0;

        // Screen pixels per radian at the needle's tip, 1.13 heights from its pivot.
        const auto tipPxPerRadian = 1.13f * height * c.scale;
        int ticksMoved = 0;

        // At scale 1 the tip moves 1.13 x 183 = 206.8 pixels per radian, so the first tick's 0.15
        // radian is about 31 pixels while the 0.25-pixel tolerance is about 0.0012 radian; after
        // 200 ticks the gap left is 0.85^200, about 8e-15.
        for (int tick = 0; tick < 200; ++tick)
        {
            const auto before = needle.shownValue();
            const auto repaintsBefore = repaints->count;
            needle.timerCallback();
            const auto movedPx = std::abs (needle.shownValue() - before) * tipPxPerRadian;
            ticksMoved += movedPx > 0.0f ? 1 : 0;

            // The needle was drawn within the tolerance before, so a tick that
            // moves it twice as far must show.
            if (movedPx > 2.0f * tolerancePx)
                EXPECT_GT (repaints->count, repaintsBefore) << c.what << ": tick " << tick << " moved the tip " << movedPx << " px unseen";

            // After each tick the angle last drawn may lag the shown value by at most the
            // tolerance, plus a little slack for float rounding.
            const auto stalePx = std::abs (needle.shownAngleOnScreen() - needle.shownValue()) * tipPxPerRadian;
            EXPECT_LE (stalePx, tolerancePx + 1.0e-3f) << c.what << ": after tick " << tick;
        }

        EXPECT_NEAR (needle.shownValue(), 1.0f, 1.0e-5f) << c.what << ": the needle came to rest";
        // Late ticks move the needle far less than the tolerance, so most moving ticks must pass
        // without a repaint; at most half of them may repaint.
        EXPECT_LE (repaints->count * 2, ticksMoved) << c.what << ": a settling needle repaints a fraction of its ticks";
    }
}

TEST (MeterNeedle, TicksEvery110Milliseconds)
{
    VRN::ZNVMeterNeedle needle;
    EXPECT_TRUE (needle.isTimerRunning());
    EXPECT_EQ (needle.getTimerInterval(), 110);
}

struct StripCase
{
    int state;
    juce::Colour background;
    juce::Colour text;
};

TEST (StatusStrip, ColoursFollowTheState)
{
    // States 0 to 2 each expect a fixed background and text colour; state 7 lies outside them and
    // expects both to be transparent, so nothing is drawn at all.
    const StripCase cases[] = {
        { 0, juce::Colour (0xffffffff), juce::Colour (0xff000000) },
        { 1, juce::Colour (0xffffd54f), juce::Colour (0xff000000) },
        { 2, juce::Colour (0xffd32f2f), juce::Colour (0xffffffff) },
        { 7, transparent, transparent },
    };

    for (const auto& c : cases)
    {
        StatusStrip strip;
        strip.setSize (310, 30);
        strip.setStatus (c.state, "MMMMMMMMMM");
        const auto picture = renderComponent (strip);

        EXPECT_TRUE (coloursMatch (picture.getPixelAt (1, 1), c.background)) << "state " << c.state;

        bool textDrawn = false;

        // The search covers the middle band and accepts any pixel within tolerance 30 of the text
        // colour, because glyph edges are blended into the background.
        for (int x = 100; x < 210 && ! textDrawn; ++x)
            for (int y = 5; y < 25 && ! textDrawn; ++y)
                textDrawn = coloursMatch (picture.getPixelAt (x, y), c.text, 30);

        EXPECT_TRUE (textDrawn) << "state " << c.state << ": no pixel of the text colour in the middle";
    }
}

TEST (StatusStrip, KeepsTextEightUnitsFromEitherSide)
{
    StatusStrip strip;
    strip.setSize (120, 30);
    // Text much longer than the 120-pixel strip must still stay off the eight outer columns on
    // each side.
    strip.setStatus (StatusStrip::error, "Heartbeat timeout while waiting for the unit's data");
    const auto picture = renderComponent (strip);

    // Columns 0, 3 and 7 and columns 112, 116 and 119 fall in the margins, since 120 - 8 = 112 is
    // the first margin column on the right; the ASSERT stops at the first text pixel instead of
    // reporting every row.
    for (int y = 0; y < 30; ++y)
        for (auto x : { 0, 3, 7, 112, 116, 119 })
            ASSERT_TRUE (coloursMatch (picture.getPixelAt (x, y), juce::Colour (0xffd32f2f)))
                << "text drawn at (" << x << ", " << y << ")";
}

TEST (StatusStrip, IgnoresTheMouse)
{
    StatusStrip strip;
    // Both flags start true, so the call has to clear them for the test to pass.
    bool self = true, children = true;
    strip.getInterceptsMouseClicks (self, children);
    EXPECT_FALSE (self);
    EXPECT_FALSE (children);
}

TEST (BackgroundImage, StretchesOverTheComponent)
{
    VRN::BackgroundImage background (twoBandPicture (40, 20));
    // A 40 x 20 picture on 80 x 60 is stretched 2 times across and 3 times down, so red covers
    // rows 0 to 29 and blue covers rows 30 to 59; x 70 lies beyond the picture's own width.
    background.setSize (80, 60);
    const auto picture = renderComponent (background);

    EXPECT_TRUE (coloursMatch (picture.getPixelAt (70, 5), red));
    EXPECT_TRUE (coloursMatch (picture.getPixelAt (70, 25), red));
    EXPECT_TRUE (coloursMatch (picture.getPixelAt (70, 35), blue));
    EXPECT_TRUE (coloursMatch (picture.getPixelAt (70, 55), blue));
}

TEST (BackgroundImage, DualMonoStacksThePictureTwiceAtItsOwnSize)
{
    VRN::BackgroundImage background (twoBandPicture (40, 20));
    background.setSize (80, 60);
    // In dual mono the picture is drawn twice at 40 x 20, one copy under the other: red on rows 0
    // to 9 and 20 to 29, blue on rows 10 to 19 and 30 to 39, and nothing from x 40 or y 40
    // onwards.
    background.dualMono = true;
    background.repaint();
    const auto picture = renderComponent (background);

    const struct
    {
        int x, y;
        juce::Colour expected;
    } probes[] = {
        { 5, 5, red },
        { 5, 15, blue },
        { 5, 25, red },
        { 5, 35, blue },
        { 45, 5, transparent }, // right of the unscaled picture
        { 5, 45, transparent }, // below the second copy
    };

    for (const auto& p : probes)
        EXPECT_TRUE (coloursMatch (picture.getPixelAt (p.x, p.y), p.expected)) << "at (" << p.x << ", " << p.y << ")";
}

TEST (BackgroundImage, NullPictureDrawsNothing)
{
    VRN::BackgroundImage background { juce::Image() };
    background.setSize (20, 20);
    EXPECT_TRUE (coloursMatch (renderComponent (background).getPixelAt (10, 10), transparent));
}

TEST (VUMeterComponent, StretchesTheChosenFaceAndSharesItsPixels)
{
    VUMeterComponent meter;
    meter.setSize (31, 18);
    EXPECT_TRUE (coloursMatch (renderComponent (meter).getPixelAt (15, 9), transparent)) << "no face yet";

    const auto face = twoBandPicture (800, 480);
    // An 800 x 480 face is shrunk into 31 x 18, so the band edge at row 240 lands at row 9; row 2
    // falls in the red band and row 16 in the blue, and x 30 shows the face reaches the right
    // edge.
    meter.setImage (face);
    const auto picture = renderComponent (meter);
    EXPECT_TRUE (coloursMatch (picture.getPixelAt (30, 2), red));
    EXPECT_TRUE (coloursMatch (picture.getPixelAt (30, 16), blue));

    // As with the film strip, a reference count of 2 means the test's image and the meter share
    // the same pixel data.
    EXPECT_EQ (face.getReferenceCount(), 2) << "the meter holds the face itself, not a copy";
}

TEST (ZNVMeterMenuItem, AsksForThePreviewsSizeAndDrawsItAtTenTen)
{
    const auto preview = solidPicture (200, 120, blue);
    ZNVMeterMenuItem item (&preview);

    int w = 0, h = 0;
    // The ideal size is the preview's own 200 x 120, with no room added for the 10-pixel offset at
    // which it is drawn.
    item.getIdealSize (w, h);
    EXPECT_EQ (w, 200);
    EXPECT_EQ (h, 120);

    item.setSize (w, h);
    const auto picture = renderComponent (item);
    EXPECT_TRUE (coloursMatch (picture.getPixelAt (9, 50), transparent));
    EXPECT_TRUE (coloursMatch (picture.getPixelAt (50, 9), transparent));
    EXPECT_TRUE (coloursMatch (picture.getPixelAt (10, 10), blue));
    // Because it is drawn from (10, 10), only 190 x 110 of the preview fits in the 200 x 120
    // entry.
    EXPECT_TRUE (coloursMatch (picture.getPixelAt (199, 119), blue)) << "the preview runs to the entry's edge, cut off";
}

TEST (ZNVMeterMenuItem, WithoutAPictureAsksForNothing)
{
    const juce::Image nullPicture;

    // A null image and a null pointer must both give a zero ideal size and must survive a render.
    for (const auto* preview : { &nullPicture, static_cast<const juce::Image*> (nullptr) })
    {
        ZNVMeterMenuItem item (preview);
        // Both sizes start at -1, so the call has to write 0 to each for the test to pass.
        int w = -1, h = -1;
        item.getIdealSize (w, h);
        EXPECT_EQ (w, 0);
        EXPECT_EQ (h, 0);
        item.setSize (50, 50);
        renderComponent (item); // must not touch the missing picture
    }
}
