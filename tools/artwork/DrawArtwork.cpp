// Draws every picture of the front panel and writes the PNG files that the
// build embeds. Usage: vrn_draw_artwork <resources folder> [<proof folder>]
// The resources folder must hold the panel font; the pictures are written
// beside it. With a proof folder, it also writes pictures for a person to check
// the artwork by eye: the panel put together, knob frames side by side, and
// all meter faces on one sheet.

#include "Artwork.h"

namespace
{
bool writePng (const juce::Image& image, const juce::File& file)
{
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat png;

    if (! out.openedOk() || ! png.writeImageToStream (image, out))
    {
        std::cerr << "cannot write " << file.getFullPathName() << "\n";
        return false;
    }

    std::cout << file.getFileName() << "  " << image.getWidth() << " x " << image.getHeight() << "\n";
    return true;
}

juce::String twoDigits (int number)
{
    return juce::String (number).paddedLeft ('0', 2);
}
} // namespace

int main (int argc, char* argv[])
{
    if (argc != 2 && argc != 3)
    {
        std::cerr << "usage: vrn_draw_artwork <resources folder> [<proof folder>]\n";
        return 2;
    }

    const juce::File folder = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);
    const auto fontFile = folder.getChildFile ("RobotoCondensed-Bold.ttf");

    if (! fontFile.existsAsFile())
    {
        std::cerr << "no panel font at " << fontFile.getFullPathName() << "\n";
        return 1;
    }

    juce::ScopedJuceInitialiser_GUI juce;
    Artwork::loadPanelTypeface (fontFile);

    bool ok = writePng (Artwork::drawKnobStrip(), folder.getChildFile ("knob_strip.png"))
              && writePng (Artwork::drawButtonFace (true), folder.getChildFile ("button_lit.png"))
              && writePng (Artwork::drawButtonFace (false), folder.getChildFile ("button_unlit.png"))
              && writePng (Artwork::drawBackground(), folder.getChildFile ("background.png"))
              && writePng (Artwork::drawMenuButton (false), folder.getChildFile ("menu_button.png"))
              && writePng (Artwork::drawMenuButton (true), folder.getChildFile ("menu_button_down.png"))
              && writePng (Artwork::drawLogo(), folder.getChildFile ("logo.png"));

    for (int i = 0; ok && i < Artwork::numMeterFaces; ++i)
    {
        ok = writePng (Artwork::drawMeterFace (i), folder.getChildFile ("meter_" + twoDigits (i) + ".png"))
             && writePng (Artwork::drawMeterFace (i, 200, 120), folder.getChildFile ("meter_preview_" + twoDigits (i) + ".png"));
    }

    if (ok && argc == 3)
    {
        const auto proofs = juce::File::getCurrentWorkingDirectory().getChildFile (argv[2]);
        proofs.createDirectory();
        ok = writePng (Artwork::drawPanelProof (false), proofs.getChildFile ("panel.png"))
             && writePng (Artwork::drawPanelProof (true), proofs.getChildFile ("panel_dimmed_values.png"))
             && writePng (Artwork::drawKnobProof(), proofs.getChildFile ("knob_frames.png"))
             && writePng (Artwork::drawLogoProof(), proofs.getChildFile ("logo_about.png"))
             && writePng (Artwork::drawMeterProof(), proofs.getChildFile ("meters.png"));
    }

    return ok ? 0 : 1;
}
