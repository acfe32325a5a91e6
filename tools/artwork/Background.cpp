/*
 * Draws the 1600 x 437 panel background for one channel: the plate, corner screws, engraved
 * dividers, section titles, the printed knob scales with their shadows and labels, the meter
 * bezel, the button seats and the maker's plate. Every position comes from Places in editor units,
 * shifted up by panelTop because the picture begins below the editor's top band. drawBackground
 * paints the pieces in order over a plate that fills the whole image, so anything drawn later
 * covers what is beneath it.
 */
#include "Artwork.h"

namespace Artwork
{
namespace
{
    constexpr int width = 1600, height = 437;

    using Places::panelTop;
    using KnobPlace = Places::Knob;

    // Moving the rectangles up by panelTop puts them in picture coordinates; for example, the
    // meter's top at 103 becomes 53.
    const auto meterWindow = Places::meter.toFloat().translated (0.0f, -panelTop);
    const auto bypassButton = Places::bypass.toFloat().translated (0.0f, -panelTop);
    const auto autogainButton = Places::autogain.toFloat().translated (0.0f, -panelTop);
    const auto dualMonoButton = Places::dualMono.toFloat().translated (0.0f, -panelTop);

    juce::Point<float> knobCentre (const KnobPlace& k)
    {
        // The centre is the middle of the knob's 128 x 113 bounds. For ATTACK at (424, 94) it
        // comes to (424 + 64, 94 - 50 + 56.5) = (488, 100.5).
        return { k.x + knobBoundsWidth * 0.5f, (float) (k.y - panelTop) + knobBoundsHeight * 0.5f };
    }

    void drawPlate (juce::Graphics& g)
    {
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xff26282b), 0.0f, 0.0f, juce::Colour (0xff17181a), 0.0f,
                                                 (float) height, false));
        g.fillAll();

        // A fine brushed grain, kept faint so that the picture stays small.
        juce::Random random (1);
        for (int y = 0; y < height; y += 2)
        {
            g.setColour (juce::Colours::white.withAlpha (0.008f + 0.012f * random.nextFloat()));
            g.fillRect (0, y, width, 1);
        }

        // Edges of the rack unit: a highlight on top, a shadow below, so that
        // two stacked channels read as two units.
        g.setColour (juce::Colours::white.withAlpha (0.16f));
        g.fillRect (0, 0, width, 1);
        g.setColour (juce::Colours::black.withAlpha (0.7f));
        g.fillRect (0, height - 2, width, 2);
        g.setColour (Palette::copper.withAlpha (0.7f));
        g.fillRect (0.0f, 5.0f, (float) width, 1.2f);
        g.fillRect (0.0f, (float) height - 8.0f, (float) width, 1.2f);
    }

    void drawScrew (juce::Graphics& g, juce::Point<float> c)
    {
        constexpr float r = 7.0f;
        g.setColour (juce::Colours::black.withAlpha (0.6f));
        // The shadow is two units wider and two taller than the head but starts at the same top,
        // so it shows one unit on each side and two below.
        g.fillEllipse (c.x - r - 1.0f, c.y - r, r * 2.0f + 2.0f, r * 2.0f + 2.0f);
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xffa9acb1), c.x - r, c.y - r, juce::Colour (0xff3d3f43),
                                                 c.x + r, c.y + r, false));
        g.fillEllipse (c.x - r, c.y - r, r * 2.0f, r * 2.0f);
        g.setColour (juce::Colour (0xff222326));
        // The slot runs through the centre from angle 0.9 to its opposite side, half a turn on.
        g.drawLine ({ c.getPointOnCircumference (r - 1.5f, 0.9f), c.getPointOnCircumference (r - 1.5f, 0.9f + 3.14159f) },
                    2.0f);
    }

    void drawEngravedLine (juce::Graphics& g, float x, float top, float bottom)
    {
        g.setColour (juce::Colours::black.withAlpha (0.55f));
        // A dark line with a faint light line just to its right reads as a groove cut into the
        // plate.
        g.fillRect (x, top, 1.0f, bottom - top);
        g.setColour (juce::Colours::white.withAlpha (0.07f));
        g.fillRect (x + 1.0f, top, 1.0f, bottom - top);
    }

    void drawKnobScale (juce::Graphics& g, const KnobPlace& k)
    {
        const auto c = knobCentre (k);
        constexpr float inner = 44.0f, major = 51.0f, minor = 48.0f, numbers = 60.0f;

        // Fifty-one ticks span the pointer's travel, and every fifth is major. That gives 11
        // figures, 0 to 10, at radius 60; i = 25 lands at angle 0, straight up.
        for (int i = 0; i <= 50; ++i)
        {
            const auto a = knobStartAngle + (knobEndAngle - knobStartAngle) * (float) i / 50.0f;
            const bool isMajor = i % 5 == 0;
            g.setColour (isMajor ? Palette::print : Palette::printDim.withAlpha (0.8f));
            g.drawLine ({ c.getPointOnCircumference (inner, a), c.getPointOnCircumference (isMajor ? major : minor, a) },
                        isMajor ? 1.8f : 1.0f);

            if (isMajor)
                drawText (g, juce::String (i / 5), panelFont (10.5f), c.getPointOnCircumference (numbers, a),
                          Palette::printDim);
        }

        // The shadow goes after the scale and before the label, so it lies over the inner ends of
        // the ticks.
        drawKnobShadow (g, c);
        drawText (g, k.label, panelFont (15.0f).withExtraKerningFactor (0.08f), { c.x, c.y + 57.0f }, Palette::print);
    }

    void drawSectionTitle (juce::Graphics& g, const juce::String& title, float centreX)
    {
        // Titles sit at y 20, the same height as the meter's title below.
        drawText (g, title, panelFont (11.0f).withExtraKerningFactor (0.3f), { centreX, 20.0f }, Palette::copper);
    }

    void drawMeterBezel (juce::Graphics& g)
    {
        // The bezel reaches 12 units beyond the window, with a shadow 3 units lower, and a
        // near-black inset 4 units around the window is painted last.
        const auto outer = meterWindow.expanded (12.0f);
        g.setColour (juce::Colours::black.withAlpha (0.5f));
        g.fillRoundedRectangle (outer.translated (0.0f, 3.0f), 10.0f);
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xff55585e), outer.getX(), outer.getY(),
                                                 juce::Colour (0xff0f1011), outer.getX(), outer.getBottom(), false));
        g.fillRoundedRectangle (outer, 10.0f);
        g.setColour (juce::Colour (0xff050505));
        g.fillRoundedRectangle (meterWindow.expanded (4.0f), 5.0f);
    }

    void drawButtonSeat (juce::Graphics& g, juce::Rectangle<float> button)
    {
        // A ring 6 units wide around each button, dark at the top and light at the bottom, so the
        // button looks sunk into the plate.
        const auto seat = button.expanded (6.0f);
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xff0c0c0d), seat.getX(), seat.getY(),
                                                 juce::Colour (0xff3a3c40), seat.getX(), seat.getBottom(), false));
        g.fillEllipse (seat);
    }
} // namespace

