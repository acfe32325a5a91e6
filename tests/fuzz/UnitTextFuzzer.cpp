// Feeds arbitrary datagrams through the text handling of the unit's data alone:
// the text of its bytes, the split into the knobs and meter texts, the parser's
// limits check, the general reading and the quick reading of the unit's plain
// knobs text. Besides crashes and hangs it stops when the quick reading takes a
// text that the general reading reads otherwise.

#include "core/DeviceJson.h"
#include "device/DatagramText.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace
{
constexpr size_t largestDatagram = 65535;

[[noreturn]] void disagree (const char* what)
{
    std::fprintf (stderr, "the quick and the general reading disagree: %s\n", what);
    std::abort();
}

void read (const juce::String& text)
{
    const auto quick = DeviceJson::readUnitKnobs (text);
    const auto parsed = DeviceJson::parseObject (text);

    if (! quick.has_value())
        return;

    auto* object = parsed.getDynamicObject();

    if (object == nullptr || ! object->hasProperty ("knobs") || object->getProperties().size() != 1)
        disagree ("a text the general reading refuses");

    DeviceJson::KnobReadings general;

    if (! DeviceJson::knobReadingsOf (object->getProperty ("knobs"), general).has_value() || general.count != quick->count)
        disagree ("the number of elements");

    for (int i = 0; i < quick->count; ++i)
    {
        const auto& a = quick->readings[(size_t) i];
        const auto& b = general.readings[(size_t) i];

        if (! juce::exactlyEqual (a.value, b.value) || a.manualOverride != b.manualOverride)
            disagree ("a reading");
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, size_t size)
{
    const auto text = DatagramText::fromBytes (reinterpret_cast<const char*> (data), std::min (size, largestDatagram));

    if (const auto parts = DatagramText::split (text))
    {
        read (parts->knobs);
        read (parts->comp);
    }

    read (text);

    // The general reading pools each object key it meets. Fuzzed keys are new
    // nearly every time, so the pool would only grow, and each input would look
    // like a leak to the fuzzer and be run a second time to check.
    juce::StringPool::getGlobalPool().garbageCollect();
    return 0;
}
