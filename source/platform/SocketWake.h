#pragma once

// Waking a thread that waits on a socket, without closing the socket under it.
namespace Platform
{
// Shuts both directions of an open socket down but keeps its handle valid:
// a thread blocked waiting on it returns at once, and the handle cannot be
// reused by another file before its owner closes it. Harmless on a socket
// that is already shut down; a negative handle is ignored.
void wakeSocketWaiters (int socketHandle);
} // namespace Platform
