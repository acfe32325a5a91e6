#include "vrn_tcp_ip.h"
