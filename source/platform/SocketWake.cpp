#include "SocketWake.h"

#include <sys/socket.h>

namespace Platform
{
void wakeSocketWaiters (int socketHandle)
{
    if (socketHandle < 0)
        return;

    // On an unconnected datagram socket Linux answers ENOTCONN but still marks
    // the socket shut and wakes every poll on it, which is all we want here.
    ::shutdown (socketHandle, SHUT_RDWR);
}
} // namespace Platform
