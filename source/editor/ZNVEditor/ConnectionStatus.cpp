/*
 * Turns the tree's connection properties and the Mode value into a state and a text for the status
 * strips. The conditions are checked in a fixed order: a search in progress, no address, no
 * connection, no data arriving, and only then the Mode line. isConnected applies the same
 * conditions as a single yes or no.
 */
#include "ConnectionStatus.h"

#include "../../device/StateIdentifiers.h"

#include <cmath>

namespace
{
// One line per position of the unit's Mode switch, from the gentlest
// compression to the hardest.
const char* const modeTexts[] = {
    "Mode 0: Soft 1.5:1",
    "Mode 1: Gentle 2:1",
    "Mode 2: Smooth 3:1",
    "Mode 3: Firm 4:1",
    "Mode 4: Punch 6:1",
    "Mode 5: Tight 8:1",
    "Mode 6: Hard 12:1",
    "Mode 7: Limit 20:1",
    "Mode 8: Brickwall",
    "Mode 9: Parallel blend",
    "Mode 10: Crush",
};
} // namespace

ConnectionStatus ConnectionStatus::fromState (const juce::ValueTree& root, std::optional<float> mode)
{
    using namespace StateIdentifiers;

    // This check comes first, so a search wins over every other condition, even when there is no
    // address yet.
    if (static_cast<bool> (root[DEVICE_FINDER_SEARCHING]))
        return { searching, juce::String (juce::CharPointer_UTF8 ("Searching\xe2\x80\xa6")) };

    if (! hasAddress (root))
        return { fault, "No device found" };

    if (! static_cast<bool> (root[CONNECTION]))
        return { fault, "Device unreachable" };

    if (! static_cast<bool> (root[UDP_CONNECTED]))
    {
        const auto reason = root[UDP_CONNECTION_REASON].toString();
        // The receiver's own reason is shown when it gave one; an empty reason falls back to the
        // generic text.
        return { fault, reason.isNotEmpty() ? reason : juce::String ("No data from device") };
    }

    // Without a Mode parameter, the strip is in the normal state with no text.
    if (! mode.has_value())
        return { normal, {} };

    return { normal, modeText (*mode) };
}

ConnectionStatus ConnectionStatus::connectingToUnit()
{
    return { searching, juce::String (juce::CharPointer_UTF8 ("Connecting\xe2\x80\xa6")) };
}

bool ConnectionStatus::isConnected (const juce::ValueTree& root)
{
    using namespace StateIdentifiers;

    return hasAddress (root)
           && ! static_cast<bool> (root[DEVICE_FINDER_SEARCHING])
           && static_cast<bool> (root[CONNECTION])
           && static_cast<bool> (root[UDP_CONNECTED]);
}

juce::String ConnectionStatus::modeText (float mode)
{
    const auto rounded = static_cast<int> (std::round (mode));
    // For example, 2.5 rounds to 3 ("Mode 3: Firm 4:1"), -1 is limited to Mode 0, and 14 is
    // limited to Mode 10.
    return modeTexts[juce::jlimit (0, (int) std::size (modeTexts) - 1, rounded)];
}

bool ConnectionStatus::hasAddress (const juce::ValueTree& root)
{
    // An address made only of spaces counts as no address.
    return root[StateIdentifiers::DEVICE_IP].toString().containsNonWhitespaceChars();
}
