/*******************************************************************************
 BEGIN_JUCE_MODULE_DECLARATION

  ID:                 vrn_tcp_ip
  vendor:             Varnholt Audio Works
  version:            2.5.0
  name:               Short HTTP requests to a unit and TCP connection probes
  description:        Short HTTP requests to a unit and TCP connection probes
  license:            GPL-3.0-or-later
  dependencies:       juce_core, juce_events, juce_data_structures

 END_JUCE_MODULE_DECLARATION
*******************************************************************************/

#pragma once
#define VRN_TCP_IP_H_INCLUDED

#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>
#include <juce_data_structures/juce_data_structures.h>

#include "vrn_tcp_ip/TcpIp.h"
