// Figures for the panel's pictures:
//  1. time to build the image manager the first time in a process and again while the first lives;
//  2. the memory the decoded pictures take (pixel bytes, and the process's resident growth);
//  3. time to paint one knob frame, one VU meter with its needle, and the background, at scale 1 and 0.5.

#include "editor/controls/LookAndFeelSlider.h"
#include "editor/images/BackgroundImage.h"
#include "editor/images/ZNVImageManager.h"
#include "editor/meters/VUMeterComponent.h"
#include "editor/meters/ZNVMeterNeedle.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <unistd.h>
#include <vector>

using Clock = std::chrono::steady_clock;

namespace
{
double milliseconds (Clock::duration d) { return std::chrono::duration<double, std::milli> (d).count(); }

// Reads Linux's /proc/self/statm, whose second field is the resident page count, and converts it
// to MB by the page size. If the file cannot be read, both counts stay 0 and the result is 0.
double residentMegabytes()
{
    long pages = 0, resident = 0;
    std::ifstream ("/proc/self/statm") >> pages >> resident;
    return (double) resident * (double) sysconf (_SC_PAGESIZE) / (1024.0 * 1024.0);
}

// lineStride includes any padding at the end of each row, so this counts the bytes actually held,
// not width times pixel size.
double pixelMegabytes (const juce::Image& image)
{
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
    return (double) pixels.lineStride * (double) pixels.height / (1024.0 * 1024.0);
}

// Adds up the knob strip, both button images, the background and each meter image with its
// preview. Every pointer is dereferenced, so each must already hold an image.
double decodedMegabytes (ZNVImageManager& images)
{
    auto total = pixelMegabytes (*images.knobFilmStrip) + pixelMegabytes (*images.buttonLitImage)
                 + pixelMegabytes (*images.buttonUnlitImage) + pixelMegabytes (*images.getBackground());

    for (int i = 0; i < images.getNumMeterImages(); ++i)
        total += pixelMegabytes (*images.getMeterImage (i)) + pixelMegabytes (*images.getMeterPreview (i));

    return total;
}

// Median time of one paint of a width x height area into an image at the given scale.
double paintMicroseconds (int width, int height, float scale, const std::function<void (juce::Graphics&)>& paint)
{
    // The canvas is the painted area after scaling, at least 1 pixel per side. For example, a
    // 128-wide knob at scale 0.5 gives a canvas 64 pixels wide.
    juce::Image canvas (juce::Image::ARGB, juce::jmax (1, juce::roundToInt ((float) width * scale)),
                        juce::jmax (1, juce::roundToInt ((float) height * scale)), true);
    std::vector<double> times;

    // A new Graphics is made on each run because addTransform composes with the context's current
    // transform; reusing one context would shrink the drawing further each time. Only the paint
    // call itself is timed, and the canvas is not cleared between runs.
    for (int run = 0; run < 60; ++run)
    {
        juce::Graphics g (canvas);
        g.addTransform (juce::AffineTransform::scale (scale));
        const auto start = Clock::now();
        paint (g);
        times.push_back (milliseconds (Clock::now() - start) * 1000.0);
    }

    // With 60 samples, index 30 is the upper of the two middle values.
    std::sort (times.begin(), times.end());
    return times[times.size() / 2];
}
} // namespace

int main()
{
    juce::ScopedJuceInitialiser_GUI juce;

    const auto residentBefore = residentMegabytes();
    auto start = Clock::now();
    // Resident growth is read around this construction alone, so it includes whatever the first
    // manager decodes and keeps.
    auto first = std::make_shared<ZNVImageManager>();
    const auto firstMs = milliseconds (Clock::now() - start);
    const auto residentAfter = residentMegabytes();

    start = Clock::now();
    auto second = std::make_shared<ZNVImageManager>();
    const auto secondMs = milliseconds (Clock::now() - start);
    const auto residentAfterSecond = residentMegabytes();

    std::printf ("image manager, first in the process:  %8.1f ms\n", firstMs);
    std::printf ("image manager, second (first alive):  %8.3f ms, shares pixels: %s\n", secondMs,
                 first->knobFilmStrip->getPixelData() == second->knobFilmStrip->getPixelData() ? "yes" : "NO");
    std::printf ("decoded pixels: %.1f MB (knob strip %.1f MB); resident growth %.1f MB first, %.1f MB second\n",
                 decodedMegabytes (*first), pixelMegabytes (*first->knobFilmStrip), residentAfter - residentBefore,
                 residentAfterSecond - residentAfter);
    // The paints below use only the first manager's images.
    second.reset();

    LookAndFeelSlider look;
    look.setFilmStrip (*first->knobFilmStrip);
    juce::Slider knob (juce::Slider::RotaryVerticalDrag, juce::Slider::NoTextBox);
    knob.setRange (0.0, 255.0);
    knob.setValue (127.0);
    knob.setSize (128, 113);

    VUMeterComponent meter;
    meter.setImage (*first->getMeterImage (0));
    meter.setSize (310, 183);
    VRN::ZNVMeterNeedle needle;
    needle.setSize (310, 183);
    needle.targetValue = -3200.0f;
    // The needle's timer callback is called directly once, with no message loop running, so
    // whatever it derives from targetValue is in place before the needle is painted.
    needle.timerCallback();

    VRN::BackgroundImage background (*first->getBackground());
    background.setSize (1600, 437);

    for (auto scale : { 1.0f, 0.5f })
    {
        // The knob is drawn at the middle of its travel (position 0.5), sweeping angles 0 to 1
        // radian, over the same 128 x 113 area as the slider's size.
        const auto knobUs = paintMicroseconds (128, 113, scale, [&] (juce::Graphics& g)
                                               { look.drawRotarySlider (g, 0, 0, 128, 113, 0.5f, 0.0f, 1.0f, knob); });
        const auto meterUs = paintMicroseconds (310, 183, scale, [&] (juce::Graphics& g)
                                                {
                                                    // The meter face is painted first and the needle
                                                    // over it in the same context, so the figure is the
                                                    // cost of one complete meter.
                                                    meter.paint (g);
                                                    needle.paint (g); });
        const auto backgroundUs = paintMicroseconds (1600, 437, scale, [&] (juce::Graphics& g)
                                                     { background.paint (g); });

        std::printf ("paint at scale %.1f: knob frame %8.1f us, meter with needle %8.1f us, background %8.1f us\n",
                     scale, knobUs, meterUs, backgroundUs);
    }

    return 0;
}
