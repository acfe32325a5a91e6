#pragma once

#include <array>
#include <cstdint>
#include <mutex>
#include <string>

namespace TestSupport
{
// The knobs of a simulated unit as its own panel holds them: a value and a
// manual-override flag per knob id. The knob page sets them; whatever reports
// the unit's panel (its UDP data) reads them from here. Thread-safe.
class KnobState
{
public:
    static constexpr int numKnobs = 23;

    struct Knob
    {
        double value = 0.0;
        bool manualOverride = false;
    };

    Knob get (int id) const;
    std::array<Knob, numKnobs> snapshot() const;

    // Ids outside 0 to 22 are ignored, as the unit has no such knob.
    void setValue (int id, double value);
    void setManualOverride (int id, bool overridden);

    // Applies the "id/value/id/value..." text of a knob request; returns the number
    // of pairs applied. Pairs whose id or value does not read as a number are skipped.
    int applyPairs (const std::string& pairs);

    // Counts every applied change, so that a reader can tell whether to report again.
    std::uint64_t changeCount() const;

private:
    mutable std::mutex lock;
    std::array<Knob, numKnobs> knobs {};
    std::uint64_t changes = 0;
};
} // namespace TestSupport
