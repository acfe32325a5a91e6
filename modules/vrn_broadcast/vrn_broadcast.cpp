#include "vrn_broadcast.h"
