// The front panel's frame: construction, layout, the knobs and buttons, and teardown.

#include "ZNVEditor.h"

#include "../../core/PluginProcessor.h"
#include "../../device/StateIdentifiers.h"
#include "../controls/DeviceSettingsComponent.h"
#include "../controls/LabeledComboBox.h"
#include "../controls/LabeledSlider.h"
#include "../controls/LookAndFeelSlider.h"
#include "../controls/SettingsWindow.h"
#include "../controls/SliderWithOverrideLED.h"
#include "../images/BackgroundImage.h"
#include "../images/ZNVImageManager.h"
#include "../meters/StatusStrip.h"
#include "../meters/VUMeterComponent.h"
#include "../meters/ZNVMeterMenuItem.h"
#include "../meters/ZNVMeterNeedle.h"
#include "../presets/PresetPanel.h"
#include "../windows/EditorColours.h"
#include "ConnectionStatus.h"

#include "PanelFont.h"
#include "PanelImages.h"

#include <cmath>

namespace
{
// Rectangles are in the panel's 1600-wide units; the second entry of each pair is the lower
// channel, which is shown only in dual mono.
const juce::Rectangle<int> presetPanelBounds { 80, 0, 1510, 50 };
const juce::Rectangle<int> vuMeterBounds[] { { 645, 103, 310, 183 }, { 645, 540, 310, 183 } };
const juce::Rectangle<int> statusStripBounds[] { { 645, 256, 310, 30 }, { 645, 693, 310, 30 } };

// The typeface is built once per process and shared by every editor.
juce::FontOptions labelFont()
{
    // The static local is built on the first call, and every later editor reuses it.
    static const auto typeface = juce::Typeface::createSystemTypefaceFor (PanelFont::RobotoCondensedBold_ttf,
                                                                          PanelFont::RobotoCondensedBold_ttfSize);
    return juce::FontOptions (typeface).withHeight (12.0f);
}

// std::round goes half away from zero, so a parameter value of 2.5 picks index 3.
int roundedIndex (float value) { return (int) std::round (value); }

void setUpLabel (juce::Label& label, juce::Component& parent)
{
    label.setFont (labelFont());
    label.setColour (juce::Label::textColourId, EditorColours::labelText);
    label.setJustificationType (juce::Justification::centred);
    parent.addAndMakeVisible (label);
}
} // namespace

