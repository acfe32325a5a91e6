// The panel's reactions to the state tree: needles, dual mono, the status
// strips and the live or dimmed look of the controls.

#include "ZNVEditor.h"

#include "../../core/PluginProcessor.h"
#include "../../device/StateIdentifiers.h"
#include "../controls/SliderWithOverrideLED.h"
#include "../images/BackgroundImage.h"
#include "../meters/StatusStrip.h"
#include "../meters/VUMeterComponent.h"
#include "../meters/ZNVMeterNeedle.h"
#include "../presets/PresetPanel.h"
#include "ConnectionStatus.h"

namespace
{
const juce::Identifier compRight { "COMP_R" };
}

void ZNVEditor::valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& property)
{
    using namespace StateIdentifiers;
    const auto& root = apvts.state;

    // The needles' own timers move and repaint them; here only the target is stored.
    if (property == COMP)
        needle1->targetValue = (float) static_cast<double> (root[COMP]);

    if (property == compRight && needle2 != nullptr)
        needle2->targetValue = (float) static_cast<double> (root[compRight]);

    if (property == DUAL_MONO)
        showDualMono();

    const auto isConnectionProperty = property == DEVICE_IP || property == DEVICE_FINDER_SEARCHING
                                      || property == CONNECTION || property == UDP_CONNECTED
                                      || property == UDP_CONNECTION_REASON;

    if (isConnectionProperty)
        runOnMessageThread ([property] (ZNVEditor& editor)
                            { editor.refreshConnectionState (property); });

    if (property == UDP_CONNECTED || property == UDP_CONNECTION_REASON)
    {
        const auto reason = root[UDP_CONNECTION_REASON].toString();

        if (! static_cast<bool> (root[UDP_CONNECTED]) && reason.containsIgnoreCase ("heartbeat"))
            runOnMessageThread ([reason] (ZNVEditor& editor)
                                { editor.showConnectionLost (reason); });
    }
}

// A preset load or a restored host state replaces the whole tree: the values
// bound to the old tree move to the new one, and the panel, the processor and
// the unit follow the new tree's dual-mono setting.
// A host restores its state on a thread of its own: the values are bound to
// the new tree on the message thread, where the menu reads them.
void ZNVEditor::valueTreeRedirected (juce::ValueTree&)
{
    runOnMessageThread ([] (ZNVEditor& editor)
                        {
                            editor.deviceIpValue.referTo (editor.apvts.state.getPropertyAsValue (StateIdentifiers::DEVICE_IP, nullptr));
                            editor.mouseDragValue.referTo (editor.apvts.state.getPropertyAsValue (StateIdentifiers::MOUSE_DRAG, nullptr));
                            editor.followLoadedState(); });
}

void ZNVEditor::followLoadedState()
{
    createKnobs();

    // The Dual Mono button shows parameter "22": bring it to the loaded
    // layout, and its click handler brings the processor along.
    const auto loadedDualMono = static_cast<bool> (apvts.state[StateIdentifiers::DUAL_MONO]);

    if (auto* parameter = apvts.getParameter (juce::String (dualMonoParameter)))
        if ((parameter->getValue() >= 0.5f) != loadedDualMono)
            parameter->setValueNotifyingHost (loadedDualMono ? 1.0f : 0.0f);

    showDualMono();

    if (processor.dualMonoMode.load() != dualMono)
    {
        processor.dualMonoMode = dualMono;
        processor.sendModeToDevice();
    }

    setConnectedLook (ConnectionStatus::isConnected (apvts.state));
    updateStatus();
}

void ZNVEditor::runOnMessageThread (std::function<void (ZNVEditor&)> call)
{
    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        call (*this);
        return;
    }

    juce::MessageManager::callAsync ([safeThis = SafePointer<ZNVEditor> (this), call = std::move (call)]
                                     {
                                         if (safeThis != nullptr)
                                             call (*safeThis); });
}

void ZNVEditor::showDualMono()
{
    dualMono = static_cast<bool> (apvts.state[StateIdentifiers::DUAL_MONO]);

    for (auto* part : { (juce::Component*) vuMeter2.get(), (juce::Component*) needle2.get(), (juce::Component*) statusStrip2.get() })
        if (part != nullptr)
            part->setVisible (dualMono);

    background->dualMono = dualMono;
    background->repaint();
    resized();
}

void ZNVEditor::showConnectionLost (const juce::String& reason)
{
    showInfoWindow ("Connection lost", reason + ".\nReconnecting...");
}

void ZNVEditor::refreshConnectionState (juce::Identifier property)
{
    updateStatus();

    if (ConnectionStatus::isConnected (apvts.state))
    {
        setConnectedLook (true);
        return;
    }

    if (! ConnectionStatus::hasAddress (apvts.state) && property == StateIdentifiers::DEVICE_IP)
        rebuildPresetPanel();

    setConnectedLook (false);
}

void ZNVEditor::updateStatus()
{
    if (statusStrip1 == nullptr)
        return;

    std::optional<float> mode;

    if (auto* modeParameter = apvts.getParameter ("10"))
        mode = modeParameter->convertFrom0to1 (modeParameter->getValue());

    const auto status = connecting ? ConnectionStatus::connectingToUnit() : ConnectionStatus::fromState (apvts.state, mode);
    statusStrip1->setStatus (status.state, status.text);

    if (statusStrip2 != nullptr)
        statusStrip2->setStatus (status.state, status.text);
}

void ZNVEditor::setConnectedLook (bool connected)
{
    const auto alpha = connected ? 1.0f : 0.5f;

    for (auto* knob : knobs)
    {
        knob->setAlpha (alpha);
        knob->setEnabled (connected);
    }

    for (auto* button : buttons)
        button->setEnabled (connected);

    if (presetPanel != nullptr)
        presetPanel->setEnabled (connected);

    for (auto* part : { (juce::Component*) vuMeter1.get(), (juce::Component*) vuMeter2.get(),
                        (juce::Component*) needle1.get(), (juce::Component*) needle2.get() })
    {
        if (part != nullptr)
        {
            part->setAlpha (alpha);
            part->setEnabled (connected);
        }
    }

    background->setEnabled (connected);
}

void ZNVEditor::rebuildPresetPanel()
{
    presetPanel = std::make_unique<Gui::PresetPanel> (*processor.presetManager);
    presetPanel->setEnabled (ConnectionStatus::isConnected (apvts.state));
    addAndMakeVisible (*presetPanel);
    presetPanel->setBounds (80, 0, 1510, 50);
}
