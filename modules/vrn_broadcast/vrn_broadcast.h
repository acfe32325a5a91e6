/*******************************************************************************
 BEGIN_JUCE_MODULE_DECLARATION

  ID:                 vrn_broadcast
  vendor:             Varnholt Audio Works
  version:            2.5.0
  name:               Finds units on the local network by UDP broadcast
  description:        Finds units on the local network by UDP broadcast
  license:            GPL-3.0-or-later
  dependencies:       juce_core, juce_events, juce_data_structures

 END_JUCE_MODULE_DECLARATION
*******************************************************************************/

#pragma once
#define VRN_BROADCAST_H_INCLUDED

#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>
#include <juce_data_structures/juce_data_structures.h>

#include "vrn_broadcast/Broadcast.h"
