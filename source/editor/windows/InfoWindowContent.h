/*
 * Declares the message content component. It keeps its own copy of the message and owns the OK
 * button, which getOkButton exposes so that it can be clicked from code.
 */
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// One message and an "OK" button that closes the window around it.
class InfoWindowContent : public juce::Component,
                          private juce::Button::Listener
{
public:
    explicit InfoWindowContent (juce::String messageToShow);
    ~InfoWindowContent() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    const juce::String& getMessage() const { return message; }
    juce::Button& getOkButton() { return *okButton; }

private:
    void buttonClicked (juce::Button* button) override;

    // Created in the constructor, so getOkButton always has a button to return.
    std::unique_ptr<juce::TextButton> okButton;
    juce::String message;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InfoWindowContent)
};
