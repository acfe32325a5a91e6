#pragma once

namespace Platform
{
// For the standalone program: SIGINT and SIGTERM ask the application to quit
// as the system's own quit request does (which saves the state first), on the
// message thread, in place of ending the program where it stands. Installed
// once per process; later calls do nothing. Call it on the message thread.
void quitNormallyOnSignals();
} // namespace Platform
