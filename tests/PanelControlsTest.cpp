/*
 * Tests the editor's panel controls as JUCE components built off-screen: the film-strip look that
 * draws knobs, the slider whose override LED follows a flag child in its parameter's ValueTree,
 * the labelled slider and combo box bound to state properties or parameters, the settings column
 * that stacks them in group boxes, and the settings window that hides on close. Changes from a
 * control to the state are checked at once after a synchronous notification. Changes from the tree
 * to a control are checked only after TestSupport::runMessageLoopUntil has pumped messages.
 * settingsParameters supplies the layouts and adds the brightness parameter only when asked.
 */
#include "device/StateIdentifiers.h"
#include "editor/controls/DeviceSettingsComponent.h"
#include "editor/controls/LabeledComboBox.h"
#include "editor/controls/LabeledSlider.h"
#include "editor/controls/LookAndFeelSlider.h"
#include "editor/controls/SettingsWindow.h"
#include "editor/controls/SliderWithOverrideLED.h"
#include "support/BareProcessor.h"
#include "support/MessageLoop.h"
#include "support/Rendering.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace StateIdentifiers;
using TestSupport::coloursMatch;

namespace
{
// Side in pixels of each square frame in the strips built below; the pixel positions probed in the
// film-strip tests are chosen against it.
constexpr int frameSide = 10;

// The colour of film-strip frame i: each frame has its own red and green.
juce::Colour frameColour (int i)
{
    // Red is i and green is 255 - i, so frames 0 to 179 each get a different colour that still
    // fits in a byte, and the fixed blue sets every frame apart from the black rows.
    return juce::Colour ((juce::uint8) i, (juce::uint8) (255 - i), (juce::uint8) 0x40);
}

// A strip of frames of frameSide x frameSide, each filled with its own colour,
// plus extraRows of black below the last frame.
juce::Image colouredFilmStrip (int frames, int extraRows = 0)
{
    // The image starts cleared to transparent and is then filled black, so the extra rows below
    // the last frame are opaque.
    juce::Image strip (juce::Image::ARGB, frameSide, frames * frameSide + extraRows, true);
    juce::Graphics g (strip);
    g.fillAll (juce::Colours::black);

    for (int i = 0; i < frames; ++i)
    {
        g.setColour (frameColour (i));
        g.fillRect (0, i * frameSide, frameSide, frameSide);
    }

    return strip;
}

// The knob drawn at twice the frame's size, with x and y that the look must ignore.
juce::Image drawKnob (LookAndFeelSlider& look, juce::Slider& slider)
{
    juce::Image canvas (juce::Image::ARGB, 40, 40, true);
    juce::Graphics g (canvas);
    // The knob is asked for at (7, 9), 20 x 20, with slider position 0.5, yet the cases expect
    // different frames for different slider values, so the frame must come from the slider's own
    // value and not from the position argument.
    look.drawRotarySlider (g, 7, 9, 2 * frameSide, 2 * frameSide, 0.5f, 0.0f, 1.0f, slider);
    return canvas;
}

juce::AudioProcessorValueTreeState::ParameterLayout settingsParameters (bool withBrightness)
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    // Meter image choice with 21 values from 0 to 20, which match the 21 combo box items added in
    // the combo box test.
    layout.add (std::make_unique<juce::AudioParameterInt> (juce::ParameterID { "6", 1 }, "Meter Image", 0, 20, 0));

    if (withBrightness)
        layout.add (std::make_unique<juce::AudioParameterInt> (juce::ParameterID { "7", 1 }, "Display Brightness", 0, 15, 8));

    return layout;
}
} // namespace

struct FrameCase
{
    double minimum, maximum, value;
    int expectedFrame;
};

