/*
 * Holds the knob array behind one mutex: readers get copies of one knob or of the whole array, and
 * writers bump a change counter. applyPairs parses request text and feeds each valid pair through
 * setValue, so each pair takes the lock on its own and counts as one change.
 */
#include "KnobState.h"

#include <cerrno>
#include <cstdlib>
#include <vector>

namespace TestSupport
{
namespace
{
    bool isKnobId (int id) { return id >= 0 && id < KnobState::numKnobs; }

    // Accepts text only when strtod consumes all of it without a range error, so "12abc" or an
    // empty field reads as no number.
    bool readNumber (const std::string& text, double& result)
    {
        if (text.empty())
            return false;

        char* end = nullptr;
        errno = 0;
        result = std::strtod (text.c_str(), &end);
        return errno == 0 && end == text.c_str() + text.size();
    }
} // namespace

KnobState::Knob KnobState::get (int id) const
{
    std::lock_guard<std::mutex> guard (lock);
    return isKnobId (id) ? knobs[(size_t) id] : Knob {};
}

std::array<KnobState::Knob, KnobState::numKnobs> KnobState::snapshot() const
{
    std::lock_guard<std::mutex> guard (lock);
    return knobs;
}

void KnobState::setValue (int id, double value)
{
    if (! isKnobId (id))
        return;

    std::lock_guard<std::mutex> guard (lock);
    knobs[(size_t) id].value = value;
    ++changes;
}

void KnobState::setManualOverride (int id, bool overridden)
{
    if (! isKnobId (id))
        return;

    std::lock_guard<std::mutex> guard (lock);
    knobs[(size_t) id].manualOverride = overridden;
    ++changes;
}

int KnobState::applyPairs (const std::string& pairs)
{
    std::vector<std::string> fields;
    std::string::size_type start = 0;

    // The <= bound yields a field after the last slash even when it is empty: "0/127" gives "0"
    // and "127", while "0/127/" adds an empty third field.
    while (start <= pairs.size())
    {
        const auto slash = pairs.find ('/', start);
        const auto end = slash == std::string::npos ? pairs.size() : slash;
        fields.push_back (pairs.substr (start, end - start));
        start = end + 1;
    }

    int applied = 0;

    // Fields are taken two at a time, so an odd last field is dropped, and an id such as "1.5"
    // fails the integral check.
    for (size_t i = 0; i + 1 < fields.size(); i += 2)
    {
        double id = 0.0, value = 0.0;

        if (readNumber (fields[i], id) && readNumber (fields[i + 1], value) && isKnobId ((int) id) && id == (int) id)
        {
            setValue ((int) id, value);
            ++applied;
        }
    }

    return applied;
}

std::uint64_t KnobState::changeCount() const
{
    std::lock_guard<std::mutex> guard (lock);
    return changes;
}
} // namespace TestSupport
