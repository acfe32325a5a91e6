/*
 * Paints the panel background from one held picture: stretched over the whole component normally,
 * or in dual mono drawn at its own size twice.
 */
#include "BackgroundImage.h"

namespace VRN
{
BackgroundImage::BackgroundImage (const juce::Image& imageToShow) :
    image (std::make_unique<juce::Image> (imageToShow))
{
    // The large picture is scaled only when the background is repainted.
    setBufferedToImage (true);
}

BackgroundImage::~BackgroundImage() = default;

void BackgroundImage::paint (juce::Graphics& g)
{
    if (! image->isValid())
        return;

    const auto placement = juce::RectanglePlacement (juce::RectanglePlacement::stretchToFit);

    if (! dualMono.load())
    {
        g.drawImage (*image, getLocalBounds().toFloat(), placement);
        return;
    }

    // The picture's own rectangle at the origin; a 800x300 picture gives a second copy starting at
    // y 300.
    const auto half = image->getBounds().toFloat();
    g.drawImage (*image, half, placement);
    g.drawImage (*image, half.translated (0.0f, half.getHeight()), placement);
}
} // namespace VRN
