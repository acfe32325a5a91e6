// The front panel on a real processor. The suites are named Display... since
// the editor opens windows: they run under Xvfb, in a network namespace (see
// tests/hosts/display-tests.sh).

#include "core/PluginProcessor.h"
#include "device/StateIdentifiers.h"
#include "editor/EditorSettings.h"
#include "editor/WrappedZNVEditor.h"
#include "editor/ZNVEditor/ConnectionStatus.h"
#include "editor/windows/AboutUsContent.h"
#include "editor/windows/InfoWindowContent.h"
#include "simulated_unit/SimulatedUnit.h"
#include "simulated_unit/UnitDataSender.h"
#include "support/MessageLoop.h"
#include "support/ProcessorHelpers.h"
#include "support/TemporaryHome.h"
#include "support/ZNVEditorInspector.h"

#include <gtest/gtest.h>

using namespace StateIdentifiers;
using TestSupport::runMessageLoopUntil;

namespace
{
class DisplayEditor : public testing::Test
{
protected:
    TestSupport::TemporaryHome home;
    // Declared after home, because its initializer reads home's folder.
    juce::File settingsFolder = home.folder().getChildFile ("editor-settings");
    std::unique_ptr<VRN::PluginProcessor> processor = std::make_unique<VRN::PluginProcessor>();
    // A reference into the processor's state. Tests set properties on it to drive what the editor
    // shows, and after replaceState it refers to the new tree.
    juce::ValueTree& state = processor->apvts.state;

    // The settings files of the test, never the machine's own (as root the
    // all-users file would be /var/.Zarnovik/Zarnovik.settings).
    juce::PropertiesFile::Options settingsOptions() const
    {
        auto options = EditorSettings::defaultOptions();
        // getChildFile of an absolute folder name yields that path itself, so the settings file
        // lands in settingsFolder.
        options.folderName = settingsFolder.getFullPathName();
        return options;
    }

    // Each call makes a new editor that reads the same settings file, so it sees what earlier
    // editors stored.
    std::unique_ptr<WrappedZNVEditor> openEditor() { return std::make_unique<WrappedZNVEditor> (*processor, settingsOptions()); }

    void storeScale (const juce::String& text)
    {
        // Writes through a separate PropertiesFile and saves at once, without waiting for the 3000
        // ms delayed save of an editor's own settings.
        juce::PropertiesFile file (settingsOptions());
        file.setValue (EditorSettings::scaleFactor, text);
        ASSERT_TRUE (file.save());
    }

    juce::String storedScale()
    {
        // Read fresh from disk, so it shows what closed editors left behind.
        juce::PropertiesFile file (settingsOptions());
        return file.getValue (EditorSettings::scaleFactor);
    }

    // The combination that the "live" case of EachConnectionStateShowsItsStripAndLook expects to
    // show the mode text with controls enabled.
    void setConnected()
    {
        state.setProperty (DEVICE_FINDER_SEARCHING, false, nullptr);
        state.setProperty (DEVICE_IP, "127.0.0.2", nullptr);
        state.setProperty (CONNECTION, true, nullptr);
        state.setProperty (UDP_CONNECTED, true, nullptr);
        state.setProperty (UDP_CONNECTION_REASON, "Receiving data", nullptr);
    }

    // Width and height only, at the origin, so comparisons ignore position.
    static juce::Rectangle<int> size (juce::Component& c) { return { c.getWidth(), c.getHeight() }; }
};

juce::Component* modalComponent() { return juce::Component::getCurrentlyModalComponent(); }

void dismissModals()
{
    // Exits modal components one at a time. The 20 ms loop lets each exit be processed before the
    // next one is looked up.
    while (auto* modal = modalComponent())
    {
        modal->exitModalState (0);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    }
}
} // namespace

TEST_F (DisplayEditor, OpensAtTheStoredScaleInEitherLayout)
{
    {
        auto editor = openEditor();
        // With no stored scale the single layout opens at 1600 × 487.
        EXPECT_EQ (size (*editor), juce::Rectangle<int> (1600, 487)) << "no settings file";
    }
    // The closed editor has written its scale, 1.0, to the settings file.
    EXPECT_EQ (storedScale(), "1.0");

    state.setProperty (DUAL_MONO, true, nullptr);
    // The dual layout at scale 1 is 1600 × 924.
    EXPECT_EQ (size (*openEditor()), juce::Rectangle<int> (1600, 924));

    storeScale ("0.5");
    // At 0.5 the size is halved: 924 / 2 = 462. In the single layout 487 × 0.5 = 243.5 becomes
    // 243.
    EXPECT_EQ (size (*openEditor()), juce::Rectangle<int> (800, 462));
    state.setProperty (DUAL_MONO, false, nullptr);
    storeScale ("0.5");
    EXPECT_EQ (size (*openEditor()), juce::Rectangle<int> (800, 243));
}

TEST_F (DisplayEditor, ScaleFromADamagedFileIsBounded)
{
    // 1e9 clamps to 4, giving 6400 × 1948 (487 × 4). 0 and -3 clamp to 0.25, giving 400 × 121,
    // since 487 × 0.25 = 121.75 is cut down. nan gives the default of 1.
    const std::pair<const char*, juce::Rectangle<int>> cases[] = {
        { "1e9", { 6400, 1948 } },
        { "0", { 400, 121 } },
        { "-3", { 400, 121 } },
        { "nan", { 1600, 487 } },
    };

    for (const auto& [stored, expected] : cases)
    {
        storeScale (stored);
        EXPECT_EQ (size (*openEditor()), expected) << "scaleFactor " << stored;
    }
}

