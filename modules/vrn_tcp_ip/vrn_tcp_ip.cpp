#include "vrn_tcp_ip.h"

#include "vrn_tcp_ip/TcpIp.cpp"
