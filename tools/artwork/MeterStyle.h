#pragma once

#include "Artwork.h"

// What sets one VU meter face apart from another. A face is drawn from one of
// these by MeterFaces.cpp; the 21 faces are listed in MeterDesigns.cpp.
namespace Artwork
{
struct MeterStyle
{
    enum class Backdrop
    {
        flat,      // one colour, lit by the lamp
        gradient,  // top colour to bottom colour
        aged,      // stained, darkened paper
        brushed,   // brushed metal grain
        phosphor,  // a tube screen with scan lines
        blueprint, // a drawing grid
        carbon,    // woven fibre
        sunburst,  // rays from the needle's pivot
        twoTone    // light upper field, dark lower band
    };

    enum class Lamp
    {
        none,
        warmBelow,   // an incandescent lamp under the scale
        coolBelow,   // a cold lamp under the scale
        topEdge,     // a lamp behind the top edge
        twinSpots,   // two lamps in the lower corners
        fullBacklit, // the whole face glows evenly
    };

    enum class Scale
    {
        arc,       // one line with ticks
        doubleArc, // two lines, the ticks between them
        band,      // a thick band with the ticks cut into it
        dots,      // dots in place of ticks, no line
        ledBlocks, // a ladder of radial blocks
        zones,     // coloured arc segments for the ranges
        ticksOnly, // long ticks, no line
        triangles, // pointers aimed at the line
        ruler,     // ticks on both sides of one line
        mirror     // a mirror band under the ticks, as on measuring instruments
    };

    enum class HotZone
    {
        band,  // a red arc band above 0 VU
        ticks, // only the marks above 0 VU are red
        wedge, // a filled red sector
        hatch, // hatched between two lines
        none
    };

    enum class Frame
    {
        none,
        line,      // a thin border
        screws,    // four screws in the corners
        wood,      // a wooden surround
        rounded,   // a screen's rounded corners
        doubleLine // two thin borders
    };

    enum class Legend
    {
        centre,   // large, low in the middle
        leftLow,  // low left
        rightLow, // low right
        badge,    // in a rounded badge
        topRight, // small, top right
        topBar    // in a bar along the top
    };

    Backdrop backdrop = Backdrop::flat;
    juce::Colour face, faceLow, ink, inkDim, hot { 0xffd8342c }, lampColour;
    Lamp lamp = Lamp::none;
    Scale scale = Scale::arc;
    HotZone hotZone = HotZone::band;
    Frame frame = Frame::none;
    Legend legendPlace = Legend::centre;

    float radius = 186.0f;      // of the scale line, from the needle's pivot
    bool numbersInside = false; // numbers below the line rather than above
    bool rotatedNumbers = false;
    bool signedNumbers = false; // "-20" and "+3" rather than "20" and "3"
    bool fineTicks = false;
    bool percentScale = false; // a second scale in percent of 0 VU
    bool glow = false;         // lines and numbers glow
    bool glass = false;        // a reflection across the glass
    bool engraved = false;     // marks cut into the face

    float numberSize = 12.0f;
    float numberWidth = 1.0f; // horizontal scale of the figures
    float numberSpacing = 0.0f;
    bool italic = false;
    bool outlined = false;

    juce::String legend { "VU" }, subLegend;
    float legendSize = 26.0f;
};

const MeterStyle& meterStyle (int design);
} // namespace Artwork