TEST (LookAndFeelSlider, ShowsTheFrameOfTheSlidersValue)
{
    // The expected frame is the value's share of the range times 179, the last index of 180
    // frames, cut down to a whole number: value 1 of 255 gives 0.7 and so frame 0, and 5 of 10
    // gives the same frame 89 as 127.5 of 255.
    const FrameCase cases[] = {
        { 0.0, 255.0, 0.0, 0 },
        { 0.0, 255.0, 255.0, 179 },
        { 0.0, 255.0, 127.5, 89 }, // 0.5 x 179 = 89.5, truncated
        { 0.0, 255.0, 1.0, 0 },
        { 0.0, 10.0, 5.0, 89 },
        { 0.0, 10.0, 10.0, 179 },
    };

    for (auto extraRows : { 0, 5 }) // a strip a little taller than its frames keeps 180 frames
    {
        LookAndFeelSlider look;
        // With 5 extra rows the strip is 1805 pixels tall, and the cases still expect the same
        // frames, so the leftover rows must neither add a frame nor shift the others.
        look.setFilmStrip (colouredFilmStrip (180, extraRows));

        for (const auto& c : cases)
        {
            juce::Slider slider;
            slider.setRange (c.minimum, c.maximum);
            slider.setValue (c.value, juce::dontSendNotification);
            const auto canvas = drawKnob (look, slider);

            const auto where = "range " + juce::String (c.maximum) + ", value " + juce::String (c.value);
            // Pixel (10, 10) lies inside the frame drawn at twice its size from the origin, and
            // its red channel equals the frame index, which the failure message prints.
            EXPECT_TRUE (coloursMatch (canvas.getPixelAt (10, 10), frameColour (c.expectedFrame)))
                << where << ": expected frame " << c.expectedFrame << ", got red " << (int) canvas.getPixelAt (10, 10).getRed();
            EXPECT_TRUE (coloursMatch (canvas.getPixelAt (1, 1), frameColour (c.expectedFrame))) << where << ": drawn from (0, 0)";
            // (25, 25) lies outside the 20 x 20 area the knob was asked to fill, so any paint
            // there means the knob was drawn larger or was moved by the x and y that should be
            // ignored.
            EXPECT_EQ (canvas.getPixelAt (25, 25).getAlpha(), 0) << where << ": drawn at the size passed";
        }
    }
}

TEST (LookAndFeelSlider, DrawsNothingWithoutUsableStrip)
{
    // A null image and a strip that is wider than it is tall, which holds no square frame; both
    // must leave the canvas transparent.
    const juce::Image strips[] = { juce::Image(), juce::Image (juce::Image::ARGB, 30, 10, true) };

    for (const auto& strip : strips)
    {
        LookAndFeelSlider look;
        look.setFilmStrip (strip);
        juce::Slider slider;
        slider.setRange (0.0, 255.0);
        EXPECT_EQ (drawKnob (look, slider).getPixelAt (5, 5).getAlpha(), 0);
    }
}

TEST (LookAndFeelSlider, SharesTheStripsPixels)
{
    const auto strip = colouredFilmStrip (180);
    LookAndFeelSlider look;
    look.setFilmStrip (strip);
    // juce::Image shares its pixel data through a reference count, so a count of 2 shows the look
    // keeps the test's strip itself rather than a copy of its pixels.
    EXPECT_EQ (strip.getReferenceCount(), 2);
}

class SliderWithOverrideLEDTest : public testing::Test
{
protected:
    // Parameter node the knob watches; appending or changing its MANUAL_OVERRIDE child is what
    // should light the LED.
    juce::ValueTree param { "PARAM", { { "id", "0" }, { "value", 10.0 } } };

    static juce::ValueTree overrideFlag (bool overridden)
    {
        // The flag child uses MANUAL_OVERRIDE both as its type and as the name of the boolean
        // property.
        return juce::ValueTree (MANUAL_OVERRIDE, { { MANUAL_OVERRIDE, overridden } });
    }

    static void expectOverridden (VRN::SliderWithOverrideLED& knob, bool overridden, const char* when)
    {
        // Child 1 is taken as the LED; the ASSERT ends this helper before a missing child could be
        // dereferenced.
        auto* led = knob.getChildComponent (1);
        ASSERT_NE (led, nullptr);
        EXPECT_EQ (led->isVisible(), overridden) << when;
        EXPECT_EQ (knob.slider.isEnabled(), ! overridden) << when;

        if (overridden)
        {
            // On a 128 x 113 knob the 10 x 10 LED leaves 2 pixels to the right edge (116 + 10 =
            // 126) and 2 to the bottom edge (101 + 10 = 111).
            EXPECT_EQ (led->getBounds(), juce::Rectangle<int> (116, 101, 10, 10)) << when;
        }
    }
};

TEST_F (SliderWithOverrideLEDTest, FollowsTheUnitsOverrideFlag)
{
    VRN::SliderWithOverrideLED knob (param);
    knob.setSize (128, 113);
    expectOverridden (knob, false, "at start");

    // Before this the tree has no flag child, so the knob must notice a child being added and not
    // only a property changing.
    param.appendChild (overrideFlag (true), nullptr);
    expectOverridden (knob, true, "after the unit's first report of an override");

    param.getChildWithName (MANUAL_OVERRIDE).setProperty (MANUAL_OVERRIDE, false, nullptr);
    expectOverridden (knob, false, "after the override ended");

    param.getChildWithName (MANUAL_OVERRIDE).setProperty (MANUAL_OVERRIDE, true, nullptr);
    expectOverridden (knob, true, "after a second override");

    param.setProperty ("value", 99.0, nullptr);
    // Changes to the parameter's value and to an unrelated property of the flag child must leave
    // the override shown.
    param.getChildWithName (MANUAL_OVERRIDE).setProperty ("other", 1, nullptr);
    expectOverridden (knob, true, "after changes of other properties");
}

