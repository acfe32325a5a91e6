#pragma once

// FST declares the speaker list of a speaker arrangement as an open array, while
// JUCE's VST2 code (plug-in and host side alike) sizes its allocations as if
// eight speakers lay inline, as they do in the interface's original layout.
// Without the eight, every speaker arrangement that passes through JUCE's
// holder overflows its heap block. Give the struct its eight inline speakers.
#define speakers speakers[8]; t_fstSpeakerProperties vrnSpeakersBeyondEight
#include <fst/aeffectx.h>
#undef speakers

static_assert (sizeof (VstSpeakerArrangement) >= 8 * sizeof (VstSpeakerProperties),
               "VstSpeakerArrangement must hold eight speakers inline");
