#include "PanelFont.h"
#include "PanelImages.h"

#include <juce_graphics/juce_graphics.h>

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace
{
juce::Image decode (const char* resourceName)
{
    int size = 0;
    const auto* data = PanelImages::getNamedResource (resourceName, size);
    if (data == nullptr)
        return {};
    return juce::ImageFileFormat::loadFrom (data, (size_t) size);
}

juce::String indexed (const char* stem, int index)
{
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

    for (int i = 0; i < 21; ++i)
    {
        cases.push_back ({ indexed ("meter_", i), 800, 480 });
        cases.push_back ({ indexed ("meter_preview_", i), 200, 120 });
    }

    for (auto& c : cases)
    {
        const auto image = decode (c.name.toRawUTF8());
        ASSERT_TRUE (image.isValid()) << c.name << " is missing or does not decode";
        EXPECT_EQ (image.getWidth(), c.width) << c.name;
        EXPECT_EQ (image.getHeight(), c.height) << c.name;
    }
}

TEST (PanelResources, MeterFacesAreDifferentPictures)
{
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
    auto typeface = juce::Typeface::createSystemTypefaceFor (PanelFont::RobotoCondensedBold_ttf,
                                                             (size_t) PanelFont::RobotoCondensedBold_ttfSize);
    ASSERT_NE (typeface, nullptr);

    const juce::Font font (juce::FontOptions (typeface).withHeight (12.0f));
    for (auto* text : { "Dual Mono", "Auto-Gain" })
    {
        juce::GlyphArrangement glyphs;
        glyphs.addLineOfText (font, text, 0.0f, 0.0f);
        EXPECT_GT (glyphs.getBoundingBox (0, -1, true).getWidth(), 30.0f) << text;
    }
}
