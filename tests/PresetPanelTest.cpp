/*
 * Tests the preset bar by building a PresetPanel over a PresetManager on a bare processor's state
 * inside a temporary home. The fixture saves real preset files first and sets the current name. It
 * then finds the panel's buttons and list among its children and calls the panel's listener
 * methods directly, so no message loop or mouse events are needed. The tests cover stepping order
 * and wrap-around, unlisted or missing presets, saving from a chosen file, deleting, choosing from
 * the list, list refresh and layout.
 */
#include "editor/presets/PresetPanel.h"
#include "core/PresetManager.h"
#include "support/BareProcessor.h"
#include "support/TemporaryHome.h"

#include <gtest/gtest.h>

namespace
{
class PresetPanelTest : public testing::Test
{
protected:
    TestSupport::TemporaryHome home;
    TestSupport::BareProcessor processor;
    // Members are built in declaration order, so home and processor already exist when the manager
    // takes processor.state.
    Service::PresetManager presets { processor.state, "Varnholt Audio Works", "Zarnovik" };

    void givePresets (std::initializer_list<const char*> names)
    {
        for (auto* name : names)
            presets.savePreset (name);
    }

    // Only writes the name value without loading anything, so a panel built afterwards starts from
    // whatever this says.
    void setCurrent (const juce::String& name) { presets.presetNameValue = name; }
    juce::String current() const { return presets.presetNameValue.toString(); }

    // Returns the first TextButton child with this exact text; an unknown text throws, which gtest
    // reports as a failed test.
    static juce::TextButton& button (Gui::PresetPanel& panel, const juce::String& text)
    {
        for (auto* child : panel.getChildren())
            if (auto* b = dynamic_cast<juce::TextButton*> (child); b != nullptr && b->getButtonText() == text)
                return *b;

        throw std::runtime_error ("no button " + text.toStdString());
    }

    static juce::ComboBox& list (Gui::PresetPanel& panel)
    {
        for (auto* child : panel.getChildren())
            if (auto* box = dynamic_cast<juce::ComboBox*> (child))
                return *box;

        throw std::runtime_error ("no preset list");
    }

    // Calls buttonClicked itself rather than triggering the button, so the panel's reaction runs
    // synchronously.
    static void click (Gui::PresetPanel& panel, const juce::String& text) { panel.buttonClicked (&button (panel, text)); }
};
} // namespace

TEST_F (PresetPanelTest, StepButtonsWalkTheListAndWrapAround)
{
    givePresets ({ "A", "B", "C" });
    const auto names = presets.getAllPresets(); // the folder's order, which the list follows
    ASSERT_EQ (names.size(), 3);

    setCurrent (names[1]);
    Gui::PresetPanel panel (presets);
    // ComboBox ids start at 1, so index 1 of the folder's list shows as id 2.
    EXPECT_EQ (list (panel).getSelectedId(), 2);

    // Starting at index 1: ">" goes to 2, ">" wraps to 0, "<" wraps back to 2, "<" goes to 1; each
    // selected id is the index plus one.
    const struct
    {
        const char* button;
        int expectedIndex;
    } steps[] = { { ">", 2 }, { ">", 0 }, { "<", 2 }, { "<", 1 } };

    for (const auto& step : steps)
    {
        click (panel, step.button);
        EXPECT_EQ (current(), names[step.expectedIndex]) << "after " << step.button;
        EXPECT_EQ (list (panel).getSelectedId(), step.expectedIndex + 1) << "after " << step.button;
    }
}

TEST_F (PresetPanelTest, UnlistedCurrentNameStepsToTheEnds)
{
    givePresets ({ "A", "B", "C" });
    const auto names = presets.getAllPresets();

    // An empty name and a name missing from the folder are both unlisted: ">" then lands on the
    // first preset and "<" on the last.
    for (auto* currentName : { "", "Gone" })
    {
        setCurrent (currentName);
        Gui::PresetPanel panel (presets);
        EXPECT_EQ (list (panel).getSelectedId(), 0);
        EXPECT_EQ (list (panel).getText(), "");

        click (panel, ">");
        EXPECT_EQ (current(), names[0]) << "from \"" << currentName << "\"";

        // The ">" click changed the current name, so it is reset before testing the other
        // direction.
        setCurrent (currentName);
        click (panel, "<");
        EXPECT_EQ (current(), names[2]) << "from \"" << currentName << "\"";
        EXPECT_EQ (list (panel).getSelectedId(), 3);
    }
}

TEST_F (PresetPanelTest, OnePresetIsLoadedAgainEitherWay)
{
    givePresets ({ "Solo" });
    Gui::PresetPanel panel (presets);

    for (auto* step : { "<", ">" })
    {
        // With one preset, both directions from an unlisted name reach index 0, id 1.
        setCurrent ("");
        click (panel, step);
        EXPECT_EQ (current(), "Solo") << step;
        EXPECT_EQ (list (panel).getSelectedId(), 1) << step;
    }
}