TEST_F (DisplayEditor, WidthIsStoredInSinglePrecisionAndNextEditorsFollow)
{
    {
        auto editor = openEditor();
        // 960 / 1600 = 0.6. Once held in single precision and widened back, it reads
        // 0.5999999642372131.
        editor->setSize (960, 292);
        EXPECT_EQ (editor->getSettings()->getDoubleValue (EditorSettings::scaleFactor), 0.5999999642372131);
    }

    {
        auto editor = openEditor();
        // The next editor multiplies by the stored value and cuts off the fraction: 1600 ×
        // 0.59999996 ≈ 959.99994 gives 959, and 487 × 0.59999996 ≈ 292.2 gives 292. It then stores
        // 959 / 1600 = 0.599375 in single precision.
        EXPECT_EQ (size (*editor), juce::Rectangle<int> (959, 292));
        EXPECT_EQ (editor->getSettings()->getDoubleValue (EditorSettings::scaleFactor), 0.5993750095367432);
    }

    // 1600 × 0.599375 is again about 959, and 487 × 0.599375 ≈ 291.9 is cut to 291. Each reopening
    // can shrink the height by a pixel.
    EXPECT_EQ (size (*openEditor()), juce::Rectangle<int> (959, 291));
    EXPECT_TRUE (settingsFolder.getChildFile ("Zarnovik.settings").existsAsFile());
}

TEST_F (DisplayEditor, DualMonoButtonChangesLayoutWindowAndUnitMode)
{
    auto editor = openEditor();
    // Scale 0.6 before the layout is switched.
    editor->setSize (960, 292);
    ZNVEditorInspector panel (editor->getPanel());

    panel.clickButton (22);
    // The window's height follows the dual layout at the same scale: 924 × 0.6 = 554.4 gives 554.
    // The panel itself stays at the unscaled 1600 × 924.
    EXPECT_EQ (size (*editor), juce::Rectangle<int> (960, 554));
    EXPECT_TRUE (static_cast<bool> (state[DUAL_MONO]));
    EXPECT_TRUE (processor->dualMonoMode.load());
    EXPECT_EQ (size (editor->getPanel()), juce::Rectangle<int> (1600, 924));

    EXPECT_TRUE (panel.vuMeter (1).isVisible());
    EXPECT_TRUE (panel.needle (1).isVisible());
    EXPECT_TRUE (panel.strip (1).isVisible());
    EXPECT_TRUE (panel.background().dualMono.load());
    // The second meter and strip sit 437 pixels below the first ones (103 + 437 = 540, 256 + 437 =
    // 693), the difference between the two layouts' heights, 924 - 487.
    EXPECT_EQ (panel.vuMeter (1).getBounds(), juce::Rectangle<int> (645, 540, 310, 183));
    EXPECT_EQ (panel.strip (1).getBounds(), juce::Rectangle<int> (645, 693, 310, 30));

    panel.clickButton (22);
    // Switching back restores the single layout at the same scale, 960 × 292.
    EXPECT_EQ (size (*editor), juce::Rectangle<int> (960, 292));
    EXPECT_FALSE (static_cast<bool> (state[DUAL_MONO]));
    EXPECT_FALSE (processor->dualMonoMode.load());
    EXPECT_FALSE (panel.vuMeter (1).isVisible());
    EXPECT_FALSE (panel.needle (1).isVisible());
    EXPECT_FALSE (panel.strip (1).isVisible());
}

TEST_F (DisplayEditor, LayoutOfTheFrame)
{
    auto editor = openEditor();
    ZNVEditorInspector panel (editor->getPanel());

    // One knob and one button for each layout entry of the processor.
    EXPECT_EQ (panel.knobs().size(), processor->knobLayouts.size());
    EXPECT_EQ (panel.buttons().size(), processor->buttonLayouts.size());
    EXPECT_EQ (panel.autoGainLabel().getBounds(), juce::Rectangle<int> (1505, 303, 90, 18));
    EXPECT_EQ (panel.dualMonoLabel().getBounds(), juce::Rectangle<int> (4, 303, 90, 18));
    EXPECT_EQ (panel.autoGainLabel().getText(), "Auto-Gain");
    EXPECT_EQ (panel.vuMeter (0).getBounds(), juce::Rectangle<int> (645, 103, 310, 183));
    EXPECT_EQ (panel.strip (0).getBounds(), juce::Rectangle<int> (645, 256, 310, 30));
    EXPECT_FALSE (panel.vuMeter (1).isVisible());
    EXPECT_EQ (state["meterImageNumber"], juce::var (0));

    // Each knob sits exactly on its layout's rectangle in unscaled panel coordinates.
    for (int i = 0; i < panel.knobs().size(); ++i)
        EXPECT_EQ (panel.knobs()[i]->getBounds(),
                   juce::Rectangle<int> (processor->knobLayouts[i]->x, processor->knobLayouts[i]->y,
                                         processor->knobLayouts[i]->w, processor->knobLayouts[i]->h));

    // The balance is set while the editor opens but may arrive later, so the message loop runs
    // until it has.
    EXPECT_TRUE (runMessageLoopUntil ([this]
                                      { return (double) state[BALANCE] == 5.0; }))
        << "every opening sets the balance to 5";
}

TEST_F (DisplayEditor, MeterImageChooserShowsTwentyOnePreviewsInThreeColumns)
{
    auto editor = openEditor();
    ZNVEditorInspector panel (editor->getPanel());
    auto* chooser = panel.meterImageChooser();
    ASSERT_NE (chooser, nullptr);

    juce::Array<int> ids, breaksAfter;

    // Walks the items of the chooser's root menu. Each item must carry a preview component.
    for (juce::PopupMenu::MenuItemIterator item (*chooser->comboBox.getRootMenu()); item.next();)
    {
        EXPECT_NE (item.getItem().customComponent, nullptr);
        ids.add (item.getItem().itemID);

        if (item.getItem().shouldBreakAfter)
            breaksAfter.add (item.getItem().itemID);
    }

    EXPECT_EQ (ids.size(), 21);
    EXPECT_EQ (ids.getFirst(), 1);
    EXPECT_EQ (ids.getLast(), 21);
    // Column breaks after items 7 and 14 make three columns of seven.
    EXPECT_EQ (breaksAfter, juce::Array<int> ({ 7, 14 }));

    chooser->comboBox.setSelectedId (5, juce::sendNotificationSync);
    auto* meterImage = processor->apvts.getParameter ("6");
    // Choosing item 5 sets the meter image parameter to 4, one less than the item's id.
    EXPECT_EQ (meterImage->convertFrom0to1 (meterImage->getValue()), 4.0f) << "id n chooses meter image n - 1";
}

