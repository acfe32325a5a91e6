/*
 * Checks that ZNVImageManager holds each panel picture at its expected size, offers 21 meter faces
 * with matching 200 x 120 previews, returns null for indices outside that list, and lets two
 * managers share the same decoded pixels. Sizes are read through pointers, so a missing picture
 * fails the null check before its size is read.
 */
#include "editor/images/ZNVImageManager.h"

#include <gtest/gtest.h>

namespace
{
struct PictureSize
{
    const char* what;
    // Points into the manager, which is declared before the table and so outlives it.
    const juce::Image* image;
    int width, height;
};
} // namespace

TEST (ZNVImageManager, HoldsEveryPictureAtItsSize)
{
    ZNVImageManager images;

    const PictureSize pictures[] = {
        { "knob film strip", images.knobFilmStrip.get(), 250, 45000 },
        { "lit button", images.buttonLitImage.get(), 236, 236 },
        { "unlit button", images.buttonUnlitImage.get(), 236, 236 },
        { "background", images.getBackground(), 1600, 437 },
    };

    for (const auto& p : pictures)
    {
        ASSERT_NE (p.image, nullptr) << p.what;
        EXPECT_EQ (p.image->getWidth(), p.width) << p.what;
        EXPECT_EQ (p.image->getHeight(), p.height) << p.what;
    }

    ASSERT_EQ (images.getNumMeterImages(), 21);

    for (int i = 0; i < images.getNumMeterImages(); ++i)
    {
        ASSERT_NE (images.getMeterImage (i), nullptr) << "face " << i;
        ASSERT_NE (images.getMeterPreview (i), nullptr) << "preview " << i;
        EXPECT_EQ (images.getMeterImage (i)->getBounds(), juce::Rectangle<int> (800, 480)) << "face " << i;
        EXPECT_EQ (images.getMeterPreview (i)->getBounds(), juce::Rectangle<int> (200, 120)) << "preview " << i;
    }

    // The first and last faces have different pixel data, which shows the list holds separate
    // pictures rather than one picture repeated.
    EXPECT_NE (images.getMeterImage (0)->getPixelData(), images.getMeterImage (20)->getPixelData());
}

TEST (ZNVImageManager, IndexOutsideTheListGivesNoPicture)
{
    ZNVImageManager images;

    // The indices just outside the valid range 0 to 20 on both sides, plus the smallest int.
    for (auto index : { -1, 21, std::numeric_limits<int>::min() })
    {
        EXPECT_EQ (images.getMeterImage (index), nullptr) << index;
        EXPECT_EQ (images.getMeterPreview (index), nullptr) << index;
    }
}

TEST (ZNVImageManager, ManagersShareOneDecodedCopyWhileOneLives)
{
    auto first = std::make_shared<ZNVImageManager>();

    // The cache's time-out passing while the first panel is open must not drop the pictures.
    juce::ImageCache::releaseUnusedImages();

    // This manager is made after the release, so equal pixel pointers show that the first
    // manager's pictures were kept and handed out again rather than decoded anew.
    auto second = std::make_shared<ZNVImageManager>();

    EXPECT_EQ (first->knobFilmStrip->getPixelData(), second->knobFilmStrip->getPixelData());
    EXPECT_EQ (first->buttonLitImage->getPixelData(), second->buttonLitImage->getPixelData());
    EXPECT_EQ (first->getBackground()->getPixelData(), second->getBackground()->getPixelData());

    for (int i = 0; i < first->getNumMeterImages(); ++i)
    {
        EXPECT_EQ (first->getMeterImage (i)->getPixelData(), second->getMeterImage (i)->getPixelData()) << i;
        EXPECT_EQ (first->getMeterPreview (i)->getPixelData(), second->getMeterPreview (i)->getPixelData()) << i;
    }
}