TEST_F (SliderWithOverrideLEDTest, ShowsAnOverrideReportedBeforeItWasMade)
{
    param.appendChild (overrideFlag (true), nullptr);
    VRN::SliderWithOverrideLED knob (param);
    knob.setSize (128, 113);
    expectOverridden (knob, true, "editor opened during an override");
}

TEST_F (SliderWithOverrideLEDTest, InvalidParameterTreeNeverLights)
{
    // A default ValueTree is invalid; the knob must still build, and it must stay unlit and
    // enabled.
    VRN::SliderWithOverrideLED knob { juce::ValueTree() };
    knob.setSize (128, 113);
    expectOverridden (knob, false, "without a parameter tree");
}

TEST_F (SliderWithOverrideLEDTest, TakesOverrideChangesFromAnotherThread)
{
    // The flag exists before the knob, so the writer only changes a property, and the knob must
    // react to that change although it is made off the message thread.
    param.appendChild (overrideFlag (false), nullptr);
    VRN::SliderWithOverrideLED knob (param);
    knob.setSize (128, 113);

    std::atomic<bool> written { false };
    // The lambda captures its own ValueTree handle to the flag child by value and reports that it
    // has finished through the atomic, which the loop's condition reads.
    std::thread writer ([flag = param.getChildWithName (MANUAL_OVERRIDE), &written]() mutable
                        {
                            flag.setProperty (MANUAL_OVERRIDE, true, nullptr);
                            written = true; });

    // The writer waits for the message thread, so the loop runs until it is done.
    const auto finished = TestSupport::runMessageLoopUntil ([&]
                                                            { return written.load(); },
                                                            20000);
    writer.join();
    // The ASSERT comes after join, because returning from the test while the writer is still
    // joinable would end the program in std::thread's destructor.
    ASSERT_TRUE (finished);
    expectOverridden (knob, true, "after a change on another thread");
}

TEST (LabeledSlider, StateBoundSliderMirrorsItsProperty)
{
    TestSupport::BareProcessor processor;
    auto& state = processor.state.state;
    // Bound to the state tree's BALANCE property rather than to a parameter; its label is expected
    // to read BALANCE.
    LabeledSlider balance (BALANCE, processor.state);

    EXPECT_EQ (balance.getText(), "BALANCE");

    balance.slider.setValue (7.0, juce::sendNotificationSync);
    ASSERT_TRUE (state.hasProperty (BALANCE));
    // The property is stored as a double even though the slider's text box shows whole numbers.
    EXPECT_TRUE (state[BALANCE].isDouble());
    EXPECT_EQ ((double) state[BALANCE], 7.0) << "the user's change is written at once";

    state.setProperty (BALANCE, 3, nullptr);
    EXPECT_TRUE (TestSupport::runMessageLoopUntil ([&]
                                                   { return balance.slider.getValue() == 3.0; }))
        << "the tree's change moves the slider after the message loop ran";

    // Removing the property sends the slider back to 0, and that 0 is then written into the tree
    // again, which is what the loop waits for.
    state.removeProperty (BALANCE, nullptr);
    EXPECT_TRUE (TestSupport::runMessageLoopUntil ([&]
                                                   { return state.hasProperty (BALANCE); }));
    EXPECT_EQ (balance.slider.getValue(), 0.0);
    EXPECT_EQ ((double) state[BALANCE], 0.0) << "a removed property is written back as 0";

    EXPECT_EQ (balance.slider.getTextFromValue (7.4), "7") << "the text box shows whole numbers";
}

TEST (LabeledSlider, ParameterBoundSliderDrivesItsParameter)
{
    TestSupport::BareProcessor processor (settingsParameters (true));
    auto& brightness = *processor.state.getParameter ("7");
    // The third argument is the label text; it must not become a state property, which is checked
    // below.
    LabeledSlider slider (brightness, processor.state, "Brightness Screen & LED");

    EXPECT_EQ (slider.getText(), "Brightness Screen & LED");
    EXPECT_EQ (slider.slider.getMaximum(), 15.0);
    // The range and the starting value come from the parameter: maximum 15, default 8.
    EXPECT_EQ (slider.slider.getValue(), 8.0);

    slider.slider.setValue (12.0, juce::sendNotificationSync);
    // convertFrom0to1 turns the normalized value back into 12, so the slider sets the parameter in
    // the parameter's own units.
    EXPECT_EQ (brightness.convertFrom0to1 (brightness.getValue()), 12.0f);
    EXPECT_FALSE (processor.state.state.hasProperty ("Brightness Screen & LED"));

    slider.setSize (220, 80);
    // The slider is inset 10 pixels on every side of its 220 x 80 component.
    EXPECT_EQ (slider.slider.getBounds(), juce::Rectangle<int> (10, 10, 200, 60));
}

