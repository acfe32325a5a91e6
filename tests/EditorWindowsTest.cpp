// The editor's small windows. They are desktop windows, so these tests need
// an X display (the Display tests run under Xvfb).

#include "editor/windows/AboutUs.h"
#include "editor/windows/AboutUsContent.h"
#include "editor/windows/InfoWindow.h"
#include "editor/windows/InfoWindowContent.h"

#include <gtest/gtest.h>

// Checks two small desktop windows. Each test reaches the window's content component through
// getContentComponent and a dynamic_cast, then reads its texts and button bounds. It then clicks
// the window's own button and runs the message loop, so that a SafePointer turning null proves the
// window deleted itself.
TEST (DisplayInfoWindow, ShowsItsMessageAndOkDeletesIt)
{
    // A SafePointer rather than a raw pointer, because the window deletes itself and only a
    // SafePointer can be checked for null afterwards.
    juce::Component::SafePointer<InfoWindow> window (new InfoWindow ("No device", "No device responded at 10.0.0.9.\nStaying on the current device."));

    ASSERT_NE (window, nullptr);
    EXPECT_TRUE (window->isVisible());
    EXPECT_EQ (window->getName(), "No device");
    EXPECT_TRUE (window->isAlwaysOnTop());

    auto* content = dynamic_cast<InfoWindowContent*> (window->getContentComponent());
    ASSERT_NE (content, nullptr);
    EXPECT_EQ (content->getMessage(), "No device responded at 10.0.0.9.\nStaying on the current device.");
    // The OK button is centred: 78 wide, 24 high, its top 44 pixels above the content's bottom. A
    // 400-wide content puts its left edge at 200 - 39 = 161.
    EXPECT_EQ (content->getOkButton().getBounds(), juce::Rectangle<int> (content->getWidth() / 2 - 39, content->getHeight() - 44, 78, 24));

    content->getOkButton().triggerClick();
    // Deletion after the click goes through the message loop, so 50 ms of dispatch lets it run
    // before the pointer is checked.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_EQ (window, nullptr);
}

TEST (DisplayAboutUs, ShowsVersionSerialAndThePlaceholderLink)
{
    juce::Component::SafePointer<AboutUs> window (new AboutUs ("About Us", juce::Colour (0xff30514c), "ZN00000001", "2.5.0", "Device Serial: "));

    ASSERT_NE (window, nullptr);
    EXPECT_EQ (window->getWidth(), 300);
    auto* content = dynamic_cast<AboutUsContent*> (window->getContentComponent());
    ASSERT_NE (content, nullptr);
    EXPECT_EQ (content->getVersionText(), "Version: 2.5.0");
    EXPECT_EQ (content->getSerialText(), "Device Serial: ZN00000001");
    EXPECT_EQ (content->getWebsiteLink().getButtonText(), "www.example.com");
    EXPECT_EQ (content->getWebsiteLink().getURL().getDomain(), "www.example.com");
    EXPECT_EQ (content->getCloseButton().getBounds(), juce::Rectangle<int> (112, 240, 78, 24));

    content->getCloseButton().triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_EQ (window, nullptr);
}

TEST (DisplayAboutUs, EmptySerialShowsTheLabelAlone)
{
    // No SafePointer here: nothing is checked after closeButtonPressed ends the test.
    auto* window = new AboutUs ("About Us", juce::Colour (0xff30514c), "", "2.5.0", "Device Serial: ");
    auto* content = dynamic_cast<AboutUsContent*> (window->getContentComponent());
    ASSERT_NE (content, nullptr);
    EXPECT_EQ (content->getSerialText(), "Device Serial: ");
    window->closeButtonPressed();
}
