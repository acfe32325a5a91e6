/*
 * Builds proof images for checking the artwork by eye: the assembled panel in two sets of states,
 * the logo, a row of knob frames and every meter face. Each proof calls the drawing functions of
 * the other files and places their images at the Places positions, or in a grid of its own, on a
 * plain fill. The meter proofs paint the editor's own needle component over each face through
 * drawNeedle, so the needle matches the running editor.
 */
#include "Artwork.h"

#include "editor/meters/ZNVMeterNeedle.h"

namespace Artwork
{
namespace
{
    // The editor's own needle over a meter placed at the given bounds.
    void drawNeedle (juce::Graphics& g, juce::Rectangle<int> meter, float decibels)
    {
        // A needle made just for this call: its bounds are the meter's size at the origin, and
        // timerCallback runs once after the target is set, before painting.
        VRN::ZNVMeterNeedle needle;
        needle.setBounds (meter.withZeroOrigin());
        needle.targetValue = decibels * 800.0f;
        needle.timerCallback();

        // The saved state undoes the origin and clip changes when the function returns, so later
        // drawing in g is unaffected.
        juce::Graphics::ScopedSaveState state (g);
        g.setOrigin (meter.getPosition());
        g.reduceClipRegion (meter.withZeroOrigin());
        needle.paintEntireComponent (g, false);
    }