ZNVEditor::ZNVEditor (VRN::PluginProcessor& p, juce::AudioProcessorValueTreeState& state) :
    apvts (state),
    processor (p),
    lookAndFeelSlider (std::make_unique<LookAndFeelSlider>()),
    settingsWindow (std::make_unique<SettingsWindow>())
{
    using namespace StateIdentifiers;

    menuImage = juce::ImageCache::getFromMemory (PanelImages::menu_button_png, PanelImages::menu_button_pngSize);
    menuDownImage = juce::ImageCache::getFromMemory (PanelImages::menu_button_down_png, PanelImages::menu_button_down_pngSize);

    // knobFilmStrip and the button images are raw pointers into imageManager's images, so
    // imageManager must outlive every knob and button that draws them.
    imageManager = std::make_shared<ZNVImageManager>();
    backgroundImage = imageManager->getBackground();
    background = std::make_unique<VRN::BackgroundImage> (*backgroundImage);
    knobFilmStrip = imageManager->knobFilmStrip.get();
    buttonLitImage = imageManager->buttonLitImage.get();
    buttonUnlitImage = imageManager->buttonUnlitImage.get();

    // The default is set only when the property is missing, so a restored state keeps its own
    // value.
    if (! apvts.state.hasProperty ("meterImageNumber"))
        apvts.state.setProperty ("meterImageNumber", 0, nullptr);

    // presetPanel and menuButton must exist before createKnobsAndButtons, which adds them as
    // children and sets the menu button's images.
    presetPanel = std::make_unique<Gui::PresetPanel> (*processor.presetManager);
    menuButton = std::make_unique<juce::ImageButton> ("MenuButton");
    createKnobsAndButtons();
    deviceSettings = std::make_unique<DeviceSettingsComponent> (apvts);
    deviceIpValue.referTo (apvts.state.getPropertyAsValue (DEVICE_IP, nullptr));

    needle1 = std::make_unique<VRN::ZNVMeterNeedle>();
    needle2 = std::make_unique<VRN::ZNVMeterNeedle>();
    vuMeter1 = std::make_unique<VUMeterComponent>();
    vuMeter2 = std::make_unique<VUMeterComponent>();

    // Parameter "6" picks the meter face; its normalised value is converted to its own range and
    // rounded to an image index.
    auto* meterImageParameter = apvts.getParameter ("6");
    const auto startIndex = meterImageParameter != nullptr
                                ? roundedIndex (meterImageParameter->convertFrom0to1 (meterImageParameter->getValue()))
                                : 0;
    // Runs after both meters exist, because setMeterImage draws on each of them.
    setMeterImage ((float) startIndex);
    addAndMakeVisible (*vuMeter1);
    addAndMakeVisible (*vuMeter2);

    // The needles repaint their rectangle every few ticks: what lies under
    // them (a meter face scaled down from its picture, the background) is
    // kept as a ready image instead of being resampled each time.
    for (auto* still : { (juce::Component*) background.get(), (juce::Component*) vuMeter1.get(), (juce::Component*) vuMeter2.get() })
        still->setBufferedToImage (true);

    dualMono = static_cast<bool> (apvts.state[DUAL_MONO]);

    if (dualMono)
        background->dualMono = true;

    if (meterImageParameter != nullptr)
    {
        meterImageChooser = std::make_unique<LabeledComboBox> ("Change VU Meter Image", *meterImageParameter);
        auto* menu = meterImageChooser->comboBox.getRootMenu();

        for (int i = 0; i < imageManager->getNumMeterImages(); ++i)
        {
            // Item ids start at 1 because a combo box item id cannot be 0; the item's own text is
            // a single space, so the preview image is what shows.
            menu->addCustomItem (i + 1, std::make_unique<ZNVMeterMenuItem> (imageManager->getMeterPreview (i)),
                                 nullptr, " ");

            // Three columns of seven previews.
            if (i == 6 || i == 13)
                menu->addColumnBreak();
        }

        // From here on meterImageChooser is empty; deviceSettings holds the chooser.
        deviceSettings->addItem (std::move (meterImageChooser));
        // The callback swaps the meter face on every change of the parameter, and
        // sendInitialUpdate applies the current value at once.
        meterImageAttachment = std::make_unique<juce::ParameterAttachment> (
            *meterImageParameter, [this] (float value)
            { setMeterImage (value); },
            nullptr);
        meterImageAttachment->sendInitialUpdate();
    }

    balanceSlider = std::make_unique<LabeledSlider> (BALANCE, apvts);
    // Each new editor sets the balance knob to 5.0, with the notification sent asynchronously.
    balanceSlider->slider.setValue (5.0, juce::sendNotificationAsync);
    deviceSettings->addItem (std::move (balanceSlider));

    addAndMakeVisible (*needle1);
    addAndMakeVisible (*needle2);
    needle2->setVisible (dualMono);

    // false: the tab does not delete the component, which the deviceSettings member keeps owning.
    settingsWindow->tabs->addTab ("Device Settings", EditorColours::settingsTab, deviceSettings.get(), false);

    apvts.state.addListener (this);
    mouseDragValue.referTo (apvts.state.getPropertyAsValue (MOUSE_DRAG, nullptr));

    // buttons was filled from buttonLayouts in the same order, so index i of each names the same
    // button; the captured id lets handleImageButtonClick ignore every button except Dual Mono.
    for (int i = 0; i < buttons.size(); ++i)
    {
        const auto id = processor.buttonLayouts[i]->paramId.getIntValue();
        buttons[i]->onClick = [this, id]
        { handleImageButtonClick (id); };
    }

    setUpLabel (dualMonoLabel, *this);
    setUpLabel (autoGainLabel, *this);
    dualMonoLabel.setText ("Dual Mono", juce::dontSendNotification);
    autoGainLabel.setText ("Auto-Gain", juce::dontSendNotification);

    background->setVisible (true);
    menuButton->setVisible (true);
    menuButton->onClick = [this]
    { showMainMenu(); };

    setConnectedLook (ConnectionStatus::isConnected (apvts.state));

    statusStrip1 = std::make_unique<StatusStrip>();
    statusStrip2 = std::make_unique<StatusStrip>();

    for (auto* strip : { statusStrip1.get(), statusStrip2.get() })
    {
        // The strips pass clicks through to whatever lies under them.
        strip->setInterceptsMouseClicks (false, false);
        addAndMakeVisible (*strip);
    }

    statusStrip2->setVisible (dualMono);
    // Called only once both strips exist, since updateStatus writes to them.
    updateStatus();

    // Parameter "10" is Mode; its attachment refreshes the strips on every change, and
    // sendInitialUpdate fills them in straight away.
    if (auto* modeParameter = apvts.getParameter ("10"))
    {
        modeAttachment = std::make_unique<juce::ParameterAttachment> (
            *modeParameter, [this] (float)
            { updateStatus(); },
            nullptr);
        modeAttachment->sendInitialUpdate();
    }

    // Children added after the menu button (the meters, needles and strips) would otherwise cover
    // it.
    menuButton->toFront (false);
}

