/*
 * Checks the panel's embedded pictures and font. Each named picture is fetched from PanelImages,
 * decoded with JUCE's image loader and compared against its expected pixel size. The knob film
 * strip is sampled at three frames to see its pointer turn, and the lit and unlit buttons are
 * compared by brightness. The meter faces are checked for distinct bytes, and the embedded font is
 * loaded as a typeface to lay out label text. The helpers in the anonymous namespace do the
 * decoding and pixel measuring that the tests share.
 */
#include "PanelFont.h"
#include "PanelImages.h"

#include <juce_graphics/juce_graphics.h>

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace
{
// Returns an invalid image when the resource name is unknown (null data), so a test can assert on
// isValid() instead of crashing. Otherwise it decodes the bytes, whose length comes back through
// the size out-parameter.
juce::Image decode (const char* resourceName)
{
    int size = 0;
    const auto* data = PanelImages::getNamedResource (resourceName, size);
    if (data == nullptr)
        return {};
    return juce::ImageFileFormat::loadFrom (data, (size_t) size);
}

// Centre of the pixels brighter than the knob body (the pointer and the
// skirt's mark) in one frame of the film strip, relative to the frame's centre.
juce::Point<float> pointerCentre (const juce::Image& strip, int frame)
{
    const auto size = strip.getWidth();
    // Frames are square and stacked vertically, so frame n starts at row n times the width. With a
    // 250-pixel width, frame 90 starts at row 22500, and the 45000-pixel strip holds 180 frames,
    // numbered 0 to 179.
    const juce::Image::BitmapData pixels (strip, 0, frame * size, size, size);
    juce::Point<double> sum;
    int count = 0;

    // Only nearly opaque, bright pixels count, so the darker body and half-transparent edge pixels
    // are left out of the average.
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            if (const auto c = pixels.getPixelColour (x, y); c.getAlpha() > 200 && c.getBrightness() > 0.75f)
            {
                sum += { (double) x, (double) y };
                ++count;
            }

    // A frame with no qualifying pixel returns the frame centre (0, 0) instead of dividing by
    // zero.
    if (count == 0)
        return {};
    // Subtracting half the size makes the result relative to the frame centre, with y growing
    // downward. A pointer at the top gives negative y, and one at the lower left gives negative x
    // and positive y.
    return { (float) (sum.x / count) - size * 0.5f, (float) (sum.y / count) - size * 0.5f };
}

float meanBrightness (const juce::Image& image, juce::Rectangle<int> area)
{
    // Reads only the given rectangle, which must lie inside the image. The sum divided by the
    // pixel count is the mean brightness, between 0 and 1.
    const juce::Image::BitmapData pixels (image, area.getX(), area.getY(), area.getWidth(), area.getHeight());
    double sum = 0.0;
    for (int y = 0; y < area.getHeight(); ++y)
        for (int x = 0; x < area.getWidth(); ++x)
            sum += pixels.getPixelColour (x, y).getBrightness();
    return (float) (sum / (area.getWidth() * area.getHeight()));
}

juce::String indexed (const char* stem, int index)
{
    // Builds names such as meter_07_png: the index is zero-padded to two digits, so indexes 0 to
    // 20 give meter_00_png to meter_20_png.
    return stem + juce::String (index).paddedLeft ('0', 2) + "_png";
}
} // namespace

// The editor cuts the film strip into frames and stretches each picture into a
// fixed place, so every picture must decode at exactly its size.
TEST (PanelResources, EveryPictureDecodesAtItsSize)
{
    struct Case
    {
        juce::String name;
        int width, height;
    };

    std::vector<Case> cases { { "knob_strip_png", 250, 45000 }, { "button_lit_png", 236, 236 }, { "button_unlit_png", 236, 236 }, { "background_png", 1600, 437 }, { "menu_button_png", 52, 52 }, { "menu_button_down_png", 52, 52 }, { "logo_png", 1200, 300 } };

    // There are 21 meter faces, indexed 0 to 20, and each has a full-size and a preview picture.
    for (int i = 0; i < 21; ++i)
    {
        cases.push_back ({ indexed ("meter_", i), 800, 480 });
        cases.push_back ({ indexed ("meter_preview_", i), 200, 120 });
    }

    for (auto& c : cases)
    {
        const auto image = decode (c.name.toRawUTF8());
        // ASSERT ends the test at the first picture that is missing or fails to decode, since its
        // size cannot be checked.
        ASSERT_TRUE (image.isValid()) << c.name << " is missing or does not decode";
        EXPECT_EQ (image.getWidth(), c.width) << c.name;
        EXPECT_EQ (image.getHeight(), c.height) << c.name;
    }
}

// Frame 0 is the minimum: the pointer starts at the lower left, stands upright
// halfway and ends at the lower right.
TEST (PanelResources, KnobPointerTurnsClockwiseFromTheMinimum)
{
    const auto strip = decode ("knob_strip_png");
    ASSERT_TRUE (strip.isValid());

    const auto minimum = pointerCentre (strip, 0);
    // These are the first, middle and last frames of the 180-frame strip.
    const auto middle = pointerCentre (strip, 90);
    const auto maximum = pointerCentre (strip, 179);

    // Image y grows downward, so "lower" means positive y and "upright" means clearly negative y.
    EXPECT_LT (minimum.x, -15.0f);
    EXPECT_GT (minimum.y, 15.0f);
    EXPECT_NEAR (middle.x, 0.0f, 5.0f);
    EXPECT_LT (middle.y, -25.0f);
    EXPECT_GT (maximum.x, 15.0f);
    EXPECT_GT (maximum.y, 15.0f);
}

TEST (PanelResources, LitButtonIsFarBrighterThanTheUnlitOne)
{
    const auto lit = decode ("button_lit_png"), unlit = decode ("button_unlit_png");
    ASSERT_TRUE (lit.isValid() && unlit.isValid());

    // An 80-by-80 square centred on the 236-pixel button pictures: 78 + 40 = 118, half of 236.
    const juce::Rectangle<int> lens { 78, 78, 80, 80 };
    EXPECT_GT (meanBrightness (lit, lens), meanBrightness (unlit, lens) + 0.4f);
}

TEST (PanelResources, MeterFacesAreDifferentPictures)
{
    // Each face's raw bytes go into a set, so identical files collapse into one entry and the
    // count falls below 21.
    std::set<std::string> faces;
    for (int i = 0; i < 21; ++i)
    {
        int size = 0;
        const auto* data = PanelImages::getNamedResource (indexed ("meter_", i).toRawUTF8(), size);
        ASSERT_NE (data, nullptr);
        faces.emplace (data, (size_t) size);
    }
    EXPECT_EQ (faces.size(), 21u);
}

TEST (PanelResources, FontHasTheLabelGlyphs)
{
    // The typeface is built from the embedded font bytes, not from a font installed on the system.
    auto typeface = juce::Typeface::createSystemTypefaceFor (PanelFont::RobotoCondensedBold_ttf,
                                                             (size_t) PanelFont::RobotoCondensedBold_ttfSize);
    ASSERT_NE (typeface, nullptr);

    const juce::Font font (juce::FontOptions (typeface).withHeight (12.0f));
    for (auto* text : { "Dual Mono", "Auto-Gain" })
    {
        juce::GlyphArrangement glyphs;
        glyphs.addLineOfText (font, text, 0.0f, 0.0f);
        // A laid-out width above 30 at height 12 is the check that the labels produce real glyph
        // extents.
        EXPECT_GT (glyphs.getBoundingBox (0, -1, true).getWidth(), 30.0f) << text;
    }
}
