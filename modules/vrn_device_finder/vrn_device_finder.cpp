#include "vrn_device_finder.h"

#include "vrn_device_finder/DeviceFinder.cpp"
