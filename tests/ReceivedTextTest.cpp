#include "device/ReceivedText.h"

#include <vrn_broadcast/vrn_broadcast.h>
#include <vrn_device_finder/vrn_device_finder.h>
#include <vrn_tcp_ip/vrn_tcp_ip.h>

#include <gtest/gtest.h>

#include <string>

TEST (ReceivedText, OnlyWellFormedUtf8IsTakenAsUtf8)
{
    struct Case
    {
        std::string bytes;
        bool strict;
    };

    const Case cases[] = {
        { "plain ASCII", true },
        { "\xc3\xbc" "ber \xe2\x82\xac \xf0\x9f\x8e\x9b", true },
        { "\xc3", false },                    // cut short at the end
        { "\xd1\xd1\xd1\xd1", false },        // leads without continuations
        { "\xc0\xaf", false },                // overlong
        { "\xe0\x80\xaf", false },            // overlong
        { "\xed\xa0\x80", false },            // surrogate
        { "\xf4\x90\x80\x80", false },        // beyond U+10FFFF
        { "\xff\xfe", false },
        { "\x80", false },                    // a lone continuation
        { "\xe2\x82", false },
    };

    for (auto& c : cases)
        EXPECT_EQ (ReceivedText::isStrictUtf8 (c.bytes.data(), c.bytes.size()), c.strict) << juce::String::toHexString (c.bytes.data(), (int) c.bytes.size());
}

TEST (ReceivedText, MalformedBytesBecomeOneCharacterEach)
{
    const std::string bytes = "SNR: \"ZN\xd1\xd1\xff\"";
    const auto text = ReceivedText::fromBytes (bytes.data(), bytes.size());

    EXPECT_EQ (text.length(), (int) bytes.size());
    EXPECT_EQ (text, juce::String::fromUTF8 ("SNR: \"ZN\xc3\x91\xc3\x91\xc3\xbf\""));
}

// A unit's web server, or anyone at its address, may answer with any bytes:
// the answer's text must hold no malformed UTF-8, which the string's own
// searches would read past its end (found by fuzzing, seen under ASan).
TEST (ReceivedText, PagesAndRepliesOfMalformedBytesAreReadSafely)
{
    const std::string page = std::string ("HTTP/1.1 200 OK\r\n\r\n\xff\xd8\xd8\xd8 model ZARNOV, SNR: \"ZN00000") + "\xff\xff\xdf";
    const auto text = VRN::TcpIp::responseText (page.data(), page.size());

    EXPECT_EQ (text.length(), (int) page.size());
    EXPECT_EQ (VRN::DeviceFinder::serialFromDinfoPage (text), "Error") << "no closing quote";

    bool read = false;
    EXPECT_EQ (VRN::DeviceFinder::portFromInfoPage (text, read), -1);

    const std::string reply = "ZARM\xd1\xd1\xd1\xd1\xd1\xd1\xd1\xd1@`00.`01\"";
    const auto replyText = VRN::Broadcast::replyText (reply.c_str());
    const auto serial = VRN::Broadcast::serialFromReply (replyText);

    EXPECT_EQ (replyText.length(), (int) reply.size());
    EXPECT_TRUE (replyText.contains (serial)) << "the serial is part of its reply";
}