TEST (LabeledComboBox, BindsItsBoxToTheParameter)
{
    TestSupport::BareProcessor processor (settingsParameters (false));
    auto& meterImage = *processor.state.getParameter ("6");
    LabeledComboBox chooser ("Change VU Meter Image", meterImage);

    EXPECT_EQ (chooser.comboBox.getName(), "Change VU Meter Image");
    EXPECT_EQ (chooser.getText(), "Change VU Meter Image");

    // Item IDs 1 to 21 stand against parameter values 0 to 20; the item text plays no part in the
    // binding.
    for (int i = 1; i <= 21; ++i)
        chooser.comboBox.addItem (" ", i);

    chooser.comboBox.setSelectedId (6, juce::sendNotificationSync);
    // Selecting ID 6 sets the parameter to 5, which is the ID less one.
    EXPECT_EQ (meterImage.convertFrom0to1 (meterImage.getValue()), 5.0f);

    chooser.setSize (220, 80);
    // The combo box is inset 20 pixels on every side of its 220 x 80 component.
    EXPECT_EQ (chooser.comboBox.getBounds(), juce::Rectangle<int> (20, 20, 180, 40));
}

TEST (DeviceSettingsComponent, LaysOutItsControlsInOneColumn)
{
    TestSupport::BareProcessor processor (settingsParameters (true));
    DeviceSettingsComponent settings (processor.state);
    settings.addItem (std::make_unique<LabeledComboBox> ("Change VU Meter Image", *processor.state.getParameter ("6")));
    settings.addItem (std::make_unique<LabeledSlider> (BALANCE, processor.state));
    settings.setSize (400, 300);

    // Brightness exists in this layout, so the component's own brightness group comes before the
    // two items added here.
    const char* titles[] = { "Brightness Screen & LED", "Change VU Meter Image", "BALANCE" };
    ASSERT_EQ (settings.getNumChildComponents(), 3);

    for (int i = 0; i < 3; ++i)
    {
        auto* group = dynamic_cast<juce::GroupComponent*> (settings.getChildComponent (i));
        ASSERT_NE (group, nullptr);
        EXPECT_EQ (group->getText(), titles[i]);
        // Each group is 220 x 80 at x 95, with rows starting at y 10 and stepping by 90, which
        // leaves 10 pixels between groups: y 10, 100 and 190.
        EXPECT_EQ (group->getBounds(), juce::Rectangle<int> (95, 10 + i * 90, 220, 80)) << titles[i];
    }
}

TEST (DeviceSettingsComponent, WithoutBrightnessStartsWithTheEditorsItems)
{
    TestSupport::BareProcessor processor (settingsParameters (false));
    DeviceSettingsComponent settings (processor.state);
    // Without brightness in the layout, the component adds nothing of its own.
    EXPECT_EQ (settings.getNumChildComponents(), 0);

    settings.addItem (std::make_unique<LabeledSlider> (BALANCE, processor.state));
    settings.setSize (400, 300);
    EXPECT_EQ (settings.getChildComponent (0)->getBounds(), juce::Rectangle<int> (95, 10, 220, 80));
}

TEST (DisplaySettingsWindow, CloseHidesTheWindowAndKeepsItsTabs)
{
    SettingsWindow window;
    EXPECT_EQ (window.getName(), "Settings");
    EXPECT_FALSE (window.isVisible());
    EXPECT_FALSE (window.isOnDesktop()) << "on the desktop only once shown";
    EXPECT_EQ (window.getContentComponent(), window.tabs.get());

    juce::Component deviceSettings;
    // The last argument, false, keeps the tabs from deleting a component that lives on the test's
    // stack.
    window.tabs->addTab ("Device Settings", juce::Colour (0xff555555), &deviceSettings, false);

    window.show();
    EXPECT_TRUE (window.isOnDesktop());
    // Called directly, as the title bar's close button would call it; the window must only hide,
    // so it can be shown again with the same tabs.
    window.closeButtonPressed();
    EXPECT_FALSE (window.isVisible());

    window.show();
    EXPECT_TRUE (window.isVisible());
    EXPECT_EQ (window.getContentComponent(), window.tabs.get());
    ASSERT_EQ (window.tabs->getNumTabs(), 1);
    EXPECT_EQ (window.tabs->getTabContentComponent (0), &deviceSettings);
}
