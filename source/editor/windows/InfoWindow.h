#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A small window with one message, for what the user should know at once (a
// unit that did not answer, a lost connection). It deletes itself when closed.
class InfoWindow : public juce::DocumentWindow
{
public:
    InfoWindow (const juce::String& title, const juce::String& message);
    ~InfoWindow() override;

    void closeButtonPressed() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InfoWindow)
};
