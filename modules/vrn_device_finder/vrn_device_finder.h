/*******************************************************************************
 BEGIN_JUCE_MODULE_DECLARATION

  ID:                 vrn_device_finder
  vendor:             Varnholt Audio Works
  version:            2.5.0
  name:               Finds the expected unit and checks it by its serial number
  description:        Finds the expected unit and checks it by its serial number
  license:            GPL-3.0-or-later
  dependencies:       juce_core, juce_events, juce_data_structures

 END_JUCE_MODULE_DECLARATION
*******************************************************************************/

#pragma once
#define VRN_DEVICE_FINDER_H_INCLUDED

#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>
#include <juce_data_structures/juce_data_structures.h>

#include <vrn_broadcast/vrn_broadcast.h>
#include <vrn_tcp_ip/vrn_tcp_ip.h>

#include "vrn_device_finder/DeviceFinder.h"
