/*
 * Builds the unit's front panel on top of the processor's state tree and reacts to changes in that
 * tree. Property changes may arrive on any thread, so they are forwarded through
 * runOnMessageThread before any component is touched. A menu choice goes to handleMenuResult and
 * then to connectToUnit, which sets connecting until the processor's callback reaches
 * connectionSettled. connectionSettled clears the flag, refreshes the status strips and replaces
 * the preset panel. deviceIpValue and mouseDragValue are bound to properties of the current tree,
 * and they are bound again each time the tree is redirected.
 */
#pragma once

#include "../windows/AboutUs.h"
#include "../windows/InfoWindow.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <optional>
#include <vector>

namespace VRN
{
class PluginProcessor;
class BackgroundImage;
class SliderWithOverrideLED;
class ZNVMeterNeedle;
} // namespace VRN
namespace Gui
{
class PresetPanel;
}
class ZNVImageManager;
class LookAndFeelSlider;
class SettingsWindow;
class DeviceSettingsComponent;
class VUMeterComponent;
class LabeledComboBox;
class LabeledSlider;
class StatusStrip;

// The unit's front panel, laid out in a fixed space 1600 units wide and 487
// high (924 in dual mono); WrappedZNVEditor scales it to the window. Its work
// is told in four files: the frame (construction, layout, buttons), the menu
// and its dialogs, the reactions to the state tree, and its small windows.
class ZNVEditor : public juce::Component,
                  private juce::ValueTree::Listener
{
public:
    ZNVEditor (VRN::PluginProcessor& processor, juce::AudioProcessorValueTreeState& apvts);
    ~ZNVEditor() override;

    void mouseDrag (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    // The main menu's item ids.
    enum MenuId
    {
        showIpId = 1,
        websiteId = 2,
        updatesId = 3,
        settingsId = 4,
        aboutId = 5,
        setIpId = 6,
        // Device items take ids from here upward: the list's i-th unit gets 7 + i, so the third
        // unit is 9, and handleMenuResult subtracts 7 to index menuDevices.
        firstDeviceId = 7,
        rescanId = 100
    };

    void showMainMenu();
    void handleMenuResult (int result);
    void handleSetIpResult (int result, const juce::String& typedText);
    void applyManualIp (const juce::String& text);

    void showInfoWindow (const juce::String& title, const juce::String& text);
    void updateStatus();
    void setConnectedLook (bool connected);
    void rebuildPresetPanel();

    // For tests and the picture tools: what the panel shows.
    InfoWindow* getInfoWindow() const { return infoWindow.getComponent(); }
    AboutUs* getAboutWindow() const { return aboutWindow.getComponent(); }

private:
    friend class ZNVEditorInspector;

    // The id "22" of the Dual Mono parameter; followLoadedState sets it from the loaded tree's
    // DUAL_MONO flag, so the button matches the layout.
    static constexpr int dualMonoParameter = 22;

    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;
    void valueTreeRedirected (juce::ValueTree& tree) override;

    void createKnobsAndButtons();
    void createKnobs();
    void handleImageButtonClick (int parameterId);
    juce::ImageButton* buttonFor (int parameterId) const;
    void setMeterImage (float value);
    void refreshConnectionState (juce::Identifier property);
    void showConnectionLost (const juce::String& reason);
    void showDualMono();
    void followLoadedState();
    // A unit by its address and serial, as a "Change Device" item showed it.
    struct UnitEntry
    {
        juce::String address;
        juce::String serial;
    };

    void showMessage (juce::MessageBoxIconType icon, const juce::String& title, const juce::String& message);
    // The serial stays empty when the address was typed by hand rather than picked from the device
    // list.
    void connectToUnit (const juce::String& address, const juce::String& serial = {});
    void chooseDevice (const UnitEntry& device);
    void connectionSettled();
    // Runs the call at once on the message thread; otherwise it is posted, and it is dropped if
    // the editor is gone before it runs.
    void runOnMessageThread (std::function<void (ZNVEditor&)> call);

    juce::AudioProcessorValueTreeState& apvts;
    VRN::PluginProcessor& processor;

    const juce::Image* backgroundImage = nullptr;
    const juce::Image* buttonLitImage = nullptr;
    const juce::Image* buttonUnlitImage = nullptr;
    const juce::Image* knobFilmStrip = nullptr;
    juce::Image menuImage;
    juce::Image menuDownImage;
    std::shared_ptr<ZNVImageManager> imageManager;

    // A copy of DUAL_MONO taken by showDualMono; it decides whether the second meter, needle and
    // status strip are visible.
    bool dualMono = false;
    // Follows DEVICE_IP of the current tree; a choice equal to it is ignored, and a non-empty
    // value opens the unit's web page.
    juce::Value deviceIpValue;
    juce::Value mouseDragValue;

    std::unique_ptr<LookAndFeelSlider> lookAndFeelSlider;
    std::unique_ptr<VRN::BackgroundImage> background;
    // Replaced as a whole by rebuildPresetPanel after each settled connection, not updated in
    // place.
    std::unique_ptr<Gui::PresetPanel> presetPanel;
    std::unique_ptr<juce::ImageButton> menuButton;
    std::unique_ptr<SettingsWindow> settingsWindow;
    // Becomes null when the window is deleted; showInfoWindow opens a new one only then.
    juce::Component::SafePointer<InfoWindow> infoWindow;
    std::unique_ptr<DeviceSettingsComponent> deviceSettings;
    juce::OwnedArray<VRN::SliderWithOverrideLED> knobs;
    juce::OwnedArray<juce::AudioProcessorValueTreeState::SliderAttachment> sliderAttachments;
    juce::OwnedArray<juce::ImageButton> buttons;
    juce::OwnedArray<juce::AudioProcessorValueTreeState::ButtonAttachment> buttonAttachments;
    juce::Label dualMonoLabel;
    juce::Label autoGainLabel;
    // The second of each pair may be null and exists for dual mono; every use checks it first.
    std::unique_ptr<VUMeterComponent> vuMeter1, vuMeter2;
    std::unique_ptr<VRN::ZNVMeterNeedle> needle1, needle2;
    std::unique_ptr<LabeledComboBox> meterImageChooser;
    std::unique_ptr<LabeledSlider> balanceSlider;
    std::unique_ptr<juce::ParameterAttachment> meterImageAttachment;
    std::unique_ptr<StatusStrip> statusStrip1, statusStrip2;
    std::unique_ptr<juce::ParameterAttachment> modeAttachment;
    std::unique_ptr<juce::PopupMenu> mainMenu;
    std::unique_ptr<juce::PopupMenu::Options> menuOptions;
    juce::Component::SafePointer<AboutUs> aboutWindow;
    juce::Component::SafePointer<juce::AlertWindow> addressDialog;
    juce::ScopedMessageBox messageBox;
    // The device list as it stood when the menu opened, indexed by item id minus firstDeviceId.
    std::vector<UnitEntry> menuDevices;

    // While the user's choice of a unit is being checked.
    bool connecting = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZNVEditor)
};