// The strips say what the root says, and the controls are live only with an
// address, no search, a connection and data arriving.
TEST_F (DisplayEditor, EachConnectionStateShowsItsStripAndLook)
{
    struct Case
    {
        const char* what;
        bool searching;
        const char* address;
        bool connection;
        bool data;
        const char* reason;
        int stripState;
        juce::String text;
        bool live;
    };

    // Searching wins even with an address, a connection and data. A reason from the receiver
    // replaces the default "No data from device". Only the fully connected case shows the mode
    // text and live controls.
    const Case cases[] = {
        { "searching", true, "127.0.0.2", true, true, "", 1, juce::String (juce::CharPointer_UTF8 ("Searching\xe2\x80\xa6")), false },
        { "no unit", false, "", false, false, "", 2, "No device found", false },
        { "unreachable", false, "127.0.0.2", false, false, "", 2, "Device unreachable", false },
        { "no data", false, "127.0.0.2", true, false, "", 2, "No data from device", false },
        { "receiver's reason", false, "127.0.0.2", true, false, "Invalid IP or Port", 2, "Invalid IP or Port", false },
        { "live", false, "127.0.0.2", true, true, "Receiving data", 0, ConnectionStatus::modeText (0.0f), true },
    };

    for (const auto& c : cases)
    {
        state.setProperty (DEVICE_FINDER_SEARCHING, c.searching, nullptr);
        state.setProperty (DEVICE_IP, c.address, nullptr);
        state.setProperty (CONNECTION, c.connection, nullptr);
        state.setProperty (UDP_CONNECTED, c.data, nullptr);
        state.setProperty (UDP_CONNECTION_REASON, c.reason, nullptr);

        // A fresh editor for each case, opened on the state just set.
        auto editor = openEditor();
        ZNVEditorInspector panel (editor->getPanel());

        EXPECT_EQ (panel.strip (0).getState(), c.stripState) << c.what;
        EXPECT_EQ (panel.strip (0).getText(), c.text) << c.what;
        // Dimmed controls have half opacity. The 0.01 tolerance allows for float rounding.
        EXPECT_NEAR (panel.knobs()[0]->getAlpha(), c.live ? 1.0f : 0.5f, 0.01f) << c.what;
        EXPECT_EQ (panel.knobs()[0]->isEnabled(), c.live) << c.what;
        EXPECT_EQ (panel.buttons()[0]->isEnabled(), c.live) << c.what;
        EXPECT_NEAR (panel.vuMeter (0).getAlpha(), c.live ? 1.0f : 0.5f, 0.01f) << c.what;
        EXPECT_EQ (panel.presetPanel()->isEnabled(), c.live) << c.what;
        EXPECT_TRUE (panel.strip (0).isVisible()) << c.what;
    }
}

TEST_F (DisplayEditor, StatusFollowsTheTreeAndTheModeParameter)
{
    setConnected();
    auto editor = openEditor();
    ZNVEditorInspector panel (editor->getPanel());
    auto* mode = processor->apvts.getParameter ("10");

    // 4.5 is requested, but the strip must show the text for 5. The text follows the parameter's
    // own resulting value, and it arrives through the message loop.
    mode->setValueNotifyingHost (mode->convertTo0to1 (4.5f));
    EXPECT_TRUE (runMessageLoopUntil ([&]
                                      { return panel.strip (0).getText() == ConnectionStatus::modeText (5.0f); }));

    // The SafePointer goes null once the old preset bar is deleted.
    const juce::Component::SafePointer<juce::Component> barBefore (panel.presetPanel());
    // An address of only spaces counts as none. The strip and the knobs react synchronously,
    // without running the message loop.
    state.setProperty (DEVICE_IP, "  ", nullptr);
    EXPECT_EQ (panel.strip (0).getText(), "No device found");
    EXPECT_FALSE (panel.knobs()[0]->isEnabled());
    EXPECT_EQ (barBefore, nullptr) << "losing the address rebuilds the preset bar";
    EXPECT_FALSE (panel.presetPanel()->isEnabled()) << "the rebuilt preset bar is disabled at once";
}

// A bar rebuilt after a unit switch follows the connection at once, not only
// at the next change of it.
TEST_F (DisplayEditor, RebuiltPresetBarFollowsTheConnection)
{
    for (const auto connected : { false, true })
    {
        if (connected)
            setConnected();

        auto editor = openEditor();
        ZNVEditorInspector panel (editor->getPanel());
        // Rebuilt explicitly after opening, in both the disconnected and the connected state.
        editor->getPanel().rebuildPresetPanel();
        EXPECT_EQ (panel.presetPanel()->isEnabled(), connected) << (connected ? "connected" : "not connected");
    }
}

TEST_F (DisplayEditor, HeartbeatTimeoutOpensOneConnectionLostWindow)
{
    setConnected();
    auto editor = openEditor();
    auto& panel = editor->getPanel();

    // Data stopping with this reason opens the window synchronously, as the next check runs
    // without a message loop.
    state.setProperty (UDP_CONNECTED, false, nullptr);
    state.setProperty (UDP_CONNECTION_REASON, "Heartbeat timeout", nullptr);

    ASSERT_NE (panel.getInfoWindow(), nullptr);
    EXPECT_EQ (panel.getInfoWindow()->getName(), "Connection lost");
    auto* content = dynamic_cast<InfoWindowContent*> (panel.getInfoWindow()->getContentComponent());
    ASSERT_NE (content, nullptr);
    // The message is the reason with ".\nReconnecting..." appended.
    EXPECT_EQ (content->getMessage(), "Heartbeat timeout.\nReconnecting...");

    auto* first = panel.getInfoWindow();
    // While a window is open, a second request keeps the first window instead of replacing it.
    panel.showInfoWindow ("No device", "dropped");
    EXPECT_EQ (panel.getInfoWindow(), first) << "one information window at a time";
}