ZNVEditor::~ZNVEditor()
{
    // Removed first, so no tree callback reaches an editor whose members are being torn down.
    apvts.state.removeListener (this);

    // A drag cut short by the editor's end would leave MOUSE_DRAG on, and the
    // processor would go on ignoring the unit's own knobs.
    mouseDragValue = false;

    // The small windows and the address dialog would outlive the code that
    // draws them once a host unloads the plug-in after closing its editor.
    delete infoWindow.getComponent();
    delete aboutWindow.getComponent();
    delete addressDialog.getComponent();

    mainMenu.reset();
    menuButton.reset();
    // Attachments refer to the knobs' sliders and to the buttons, so they are cleared before the
    // components they are attached to are deleted.
    sliderAttachments.clear();
    buttonAttachments.clear();
    knobs.clear();
    buttons.clear();
}

void ZNVEditor::createKnobsAndButtons()
{
    addAndMakeVisible (*presetPanel);
    // The background is added before the knobs and buttons, so these are drawn over it.
    addAndMakeVisible (*background);
    addAndMakeVisible (*menuButton);

    menuButton->setImages (true, true, false,
                           menuImage, 1.0f, juce::Colours::transparentBlack,
                           menuImage, 1.0f, juce::Colours::transparentBlack,
                           menuDownImage, 1.0f, juce::Colours::transparentBlack);

    createKnobs();

    for (auto* layout : processor.buttonLayouts)
    {
        auto* button = new juce::ImageButton();
        buttonAttachments.add (new juce::AudioProcessorValueTreeState::ButtonAttachment (apvts, layout->paramId, *button));

        const auto id = layout->paramId.getIntValue();
        // Dual Mono and Autogain light up when on; Bypass is lit while off.
        const auto lightsWhenOn = id == 22 || id == 5;
        // For Bypass the images are swapped: off shows the lit image and on the unlit one.
        const auto& offImage = lightsWhenOn ? *buttonUnlitImage : *buttonLitImage;
        const auto& onImage = lightsWhenOn ? *buttonLitImage : *buttonUnlitImage;
        button->setImages (true, true, true,
                           offImage, 1.0f, juce::Colours::transparentBlack,
                           offImage, 1.0f, juce::Colours::transparentBlack,
                           onImage, 1.0f, juce::Colours::transparentBlack);
        // A click flips the toggle state, which the ButtonAttachment writes to the parameter.
        button->setClickingTogglesState (true);
        addAndMakeVisible (button);
        buttons.add (button);
    }
}

// Each knob shows its parameter's override flag from the PARAM child of the
// tree in use, so a replaced tree makes new knobs.
void ZNVEditor::createKnobs()
{
    // Attachments are cleared before the knobs, since each one holds a knob's slider.
    sliderAttachments.clear();
    knobs.clear();

    for (auto* layout : processor.knobLayouts)
    {
        const auto paramTree = apvts.state.getChildWithProperty ("id", layout->paramId);
        auto* knob = new VRN::SliderWithOverrideLED (paramTree);
        sliderAttachments.add (new juce::AudioProcessorValueTreeState::SliderAttachment (apvts, layout->paramId, knob->slider));

        knob->slider.setLookAndFeel (lookAndFeelSlider.get());
        lookAndFeelSlider->setFilmStrip (*knobFilmStrip);
        knob->slider.setSliderStyle (juce::Slider::RotaryVerticalDrag);
        knob->slider.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);

        addAndMakeVisible (knob);

        // Knobs made again for a replaced tree keep their place behind the buttons.
        if (! buttons.isEmpty())
            knob->toBehind (buttons.getFirst());

        knobs.add (knob);
    }
}

void ZNVEditor::paint (juce::Graphics& g) { g.fillAll (juce::Colours::black); }

