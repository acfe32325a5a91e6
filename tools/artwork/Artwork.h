#pragma once

#include <juce_graphics/juce_graphics.h>

// The pictures of the front panel, each drawn from scratch with JUCE's
// graphics. Every function is deterministic, so running the program again gives
// the same files.
namespace Artwork
{
// The panel's typeface, loaded once from the font that the program embeds too,
// so that the printed labels and the editor's own labels match.
void loadPanelTypeface (const juce::File& fontFile);
juce::Font panelFont (float height);

// Colours shared by the panel pictures.
namespace Palette
{
    const juce::Colour panel { 0xff1d1e20 };
    const juce::Colour panelLight { 0xff2a2c2f };
    const juce::Colour print { 0xffe4e1d8 };
    const juce::Colour printDim { 0xff9c9a94 };
    const juce::Colour copper { 0xffd08a3e };
    const juce::Colour lamp { 0xffffa733 };
} // namespace Palette

constexpr int knobFrameCount = 180;
constexpr int knobFrameSize = 250;

// Travel of the knob pointer, in radians clockwise from straight up; the
// background prints its scale over the same travel.
constexpr float knobStartAngle = -2.35619449f;
constexpr float knobEndAngle = 2.35619449f;

// On the panel a knob frame is stretched into the knob's 128 x 113 bounds, so
// the frames are drawn in those units and come out round on screen.
constexpr float knobBoundsWidth = 128.0f;
constexpr float knobBoundsHeight = 113.0f;

// Where the editor puts the controls of the first channel, in the editor's
// units (the processor's layout records). The panel picture starts below the
// editor's 50-unit top band.
namespace Places
{
    constexpr int panelTop = 50;

    struct Knob
    {
        const char* label;
        int x, y;
    };

    // clang-format off
    constexpr Knob knobs[] = {
        { "ATTACK", 424, 94 },      { "RELEASE", 424, 326 },
        { "INPUT", 190, 127 },      { "OUTPUT", 1282, 127 },
        { "THRESHOLD", 190, 293 },  { "MODE", 1048, 94 },
        { "SC FILTER", 1048, 327 }, { "MIX", 1282, 293 },
    };
    // clang-format on

    const juce::Rectangle<int> meter { 645, 103, 310, 183 };
    const juce::Rectangle<int> statusStrip { 645, 256, 310, 30 };
    const juce::Rectangle<int> bypass { 643, 385, 60, 60 };
    const juce::Rectangle<int> autogain { 1510, 223, 80, 80 };
    const juce::Rectangle<int> dualMono { 9, 223, 80, 80 };
    const juce::Rectangle<int> menuButton { 15, 8, 52, 37 };
} // namespace Places

// The needle's angle for a reading in VU decibels (-20 to 0), in radians
// clockwise from straight up: the editor's own needle answers, so that the
// printed scale sits where the needle points.
float meterNeedleAngle (float decibels);

// The knob's shadow on the panel: it does not turn, so the background carries
// it and the film strip stays small.
void drawKnobShadow (juce::Graphics& g, juce::Point<float> knobCentre);

juce::Image drawKnobStrip();
juce::Image drawKnobFrame (float proportion);
juce::Image drawButtonFace (bool lit);
juce::Image drawBackground();
juce::Image drawMenuButton (bool down);
juce::Image drawLogo();

constexpr int numMeterFaces = 21;
// A face at its full size (800 x 480) or as its preview (200 x 120).
juce::Image drawMeterFace (int design, int width = 800, int height = 480);

// Proofs for checking by eye: the panel assembled as the editor shows it
// (knobs at their minimum, or at spread values with the buttons lit), a sheet
// of knob frames, and a sheet of all meter faces with a needle.
juce::Image drawPanelProof (bool otherValues);
juce::Image drawKnobProof();
juce::Image drawLogoProof();
juce::Image drawMeterProof();

// Writes an upright, centred text as a path, which scales cleanly under any
// transform.
void drawText (juce::Graphics& g, const juce::String& text, juce::Font font, juce::Point<float> centre,
               juce::Colour colour);
void fillTextPath (juce::Graphics& g, const juce::String& text, juce::Font font, juce::Point<float> centre,
                   const juce::FillType& fill);
juce::Path textPath (const juce::String& text, juce::Font font, juce::Point<float> centre);

// The product's wordmark, "ZARNOVIK" with a meter dial for its O, centred.
void drawWordmark (juce::Graphics& g, float height, juce::Point<float> centre, juce::Colour letters,
                   juce::Colour dial);
} // namespace Artwork
