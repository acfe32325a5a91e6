#include "Artwork.h"

namespace Artwork
{
juce::Image drawMeterFace (int design)
{
    juce::Image image (juce::Image::ARGB, 800, 480, false);
    juce::Graphics g (image);
    g.fillAll (juce::Colour::fromHSV ((float) design / numMeterFaces, 0.3f, 0.9f, 1.0f));
    drawText (g, "VU " + juce::String (design), panelFont (80.0f), { 400.0f, 240.0f }, juce::Colours::black);
    return image;
}

juce::Image drawMeterPreview (const juce::Image& face)
{
    return face.rescaled (200, 120, juce::Graphics::highResamplingQuality);
}
} // namespace Artwork

namespace Artwork
{
float meterNeedleAngle (float decibels)
{
    const auto x = juce::jlimit (-20.0f, 0.0f, decibels);
    float d;
    if (x <= -9.0f)
        d = 0.15f * juce::jlimit (0.0f, 1.0f, (x + 20.0f) / 11.0f);
    else if (x <= -4.0f)
        d = 0.15f + 0.2f * (x + 9.0f) / 5.0f;
    else
        d = 0.35f + 0.65f * std::pow ((x + 4.0f) / 4.0f, 1.5f);
    return d * 1.01876688f - 0.615998566f;
}
} // namespace Artwork
