#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The desktop window "Settings" with its tabs. Closing it only hides it, so it
// shows the same tabs when it is opened again.
//
// It goes onto the desktop only when it is first shown: a plug-in whose editor
// merely opens must not make a window of its own. On a bare X server (no
// window manager, as in many hosts' test runs) a new window is given
// properties whose atoms do not exist yet, and Xlib's default error handler
// then ends the host.
class SettingsWindow : public juce::DocumentWindow
{
public:
    SettingsWindow();
    ~SettingsWindow() override;

    // Puts the window on the desktop if it is not there yet, in front and always on top.
    void show();

    void closeButtonPressed() override;

    // The editor adds its "Device Settings" tab; the window shows the tabs without owning them.
    std::unique_ptr<juce::TabbedComponent> tabs;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SettingsWindow)
};
