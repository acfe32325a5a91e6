/*
 * Builds a native-titled, always-on-top window of 340 by 200 around an InfoWindowContent that it
 * owns, then shows it and brings it to the front. Closing deletes the window, so it must be made
 * with new and owned by nothing else.
 */
#include "InfoWindow.h"

#include "EditorColours.h"
#include "InfoWindowContent.h"

InfoWindow::InfoWindow (const juce::String& title, const juce::String& message) :
    juce::DocumentWindow (title, EditorColours::windowBackground, juce::DocumentWindow::closeButton, true)
{
    setContentOwned (new InfoWindowContent (message), false);
    setUsingNativeTitleBar (true);
    centreWithSize (340, 200);
    setAlwaysOnTop (true);
    setVisible (true);
    toFront (true);
}

InfoWindow::~InfoWindow() = default;

void InfoWindow::closeButtonPressed() { delete this; }