// An editor that merely opens makes no desktop window besides its own: on a
// bare X server a new window can end the host. "Settings" makes it.
TEST_F (DisplayEditor, OpeningMakesNoWindowUntilSettingsShowsIt)
{
    auto& desktop = juce::Desktop::getInstance();
    const auto windowsBefore = desktop.getNumComponents();
    auto editor = openEditor();
    // Puts the editor on the desktop as its own window, the one extra component counted below.
    editor->addToDesktop (0);
    ZNVEditorInspector panel (editor->getPanel());

    EXPECT_EQ (desktop.getNumComponents(), windowsBefore + 1) << "only the editor's own window";
    // The settings window exists as a component but is not on the desktop yet.
    EXPECT_FALSE (panel.settingsWindow().isOnDesktop());

    editor->getPanel().handleMenuResult (ZNVEditor::settingsId);
    EXPECT_TRUE (panel.settingsWindow().isOnDesktop());
    EXPECT_TRUE (panel.settingsWindow().isShowing());
    EXPECT_EQ (desktop.getNumComponents(), windowsBefore + 2);
    EXPECT_EQ (size (panel.settingsWindow()), juce::Rectangle<int> (400, 300));
}

// A drag on the panel cut short by the editor's end leaves the unit's knobs followed.
TEST_F (DisplayEditor, DragEndsWithTheEditor)
{
    auto editor = openEditor();
    // The inspector exposes the panel's drag flag by reference. Setting it is mirrored into the
    // tree at once, as the assertion checks.
    ZNVEditorInspector (editor->getPanel()).mouseDrag() = true;
    ASSERT_TRUE (static_cast<bool> (state[MOUSE_DRAG]));

    editor.reset();
    // Destroying the editor clears the flag in the tree.
    EXPECT_FALSE (static_cast<bool> (state[MOUSE_DRAG]));
}

// A host may unload the plug-in's code once it has closed the editor: no box of ours stays open.
TEST_F (DisplayEditor, MessageBoxesCloseWithTheEditor)
{
    // Two routes to a message box: the menu's address item, and a typed address that is invalid.
    const std::pair<const char*, std::function<void (ZNVEditor&)>> boxes[] = {
        { "IP Address", [] (ZNVEditor& panel)
          { panel.handleMenuResult (ZNVEditor::showIpId); } },
        { "Invalid IP", [] (ZNVEditor& panel)
          { panel.applyManualIp ("1.2.3"); } },
    };

    for (const auto& [title, open] : boxes)
    {
        auto editor = openEditor();
        open (editor->getPanel());
        // The boxes open asynchronously, so the loop runs until one is modal.
        runMessageLoopUntil ([]
                             { return modalComponent() != nullptr; });
        juce::Component::SafePointer<juce::Component> box (modalComponent());
        ASSERT_NE (box, nullptr) << title;
        EXPECT_EQ (box->getName(), title);

        editor.reset();
        // Gives the box time to be deleted after its editor.
        TestSupport::runMessageLoopFor (50);
        EXPECT_EQ (box, nullptr) << title;
        // Clears anything still modal, so the next route starts clean.
        dismissModals();
    }
}

TEST_F (DisplayEditor, WindowsCloseWithTheEditor)
{
    auto editor = openEditor();
    editor->getPanel().handleMenuResult (ZNVEditor::aboutId);
    editor->getPanel().showInfoWindow ("No device", "text");

    juce::Component::SafePointer<juce::Component> about (editor->getPanel().getAboutWindow());
    juce::Component::SafePointer<juce::Component> info (editor->getPanel().getInfoWindow());
    ASSERT_NE (about, nullptr);
    ASSERT_NE (info, nullptr);

    editor.reset();
    // Both windows are already gone right after the reset, with no message loop run.
    EXPECT_EQ (about, nullptr);
    EXPECT_EQ (info, nullptr);
}

TEST_F (DisplayEditor, MenuResultsByIdentifier)
{
    state.setProperty (SERIAL, "ZN00000042", nullptr);
    auto editor = openEditor();
    auto& panel = editor->getPanel();
    ZNVEditorInspector inspector (panel);

    panel.handleMenuResult (0);
    // Identifiers with no meaning, such as 0 and 99, open nothing.
    panel.handleMenuResult (99);
    EXPECT_EQ (panel.getAboutWindow(), nullptr);
    EXPECT_EQ (modalComponent(), nullptr);

    panel.handleMenuResult (ZNVEditor::aboutId);
    auto* about = panel.getAboutWindow();
    ASSERT_NE (about, nullptr);
    auto* content = dynamic_cast<AboutUsContent*> (about->getContentComponent());
    EXPECT_EQ (content->getSerialText(), "Device Serial: ZN00000042");
    EXPECT_EQ (content->getVersionText(), "Version: 2.5.0");
    panel.handleMenuResult (ZNVEditor::aboutId);
    // A second request leaves the existing About window in place.
    EXPECT_EQ (panel.getAboutWindow(), about) << "a second About window does not open";

    panel.handleMenuResult (ZNVEditor::settingsId);
    EXPECT_TRUE (inspector.settingsWindow().isVisible());
    EXPECT_EQ (size (inspector.settingsWindow()), juce::Rectangle<int> (400, 300));

    panel.handleMenuResult (ZNVEditor::showIpId);
    // The address box opens asynchronously, hence the loop.
    runMessageLoopUntil ([]
                         { return modalComponent() != nullptr; });
    ASSERT_NE (dynamic_cast<juce::AlertWindow*> (modalComponent()), nullptr);
    EXPECT_EQ (dynamic_cast<juce::AlertWindow*> (modalComponent())->getName(), "IP Address");
    dismissModals();

    state.setProperty (DEVICE_IP, "10.9.8.7", nullptr);
    panel.handleMenuResult (ZNVEditor::rescanId);
    // A rescan clears the address.
    EXPECT_TRUE (state[DEVICE_IP].toString().isEmpty()) << "a rescan forgets the address and searches";
}

