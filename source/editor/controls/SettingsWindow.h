#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The desktop window "Settings" with its tabs. Closing it only hides it, so it
// shows the same tabs when it is opened again.
class SettingsWindow : public juce::DocumentWindow
{
public:
    SettingsWindow();
    ~SettingsWindow() override;

    void closeButtonPressed() override;

    // The editor adds its "Device Settings" tab; the window shows the tabs without owning them.
    std::unique_ptr<juce::TabbedComponent> tabs;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SettingsWindow)
};
