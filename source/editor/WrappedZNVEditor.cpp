/*
 * Wraps the 1600-unit-wide front panel in the host's window and scales it uniformly to the
 * window's width, with the panel height chosen by DUAL_MONO. The constructor reads the saved scale
 * and sizes the window. resized derives the scale from the width, writes it back to the settings
 * and transforms the panel. A DUAL_MONO change, or a replaced tree, runs followDualMono, which
 * resets the aspect ratio and height and then lays the panel out again.
 */
#include "WrappedZNVEditor.h"

#include "../core/PluginProcessor.h"
#include "../device/StateIdentifiers.h"

WrappedZNVEditor::WrappedZNVEditor (VRN::PluginProcessor& p, const juce::PropertiesFile::Options& settingsOptions) :
    juce::AudioProcessorEditor (p),
    editor (p, p.apvts),
    apvts (p.apvts)
{
    addAndMakeVisible (editor);
    appProperties.setStorageParameters (settingsOptions);

    // dualMono has to be read before the constrainer and setSize, because panelHeight depends on
    // it.
    dualMono = static_cast<bool> (apvts.state[StateIdentifiers::DUAL_MONO]);

    if (auto* constrainer = getConstrainer())
        constrainer->setFixedAspectRatio ((double) panelWidth / panelHeight());

    const auto scale = EditorSettings::readScale (appProperties.getCommonSettings (true));
    setResizable (true, true);
    // For example, a saved scale of 0.5 in single mono gives a window of 800 by 243.
    setSize ((int) (panelWidth * scale), (int) (panelHeight() * scale));

    apvts.state.addListener (this);
}

WrappedZNVEditor::~WrappedZNVEditor() { apvts.state.removeListener (this); }

void WrappedZNVEditor::resized()
{
    // 0.000625 is 1/1600, so the scale is width / panelWidth: an 800-wide window gives 0.5, and
    // every resize stores it for the next editor.
    const auto scale = (float) getWidth() * 0.000625f;

    if (auto* settings = appProperties.getCommonSettings (true))
        settings->setValue (EditorSettings::scaleFactor, (double) scale);

    editor.setTransform (juce::AffineTransform::scale (scale));
    editor.setBounds (0, 0, panelWidth, panelHeight());
}

void WrappedZNVEditor::valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& property)
{
    if (property == StateIdentifiers::DUAL_MONO)
        followDualMono();
}

// A loaded preset brings its own DUAL_MONO: the window follows it as it
// follows the Dual Mono button, so panel, window and unit agree.
// A host restores its state on a thread of its own, so the window is resized
// from the message thread.
void WrappedZNVEditor::valueTreeRedirected (juce::ValueTree&)
{
    auto follow = [safeThis = juce::Component::SafePointer<WrappedZNVEditor> (this)]
    {
        // The tree is read again here because on the async path it may have changed before the
        // call runs; SafePointer skips the call if the editor is gone.
        if (safeThis != nullptr && safeThis->dualMono != static_cast<bool> (safeThis->apvts.state[StateIdentifiers::DUAL_MONO]))
            safeThis->followDualMono();
    };

    if (juce::MessageManager::existsAndIsCurrentThread())
        follow();
    else
        juce::MessageManager::callAsync (follow);
}

void WrappedZNVEditor::followDualMono()
{
    dualMono = static_cast<bool> (apvts.state[StateIdentifiers::DUAL_MONO]);
    const auto height = panelHeight();

    if (auto* constrainer = getConstrainer())
        constrainer->setFixedAspectRatio (juce::jmax (0.0, (double) panelWidth / height));

    // The width is kept and the height follows the new panel: at width 800, switching to dual mono
    // gives 0.5 × 924 = 462. resized is called directly so the panel's bounds follow even when
    // setSize finds the size unchanged.
    setSize (getWidth(), (int) ((float) getWidth() * 0.000625f * (float) height));
    resized();
}