TEST_F (DisplayEditor, AddressDialogChecksWhatWasTyped)
{
    auto editor = openEditor();
    auto& panel = editor->getPanel();

    // Invalid texts warn and change nothing.
    for (auto* text : { "1.2.3", " 1.2.3.4", "1,2,3,4" })
    {
        // Three parts, a leading space and commas are all rejected with a warning. The address
        // stays unset.
        panel.applyManualIp (text);
        runMessageLoopUntil ([]
                             { return modalComponent() != nullptr; });
        auto* warning = dynamic_cast<juce::AlertWindow*> (modalComponent());
        ASSERT_NE (warning, nullptr) << text;
        EXPECT_EQ (warning->getName(), "Invalid IP") << text;
        dismissModals();
        EXPECT_TRUE (state[DEVICE_IP].toString().isEmpty()) << text;
    }

    // An empty text while no address is set is the same text: nothing happens.
    panel.applyManualIp ("");
    // Applying the same empty address opens no box.
    EXPECT_EQ (modalComponent(), nullptr);

    // The dialog starts with the current address; Cancel changes nothing.
    state.setProperty (DEVICE_IP, "10.1.1.1", nullptr);
    panel.handleMenuResult (ZNVEditor::setIpId);
    // Read without running the loop: this dialog is modal as soon as handleMenuResult returns.
    auto* dialog = dynamic_cast<juce::AlertWindow*> (modalComponent());
    ASSERT_NE (dialog, nullptr);
    EXPECT_EQ (dialog->getName(), "Set IP Address");
    EXPECT_EQ (dialog->getTextEditorContents ("text"), "10.1.1.1");
    dialog->getTextEditor ("text")->setText ("10.2.2.2");
    // Result 0 is the cancel path. The 20 ms loop lets its callback run before the address is
    // checked.
    dialog->exitModalState (0);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_EQ (state[DEVICE_IP].toString(), "10.1.1.1");
    dismissModals();
}

TEST_F (DisplayEditor, ResultsAfterTheEditorIsGoneAreDropped)
{
    state.setProperty (DEVICE_IP, "10.1.1.1", nullptr);
    auto editor = openEditor();
    editor->getPanel().handleMenuResult (ZNVEditor::setIpId);
    juce::Component::SafePointer<juce::AlertWindow> dialog (dynamic_cast<juce::AlertWindow*> (modalComponent()));
    ASSERT_NE (dialog, nullptr);
    dialog->getTextEditor ("text")->setText ("1.2.3");

    // The result that would warn ("OK" with an invalid text) is on its way as the editor goes.
    dialog->exitModalState (1);
    // A main menu is also open as the editor goes.
    editor->getPanel().showMainMenu();
    editor.reset();
    // Destroying the editor deletes the dialog synchronously.
    EXPECT_EQ (dialog, nullptr) << "the address dialog closes with the editor";

    juce::PopupMenu::dismissAllActiveMenus();
    // Long enough for the queued dialog result and the menu's dismissal to be delivered. Neither
    // may show a warning or change the address.
    TestSupport::runMessageLoopFor (300);

    EXPECT_EQ (modalComponent(), nullptr) << "no warning from an editor that is gone";
    EXPECT_EQ (state[DEVICE_IP].toString(), "10.1.1.1");
}

// A preset saved in the other layout: the panel, the window, the Dual Mono
// button and the processor follow the loaded tree.
TEST_F (DisplayEditor, LoadedStateBringsItsOwnLayoutBothWays)
{
    auto editor = openEditor();
    editor->setSize (960, 292);
    ZNVEditorInspector panel (editor->getPanel());

    for (const auto dual : { true, false })
    {
        auto loaded = state.createCopy();
        loaded.setProperty (DUAL_MONO, dual, nullptr);
        // The DUAL_MONO property and the parameter child with id "22" are flipped together, so the
        // loaded tree agrees with itself.
        loaded.getChildWithProperty ("id", "22").setProperty ("value", dual ? 1.0 : 0.0, nullptr);
        processor->apvts.replaceState (loaded);
        // Gives the listeners of the replaced state time to run.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);

        EXPECT_EQ (panel.dualMono(), dual);
        EXPECT_EQ (processor->dualMonoMode.load(), dual);
        // The window keeps its scaled width and takes the height of the loaded layout at scale
        // 0.6: 554 or 292.
        EXPECT_EQ (size (*editor), dual ? juce::Rectangle<int> (960, 554) : juce::Rectangle<int> (960, 292));
        EXPECT_EQ (panel.vuMeter (1).isVisible(), dual);
        EXPECT_EQ (panel.strip (1).isVisible(), dual);
        EXPECT_EQ (panel.background().dualMono.load(), dual);
        // The button's toggle state follows asynchronously, so the loop runs until it matches.
        EXPECT_TRUE (runMessageLoopUntil ([&]
                                          { return panel.button (22).getToggleState() == dual; }))
            << "the Dual Mono button shows the loaded layout";
    }
}

