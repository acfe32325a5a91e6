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
    { "within half the finest step above the value sent", { 128.004f, false, queuedAt + 10 }, true, false },
    { "within half the finest step below the value sent", { 127.996f, false, queuedAt + 10 }, true, false },
    { "a whole step away is another value", { 128.01f, false, queuedAt + 10 }, false, true },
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
        guard.changeQueued (knob, queuedValue, queuedAt);

        EXPECT_EQ (guard.admitsReport (knob, c.first.value, c.first.winsAtOnce, c.first.atMs), c.firstAdmitted);
        EXPECT_EQ (! guard.admitsReport (knob, 90.0f, false, c.first.atMs), c.heldAfterwards);
        EXPECT_TRUE (guard.admitsReport (knob + 1, 90.0f, false, c.first.atMs)) << "the other knobs are free";
    }
}

TEST (KnobChangeGuard, NothingQueuedHoldsNothingAndEveryKnobHasItsOwnHold)
{
    KnobChangeGuard guard;
    EXPECT_TRUE (guard.admitsReport (knob, 90.0f, false, queuedAt));

    guard.changeQueued (3, 42, queuedAt);
    guard.changeQueued (22, 1, queuedAt);
    guard.changeQueued (23, 1, queuedAt); // no such knob
    guard.changeQueued (-1, 1, queuedAt);

    EXPECT_TRUE (guard.admitsReport (knob, 90.0f, false, queuedAt + 1));
    EXPECT_FALSE (guard.admitsReport (3, 41.0f, false, queuedAt + 1));
    EXPECT_FALSE (guard.admitsReport (22, 0.0f, false, queuedAt + 1));
    EXPECT_TRUE (guard.admitsReport (23, 0.0f, false, queuedAt + 1));
    EXPECT_TRUE (guard.admitsReport (-1, 0.0f, false, queuedAt + 1));
}

TEST (KnobChangeGuard, ANewerChangeReplacesTheHoldAndStartsItsOwnTime)
{
    KnobChangeGuard guard;
    guard.changeQueued (knob, queuedValue, queuedAt);
    guard.changeQueued (knob, 50, queuedAt + 1000);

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
        guard.changeQueued (knob, 90, queuedAt);

        // ...while a host's thread may change another knob at the same moment.
        std::thread host ([&]
                          { guard.changeQueued (1, 30, queuedAt); });
        host.join();

        {
            const KnobChangeGuard::ApplyingUnitReports nested (guard);
        }

        guard.changeQueued (2, 90, queuedAt);
    }

    EXPECT_TRUE (guard.admitsReport (knob, 91.0f, false, queuedAt + 10)) << "the unit's own value holds nothing back";
    EXPECT_TRUE (guard.admitsReport (2, 91.0f, false, queuedAt + 10)) << "still the unit's after a nested scope ended";
    EXPECT_FALSE (guard.admitsReport (1, 31.0f, false, queuedAt + 10)) << "the host's change is held";

    guard.changeQueued (knob, queuedValue, queuedAt);
    EXPECT_FALSE (guard.admitsReport (knob, 90.0f, false, queuedAt + 10)) << "after the scope, changes are ours again";
}

TEST (KnobChangeGuard, ReportsOnTheScaleValuesAreSentOn)
{
    struct ScaleCase
    {
        int id;
        float reported;
        bool dualMono;
        float onSentScale;
    };

    const ScaleCase scaleCases[] = {
        { 5, 1.0f, false, 255.0f }, // Autogain is reported as a switch, sent times 255
        { 5, 0.0f, true, 0.0f },
        { 14, 1.0f, false, 1.0f }, // Bypass and Dual Mono as they are
        { 22, 1.0f, true, 1.0f },
        { 10, 7.0f, false, 7.0f },  // Mode as the knob's 0 to 10...
        { 10, 7.0f, true, 19.0f },  // ...sent with 12 added in dual mono
        { 10, 19.0f, true, 19.0f }, // a unit that echoes the 12
        { 10, 19.0f, false, 7.0f },
        { 10, 12.0f, true, 12.0f },
        { 10, 22.0f, false, 10.0f },
        { 6, 5.0f, false, 5.0f },     // Meter Image counts from 1 both ways
        { 0, 127.5f, false, 127.5f }, // the rest as reported, unrounded
        { 7, 9.0f, true, 9.0f },
    };

    for (const auto& c : scaleCases)
        EXPECT_FLOAT_EQ (VRN::reportOnSentScale (c.id, c.reported, c.dualMono), c.onSentScale)
            << "id " << c.id << ", reported " << c.reported << (c.dualMono ? ", dual mono" : "");
}
