#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The coloured line under a VU meter that says how the link to the unit stands.
class StatusStrip : public juce::Component
{
public:
    enum State
    {
        good = 0,
        busy = 1,
        error = 2
    };

    StatusStrip();
    ~StatusStrip() override;

    // Repaints only when the state or the text differs from the shown one.
    void setStatus (int newState, const juce::String& newText);

    int getState() const { return state; }
    const juce::String& getText() const { return text; }

    void paint (juce::Graphics& g) override;

private:
    int state = busy;
    juce::String text;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StatusStrip)
};
