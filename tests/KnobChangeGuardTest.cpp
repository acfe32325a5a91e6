#include "core/KnobChangeGuard.h"
#include "core/DeviceValue.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
using VRN::KnobChangeGuard;

constexpr std::int64_t queuedAt = 1000000;
constexpr int knob = 0;
constexpr int queuedValue = 128;
constexpr std::int64_t deadline = queuedAt + KnobChangeGuard::holdMs;

struct Report
{
    float value;
    bool winsAtOnce;
    std::int64_t atMs;
};

struct Case
{
    const char* what;
    Report first;
    bool firstAdmitted;
    bool heldAfterwards; // whether an older report (90) is still held back after the first
};

// 128 queued for knob 0, then the first report, then the older report of 90.
const Case cases[] = {
    { "an older report is held back", { 90.0f, false, queuedAt + 10 }, false, true },
    { "the report of the queued value ends the hold", { 128.0f, false, queuedAt + 10 }, true, false },
    { "one step below the value sent is another value", { 127.0f, false, queuedAt + 10 }, false, true },
    { "one step above the value sent is another value", { 129.0f, false, queuedAt + 10 }, false, true },
    { "up to the deadline the hold stays", { 90.0f, false, deadline - 1 }, false, true },
    { "the deadline ends the hold", { 90.0f, false, deadline }, true, false },
    { "an overridden report wins at once", { 90.0f, true, queuedAt + 10 }, true, false },
};
} // namespace

TEST (KnobChangeGuard, TableOfReportsAfterAQueuedChange)
{
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        KnobChangeGuard guard;
        guard.changeQueued (knob, queuedValue, (float) queuedValue, queuedAt);

        EXPECT_EQ (guard.admitsReport (knob, c.first.value, c.first.winsAtOnce, c.first.atMs), c.firstAdmitted);
        EXPECT_EQ (! guard.admitsReport (knob, 90.0f, false, c.first.atMs), c.heldAfterwards);
        EXPECT_TRUE (guard.admitsReport (knob + 1, 90.0f, false, c.first.atMs)) << "the other knobs are free";
    }
}

TEST (KnobChangeGuard, NothingQueuedHoldsNothingAndEveryKnobHasItsOwnHold)
{
    KnobChangeGuard guard;
    EXPECT_TRUE (guard.admitsReport (knob, 90.0f, false, queuedAt));

    guard.changeQueued (3, 42, 42.0f, queuedAt);
    guard.changeQueued (22, 1, 1.0f, queuedAt);
    guard.changeQueued (23, 1, 1.0f, queuedAt); // no such knob
    guard.changeQueued (-1, 1, 1.0f, queuedAt);

    EXPECT_TRUE (guard.admitsReport (knob, 90.0f, false, queuedAt + 1));
    EXPECT_FALSE (guard.admitsReport (3, 41.0f, false, queuedAt + 1));
    EXPECT_FALSE (guard.admitsReport (22, 0.0f, false, queuedAt + 1));
    EXPECT_TRUE (guard.admitsReport (23, 0.0f, false, queuedAt + 1));
    EXPECT_TRUE (guard.admitsReport (-1, 0.0f, false, queuedAt + 1));
}

TEST (KnobChangeGuard, ANewerChangeReplacesTheHoldAndStartsItsOwnTime)
{
    KnobChangeGuard guard;
    guard.changeQueued (knob, queuedValue, (float) queuedValue, queuedAt);
    guard.changeQueued (knob, 50, 50.0f, queuedAt + 1000);

    EXPECT_FALSE (guard.admitsReport (knob, 128.0f, false, queuedAt + 1010)) << "the report of the first change is older now";
    EXPECT_FALSE (guard.admitsReport (knob, 90.0f, false, deadline + 10)) << "the newer change's own time runs";
    EXPECT_TRUE (guard.admitsReport (knob, 50.0f, false, queuedAt + 1020));
    EXPECT_TRUE (guard.admitsReport (knob, 90.0f, false, queuedAt + 1030));
}

