#include "vrn_broadcast.h"

#include "vrn_broadcast/Broadcast.cpp"
