#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The About window: shown at once by its constructor, deleted when closed.
class AboutUs : public juce::DocumentWindow
{
public:
    AboutUs (const juce::String& title, juce::Colour backgroundColour, const juce::String& serial,
             const juce::String& version, const juce::String& serialLabel);
    ~AboutUs() override;

    void closeButtonPressed() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AboutUs)
};