juce::Image drawBackground()
{
    // The image has no alpha and is not cleared, which is fine because drawPlate fills every pixel
    // first.
    juce::Image image (juce::Image::RGB, width, height, false);
    juce::Graphics g (image);
    drawPlate (g);

    // The screws sit 24 units in from the sides and 26 from the top and bottom (437 - 411).
    for (auto corner : { juce::Point<float> (24, 26), { 24, 411 }, { 1576, 26 }, { 1576, 411 } })
        drawScrew (g, corner);

    // The dividers separate the sections and stop 30 units short of the top and bottom edges.
    for (float x : { 128.0f, 372.0f, 605.0f, 995.0f, 1228.0f, 1468.0f })
        drawEngravedLine (g, x, 30.0f, height - 30.0f);

    drawSectionTitle (g, "INPUT", 254.0f);
    drawSectionTitle (g, "TIMING", 488.0f);
    drawSectionTitle (g, "DETECTOR", 1112.0f);
    drawSectionTitle (g, "OUTPUT", 1346.0f);

    for (auto& k : Places::knobs)
        drawKnobScale (g, k);

    drawMeterBezel (g);
    drawText (g, "GAIN REDUCTION", panelFont (11.0f).withExtraKerningFactor (0.3f),
              { meterWindow.getCentreX(), 20.0f }, Palette::copper);

    for (auto button : { bypassButton, autogainButton, dualMonoButton })
        drawButtonSeat (g, button);

    drawText (g, "BYPASS", panelFont (13.0f).withExtraKerningFactor (0.1f),
              { bypassButton.getCentreX(), bypassButton.getBottom() + 15.0f }, Palette::print);

    // The maker's plate, beside the bypass switch.
    const juce::Point<float> plate { 850.0f, 330.0f };
    // Below the wordmark come a copper rule 190 units wide centred on the plate, then two lines of
    // smaller print.
    drawWordmark (g, 40.0f, plate, Palette::print, Palette::copper);
    g.setColour (Palette::copper);
    g.fillRect (plate.x - 95.0f, plate.y + 24.0f, 190.0f, 1.5f);
    drawText (g, "VARNHOLT AUDIO WORKS", panelFont (11.0f).withExtraKerningFactor (0.35f), { plate.x, plate.y + 38.0f },
              Palette::printDim);
    drawText (g, "STEREO COMPRESSOR", panelFont (10.0f).withExtraKerningFactor (0.35f), { plate.x, plate.y + 56.0f },
              Palette::copper);

    return image;
}
} // namespace Artwork
