#pragma once

#include "ImageManager.h"

// The pictures of this unit's panel: the background and the 21 VU meter faces
// with a small preview of each, in the order of the Meter Image parameter.
class ZNVImageManager : public ImageManager
{
public:
    ZNVImageManager();
    ~ZNVImageManager() override;

    juce::Image* getBackground() override;

    // Null unless 0 <= index < the number of faces (or previews).
    juce::Image* getMeterImage (int index) override;
    juce::Image* getMeterPreview (int index) override;
    int getNumMeterImages() override;

private:
    std::unique_ptr<juce::Image> background;
    juce::OwnedArray<juce::Image> meterImages;
    juce::OwnedArray<juce::Image> meterPreviews;

    void addMeterImage (const void* data, int size);
    void addMeterPreview (const void* data, int size);

    JUCE_DECLARE_NON_COPYABLE (ZNVImageManager)
};
