#include "ImageManager.h"

#include "PanelImages.h"

ImageManager::ImageManager() :
    knobFilmStrip (loadImage (PanelImages::knob_strip_png, PanelImages::knob_strip_pngSize)),
    buttonLitImage (loadImage (PanelImages::button_lit_png, PanelImages::button_lit_pngSize)),
    buttonUnlitImage (loadImage (PanelImages::button_unlit_png, PanelImages::button_unlit_pngSize))
{
}

ImageManager::~ImageManager() = default;

std::unique_ptr<juce::Image> ImageManager::loadImage (const void* data, int size)
{
    // The cache keeps a picture while any Image refers to it, so it stays
    // decoded for as long as one manager lives.
    return std::make_unique<juce::Image> (juce::ImageCache::getFromMemory (data, size));
}