// After a load the knobs' override lights follow the PARAM children of the
// tree now in use.
TEST_F (DisplayEditor, OverrideLightsFollowTheLoadedTree)
{
    auto editor = openEditor();
    ZNVEditorInspector panel (editor->getPanel());

    // After replaceState, state refers to the copy, so the child found below belongs to the tree
    // now in use.
    processor->apvts.replaceState (state.createCopy());
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);

    auto attack = state.getChildWithProperty ("id", "0");
    ASSERT_TRUE (attack.isValid());
    juce::ValueTree overrideFlag (MANUAL_OVERRIDE);
    overrideFlag.setProperty (MANUAL_OVERRIDE, true, nullptr);
    // Adding a MANUAL_OVERRIDE child set to true must light the knob at once, with no message loop
    // run.
    attack.appendChild (overrideFlag, nullptr);

    EXPECT_TRUE (panel.overrideShown (0));
}

// After a load the menu reads and writes the address of the tree now in use.
TEST_F (DisplayEditor, MenuUsesTheAddressOfTheLoadedTree)
{
    auto editor = openEditor();
    auto loaded = state.createCopy();
    loaded.setProperty (DEVICE_IP, "10.4.4.4", nullptr);
    // No message loop runs before the dialog opens: it reads the address of the current tree when
    // it opens.
    processor->apvts.replaceState (loaded);

    editor->getPanel().handleMenuResult (ZNVEditor::setIpId);
    auto* dialog = dynamic_cast<juce::AlertWindow*> (modalComponent());
    ASSERT_NE (dialog, nullptr);
    EXPECT_EQ (dialog->getTextEditorContents ("text"), "10.4.4.4");
    dismissModals();
}

namespace
{
// Two simulated units on loopback addresses and an address where nothing
// answers, all in the found-units list; the processor starts on the first.
class DisplayEditorUnitChoice : public testing::Test
{
protected:
    void SetUp() override
    {
        unitA.addService (std::make_unique<TestSupport::UnitDataSender>());
        ASSERT_TRUE (unitA.start());
        // unitB is given unitA.httpPort(), the same port number that VRN_DEVICE_HTTP_PORT is set
        // to next, before the processor is made.
        unitB = std::make_unique<TestSupport::SimulatedUnit> (
            TestSupport::SimulatedUnit::Config { "ZARNOV", "ZN0000000B", "127.0.0.3", unitA.httpPort(), 0 });
        ASSERT_TRUE (unitB->start());
        ::setenv ("VRN_DEVICE_HTTP_PORT", std::to_string (unitA.httpPort()).c_str(), 1);

        processor = std::make_unique<VRN::PluginProcessor>();
        auto& state = processor->apvts.state;
        state.setProperty (SERIAL, "ZN0000000A", nullptr);
        state.setProperty (DEVICE_IP, "127.0.0.2", nullptr);
        // Up to 15 s for the processor to connect to unit A.
        ASSERT_TRUE (runMessageLoopUntil ([this]
                                          { return onUnit ("127.0.0.2"); },
                                          15000))
            << "the first unit connects";

        // Published before the editor exists, so its menu lists the three entries.
        publishList();
        auto options = EditorSettings::defaultOptions();
        options.folderName = home.folder().getChildFile ("editor-settings").getFullPathName();
        editor = std::make_unique<WrappedZNVEditor> (*processor, options);
    }

    void TearDown() override
    {
        // The editor goes first: it was built on the processor.
        editor.reset();
        processor.reset();
        ::unsetenv ("VRN_DEVICE_HTTP_PORT");
    }

    using Entry = std::pair<const char*, const char*>;
    // A and B carry the serials of the two simulated units. C's address has no unit behind it.
    static constexpr Entry entryA { "127.0.0.2", "ZN0000000A" }, entryB { "127.0.0.3", "ZN0000000B" }, entryC { "127.0.0.4", "ZN0000000C" };

    // Set again before each choice: a search in between may publish its own list.
    void publishList (std::initializer_list<Entry> entries = { entryA, entryB, entryC })
    {
        auto& state = processor->apvts.state;
        juce::ValueTree list (DEVICE_IP_LIST);

        // Each entry is a DEVICE_IP child holding both its address and its serial.
        for (auto [address, serial] : entries)
        {
            juce::ValueTree entry (DEVICE_IP);
            entry.setProperty (DEVICE_IP, address, nullptr);
            entry.setProperty (SERIAL, serial, nullptr);
            list.appendChild (entry, nullptr);
        }

        // The old list is removed first, so the state holds a single list child.
        state.removeChild (state.getChildWithName (DEVICE_IP_LIST), nullptr);
        state.appendChild (list, nullptr);
    }

    bool onUnit (const juce::String& address) const
    {
        const auto& state = processor->apvts.state;
        // All three must agree: the address the processor uses, the tree's address, and the
        // connection flag.
        return processor->currentIp == address && state[DEVICE_IP].toString() == address
               && static_cast<bool> (state[CONNECTION]);
    }

    // As the user does: the menu opens, and the item of this index is chosen.
    void choose (int index)
    {
        // Opening and dismissing the menu builds its items from the current list before the result
        // is handled.
        editor->getPanel().showMainMenu();
        juce::PopupMenu::dismissAllActiveMenus();
        // Menu results for units are firstDeviceId plus the index in the list as it was when the
        // menu was shown.
        editor->getPanel().handleMenuResult (ZNVEditor::firstDeviceId + index);
    }

    bool connecting() const { return ZNVEditorInspector (editor->getPanel()).connecting(); }

    // Until the checks of the user's choice, and of the unit before it when needed, are done.
    bool settled()
    {
        // False if checks are still running after 15 s. Tests assert on it.
        return runMessageLoopUntil ([this]
                                    { return ! connecting(); },
                                    15000);
    }

    juce::String infoText() const
    {
        auto* window = editor->getPanel().getInfoWindow();
        auto* content = window != nullptr ? dynamic_cast<InfoWindowContent*> (window->getContentComponent()) : nullptr;
        // Empty when no window is open or its content is not an InfoWindowContent.
        return content != nullptr ? content->getMessage() : juce::String();
    }

