/*
 * Searches the local network for units of one model by sending a fixed UDP probe to the broadcast
 * address of every local IPv4 address and collecting the replies. A cycle started by
 * broadcastToAllInterfaces queues one BroadcastJob per address on the pool. Each job runs
 * exchange, which records matching replies through recordReply into ipList and serialList under
 * listLock, and then reports to handleJobDone. The last job to report posts the cycle's list
 * snapshot and clears BROADCAST. Tree writes are made directly on the message thread and posted
 * otherwise, using copies of tree values that the listener callbacks keep current.
 */
#include "device/DiagnosticLog.h"
#include "device/ReceivedText.h"
#include "device/StateIdentifiers.h"
#include "device/TreePost.h"
#include "platform/DiscoverySocket.h"

namespace VRN
{
namespace
{
    // False when no MessageManager exists yet, so calls made before one is created take the
    // posting path.
    bool isMessageThread()
    {
        auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();
        return messageManager != nullptr && messageManager->isThisTheMessageThread();
    }

    // Overwrites an existing slot and appends otherwise, so entries past the current count keep
    // values from earlier cycles until they are overwritten.
    void putAt (juce::StringArray& list, int index, const juce::String& text)
    {
        if (index < list.size())
            list.set (index, text);
        else
            list.add (text);
    }
} // namespace

//==============================================================================
Broadcast::Broadcast (const juce::String& name, juce::ValueTree& rootTree)
    : Broadcast (name, rootTree, std::make_unique<Platform::SystemAddressTable>())
{
}

// Fills the tree copies before registering as a listener, so jobs have postTarget and treeSerial
// from the start; each broadcaster appends its own deviceIpList child, which
// publishListSnapshotAsync later refills.
Broadcast::Broadcast (const juce::String& name, juce::ValueTree& rootTree, std::unique_ptr<Platform::LocalAddressTable> table)
    : root (&rootTree)
    , deviceName (name)
    , deviceIpList (StateIdentifiers::DEVICE_IP_LIST)
    , jobPool (juce::ThreadPoolOptions {}.withThreadName ("Broadcast Pool").withNumberOfThreads (4))
    , addressTable (std::move (table))
{
    // The posted list snapshots make weak references from pool threads; making
    // the shared part now keeps them from racing to create it.
    masterReference.getSharedPointer (this);

    refreshTreeCopies();
    root->addListener (this);
    ipList.ensureStorageAllocated (10);
    root->appendChild (deviceIpList, nullptr);

    // serialList starts with five empty slots that putAt overwrites, while ipList only reserves
    // room; the two lists differ in size until more than five units are stored.
    for (int i = 0; i < 5; ++i)
        serialList.add ({});
}

// Removes every job, interrupting running ones, and retries until the pool is empty, because jobs
// use this object's lists and locks.
Broadcast::~Broadcast()
{
    root->removeListener (this);

    // Exchanges end soon after the stop request, and within maxListenMs in any
    // case; the lists and the lock must outlive every job all the same.
    if (! jobPool.removeAllJobs (true, 3000))
        while (! jobPool.removeAllJobs (true, 1000))
        {
        }

    // Cleared only after the jobs are gone, so a snapshot post still in the queue finds a null
    // weak reference and does nothing.
    masterReference.clear();
}

//==============================================================================
int Broadcast::broadcastToAllInterfaces (PostCondition stillWanted)
{
    // Two cycles would refill the same lists and both want port 4028.
    const juce::ScopedLock cycle (cycleLock);

    // After stopWaiting no new cycle starts and nothing is written to the tree.
    if (stopping.load())
        return -1;

    {
        const juce::ScopedLock sl (listLock);
        // Kept for this cycle: publishPropertyAsync copies it for writes flagged onlyWhileWanted.
        cycleStillWanted = std::move (stillWanted);
    }

    logToFile (1, "Start Broadcast To All Interfaces", VRN_LOG_SOURCE_FILE, 63, deviceName.toStdString());
    publishPropertyAsync (StateIdentifiers::BROADCAST, true);

    {
        const juce::ScopedLock sl (listLock);
        // Only the count is reset; the lists keep their old entries, and recordReply's duplicate
        // check and putAt both work from this count.
        deviceCount = 0;
    }

    publishPropertyAsync (StateIdentifiers::DEVICE_COUNT, 0);

    // Empty when the table has no rows or cannot be read; no job would then clear BROADCAST, so it
    // is done here.
    const auto addresses = collectBroadcastAddresses();

    if (addresses.empty())
    {
        publishListSnapshotAsync();
        publishPropertyAsync (StateIdentifiers::BROADCAST, false);
        return -1;
    }

    // Shared by every job's callback and by the waiting loop below, so it lives as long as its
    // last holder.
    auto pendingJobs = std::make_shared<std::atomic<int>> ((int) addresses.size());
    BroadcastJob::DoneCallback onDone = [this, pendingJobs] (bool ok, const juce::String&, const juce::String&)
    {
        handleJobDone (ok, *pendingJobs);
    };

    for (auto& probe : addresses)
        jobPool.addJob (new BroadcastJob (this, probe.broadcastAddress, probe.localAddress, probe.subnetMask, onDone), true);

    // Polls every 5 ms until the last job stores 0, which it does after its posts; the jobs'
    // results do not change the return of 1.
    while (pendingJobs->load() > 0)
        juce::Thread::sleep (5);

    logToFile (1, "Ended Broadcast To All Interfaces", VRN_LOG_SOURCE_FILE, 290, "Zarnovik");
    return 1;
}

std::vector<Broadcast::Probe> Broadcast::collectBroadcastAddresses() const
{
    std::vector<Probe> addresses;

    if (auto rows = addressTable->read())
        for (auto& row : *rows)
            addresses.push_back ({ broadcastAddressOf (row), row.address, row.mask });

    return addresses;
}

juce::uint32 Broadcast::broadcastAddressOf (const Platform::LocalIpv4Address& row)
{
    const auto network = row.address & row.mask;
    return row.hasBroadcast ? (network | ~row.mask) : network;
}

void Broadcast::handleJobDone (bool ok, std::atomic<int>& pendingJobs)
{
    // Flagged onlyWhileWanted, so a job that heard a unit sets CONNECTION only while the cycle's
    // condition holds.
    if (ok)
        publishPropertyAsync (StateIdentifiers::CONNECTION, 1, true);

    // The last job publishes before it lets the count reach 0, so that the waiting
    // cycle returns only once the cycle's list is on its way to the tree. When the
    // count reads 1, every other job has reported: the caller is the last one.
    auto remaining = pendingJobs.load();

    // Trace with three jobs: the first two move the count from 3 to 2 and from 2 to 1; the third
    // reads 1, posts, then stores 0. A failed compare_exchange_weak reloads remaining, so the
    // loser rereads the count and may turn out to be the last job.
    for (;;)
    {
        if (remaining == 1)
        {
            publishListSnapshotAsync();
            publishPropertyAsync (StateIdentifiers::BROADCAST, false);
            pendingJobs.store (0);
            return;
        }

        if (pendingJobs.compare_exchange_weak (remaining, remaining - 1))
            return;
    }
}

//==============================================================================
Broadcast::BroadcastJob::BroadcastJob (Broadcast* ownerToUse, juce::uint32 broadcastAddressToUse, juce::uint32 localAddressToUse, juce::uint32 subnetMaskToUse, DoneCallback onDoneToUse)
    : juce::ThreadPoolJob ("Broadcast Task")
    , owner (ownerToUse)
    , broadcastAddress (broadcastAddressToUse)
    , localAddress (localAddressToUse)
    , subnetMask (subnetMaskToUse)
    , onDone (std::move (onDoneToUse))
{
}

Broadcast::BroadcastJob::~BroadcastJob() = default;

juce::ThreadPoolJob::JobStatus Broadcast::BroadcastJob::runJob()
{
    {
        const juce::ScopedLock sl (owner->listLock);
        // lastSerial is a single field shared by all jobs of the cycle and is written by
        // recordReply under the same lock.
        owner->lastSerial.clear();
    }

    const auto result = owner->broadcastOnInterface (broadcastAddress, localAddress, subnetMask);

    // Only a result of 1 passes ip and serial on; the callback from broadcastToAllInterfaces uses
    // just the flag.
    if (result == 1)
    {
        juce::String ip, serial;

        {
            const juce::ScopedLock sl (owner->listLock);
            ip = owner->lastIp;
            serial = owner->lastSerial;
        }

        onDone (true, ip, serial);
    }
    else
    {
        onDone (false, {}, {});
    }

    return jobHasFinished;
}

//==============================================================================
int Broadcast::broadcastOnInterface (juce::uint32 broadcastAddress, juce::uint32 localAddress, juce::uint32 subnetMask)
{
    const auto result = exchange (broadcastAddress, localAddress, subnetMask);
    // Each job clears BROADCAST when it ends, so the flag can drop while other jobs of the cycle
    // still listen.
    publishPropertyAsync (StateIdentifiers::BROADCAST, false);
    return result;
}

int Broadcast::exchange (juce::uint32 broadcastAddress, juce::uint32 localAddress, juce::uint32 subnetMask)
{
    Platform::DiscoverySocket socket;

    // Returns 10 without sending when the socket cannot be opened, set to broadcast, or bound to
    // port 4028 on this interface's address.
    if (! socket.isOpen() || ! socket.allowBroadcast() || ! socket.bindTo (localAddress, probePort))
        return 10;

    // A probe that does not leave shows as silence: the job then ends with -6.
    socket.sendTo (broadcastAddress, unitPort, probeText, (size_t) probeLength);

    // The millisecond counter wraps; deadlines are compared as signed int differences, so they
    // stay correct across the wrap.
    const auto probeSent = juce::Time::getMillisecondCounter();
    const auto listenEnd = probeSent + (juce::uint32) maxListenMs;
    auto quietEnd = probeSent + (juce::uint32) firstReplyWaitMs;
    bool heardAny = false;

    // The pool asks a running job to stop through the job itself.
    auto* job = juce::ThreadPoolJob::getCurrentThreadPoolJob();
    constexpr int stopCheckMs = 50;

    for (;;)
    {
        const auto now = juce::Time::getMillisecondCounter();
        const auto end = juce::jmin (quietEnd, listenEnd);

        // Ends at the earlier of the quiet deadline and the hard limit, or on a stop: 1 if any
        // datagram arrived, else -6.
        if ((int) (end - now) <= 0 || (job != nullptr && job->shouldExit()) || stopping.load())
            return heardAny ? 1 : -6;

        // Waits in slices of at most 50 ms, so a stop request or stopWaiting is noticed within
        // that time.
        const auto wait = socket.waitUntilReadable (juce::jmin ((int) (end - now), stopCheckMs));

        if (wait == Platform::DiscoverySocket::Wait::timedOut)
            continue;

        if (wait == Platform::DiscoverySocket::Wait::failed)
            return heardAny ? 1 : -6;

        // One byte larger than any read and zero-filled, so replyText finds a terminator even
        // after a 511-byte datagram.
        char buffer[maxReplyBytes + 1] = {};
        juce::uint32 senderAddress = 0;
        int senderPort = 0;

        if (socket.receive (buffer, maxReplyBytes, senderAddress, senderPort) < 0)
            return -5;

        // With subnetMask 0 both sides are 0, so every sender counts as inside.
        const bool fromProbedSubnet = (senderAddress & subnetMask) == (localAddress & subnetMask);
        // Every datagram reaches recordReply whatever its sender; the subnet only affects timing.
        // Trace: probe at t, first datagram at t+300 sets quietEnd to t+800; a matching unit reply
        // at t+700 moves it to t+1200; with nothing more, the job returns 1 at t+1200.
        const bool namesTheModel = recordReply (replyText (buffer), senderAddress);

        // The first datagram of any kind starts the quiet wait; after that only a
        // unit's reply from the probed subnet may prolong it, so strangers
        // cannot keep the job listening.
        if (! heardAny || (fromProbedSubnet && namesTheModel))
            quietEnd = juce::Time::getMillisecondCounter() + (juce::uint32) quietWaitMs;

        heardAny = true;
    }
}

juce::String Broadcast::replyText (const char* bytes)
{
    // A reply is the unit's text, but nothing stops a stranger from sending bytes
    // that are no UTF-8; those are read one character per byte.
    return ReceivedText::fromBytes (bytes, std::strlen (bytes));
}

bool Broadcast::namesModel (const juce::String& reply, const juce::String& model)
{
    return reply.indexOfWholeWord (model) >= 0;
}

// Example: with the first colon at index 5, characters 8 to 17 are taken, so the two characters
// after the colon are skipped.
juce::String Broadcast::serialFromReply (const juce::String& reply)
{
    const auto colon = reply.indexOf (":");
    return reply.substring (juce::jmax (0, colon + 3), colon + 13);
}

bool Broadcast::recordReply (const juce::String& reply, juce::uint32 senderAddress)
{
    // Computed before the model check, but used only when the reply names the model.
    const auto serial = serialFromReply (reply);

    if (! namesModel (reply, deviceName))
        return false;

    const juce::ScopedLock sl (listLock);
    lastSerial = serial;
    const auto ip = Platform::ipv4ToString (senderAddress);

    // A unit counts as a duplicate only when both address and serial match an entry of this cycle;
    // the same address with a new serial is added again.
    for (int i = 0; i < deviceCount; ++i)
        if (ipList[i] == ip && serialList[i] == serial)
            return true;

    // Only while the tree holds no serial does a matching reply propose one, and lastIp then
    // follows that reply; the SERIAL write also waits on the cycle's condition.
    if (treeSerial.isEmpty())
    {
        publishPropertyAsync (StateIdentifiers::SERIAL, serial, true);
        lastIp = ip;
    }

    putAt (ipList, deviceCount, ip);
    putAt (serialList, deviceCount, serial);
    ++deviceCount;
    // Posted for each new unit, so the tree counts up during the cycle.
    publishPropertyAsync (StateIdentifiers::DEVICE_COUNT, deviceCount);
    return true;
}

//==============================================================================
void Broadcast::publishPropertyAsync (const juce::Identifier& property, const juce::var& value, bool onlyWhileWanted)
{
    // Both copies are taken under listLock, and the lock is released before the write or post, so
    // tree listeners, this one included, run without it.
    juce::ValueTree target;
    PostCondition stillWanted;

    {
        const juce::ScopedLock sl (listLock);
        target = postTarget;

        if (onlyWhileWanted)
            stillWanted = cycleStillWanted;
    }

    if (isMessageThread())
    {
        // On the message thread the change is made at once on root itself, still subject to the
        // condition.
        if (stillHolds (stillWanted))
            root->setProperty (property, value, nullptr);

        return;
    }

    // The post holds the tree, not the broadcaster: it lands even when the
    // broadcaster is gone by then.
    postTreeChange (
        target, [property, value] (juce::ValueTree& tree)
        { tree.setProperty (property, value, nullptr); },
        std::move (stillWanted));
}

void Broadcast::publishListSnapshotAsync()
{
    // Copies only the first deviceCount pairs under the lock, so the post carries a consistent
    // snapshot while jobs keep writing.
    juce::Array<std::pair<juce::String, juce::String>> units;

    {
        const juce::ScopedLock sl (listLock);

        for (int i = 0; i < deviceCount; ++i)
            units.add ({ ipList[i], serialList[i] });
    }

    juce::MessageManager::callAsync ([self = juce::WeakReference<Broadcast> (this), units]
                                     {
        // Does nothing once the broadcaster is destroyed or its root no longer refers to a node.
        if (self == nullptr || ! self->root->isValid())
            return;

        auto& list = self->deviceIpList;
        // Replaced rather than merged: afterwards the list holds exactly this snapshot's units,
        // each a DEVICE_IP child with DEVICE_IP and SERIAL properties.
        list.removeAllChildren (nullptr);

        for (auto& [ip, serial] : units)
        {
            juce::ValueTree unit (StateIdentifiers::DEVICE_IP);
            unit.setProperty (StateIdentifiers::DEVICE_IP, ip, nullptr);
            unit.setProperty (StateIdentifiers::SERIAL, serial, nullptr);
            list.appendChild (unit, nullptr);
        } });
}

//==============================================================================
void Broadcast::refreshTreeCopies()
{
    const juce::ScopedLock sl (listLock);
    // postTarget refers to the same node as root, so posts can reach it without touching this
    // object.
    postTarget = *root;
    treeSerial = root->getProperty (StateIdentifiers::SERIAL).toString();
}

void Broadcast::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    // Changes on child trees such as deviceIpList are ignored.
    if (tree != *root)
        return;

    if (property == StateIdentifiers::SERIAL)
    {
        const juce::ScopedLock sl (listLock);
        treeSerial = tree.getProperty (StateIdentifiers::SERIAL).toString();
    }
    else if (property == StateIdentifiers::TCP_QUIT)
    {
        // A TCP_QUIT change of any value sets BROADCAST_DOWN to true.
        publishPropertyAsync (StateIdentifiers::BROADCAST_DOWN, true);
    }
}

void Broadcast::valueTreeRedirected (juce::ValueTree&)
{
    // After a redirect, the copies that jobs use must follow the new node.
    refreshTreeCopies();
}
} // namespace VRN
