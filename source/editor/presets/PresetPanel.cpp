/*
 * Lays out the preset bar and turns clicks and list choices into calls on the preset manager. The
 * preset list is refilled from the manager's names after each save or delete. Combo item ids are
 * always position plus one, so id 0 means no selection. Selections made in code are set without
 * notification, so only a choice the user makes in the list loads a preset.
 */
#include "PresetPanel.h"

namespace Gui
{
PresetPanel::PresetPanel (Service::PresetManager& manager) :
    presetManager (manager)
{
    // Each button's text, paired with the button, so one loop can set up all four buttons.
    const std::pair<juce::TextButton*, const char*> buttons[] = {
        { &saveButton, "Save" },
        { &deleteButton, "Delete" },
        { &previousButton, "<" },
        { &nextButton, ">" },
    };

    for (auto [button, text] : buttons)
    {
        button->setButtonText (text);
        button->setMouseCursor (juce::MouseCursor::PointingHandCursor);
        addAndMakeVisible (*button);
        button->addListener (this);
    }

    presetList.setTextWhenNothingSelected ("No Preset Selected");
    presetList.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    addAndMakeVisible (presetList);
    presetList.addListener (this);

    refreshPresetList();
}

PresetPanel::~PresetPanel()
{
    // Removes the same listeners the constructor added.
    for (auto* button : { &saveButton, &deleteButton, &previousButton, &nextButton })
        button->removeListener (this);

    presetList.removeListener (this);
    // Destroys the save dialog while the panel is still whole, because the dialog's callback holds
    // this panel's address.
    fileChooser.reset();
}

void PresetPanel::resized()
{
    auto area = getLocalBounds().reduced (4);
    // For example, a 408-wide bar leaves 400: Save 80, "<" 40, list 160, ">" 40, and Delete takes
    // the remaining 80; each part is then inset by 4.
    const auto w = static_cast<float> (area.getWidth());

    // Each slice is a share of the whole width, not of what is left.
    const auto slice = [&] (float share)
    { return area.removeFromLeft (static_cast<int> (share * w)); };

    saveButton.setBounds (slice (0.2f).reduced (4));
    previousButton.setBounds (slice (0.1f).reduced (4));
    presetList.setBounds (slice (0.4f).reduced (4));
    nextButton.setBounds (slice (0.1f).reduced (4));
    deleteButton.setBounds (area.reduced (4));
}

void PresetPanel::buttonClicked (juce::Button* button)
{
    if (button == &saveButton)
    {
        fileChooser = std::make_unique<juce::FileChooser> ("Please enter the name of the preset to save",
                                                           presetManager.presetFolder,
                                                           "*." + presetManager.presetExtension, true, false, nullptr);

        // The chooser is a member, so the callback cannot outlive the panel.
        fileChooser->launchAsync (juce::FileBrowserComponent::saveMode,
                                  [this] (const juce::FileChooser& chooser)
                                  { handleSaveChooserResult (chooser); });
    }
    else if (button == &previousButton)
    {
        // Loads the preset before the current one, wrapping from the first preset to the last.
        loadNeighbour (-1);
    }
    else if (button == &nextButton)
    {
        loadNeighbour (1);
    }
    else if (button == &deleteButton)
    {
        // Deletes the preset named as current, then refills the list so it no longer shows that
        // file.
        presetManager.deletePreset (presetManager.presetNameValue.toString());
        refreshPresetList();
    }
}

void PresetPanel::comboBoxChanged (juce::ComboBox* box)
{
    if (box == &presetList)
        presetManager.loadPreset (presetList.getText());
}

void PresetPanel::savePresetFromFile (const juce::File& chosenFile)
{
    // The preset manager writes into its own folder with its own extension.
    presetManager.savePreset (chosenFile.getFileNameWithoutExtension());
    refreshPresetList();
}

void PresetPanel::handleSaveChooserResult (const juce::FileChooser& chooser)
{
    savePresetFromFile (chooser.getResult());
}

void PresetPanel::loadNeighbour (int step)
{
    // Example: names A, B, C with C current and step +1 give index 3, which wraps to 0 and loads
    // A.
    const auto names = presetManager.getAllPresets();
    auto index = -1;

    if (! names.isEmpty())
    {
        // A current name that is not listed counts as position -1: ">" loads the first, "<" the last.
        index = names.indexOf (presetManager.presetNameValue.toString()) + step;

        if (index < 0)
            index = names.size() - 1;
        else if (index >= names.size())
            index = 0;

        presetManager.loadPreset (names[index]);
    }

    // The list is not refilled: it keeps the files as of its last refresh.
    const auto id = index >= 0 && index < presetList.getNumItems() ? presetList.getItemId (index) : 0;
    presetList.setSelectedId (id, juce::dontSendNotification);
}

void PresetPanel::refreshPresetList()
{
    // Cleared without notification, so emptying the list does not load anything.
    presetList.clear (juce::dontSendNotification);

    const auto names = presetManager.getAllPresets();
    const auto current = presetManager.presetNameValue.toString();

    for (int i = 0; i < names.size(); ++i)
        presetList.addItem (names[i], i + 1);

    // A current name that is not listed gives indexOf -1, so id 0 and no selection.
    presetList.setSelectedId (names.indexOf (current) + 1, juce::dontSendNotification);
}
} // namespace Gui