void ZNVEditor::resized()
{
    // The background's height is the panel height minus the 50-unit preset strip at the top: 924 −
    // 50 = 874 in dual mono and 487 − 50 = 437 otherwise.
    background->setBounds (0, 50, 1600, dualMono ? 874 : 437);

    if (presetPanel != nullptr)
        presetPanel->setBounds (presetPanelBounds);

    menuButton->setBounds (15, 8, 52, 37);

    // The index is bounded by both arrays, so a layout without a knob, or a knob without a layout,
    // is skipped.
    for (int i = 0; i < knobs.size() && i < processor.knobLayouts.size(); ++i)
    {
        const auto* layout = processor.knobLayouts[i];
        knobs[i]->setBounds (layout->x, layout->y, layout->w, layout->h);
    }

    for (int i = 0; i < buttons.size(); ++i)
    {
        const auto* layout = processor.buttonLayouts[i];
        buttons[i]->setBounds (layout->x, layout->y, layout->w, layout->h);

        // The label is 90 wide, centred under the button and 18 high: a button at x 100 and width
        // 60 gets a label from x 85 to 175.
        const auto labelBounds = juce::Rectangle<int> (layout->x + layout->w / 2 - 45, layout->y + layout->h, 90, 18);

        // Only the Auto-Gain and Dual Mono buttons have a label.
        if (layout->paramId == "5")
            autoGainLabel.setBounds (labelBounds);
        else if (layout->paramId == "22")
            dualMonoLabel.setBounds (labelBounds);
    }

    // Only an open settings window is moved: on X11 placing a hidden one
    // maps it as an empty black rectangle over the screen.
    if (settingsWindow != nullptr && settingsWindow->isVisible())
        settingsWindow->setBounds (100, 100, 400, 300);

    vuMeter1->setBounds (vuMeterBounds[0]);
    needle1->setBounds (vuMeterBounds[0]);
    vuMeter2->setBounds (vuMeterBounds[1]);
    needle2->setBounds (vuMeterBounds[1]);
    vuMeter2->setVisible (dualMono);
    needle2->setVisible (dualMono);

    // The strips are made late in the constructor; this check keeps resized from touching them
    // before that. toFront keeps them above the meters and needles.
    if (statusStrip1 != nullptr)
    {
        statusStrip1->setBounds (statusStripBounds[0]);
        statusStrip1->toFront (false);
        statusStrip2->setBounds (statusStripBounds[1]);
        statusStrip2->setVisible (dualMono);
        statusStrip2->toFront (false);
    }
}

// Writes MOUSE_DRAG into the tree through mouseDragValue; mouseUp and the destructor both set it
// back to false.
void ZNVEditor::mouseDrag (const juce::MouseEvent&) { mouseDragValue = true; }

void ZNVEditor::mouseUp (const juce::MouseEvent&) { mouseDragValue = false; }

// The flag follows the button's own state rather than inverting itself: the
// button also changes when parameter "22" does (automation, a loaded preset,
// a restored state), and the layout, the tree and the unit's Mode must then
// agree with it all the same.
void ZNVEditor::handleImageButtonClick (int parameterId)
{
    // Clicks on any button other than Dual Mono do nothing here.
    if (parameterId != dualMonoParameter)
        return;

    // Without a Dual Mono button, dualMono keeps its previous value and is still written out
    // below.
    if (auto* button = buttonFor (dualMonoParameter))
        dualMono = button->getToggleState();

    // Writing DUAL_MONO into the tree is what the wrapping window listens for to resize itself to
    // the new panel height.
    apvts.state.setProperty (StateIdentifiers::DUAL_MONO, dualMono, nullptr);
    processor.dualMonoMode = dualMono;
    processor.sendModeToDevice();
}

juce::ImageButton* ZNVEditor::buttonFor (int parameterId) const
{
    // The search is bounded by both arrays and returns the first button whose layout has the id,
    // or null when none has.
    for (int i = 0; i < buttons.size() && i < processor.buttonLayouts.size(); ++i)
        if (processor.buttonLayouts[i]->paramId.getIntValue() == parameterId)
            return buttons[i];

    return nullptr;
}

void ZNVEditor::setMeterImage (float value)
{
    // When no image comes back, the meters keep their current face.
    if (const auto* image = imageManager->getMeterImage (roundedIndex (value)))
    {
        vuMeter1->setImage (*image);

        if (vuMeter2 != nullptr)
            vuMeter2->setImage (*image);
    }
}
