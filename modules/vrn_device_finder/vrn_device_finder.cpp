#include "vrn_device_finder.h"