TEST_F (PresetPanelTest, WithoutPresetsNothingIsLoadedOrSelected)
{
    Gui::PresetPanel panel (presets);
    EXPECT_EQ (list (panel).getNumItems(), 0);
    EXPECT_EQ (list (panel).getTextWhenNothingSelected(), "No Preset Selected");

    for (auto* step : { "<", ">" })
    {
        click (panel, step);
        EXPECT_EQ (current(), "");
        EXPECT_EQ (list (panel).getSelectedId(), 0);
    }
}

TEST_F (PresetPanelTest, SavesUnderTheChosenFilesNameOnly)
{
    Gui::PresetPanel panel (presets);
    const auto elsewhere = home.folder().getChildFile ("elsewhere");

    // The preset takes the chosen file's name minus only its last extension ("Live.Mix.fxb" gives
    // "Live.Mix"), and is always written to presetFolder as .fxb, wherever the file was chosen.
    const struct
    {
        juce::File chosen;
        const char* expectedName;
    } cases[] = {
        { presets.presetFolder.getChildFile ("Live Mix"), "Live Mix" },
        { presets.presetFolder.getChildFile ("Live.Mix.fxb"), "Live.Mix" },
        { elsewhere.getChildFile ("Other Folder.txt"), "Other Folder" },
    };

    for (const auto& c : cases)
    {
        panel.savePresetFromFile (c.chosen);
        EXPECT_TRUE (presets.presetFolder.getChildFile (juce::String (c.expectedName) + ".fxb").existsAsFile()) << c.expectedName;
        EXPECT_EQ (current(), c.expectedName);
        EXPECT_EQ (list (panel).getText(), c.expectedName) << "the new preset is listed and selected";
    }

    // The folder outside presetFolder is never created, and the three distinct names give three
    // list items.
    EXPECT_FALSE (elsewhere.exists());
    EXPECT_EQ (list (panel).getNumItems(), 3);
}

TEST_F (PresetPanelTest, CancelledSaveSavesNothing)
{
    givePresets ({ "Warm" });
    Gui::PresetPanel panel (presets);

    // An empty File, as a cancelled chooser returns, must leave the folder and list unchanged.
    panel.savePresetFromFile (juce::File());
    EXPECT_EQ (presets.getAllPresets(), juce::StringArray ("Warm"));
    EXPECT_EQ (list (panel).getNumItems(), 1);
}

TEST_F (PresetPanelTest, DeleteRemovesTheCurrentPresetAtOnce)
{
    givePresets ({ "Warm", "Cold" });
    setCurrent ("Warm");
    Gui::PresetPanel panel (presets);

    click (panel, "Delete");
    EXPECT_EQ (presets.getAllPresets(), juce::StringArray ("Cold"));
    EXPECT_EQ (list (panel).getNumItems(), 1);
    EXPECT_EQ (list (panel).getSelectedId(), 0) << "shows No Preset Selected";

    click (panel, "Delete"); // no current preset: nothing to delete
    EXPECT_EQ (presets.getAllPresets(), juce::StringArray ("Cold"));
}

TEST_F (PresetPanelTest, ChoosingFromTheListLoadsThatPreset)
{
    givePresets ({ "Warm", "Cold" });
    setCurrent ("");
    Gui::PresetPanel panel (presets);

    auto& box = list (panel);
    // dontSendNotification keeps the box from notifying anyone, so the single comboBoxChanged call
    // below is the only load.
    box.setSelectedId (1, juce::dontSendNotification);
    panel.comboBoxChanged (&box);
    EXPECT_EQ (current(), box.getItemText (0));
    EXPECT_EQ (box.getSelectedId(), 1) << "the selection stays as the user made it";
}

TEST_F (PresetPanelTest, ListKeepsTheFilesOfItsLastRefresh)
{
    givePresets ({ "A", "B" });
    Gui::PresetPanel panel (presets);

    presets.savePreset ("C"); // as another instance would
    // The list still has the two files from the panel's own refresh, not the third saved behind
    // its back.
    EXPECT_EQ (list (panel).getNumItems(), 2);

    click (panel, ">");
    EXPECT_EQ (list (panel).getNumItems(), 2) << "stepping does not refill the list";
}

TEST_F (PresetPanelTest, LaysOutItsFiveControlsAcrossTheBar)
{
    Gui::PresetPanel panel (presets);
    panel.setSize (1510, 50);

    // 8-pixel margins and gaps: 1510 − 16 leaves 1494, of which 4 gaps take 32 and the five widths
    // 292+142+592+142+294 take 1462; height is 50 − 16 = 34.
    EXPECT_EQ (button (panel, "Save").getBounds(), juce::Rectangle<int> (8, 8, 292, 34));
    EXPECT_EQ (button (panel, "<").getBounds(), juce::Rectangle<int> (308, 8, 142, 34));
    EXPECT_EQ (list (panel).getBounds(), juce::Rectangle<int> (458, 8, 592, 34));
    EXPECT_EQ (button (panel, ">").getBounds(), juce::Rectangle<int> (1058, 8, 142, 34));
    EXPECT_EQ (button (panel, "Delete").getBounds(), juce::Rectangle<int> (1208, 8, 294, 34));

    panel.setSize (6, 6); // narrower than its margins
    // Widths clamp at zero instead of going negative.
    EXPECT_EQ (button (panel, "Delete").getWidth(), 0);
}