    TestSupport::TemporaryHome home;
    // Runs on unit A's address with the serial of entry A.
    TestSupport::SimulatedUnit unitA { TestSupport::SimulatedUnit::Config { "ZARNOV", "ZN0000000A", "127.0.0.2", 0, 0 } };
    std::unique_ptr<TestSupport::SimulatedUnit> unitB;
    std::unique_ptr<VRN::PluginProcessor> processor;
    std::unique_ptr<WrappedZNVEditor> editor;
};
} // namespace

TEST_F (DisplayEditorUnitChoice, ChoosingAnotherUnitSwitchesToIt)
{
    choose (1);
    EXPECT_TRUE (connecting()) << "the unit is checked off the message thread";
    // While the check runs, the strip shows the text for connecting to a unit.
    EXPECT_EQ (ZNVEditorInspector (editor->getPanel()).strip (0).getText(), ConnectionStatus::connectingToUnit().text);

    ASSERT_TRUE (settled());
    EXPECT_EQ (processor->currentIp, "127.0.0.3");
    EXPECT_EQ (processor->apvts.state[SERIAL].toString(), "ZN0000000B");
    // A successful switch opens no information window.
    EXPECT_EQ (editor->getPanel().getInfoWindow(), nullptr);
    EXPECT_TRUE (runMessageLoopUntil ([this]
                                      { return onUnit ("127.0.0.3"); },
                                      15000));
}

TEST_F (DisplayEditorUnitChoice, ChoosingTheUnitInUseDoesNothing)
{
    // The count before the choice. Choosing the unit in use must open no new connection to it.
    const auto connectionsBefore = unitA.acceptedConnections();
    choose (0);
    EXPECT_FALSE (connecting());
    EXPECT_EQ (unitA.acceptedConnections(), connectionsBefore);
    EXPECT_TRUE (onUnit ("127.0.0.2"));
}

// "Staying on the current device": a unit that does not answer gives the
// previous one back, address, serial and connection.
TEST_F (DisplayEditorUnitChoice, AUnitThatDoesNotAnswerLeavesTheCurrentOne)
{
    // Index 2 is the address where nothing answers.
    choose (2);
    ASSERT_TRUE (settled());

    EXPECT_EQ (infoText(), "No device responded at 127.0.0.4.\nStaying on the current device.");
    EXPECT_EQ (processor->apvts.state[SERIAL].toString(), "ZN0000000A");
    // Serial and address are both restored to unit A's.
    EXPECT_EQ (processor->apvts.state[DEVICE_IP].toString(), "127.0.0.2");
    EXPECT_TRUE (runMessageLoopUntil ([this]
                                      { return onUnit ("127.0.0.2"); },
                                      15000));
}

TEST_F (DisplayEditorUnitChoice, TypedAddressesSwitchOrStay)
{
    auto& panel = editor->getPanel();

    panel.applyManualIp ("127.0.0.9");
    ASSERT_TRUE (settled());
    EXPECT_EQ (infoText(), "No device responded at 127.0.0.9.\nStaying on the current device.");
    EXPECT_TRUE (runMessageLoopUntil ([this]
                                      { return onUnit ("127.0.0.2"); },
                                      15000));
    EXPECT_EQ (processor->apvts.state[SERIAL].toString(), "ZN0000000A");

    // Deleted so that a missing window after the next choice shows the successful switch opened
    // none.
    delete panel.getInfoWindow();
    panel.applyManualIp ("127.0.0.3");
    ASSERT_TRUE (settled());
    EXPECT_EQ (panel.getInfoWindow(), nullptr);
    EXPECT_TRUE (runMessageLoopUntil ([this]
                                      { return onUnit ("127.0.0.3"); },
                                      15000));
}

// A search publishes a list in another order while the menu is open: the
// choice is the unit that its item showed.
TEST_F (DisplayEditorUnitChoice, AChoiceIsTheUnitItsItemShowed)
{
    editor->getPanel().showMainMenu();
    // The menu showed A, B, C. Index 1 now points at C, which does not answer, yet the expected
    // result is B, the unit shown at index 1 when the menu opened.
    publishList ({ entryB, entryC, entryA });
    juce::PopupMenu::dismissAllActiveMenus();
    editor->getPanel().handleMenuResult (ZNVEditor::firstDeviceId + 1);

    ASSERT_TRUE (settled());
    EXPECT_EQ (editor->getPanel().getInfoWindow(), nullptr);
    EXPECT_EQ (processor->apvts.state[SERIAL].toString(), "ZN0000000B");
    EXPECT_TRUE (runMessageLoopUntil ([this]
                                      { return onUnit ("127.0.0.3"); },
                                      15000));
}

// A choice made while the check of an earlier one runs wins: the earlier
// outcome, whatever it is, changes nothing.
TEST_F (DisplayEditorUnitChoice, ANewerChoiceWinsOverOneStillRunning)
{
    choose (2);
    // The typed address goes to unit B while the check of the unanswering address still runs.
    editor->getPanel().applyManualIp ("127.0.0.3");

    ASSERT_TRUE (settled());
    // Extra time for the earlier check's late outcome to arrive and be ignored.
    TestSupport::runMessageLoopFor (200);
    EXPECT_EQ (editor->getPanel().getInfoWindow(), nullptr) << "the unit that does not answer was no longer wanted";
    EXPECT_EQ (processor->apvts.state[SERIAL].toString(), "ZN0000000B");
    EXPECT_TRUE (runMessageLoopUntil ([this]
                                      { return onUnit ("127.0.0.3"); },
                                      15000));
}