TEST (KnobChangeGuard, ChangesMadeWhileApplyingTheUnitsReportsAreTheUnitsOnThatThreadOnly)
{
    KnobChangeGuard guard;

    {
        const KnobChangeGuard::ApplyingUnitReports applying (guard);

        // The unit's value set on a parameter comes back as a change on this thread...
        guard.changeQueued (knob, 90, 90.0f, queuedAt);

        // ...while a host's thread may change another knob at the same moment.
        std::thread host ([&]
                          { guard.changeQueued (1, 30, 30.0f, queuedAt); });
        host.join();

        {
            const KnobChangeGuard::ApplyingUnitReports nested (guard);
        }

        guard.changeQueued (2, 90, 90.0f, queuedAt);
    }

    EXPECT_TRUE (guard.admitsReport (knob, 91.0f, false, queuedAt + 10)) << "the unit's own value holds nothing back";
    EXPECT_TRUE (guard.admitsReport (2, 91.0f, false, queuedAt + 10)) << "still the unit's after a nested scope ended";
    EXPECT_FALSE (guard.admitsReport (1, 31.0f, false, queuedAt + 10)) << "the host's change is held";

    guard.changeQueued (knob, queuedValue, (float) queuedValue, queuedAt);
    EXPECT_FALSE (guard.admitsReport (knob, 90.0f, false, queuedAt + 10)) << "after the scope, changes are ours again";
}

TEST (KnobChangeGuard, TheUnitsConfirmationOfEveryKindOfChangeEndsItsHold)
{
    // A change is sent on the unit's scale and reported back on the unit's own:
    // for the knobs whose two scales differ, the report that confirms the change
    // must be recognised, or every such change would hold the unit's reports
    // back for the whole hold time.
    struct Confirmation
    {
        const char* what;
        int id;
        float plain;
        bool dualMono;
        float reported;
    };

    const Confirmation confirmations[] = {
        { "Autogain on, sent as 255, reported as a switch", 5, 1.0f, false, 1.0f },
        { "Mode in dual mono, sent with the 12 and reported without it", 10, 7.0f, true, 7.0f },
        { "Mode in dual mono, reported with the 12 echoed", 10, 7.0f, true, 19.0f },
        { "Meter Image, counted from 1 both ways", 6, 4.0f, false, 5.0f },
        { "Attack, a value with a fraction, sent rounded", 0, 127.6f, false, 128.0f },
    };

    for (const auto& c : confirmations)
    {
        SCOPED_TRACE (c.what);
        KnobChangeGuard guard;
        guard.changeQueued (c.id, VRN::toDeviceValue (juce::String (c.id), c.plain, c.dualMono), c.plain, queuedAt);

        EXPECT_TRUE (guard.admitsReport (c.id, VRN::reportOnSentScale (c.id, c.reported, c.dualMono), false, queuedAt + 10));
    }

    // The same reports of a change the other way are older reports: held back.
    KnobChangeGuard guard;
    guard.changeQueued (5, VRN::toDeviceValue ("5", 0.0f, false), 0.0f, queuedAt);
    EXPECT_FALSE (guard.admitsReport (5, VRN::reportOnSentScale (5, 1.0f, false), false, queuedAt + 10)) << "Autogain switched off, reported on";
}

TEST (KnobChangeGuard, TellsOfAChangeQueuedAfterAReportWasAdmitted)
{
    KnobChangeGuard guard;
    guard.changeQueued (knob, queuedValue, 128.0f, queuedAt);
    ASSERT_TRUE (guard.admitsReport (knob, 128.0f, false, queuedAt + 10));
    EXPECT_FALSE (guard.changeQueuedMeanwhile (knob).has_value()) << "the confirmed change is over";

    // A host's change lands between the admission of the unit's older report and its write.
    ASSERT_TRUE (guard.admitsReport (knob, 90.0f, false, queuedAt + 20));
    std::thread host ([&]
                      { guard.changeQueued (knob, 100, 99.7f, queuedAt + 21); });
    host.join();

    ASSERT_TRUE (guard.changeQueuedMeanwhile (knob).has_value());
    EXPECT_FLOAT_EQ (*guard.changeQueuedMeanwhile (knob), 99.7f) << "the host's value on the parameter's own scale";
    EXPECT_FALSE (guard.admitsReport (knob, 90.0f, false, queuedAt + 30)) << "and it is held like any change";
    EXPECT_FALSE (guard.changeQueuedMeanwhile (knob + 1).has_value());
}
