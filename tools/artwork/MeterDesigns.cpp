#include "MeterStyle.h"

// The 21 meter faces, in the order of the meter chooser. The needle is white,
// so every face keeps its field dark or mid-toned enough for it to read.
namespace Artwork
{
namespace
{
    using S = MeterStyle;

    std::vector<MeterStyle> makeDesigns()
    {
        std::vector<MeterStyle> d (numMeterFaces);

        // 0 Amber classic: a warm backlit face with dark print, one arc, red band.
        d[0].backdrop = S::Backdrop::gradient;
        d[0].face = juce::Colour (0xff9a6a2c);
        d[0].faceLow = juce::Colour (0xff6e4519);
        d[0].ink = juce::Colour (0xff1c1208);
        d[0].inkDim = juce::Colour (0xff3c2812);
        d[0].hot = juce::Colour (0xffa8160e);
        d[0].lamp = S::Lamp::warmBelow;
        d[0].lampColour = juce::Colour (0xffffc86a);
        d[0].frame = S::Frame::line;
        d[0].subLegend = "VARNHOLT AUDIO WORKS";

        // 1 Night: black face, glowing amber dots and figures, no line.
        d[1].face = juce::Colour (0xff0c0b0a);
        d[1].ink = juce::Colour (0xffffb347);
        d[1].inkDim = juce::Colour (0xff9a6a2a);
        d[1].hot = juce::Colour (0xffff4a2e);
        d[1].scale = S::Scale::dots;
        d[1].hotZone = S::HotZone::ticks;
        d[1].glow = true;
        d[1].numberSpacing = 0.15f;
        d[1].legend = "dB";
        d[1].legendSize = 16.0f;
        d[1].legendPlace = S::Legend::leftLow;

        // 2 Studio blue: a white band with cut ticks, signed figures inside, a badge.
        d[2].backdrop = S::Backdrop::gradient;
        d[2].face = juce::Colour (0xff1a3f7a);
        d[2].faceLow = juce::Colour (0xff0b1d3d);
        d[2].ink = juce::Colour (0xfff2f5fa);
        d[2].inkDim = juce::Colour (0xff9fb4d6);
        d[2].hot = juce::Colour (0xffff5a4f);
        d[2].lamp = S::Lamp::coolBelow;
        d[2].lampColour = juce::Colour (0xff7fb8ff);
        d[2].scale = S::Scale::band;
        d[2].hotZone = S::HotZone::none;
        d[2].numbersInside = true;
        d[2].signedNumbers = true;
        d[2].numberSize = 10.5f;
        d[2].legendPlace = S::Legend::badge;
        d[2].legendSize = 16.0f;

        // 3 Twin scale: olive field, two lines, a second scale in percent, hatched red.
        d[3].face = juce::Colour (0xff55553a);
        d[3].faceLow = juce::Colour (0xff3a3a26);
        d[3].backdrop = S::Backdrop::gradient;
        d[3].ink = juce::Colour (0xfff0ead2);
        d[3].inkDim = juce::Colour (0xffc8c09e);
        d[3].hot = juce::Colour (0xffff6a4a);
        d[3].scale = S::Scale::doubleArc;
        d[3].hotZone = S::HotZone::hatch;
        d[3].percentScale = true;
        d[3].lamp = S::Lamp::twinSpots;
        d[3].lampColour = juce::Colour (0xffffe2a0);
        d[3].legendPlace = S::Legend::rightLow;
        d[3].legendSize = 20.0f;
        d[3].frame = S::Frame::doubleLine;

        // 4 Phosphor: a green tube screen with scan lines, glowing ticks, wide figures.
        d[4].backdrop = S::Backdrop::phosphor;
        d[4].face = juce::Colour (0xff0d3a1c);
        d[4].faceLow = juce::Colour (0xff05200e);
        d[4].ink = juce::Colour (0xff7dff9a);
        d[4].inkDim = juce::Colour (0xff3fa85a);
        d[4].hot = juce::Colour (0xffd6ff6a);
        d[4].scale = S::Scale::ticksOnly;
        d[4].hotZone = S::HotZone::ticks;
        d[4].glow = true;
        d[4].numberWidth = 1.35f;
        d[4].numberSize = 10.0f;
        d[4].frame = S::Frame::rounded;
        d[4].legend = "COMP";
        d[4].legendSize = 11.0f;
        d[4].legendPlace = S::Legend::topRight;

        // 5 Lamp ladder: black, a ladder of green, amber and red blocks.
        d[5].face = juce::Colour (0xff111214);
        d[5].ink = juce::Colour (0xff39d66a);
        d[5].inkDim = juce::Colour (0xff6f747c);
        d[5].hot = juce::Colour (0xffff3b30);
        d[5].scale = S::Scale::ledBlocks;
        d[5].hotZone = S::HotZone::none;
        d[5].numbersInside = true;
        d[5].numberSize = 9.0f;
        d[5].frame = S::Frame::doubleLine;
        d[5].legend = "GR dB";
        d[5].legendSize = 12.0f;
        d[5].legendPlace = S::Legend::rightLow;

        // 6 Slate: flat modern field, dots that grow towards 0, coral accents, rotated figures.
        d[6].face = juce::Colour (0xff3a414d);
        d[6].ink = juce::Colour (0xffe8edf3);
        d[6].inkDim = juce::Colour (0xff8b95a5);
        d[6].hot = juce::Colour (0xffff7a5c);
        d[6].scale = S::Scale::dots;
        d[6].hotZone = S::HotZone::ticks;
        d[6].numbersInside = true;
        d[6].rotatedNumbers = true;
        d[6].numberSize = 10.0f;
        d[6].legend = "LEVEL";
        d[6].legendSize = 12.0f;
        d[6].subLegend = "VU";

        // 7 Aged: stained sepia paper, double line, italic figures, screws, glass.
        d[7].backdrop = S::Backdrop::aged;
        d[7].face = juce::Colour (0xff8c6a3e);
        d[7].faceLow = juce::Colour (0xff6b4e2a);
        d[7].ink = juce::Colour (0xff1e1208);
        d[7].inkDim = juce::Colour (0xff3a2614);
        d[7].hot = juce::Colour (0xff8e140c);
        d[7].scale = S::Scale::doubleArc;
        d[7].hotZone = S::HotZone::hatch;
        d[7].italic = true;
        d[7].numberSize = 13.0f;
        d[7].frame = S::Frame::screws;
        d[7].glass = true;
        d[7].lamp = S::Lamp::warmBelow;
        d[7].lampColour = juce::Colour (0xffffd48a);
        d[7].legendSize = 30.0f;
        d[7].subLegend = "ZARNOVIK";

        // 8 Steel: brushed metal, engraved marks, a red sector.
        d[8].backdrop = S::Backdrop::brushed;
        d[8].face = juce::Colour (0xff5d6168);
        d[8].faceLow = juce::Colour (0xff44474d);
        d[8].ink = juce::Colour (0xff121315);
        d[8].inkDim = juce::Colour (0xff26282c);
        d[8].hot = juce::Colour (0xffb3261e);
        d[8].hotZone = S::HotZone::wedge;
        d[8].engraved = true;
        d[8].glass = true;
        d[8].numberSize = 12.5f;
        d[8].legendSize = 24.0f;

        // 9 Dusk: orange to violet, a heavy line, wide-set figures, wide legend.
        d[9].backdrop = S::Backdrop::gradient;
        d[9].face = juce::Colour (0xffb4532a);
        d[9].faceLow = juce::Colour (0xff4a1f5c);
        d[9].ink = juce::Colour (0xfffff3e6);
        d[9].inkDim = juce::Colour (0xffffc9a8);
        d[9].hot = juce::Colour (0xffffe14a);
        d[9].hotZone = S::HotZone::ticks;
        d[9].numberWidth = 1.4f;
        d[9].numberSize = 11.0f;
        d[9].radius = 178.0f;
        d[9].legend = "COMPRESSION";
        d[9].legendSize = 10.0f;
        d[9].lamp = S::Lamp::topEdge;
        d[9].lampColour = juce::Colour (0xffffd080);

        // 10 Drawing: a blueprint grid, outlined figures set along the radius, fine ticks.
        d[10].backdrop = S::Backdrop::blueprint;
        d[10].face = juce::Colour (0xff1f4f8c);
        d[10].faceLow = juce::Colour (0xff173e70);
        d[10].ink = juce::Colour (0xfff4f8ff);
        d[10].inkDim = juce::Colour (0xffb8cdee);
        d[10].hot = juce::Colour (0xffffd36b);
        d[10].hotZone = S::HotZone::hatch;
        d[10].fineTicks = true;
        d[10].outlined = true;
        d[10].rotatedNumbers = true;
        d[10].numberSize = 13.0f;
        d[10].legend = "-dB";
        d[10].legendSize = 22.0f;
        d[10].legendPlace = S::Legend::leftLow;
        d[10].subLegend = "SHEET 1 OF 1";
        d[10].frame = S::Frame::line;

        // 11 Graphite: coloured range segments, figures inside, a title bar.
        d[11].face = juce::Colour (0xff2b2d31);
        d[11].faceLow = juce::Colour (0xff1d1e21);
        d[11].backdrop = S::Backdrop::gradient;
        d[11].ink = juce::Colour (0xffe6e6e6);
        d[11].inkDim = juce::Colour (0xff8a8d93);
        d[11].hot = juce::Colour (0xffe0453a);
        d[11].scale = S::Scale::zones;
        d[11].hotZone = S::HotZone::none;
        d[11].numbersInside = true;
        d[11].numberSize = 11.0f;
        d[11].legend = "GAIN REDUCTION";
        d[11].legendPlace = S::Legend::topBar;
        d[11].subLegend = "VU";

        // 12 Teal: dark teal field, growing mint dots, a big badge.
        d[12].face = juce::Colour (0xff1f5852);
        d[12].faceLow = juce::Colour (0xff143c38);
        d[12].backdrop = S::Backdrop::gradient;
        d[12].ink = juce::Colour (0xffb9f5e0);
        d[12].inkDim = juce::Colour (0xff6fb8a2);
        d[12].hot = juce::Colour (0xffff8a6a);
        d[12].scale = S::Scale::dots;
        d[12].hotZone = S::HotZone::band;
        d[12].numberSize = 13.0f;
        d[12].legendPlace = S::Legend::badge;
        d[12].legendSize = 22.0f;
        d[12].subLegend = "VARNHOLT";
        d[12].lamp = S::Lamp::warmBelow;
        d[12].lampColour = juce::Colour (0xff9fffe0);

        // 13 Weave: carbon fibre, silver marks, signed figures, hatched red, glass.
        d[13].backdrop = S::Backdrop::carbon;
        d[13].face = juce::Colour (0xff1a1b1d);
        d[13].ink = juce::Colour (0xffd7dadf);
        d[13].inkDim = juce::Colour (0xff8d9298);
        d[13].hot = juce::Colour (0xffff4d3d);
        d[13].hotZone = S::HotZone::hatch;
        d[13].signedNumbers = true;
        d[13].numberSize = 10.5f;
        d[13].glass = true;
        d[13].legend = "dB";
        d[13].legendSize = 18.0f;
        d[13].legendPlace = S::Legend::rightLow;

        // 14 Minimal: black, long thin ticks, small figures, a smaller arc.
        d[14].face = juce::Colour (0xff050505);
        d[14].ink = juce::Colour (0xffcfcfcf);
        d[14].inkDim = juce::Colour (0xff6a6a6a);
        d[14].hot = juce::Colour (0xffff3b30);
        d[14].scale = S::Scale::ticksOnly;
        d[14].hotZone = S::HotZone::ticks;
        d[14].radius = 170.0f;
        d[14].numbersInside = true;
        d[14].numberSize = 8.5f;
        d[14].numberSpacing = 0.2f;
        d[14].legend = "GR";
        d[14].legendSize = 11.0f;
        d[14].legendPlace = S::Legend::rightLow;

        // 15 Walnut: a wooden surround around a dark chocolate face.
        d[15].face = juce::Colour (0xff3b2618);
        d[15].faceLow = juce::Colour (0xff24160d);
        d[15].backdrop = S::Backdrop::gradient;
        d[15].ink = juce::Colour (0xfff3e3c4);
        d[15].inkDim = juce::Colour (0xffc2a57a);
        d[15].hot = juce::Colour (0xffff6242);
        d[15].frame = S::Frame::wood;
        d[15].lamp = S::Lamp::warmBelow;
        d[15].lampColour = juce::Colour (0xffff9a40);
        d[15].radius = 176.0f;
        d[15].numberSize = 11.5f;
        d[15].legendSize = 22.0f;
        d[15].subLegend = "ZARNOVIK";

        // 16 Frost: navy to steel blue, pointers aimed at the line, glass.
        d[16].backdrop = S::Backdrop::gradient;
        d[16].face = juce::Colour (0xff3d6280);
        d[16].faceLow = juce::Colour (0xff16263a);
        d[16].ink = juce::Colour (0xffd9f4ff);
        d[16].inkDim = juce::Colour (0xff8ab8d0);
        d[16].hot = juce::Colour (0xffff7b7b);
        d[16].scale = S::Scale::triangles;
        d[16].hotZone = S::HotZone::ticks;
        d[16].glass = true;
        d[16].numberSize = 11.0f;
        d[16].numberSpacing = 0.1f;
        d[16].legend = "dB";
        d[16].legendSize = 14.0f;
        d[16].legendPlace = S::Legend::topRight;

        // 17 Oxblood: a gold band with black ticks, gold signed figures.
        d[17].face = juce::Colour (0xff5a1518);
        d[17].faceLow = juce::Colour (0xff330a0c);
        d[17].backdrop = S::Backdrop::gradient;
        d[17].ink = juce::Colour (0xffe8c36a);
        d[17].inkDim = juce::Colour (0xffb08a3e);
        d[17].hot = juce::Colour (0xfff6f0e0);
        d[17].scale = S::Scale::band;
        d[17].hotZone = S::HotZone::none;
        d[17].signedNumbers = true;
        d[17].numberSize = 11.5f;
        d[17].legendSize = 26.0f;
        d[17].subLegend = "- VARNHOLT -";
        d[17].frame = S::Frame::doubleLine;
        d[17].lamp = S::Lamp::fullBacklit;
        d[17].lampColour = juce::Colour (0xffff7040);

        // 18 Ruler: two-toned field, ticks on both sides of one line.
        d[18].backdrop = S::Backdrop::twoTone;
        d[18].face = juce::Colour (0xff4a4e55);
        d[18].faceLow = juce::Colour (0xff202226);
        d[18].ink = juce::Colour (0xfff5f5f0);
        d[18].inkDim = juce::Colour (0xff9aa0a8);
        d[18].hot = juce::Colour (0xffffa020);
        d[18].scale = S::Scale::ruler;
        d[18].hotZone = S::HotZone::ticks;
        d[18].fineTicks = true;
        d[18].numberSize = 10.0f;
        d[18].legend = "VU";
        d[18].legendSize = 14.0f;
        d[18].legendPlace = S::Legend::leftLow;
        d[18].subLegend = "dB";

        // 19 Deco: black and gold, rays from the pivot, outlined figures.
        d[19].backdrop = S::Backdrop::sunburst;
        d[19].face = juce::Colour (0xff101010);
        d[19].faceLow = juce::Colour (0xff1c1812);
        d[19].ink = juce::Colour (0xffe2bf6e);
        d[19].inkDim = juce::Colour (0xffc9a24e);
        d[19].hot = juce::Colour (0xfff07a4a);
        d[19].scale = S::Scale::doubleArc;
        d[19].hotZone = S::HotZone::band;
        d[19].outlined = true;
        d[19].numberSize = 15.0f;
        d[19].legend = "ZARNOVIK";
        d[19].legendSize = 16.0f;
        d[19].frame = S::Frame::doubleLine;

        // 20 Instrument: a mirror band under fine ticks, small exact figures.
        d[20].face = juce::Colour (0xff2f3236);
        d[20].faceLow = juce::Colour (0xff25272a);
        d[20].backdrop = S::Backdrop::gradient;
        d[20].ink = juce::Colour (0xfff7f7f7);
        d[20].inkDim = juce::Colour (0xffa4a8ad);
        d[20].hot = juce::Colour (0xffff453a);
        d[20].scale = S::Scale::mirror;
        d[20].hotZone = S::HotZone::ticks;
        d[20].fineTicks = true;
        d[20].numberSize = 9.0f;
        d[20].legend = "dB";
        d[20].legendSize = 12.0f;
        d[20].legendPlace = S::Legend::rightLow;
        d[20].subLegend = "CLASS 1";
        d[20].frame = S::Frame::line;

        return d;
    }
} // namespace

const MeterStyle& meterStyle (int design)
{
    static const auto designs = makeDesigns();
    return designs[(size_t) juce::jlimit (0, numMeterFaces - 1, design)];
}
} // namespace Artwork
