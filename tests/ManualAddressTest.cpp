/*
 * Checks ManualAddress::isValid against a table of texts. As the cases show, digits and dots with
 * at least three dots pass, even with empty or over-255 octets, while spaces, commas, letters, a
 * port or fewer dots fail.
 */
#include "editor/ZNVEditor/ManualAddress.h"

#include <gtest/gtest.h>

TEST (ManualAddress, DigitsAndAtLeastThreeDots)
{
    const std::pair<const char*, bool> cases[] = {
        { "192.168.1.20", true },
        { "1.2.3.4", true },
        { "...", true },
        { "1.2.3.4.5", true },
        { "256.1.1.1", true },
        { "1.2.3", false },
        { " 1.2.3.4", false },
        { "1.2.3.4 ", false },
        { "1,2,3,4", false },
        { "", false },
        { "a.b.c.d", false },
        { "10.0.0.1:80", false },
    };

    for (const auto& [text, valid] : cases)
        EXPECT_EQ (ManualAddress::isValid (text), valid) << "\"" << text << "\"";
}
