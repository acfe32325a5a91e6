// The main menu, the address dialog and the switch to another unit.

#include "ZNVEditor.h"

#include "../../core/PluginProcessor.h"
#include "../../device/StateIdentifiers.h"
#include "../controls/SettingsWindow.h"
#include "../windows/EditorColours.h"
#include "../windows/MakerWebsite.h"
#include "ManualAddress.h"

namespace
{
const juce::String aboutVersion { "2.5.0" };

// A message box that never runs a modal loop of its own (JUCE runs one when
// no callback is given), so the host's message thread goes on while it is open.
void showMessage (juce::MessageBoxIconType icon, const juce::String& title, const juce::String& message)
{
    juce::AlertWindow::showAsync (juce::MessageBoxOptions()
                                      .withIconType (icon)
                                      .withTitle (title)
                                      .withMessage (message)
                                      .withButton (TRANS ("OK")),
                                  [] (int) {});
}
} // namespace

void ZNVEditor::showMainMenu()
{
    mainMenu = std::make_unique<juce::PopupMenu>();
    mainMenu->addItem (showIpId, "ShowIP");
    mainMenu->addItem (websiteId, "Website");
    mainMenu->addItem (updatesId, "Check for available Updates");

    juce::PopupMenu devices;
    const auto list = apvts.state.getChildWithName (StateIdentifiers::DEVICE_IP_LIST);

    for (int i = 0; i < list.getNumChildren(); ++i)
        devices.addItem (firstDeviceId + i, list.getChild (i)[StateIdentifiers::DEVICE_IP].toString());

    mainMenu->addSubMenu ("Change Device", devices);
    mainMenu->addItem (settingsId, "Settings");
    mainMenu->addItem (aboutId, "About Us");
    mainMenu->addItem (setIpId, "Set IP Manually");
    mainMenu->addItem (rescanId, "Rescan Devices");

    menuOptions = std::make_unique<juce::PopupMenu::Options> (
        juce::PopupMenu::Options().withTargetComponent (menuButton.get()).withMinimumWidth (150));

    // The host may close the editor while the menu is open: the result then has nowhere to go.
    mainMenu->showMenuAsync (*menuOptions, [safeThis = SafePointer<ZNVEditor> (this)] (int result)
                             {
                                 if (safeThis != nullptr)
                                     safeThis->handleMenuResult (result); });
}

void ZNVEditor::handleMenuResult (int result)
{
    using namespace StateIdentifiers;

    switch (result)
    {
        case showIpId:
            showMessage (juce::MessageBoxIconType::InfoIcon, "IP Address", apvts.state[DEVICE_IP].toString());
            break;

        case websiteId:
            if (deviceIpValue.toString().isNotEmpty())
                juce::URL ("http://" + deviceIpValue.toString()).launchInDefaultBrowser();
            break;

        case updatesId:
            MakerWebsite::url.launchInDefaultBrowser();
            break;

        case settingsId:
            if (settingsWindow != nullptr)
            {
                if (! settingsWindow->isVisible())
                    settingsWindow->centreAroundComponent (this, 400, 300);

                settingsWindow->setAlwaysOnTop (true);
                settingsWindow->setVisible (true);
                settingsWindow->toFront (true);
            }
            break;

        case aboutId:
            if (aboutWindow == nullptr)
            {
                aboutWindow = new AboutUs ("About Us", EditorColours::windowBackground,
                                           apvts.state[SERIAL].toString(), aboutVersion, "Device Serial: ");
                aboutWindow->setAlwaysOnTop (true);
                aboutWindow->toFront (true);
            }
            break;

        case setIpId:
        {
            auto* dialog = new juce::AlertWindow ("Set IP Address", {}, juce::MessageBoxIconType::NoIcon);
            dialog->addTextEditor ("text", deviceIpValue.toString(), "Enter value", false);
            dialog->addButton ("OK", 1, juce::KeyPress (juce::KeyPress::returnKey));
            dialog->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));

            // The editor closes the dialog when it goes; a result already on its
            // way then goes nowhere.
            addressDialog = dialog;
            dialog->enterModalState (true, juce::ModalCallbackFunction::create ([safeThis = SafePointer<ZNVEditor> (this), dialog] (int modalResult)
                                                                                {
                                                                                    if (safeThis != nullptr)
                                                                                        safeThis->handleSetIpResult (modalResult, dialog->getTextEditorContents ("text")); }),
                                     true);
            break;
        }

        case rescanId:
            processor.rescanDevices();
            break;

        default:
            break;
    }

    const auto numDevices = apvts.state.getChildWithName (DEVICE_IP_LIST).getNumChildren();

    if (result >= firstDeviceId && result < firstDeviceId + numDevices)
        chooseDevice (result - firstDeviceId);
}

void ZNVEditor::handleSetIpResult (int result, const juce::String& typedText)
{
    if (result == 1)
        applyManualIp (typedText);
}

void ZNVEditor::applyManualIp (const juce::String& text)
{
    if (text == deviceIpValue.toString())
        return;

    if (! ManualAddress::isValid (text))
    {
        showMessage (juce::MessageBoxIconType::WarningIcon, "Invalid IP", "The entered IP address is not valid. Please try again.");
        return;
    }

    connectToUnit (text);
}

void ZNVEditor::chooseDevice (int index)
{
    using namespace StateIdentifiers;

    const auto list = apvts.state.getChildWithName (DEVICE_IP_LIST);
    const auto ip = list.getChild (index)[DEVICE_IP].toString();

    if (ip == deviceIpValue.toString())
        return;

    connectToUnit (ip, list.getChildWithProperty (DEVICE_IP, ip)[SERIAL]);
}

// The message says "Staying on the current device", so a unit that does not
// answer gives the previous one back: its address, its serial and, through
// a fresh check, its connection.
void ZNVEditor::connectToUnit (const juce::String& address, std::optional<juce::var> serial)
{
    using namespace StateIdentifiers;

    const auto previousIp = deviceIpValue.toString();
    const auto previousSerial = apvts.state[SERIAL];

    if (serial.has_value())
        apvts.state.setProperty (SERIAL, *serial, nullptr);

    deviceIpValue = address;
    processor.connectToDevice (address);

    if (processor.currentIp.isEmpty())
    {
        showInfoWindow ("No device", "No device responded at " + address + ".\nStaying on the current device.");

        if (previousIp.containsNonWhitespaceChars())
        {
            apvts.state.setProperty (SERIAL, previousSerial, nullptr);
            deviceIpValue = previousIp;
            processor.connectToDevice (previousIp);
        }
    }

    rebuildPresetPanel();
}
