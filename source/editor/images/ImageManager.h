#pragma once

#include <juce_graphics/juce_graphics.h>

#include <memory>

// Holds the panel's pictures for the editor. Every picture is decoded through
// juce::ImageCache, keyed by the address of its embedded data, so all managers
// alive in a process share one decoded copy: the knob strip alone decodes to
// about 45 MB. The images here share that pixel data; nothing copies pixels.
class ImageManager
{
public:
    ImageManager();
    virtual ~ImageManager();

    virtual juce::Image* getBackground() = 0;
    virtual juce::Image* getMeterImage (int index) = 0;
    virtual juce::Image* getMeterPreview (int index) = 0;
    virtual int getNumMeterImages() = 0;

    std::unique_ptr<juce::Image> knobFilmStrip;
    std::unique_ptr<juce::Image> buttonLitImage;
    std::unique_ptr<juce::Image> buttonUnlitImage;

protected:
    // The cached picture of embedded PNG data; a null image when it does not decode.
    static std::unique_ptr<juce::Image> loadImage (const void* data, int size);

private:
    JUCE_DECLARE_NON_COPYABLE (ImageManager)
};
