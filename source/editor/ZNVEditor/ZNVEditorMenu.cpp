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
} // namespace

// A message box that never runs a modal loop of its own (JUCE runs one when
// no callback is given), so the host's message thread goes on while it is open.
// It is the editor's: a host may unload the plug-in's code once the editor is closed.
void ZNVEditor::showMessage (juce::MessageBoxIconType icon, const juce::String& title, const juce::String& message)
{
    messageBox = juce::AlertWindow::showScopedAsync (juce::MessageBoxOptions()
                                                         .withIconType (icon)
                                                         .withTitle (title)
                                                         .withMessage (message)
                                                         .withButton (TRANS ("OK")),
                                                     [] (int) {});
}

void ZNVEditor::showMainMenu()
{
    mainMenu = std::make_unique<juce::PopupMenu>();
    mainMenu->addItem (showIpId, "ShowIP");
    mainMenu->addItem (websiteId, "Website");
    mainMenu->addItem (updatesId, "Check for available Updates");

    // A search may publish a new list while the menu is open: a choice names
    // the unit that its item showed.
    juce::PopupMenu devices;
    const auto list = apvts.state.getChildWithName (StateIdentifiers::DEVICE_IP_LIST);
    menuDevices.clear();

    for (int i = 0; i < list.getNumChildren(); ++i)
    {
        const auto entry = list.getChild (i);
        menuDevices.push_back ({ entry[StateIdentifiers::DEVICE_IP].toString(), entry[StateIdentifiers::SERIAL].toString() });
        devices.addItem (firstDeviceId + i, menuDevices.back().address);
    }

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

                settingsWindow->show();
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
            // A choice still being checked is dropped by the rescan: its outcome never comes.
            processor.rescanDevices();
            connectionSettled();
            break;

        default:
            break;
    }

    if (result >= firstDeviceId && result < firstDeviceId + (int) menuDevices.size())
        chooseDevice (menuDevices[(size_t) (result - firstDeviceId)]);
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

void ZNVEditor::chooseDevice (const UnitEntry& device)
{
    if (device.address == deviceIpValue.toString())
        return;

    connectToUnit (device.address, device.serial);
}

// The processor makes the whole switch, and gives the unit in use before back
// when the chosen one does not answer: the panel only shows how it ends. A
// choice made while one is checked replaces it.
void ZNVEditor::connectToUnit (const juce::String& address, const juce::String& serial)
{
    connecting = true;
    updateStatus();

    // The host may close the editor before the outcome comes: the processor
    // applies it all the same, and the rest goes nowhere.
    processor.connectToDevice (address, serial, [safeThis = SafePointer<ZNVEditor> (this), address] (bool answered)
                               {
                                   if (safeThis == nullptr)
                                       return;

                                   if (! answered)
                                       safeThis->showInfoWindow ("No device", "No device responded at " + address + ".\nStaying on the current device.");

                                   safeThis->connectionSettled(); });
}

void ZNVEditor::connectionSettled()
{
    connecting = false;
    updateStatus();
    rebuildPresetPanel();
}
