#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// One entry of the meter face chooser's popup: the face's preview picture.
class ZNVMeterMenuItem : public juce::PopupMenu::CustomComponent
{
public:
    // The preview belongs to the image manager, which outlives the menu.
    explicit ZNVMeterMenuItem (const juce::Image* preview);
    ~ZNVMeterMenuItem() override;

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void paint (juce::Graphics& g) override;
    void getIdealSize (int& idealWidth, int& idealHeight) override;

private:
    const juce::Image* preview;
    bool hovered = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZNVMeterMenuItem)
};
