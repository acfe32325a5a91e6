#pragma once

#include "MeterNeedle.h"

namespace VRN
{
// The needle of this unit's meters: white, jumping to each new reading at the
// next tick, with the unit's compression reading mapped onto the faces' VU
// scale.
class ZNVMeterNeedle : public MeterNeedle
{
public:
    ZNVMeterNeedle();

    // v is the unit's raw reading (COMP or "COMP_R"); 800 steps make one dB.
    float valueToAngle (float v) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZNVMeterNeedle)
};
} // namespace VRN
