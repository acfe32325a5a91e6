/*
 * Holds one meter face picture and stretches it over the component; an empty picture draws
 * nothing.
 */
#include "VUMeterComponent.h"

VUMeterComponent::VUMeterComponent() = default;

VUMeterComponent::~VUMeterComponent() = default;

void VUMeterComponent::setImage (const juce::Image& image)
{
    // Compares the pixel data, so the same picture is not assigned again; the repaint still
    // follows.
    if (image.getPixelData() != meterImage.getPixelData())
        meterImage = image;

    repaint();
}

void VUMeterComponent::paint (juce::Graphics& g)
{
    if (meterImage.isNull())
        return;

    g.drawImage (meterImage, getLocalBounds().toFloat(), juce::RectanglePlacement::stretchToFit);
}