// The host closes the editor while a choice is checked: the processor applies
// the outcome and goes back to the unit in use before, and nothing is shown.
TEST_F (DisplayEditorUnitChoice, AnOutcomeAfterTheEditorIsGoneShowsNothingAndTheUnitBeforeComesBack)
{
    auto& desktop = juce::Desktop::getInstance();
    const auto windowsBefore = desktop.getNumComponents();

    choose (2);
    // The editor goes while the check of the unanswering address is still running.
    editor.reset();

    EXPECT_TRUE (runMessageLoopUntil ([this]
                                      { return onUnit ("127.0.0.2"); },
                                      15000));
    EXPECT_EQ (processor->apvts.state[SERIAL].toString(), "ZN0000000A");
    EXPECT_EQ (processor->getSavedSerial(), "ZN0000000A") << "the unit that did not answer is not the one to prefer";
    // No window is left behind from the outcome.
    EXPECT_EQ (desktop.getNumComponents(), windowsBefore);
}

// Until the chosen unit has answered, a host's save names the unit in use,
// address and serial together; the device settings file too.
TEST_F (DisplayEditorUnitChoice, ASaveWhileAChoiceIsCheckedNamesTheUnitInUse)
{
    const auto savedUnit = [this]
    {
        // The state as a host would save it, and the device settings file in the folder that
        // APPDATA_PATH names. "(nothing saved)" stands for either one missing.
        const auto xml = TestSupport::savedStateOf (*processor);
        const auto file = juce::parseXML (juce::File (processor->apvts.state[APPDATA_PATH].toString()).getChildFile ("device_settings.xml"));

        if (xml == nullptr || file == nullptr)
            return juce::String ("(nothing saved)");

        return xml->getStringAttribute ("DEVICE_IP") + " " + xml->getStringAttribute ("SERIAL") + ", file: "
               + file->getStringAttribute ("DEVICE_IP") + " " + file->getStringAttribute ("SERIAL");
    };

    // The unanswering unit first, which leaves A in use, then unit B, which answers.
    for (const int index : { 2, 1 })
    {
        SCOPED_TRACE (index == 2 ? "a unit that does not answer" : "a unit that answers");
        choose (index);
        // Checked right after the choice, while its check runs: both the saved state and the file
        // still name unit A.
        EXPECT_EQ (savedUnit(), "127.0.0.2 ZN0000000A, file: 127.0.0.2 ZN0000000A");
        // Each check finishes before the next choice is made.
        ASSERT_TRUE (settled());
    }

    EXPECT_EQ (savedUnit(), "127.0.0.3 ZN0000000B, file: 127.0.0.3 ZN0000000B") << "the unit that answered";
}

// A rescan made while a choice is checked counts as the newer choice: the
// choice's outcome is dropped, so nothing says that the unit in use stays.
TEST_F (DisplayEditorUnitChoice, ARescanWinsOverAChoiceStillBeingChecked)
{
    choose (2);
    editor->getPanel().handleMenuResult (ZNVEditor::rescanId);
    // The rescan stops the panel's waiting at once, without running the message loop.
    EXPECT_FALSE (connecting()) << "the panel no longer waits for the choice";

    // Enough time for the unanswering check to finish. Its outcome must show nothing.
    TestSupport::runMessageLoopFor (1000);
    EXPECT_EQ (editor->getPanel().getInfoWindow(), nullptr) << "the outcome of the choice was applied after the rescan";
}

namespace
{
// Whether the unit was sent this value for this knob ("/knob?" id/value pairs).
bool unitReceived (const TestSupport::SimulatedUnit& unit, const std::string& id, const std::string& value)
{
    for (const auto& request : unit.requests())
    {
        // Only requests whose path holds "/knob?" carry knob values.
        const auto query = request.path.find ("/knob?");

        if (query == std::string::npos)
            continue;

        juce::StringArray parts;
        // Skips the six characters of "/knob?" and splits the rest on "/" into alternating ids and
        // values.
        parts.addTokens (juce::String (request.path.substr (query + 6)), "/", {});

        // i + 1 < size stops before an unpaired last token.
        for (int i = 0; i + 1 < parts.size(); i += 2)
            if (parts[i] == juce::String (id) && parts[i + 1] == juce::String (value))
                return true;
    }

    return false;
}
} // namespace

// A state loaded in the other layout sends the unit the Mode of that layout.
TEST_F (DisplayEditorUnitChoice, LoadedLayoutReachesTheUnitBothWays)
{
    auto& state = processor->apvts.state;
    // PLUGIN_INIT clearing marks the unit's first data as applied. Only then does a loaded state
    // count.
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      { return ! static_cast<bool> (state[PLUGIN_INIT]); },
                                      15000))
        << "the unit's first data was applied";

    auto* data = unitA.findService<TestSupport::UnitDataSender>();
    // The data sender added to unit A in SetUp.
    ASSERT_NE (data, nullptr);

    for (const auto& [dual, mode] : { std::pair { true, "12" }, { false, "0" } })
    {
        // A datagram still on its way with the old Dual Mono would rightly switch
        // it back (the unit's panel wins): the unit holds its data until it has
        // the loaded layout, then reports it.
        data->setSilent (true);
        TestSupport::runMessageLoopFor (100);
        // Only requests made after the load count.
        unitA.clearRequests();
        auto loaded = state.createCopy();
        loaded.setProperty (DUAL_MONO, dual, nullptr);
        // The layout property and the parameter child with id "22" are flipped together.
        loaded.getChildWithProperty ("id", "22").setProperty ("value", dual ? 1.0 : 0.0, nullptr);
        processor->apvts.replaceState (loaded);

        // Up to 5 s for the unit to receive both the Mode of the loaded layout and the new Dual
        // Mono value.
        EXPECT_TRUE (runMessageLoopUntil ([&]
                                          { return unitReceived (unitA, "10", mode) && unitReceived (unitA, "22", dual ? "1" : "0"); },
                                          5000))
            << "Mode " << mode << " after a state in " << (dual ? "dual" : "single") << " mono";
        data->setSilent (false);
        // Time for the resumed data to arrive. The processor must stay in the loaded layout.
        TestSupport::runMessageLoopFor (300);
        EXPECT_EQ (processor->dualMonoMode.load(), dual);
    }
}
