/*
 * Loads the unit's background and two parallel tables of embedded PNGs, the meter faces and their
 * previews, once in the constructor, and hands out pointers to them by index. The tables are
 * walked in order, so position i in each table becomes index i in its owned array. The lookups go
 * through a bounds check that returns null instead of reading outside the arrays, and the images
 * stay owned by this manager for its whole life.
 */
#include "ZNVImageManager.h"

#include "PanelImages.h"

#include <iterator>

namespace
{
// One embedded PNG: its bytes and their count, as passed to the base class's loader.
struct EmbeddedPicture
{
    const char* data;
    int size;
};

// Meter face i and preview i show the same design; i is the Meter Image parameter's value.
const EmbeddedPicture meterFaces[] = {
    { PanelImages::meter_00_png, PanelImages::meter_00_pngSize },
    { PanelImages::meter_01_png, PanelImages::meter_01_pngSize },
    { PanelImages::meter_02_png, PanelImages::meter_02_pngSize },
    { PanelImages::meter_03_png, PanelImages::meter_03_pngSize },
    { PanelImages::meter_04_png, PanelImages::meter_04_pngSize },
    { PanelImages::meter_05_png, PanelImages::meter_05_pngSize },
    { PanelImages::meter_06_png, PanelImages::meter_06_pngSize },
    { PanelImages::meter_07_png, PanelImages::meter_07_pngSize },
    { PanelImages::meter_08_png, PanelImages::meter_08_pngSize },
    { PanelImages::meter_09_png, PanelImages::meter_09_pngSize },
    { PanelImages::meter_10_png, PanelImages::meter_10_pngSize },
    { PanelImages::meter_11_png, PanelImages::meter_11_pngSize },
    { PanelImages::meter_12_png, PanelImages::meter_12_pngSize },
    { PanelImages::meter_13_png, PanelImages::meter_13_pngSize },
    { PanelImages::meter_14_png, PanelImages::meter_14_pngSize },
    { PanelImages::meter_15_png, PanelImages::meter_15_pngSize },
    { PanelImages::meter_16_png, PanelImages::meter_16_pngSize },
    { PanelImages::meter_17_png, PanelImages::meter_17_pngSize },
    { PanelImages::meter_18_png, PanelImages::meter_18_pngSize },
    { PanelImages::meter_19_png, PanelImages::meter_19_pngSize },
    { PanelImages::meter_20_png, PanelImages::meter_20_pngSize },
};

// Must list the previews in the same order as the faces above, because both are looked up with the
// same index.
const EmbeddedPicture meterPreviewPictures[] = {
    { PanelImages::meter_preview_00_png, PanelImages::meter_preview_00_pngSize },
    { PanelImages::meter_preview_01_png, PanelImages::meter_preview_01_pngSize },
    { PanelImages::meter_preview_02_png, PanelImages::meter_preview_02_pngSize },
    { PanelImages::meter_preview_03_png, PanelImages::meter_preview_03_pngSize },
    { PanelImages::meter_preview_04_png, PanelImages::meter_preview_04_pngSize },
    { PanelImages::meter_preview_05_png, PanelImages::meter_preview_05_pngSize },
    { PanelImages::meter_preview_06_png, PanelImages::meter_preview_06_pngSize },
    { PanelImages::meter_preview_07_png, PanelImages::meter_preview_07_pngSize },
    { PanelImages::meter_preview_08_png, PanelImages::meter_preview_08_pngSize },
    { PanelImages::meter_preview_09_png, PanelImages::meter_preview_09_pngSize },
    { PanelImages::meter_preview_10_png, PanelImages::meter_preview_10_pngSize },
    { PanelImages::meter_preview_11_png, PanelImages::meter_preview_11_pngSize },
    { PanelImages::meter_preview_12_png, PanelImages::meter_preview_12_pngSize },
    { PanelImages::meter_preview_13_png, PanelImages::meter_preview_13_pngSize },
    { PanelImages::meter_preview_14_png, PanelImages::meter_preview_14_pngSize },
    { PanelImages::meter_preview_15_png, PanelImages::meter_preview_15_pngSize },
    { PanelImages::meter_preview_16_png, PanelImages::meter_preview_16_pngSize },
    { PanelImages::meter_preview_17_png, PanelImages::meter_preview_17_pngSize },
    { PanelImages::meter_preview_18_png, PanelImages::meter_preview_18_pngSize },
    { PanelImages::meter_preview_19_png, PanelImages::meter_preview_19_pngSize },
    { PanelImages::meter_preview_20_png, PanelImages::meter_preview_20_pngSize },
};

// Keeps the two tables the same length, so a face index is always a valid preview index too.
static_assert (std::size (meterFaces) == std::size (meterPreviewPictures),
               "every meter face needs its preview");

// Returns the element at index, or null when index is outside 0..size-1. For example, -1 becomes a
// very large unsigned value and fails the test, and 21 fails against a size of 21.
template <typename Element>
Element* elementOrNull (juce::OwnedArray<Element>& list, int index)
{
    // One unsigned comparison also turns a negative index away.
    return static_cast<unsigned int> (index) < static_cast<unsigned int> (list.size()) ? list.getUnchecked (index)
                                                                                       : nullptr;
}
} // namespace

// The background is loaded first, then every face, then every preview, each in table order.
ZNVImageManager::ZNVImageManager() :
    background (loadImage (PanelImages::background_png, PanelImages::background_pngSize))
{
    // A face that does not decode is still added, as a null image, so later indices keep matching
    // the table.
    for (auto& face : meterFaces)
        addMeterImage (face.data, face.size);

    for (auto& preview : meterPreviewPictures)
        addMeterPreview (preview.data, preview.size);
}

ZNVImageManager::~ZNVImageManager() = default;

juce::Image* ZNVImageManager::getBackground() { return background.get(); }

juce::Image* ZNVImageManager::getMeterImage (int index) { return elementOrNull (meterImages, index); }

juce::Image* ZNVImageManager::getMeterPreview (int index) { return elementOrNull (meterPreviews, index); }

// Counts only the faces; the static_assert above keeps the previews at the same number.
int ZNVImageManager::getNumMeterImages() { return meterImages.size(); }

// The owned array takes over the released pointer and deletes the image when the manager is
// destroyed.
void ZNVImageManager::addMeterImage (const void* data, int size) { meterImages.add (loadImage (data, size).release()); }

void ZNVImageManager::addMeterPreview (const void* data, int size) { meterPreviews.add (loadImage (data, size).release()); }
