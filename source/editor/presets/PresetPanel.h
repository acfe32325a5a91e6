#pragma once

#include "core/PresetManager.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace Gui
{
// The preset bar across the top of the panel: Save, "<", the preset list, ">"
// and Delete. Every action goes to the preset manager, which owns the files and
// the current preset's name; the bar keeps no preset state of its own.
class PresetPanel : public juce::Component,
                    public juce::Button::Listener,
                    public juce::ComboBox::Listener
{
public:
    explicit PresetPanel (Service::PresetManager& presetManager);
    ~PresetPanel() override;

    void resized() override;
    void buttonClicked (juce::Button* button) override;
    void comboBoxChanged (juce::ComboBox* box) override;

    // What the save dialog's result does: saves the preset named after the
    // chosen file (folder and extension aside) and refreshes the list. A
    // cancelled dialog's empty file saves nothing.
    void savePresetFromFile (const juce::File& chosenFile);

private:
    Service::PresetManager& presetManager;
    juce::TextButton saveButton;
    juce::TextButton deleteButton;
    juce::TextButton previousButton;
    juce::TextButton nextButton;
    juce::ComboBox presetList;
    std::unique_ptr<juce::FileChooser> fileChooser;

    void refreshPresetList();
    void handleSaveChooserResult (const juce::FileChooser& chooser);
    void loadNeighbour (int step);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetPanel)
};
} // namespace Gui
