/*
 * A settings window with tabs that its owner fills. Closing the window only hides it, so show
 * brings back the same tabs.
 */
#include "SettingsWindow.h"

SettingsWindow::SettingsWindow() :
    juce::DocumentWindow ("Settings", juce::Colour (0xff2f4f4f), juce::DocumentWindow::allButtons, false)
{
    setUsingNativeTitleBar (true);
    setResizable (true, true);
    setSize (400, 300);

    tabs = std::make_unique<juce::TabbedComponent> (juce::TabbedButtonBar::TabsAtTop);
    // The window does not own the tabs; it is cleared first in the destructor so it never holds a
    // deleted component.
    setContentNonOwned (tabs.get(), true);
}

SettingsWindow::~SettingsWindow()
{
    clearContentComponent();
    tabs.reset();
}

void SettingsWindow::show()
{
    if (! isOnDesktop())
        addToDesktop();

    setAlwaysOnTop (true);
    setVisible (true);
    toFront (true);
}

void SettingsWindow::closeButtonPressed()
{
    // Hides the window instead of deleting it, so the next show reuses the same window.
    setVisible (false);
}