    void drawStrip (juce::Graphics& g, juce::Rectangle<float> strip, juce::Colour background, juce::Colour text,
                    const juce::String& message)
    {
        g.setColour (background);
        g.fillRect (strip);
        g.setColour (text);
        g.setFont (juce::FontOptions (strip.getHeight() * 0.7f));
        // The message is inset 8 px at each side and truncated with an ellipsis if it does not
        // fit.
        g.drawText (message, strip.reduced (8.0f, 0.0f), juce::Justification::centred, true);
    }
} // namespace

juce::Image drawPanelProof (bool otherValues)
{
    // The panel proper starts at Places::panelTop; the area above it stays black.
    juce::Image proof (juce::Image::ARGB, 1600, 487, true);
    juce::Graphics g (proof);
    g.fillAll (juce::Colours::black);
    g.drawImageAt (drawBackground(), 0, Places::panelTop);

    int i = 0;
    for (auto& k : Places::knobs)
    {
        // In the second set, knob i is at (2i + 1) / 16, so the first knob is at 1/16, the second
        // at 3/16 and so on; in the first set every knob is at its minimum.
        const auto proportion = otherValues ? (float) (i++ * 2 + 1) / 16.0f : 0.0f;
        // Each frame is stretched back to the knob's bounds, which undoes the frame's internal
        // scaling.
        g.drawImage (drawKnobFrame (proportion), { (float) k.x, (float) k.y, knobBoundsWidth, knobBoundsHeight },
                     juce::RectanglePlacement::stretchToFit);
    }

    const auto lit = drawButtonFace (true), unlit = drawButtonFace (false);
    // Bypass is lit while the unit processes; the other two light when on.
    g.drawImage (otherValues ? unlit : lit, Places::bypass.toFloat(), juce::RectanglePlacement::centred);
    g.drawImage (otherValues ? lit : unlit, Places::autogain.toFloat(), juce::RectanglePlacement::centred);
    g.drawImage (otherValues ? unlit : unlit, Places::dualMono.toFloat(), juce::RectanglePlacement::centred);

    g.setFont (juce::FontOptions (12.0f));
    g.setColour (juce::Colour (0xffc0c0c0));
    for (auto [button, text] : { std::pair { Places::autogain, "Auto-Gain" }, std::pair { Places::dualMono, "Dual Mono" } })
    {
        g.setFont (panelFont (12.0f));
        g.drawText (text, button.getCentreX() - 45, button.getBottom(), 90, 18, juce::Justification::centred);
    }

    // The two sets also differ in meter face (design 0 or 7), needle reading, status message and
    // menu button state.
    const auto design = otherValues ? 7 : 0;
    g.drawImage (drawMeterFace (design), Places::meter.toFloat(), juce::RectanglePlacement::stretchToFit);
    drawNeedle (g, Places::meter, otherValues ? -3.0f : -20.0f);
    drawStrip (g, Places::statusStrip.toFloat(), otherValues ? juce::Colour (0xffd32f2f) : juce::Colours::white,
               otherValues ? juce::Colours::white : juce::Colours::black,
               otherValues ? "No unit found" : "Connected: ZN00000001");

    g.drawImage (drawMenuButton (otherValues), Places::menuButton.toFloat(), juce::RectanglePlacement::stretchToFit);
    return proof;
}

juce::Image drawLogoProof()
{
    // On the About window's colour, at full size and as the window shows it.
    juce::Image proof (juce::Image::ARGB, 1200, 400, true);
    juce::Graphics g (proof);
    g.fillAll (juce::Colour (0xff30514c));
    const auto logo = drawLogo();
    g.drawImageAt (logo, 0, 0);
    g.drawImage (logo, { 50.0f, 330.0f, 200.0f, 36.0f }, juce::RectanglePlacement::stretchToFit);
    return proof;
}

juce::Image drawKnobProof()
{
    // Frames at the minimum, a quarter, half, three quarters and the maximum,
    // each at full size and as shown on the panel.
    constexpr int frames[] = { 0, 45, 90, 134, 179 };
    // Five columns, each one frame wide; the lower 130 px hold the panel-size copies.
    juce::Image proof (juce::Image::ARGB, 5 * knobFrameSize, knobFrameSize + 130, true);
    juce::Graphics g (proof);
    g.fillAll (Palette::panel);
    const auto strip = drawKnobStrip();

    for (int i = 0; i < 5; ++i)
    {
        const auto x = i * knobFrameSize;
        // Each copy is cut from the strip at row frames[i] * knobFrameSize, so every index in
        // frames must be below knobFrameCount; 90 of 179, for example, gives proportion 90 / 179,
        // just past half.
        g.drawImage (strip, x, 0, knobFrameSize, knobFrameSize, 0, frames[i] * knobFrameSize, knobFrameSize,
                     knobFrameSize);
        g.drawImage (strip, x + 60, knobFrameSize + 10, 128, 113, 0, frames[i] * knobFrameSize, knobFrameSize,
                     knobFrameSize);
    }
    return proof;
}

juce::Image drawMeterProof()
{
    // Seven columns of three, as the meter chooser lists them, each at the size
    // the panel shows it, with the needle at -3 VU and the strip's place shaded.
    constexpr int w = 310, h = 183, gap = 10;
    juce::Image proof (juce::Image::ARGB, 7 * (w + gap) + gap, 3 * (h + gap) + gap, true);
    juce::Graphics g (proof);
    g.fillAll (juce::Colours::black);

    for (int i = 0; i < numMeterFaces; ++i)
    {
        // Face i goes to column i % 7 and row i / 7: face 9 is at column 2, row 1, with its top
        // left at (650, 203).
        const juce::Rectangle<float> place ((float) (gap + (i % 7) * (w + gap)), (float) (gap + (i / 7) * (h + gap)),
                                            (float) w, (float) h);
        g.drawImage (drawMeterFace (i), place, juce::RectanglePlacement::stretchToFit);
        // Readings cycle through -3, -7, -11 and -15 over every four faces, so the needle is seen
        // at several angles.
        drawNeedle (g, place.toNearestInt(), -3.0f - (float) (i % 4) * 4.0f);
        g.setColour (juce::Colours::black.withAlpha (0.45f));
        g.fillRect (place.withTop (place.getBottom() - 30.0f));
        // Each face's index is printed in red near its top-left corner.
        drawText (g, juce::String (i), panelFont (14.0f), place.getTopLeft().translated (12, 12), juce::Colours::red);
    }
    return proof;
}
} // namespace Artwork
