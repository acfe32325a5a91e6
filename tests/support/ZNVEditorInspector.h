/*
 * Reaches straight into the editor's members to hand tests its strips, meters, knobs, buttons and
 * windows, and to drive a few of them. Paired parts take an index where 0 picks the first and any
 * other value the second. The lookups by child type return the first match found.
 */
#pragma once

#include "editor/ZNVEditor/ZNVEditor.h"
#include "editor/controls/DeviceSettingsComponent.h"
#include "editor/controls/LabeledComboBox.h"
#include "editor/controls/OverrideLED.h"
#include "editor/controls/SliderWithOverrideLED.h"
#include "editor/images/BackgroundImage.h"
#include "editor/meters/StatusStrip.h"

// Reads what the front panel shows, for the editor's tests.
class ZNVEditorInspector
{
public:
    explicit ZNVEditorInspector (ZNVEditor& e) :
        editor (e) {}

    StatusStrip& strip (int index) const { return index == 0 ? *editor.statusStrip1 : *editor.statusStrip2; }
    juce::Component& vuMeter (int index) const { return index == 0 ? (juce::Component&) *editor.vuMeter1 : (juce::Component&) *editor.vuMeter2; }
    juce::Component& needle (int index) const { return index == 0 ? (juce::Component&) *editor.needle1 : (juce::Component&) *editor.needle2; }
    VRN::BackgroundImage& background() const { return *editor.background; }
    const juce::OwnedArray<VRN::SliderWithOverrideLED>& knobs() const { return editor.knobs; }
    const juce::OwnedArray<juce::ImageButton>& buttons() const { return editor.buttons; }
    juce::Component* presetPanel() const { return (juce::Component*) editor.presetPanel.get(); }
    juce::DocumentWindow& settingsWindow() const { return (juce::DocumentWindow&) *editor.settingsWindow; }
    juce::Label& dualMonoLabel() const { return editor.dualMonoLabel; }
    juce::Label& autoGainLabel() const { return editor.autoGainLabel; }
    // Visibility of the first OverrideLED among the knob's children; false when the knob has none.
    bool overrideShown (int knob) const
    {
        for (auto* child : editor.knobs[knob]->getChildren())
            if (dynamic_cast<VRN::OverrideLED*> (child) != nullptr)
                return child->isVisible();

        return false;
    }

    // The first LabeledComboBox child of the device settings, or null when it holds none.
    LabeledComboBox* meterImageChooser() const
    {
        for (auto* child : editor.deviceSettings->getChildren())
            if (auto* chooser = dynamic_cast<LabeledComboBox*> (child))
                return chooser;

        return nullptr;
    }

    bool dualMono() const { return editor.dualMono; }

    // While a unit that the user chose or typed is being checked.
    bool connecting() const { return editor.connecting; }

    // The editor's own Value for mouse drags, returned by reference so that a test can set it.
    juce::Value& mouseDrag() const { return editor.mouseDragValue; }
    // As a click does: the button changes its state, then its handler runs.
    void clickButton (int parameterId) const
    {
        auto* button = editor.buttonFor (parameterId);
        // sendNotificationSync makes the button's listeners run before this returns, so a test can
        // check the effect at once.
        button->setToggleState (! button->getToggleState(), juce::sendNotificationSync);
    }

    juce::ImageButton& button (int parameterId) const { return *editor.buttonFor (parameterId); }

private:
    ZNVEditor& editor;
};
