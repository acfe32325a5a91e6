/*
 * Declares the About window's content component, which owns its two buttons and the strings and
 * image it paints. The getters return the already composed version and serial lines and the child
 * buttons. The button getters dereference pointers that the constructor always fills.
 */
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The About window's inside: logo, version, the unit's serial, the maker's
// link and a "Close" button.
class AboutUsContent : public juce::Component,
                       private juce::Button::Listener
{
public:
    AboutUsContent (const juce::String& serial, const juce::String& version, const juce::String& serialLabel);
    ~AboutUsContent() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    const juce::String& getVersionText() const { return versionText; }
    const juce::String& getSerialText() const { return serialText; }
    juce::Button& getCloseButton() { return *closeButton; }
    juce::HyperlinkButton& getWebsiteLink() { return *websiteLink; }

private:
    // It is private, so it is reached only through the Listener base that the button calls.
    void buttonClicked (juce::Button* button) override;

    // Made in the constructor and kept for the component's whole life, so getCloseButton never
    // dereferences null.
    std::unique_ptr<juce::TextButton> closeButton;
    std::unique_ptr<juce::HyperlinkButton> websiteLink;
    juce::String versionText;
    juce::String serialText;
    juce::Image logo;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AboutUsContent)
};
