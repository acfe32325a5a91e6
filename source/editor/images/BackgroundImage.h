#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>

namespace VRN
{
// The panel background: one channel's picture stretched over the component,
// or in dual mono the picture at its own size twice, one below the other.
class BackgroundImage : public juce::Component
{
public:
    explicit BackgroundImage (const juce::Image& image);
    ~BackgroundImage() override;

    void paint (juce::Graphics& g) override;

    // Written by the editor, which repaints afterwards.
    std::atomic<bool> dualMono { false };

private:
    std::unique_ptr<juce::Image> image;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BackgroundImage)
};
} // namespace VRN
