/*
 * Shows a fixed 300x300 window with the serial and version content.
 */
#include "AboutUs.h"

#include "AboutUsContent.h"

AboutUs::AboutUs (const juce::String& title, juce::Colour backgroundColour, const juce::String& serial,
                  const juce::String& version, const juce::String& serialLabel) :
    juce::DocumentWindow (title, backgroundColour, juce::DocumentWindow::closeButton, true)
{
    setContentOwned (new AboutUsContent (serial, version, serialLabel), false);
    setUsingNativeTitleBar (true);
    centreWithSize (300, 300);
    setVisible (true);
}

AboutUs::~AboutUs() = default;

// Closing frees the window itself, so it must be created with new and not deleted elsewhere.
void AboutUs::closeButtonPressed() { delete this; }
