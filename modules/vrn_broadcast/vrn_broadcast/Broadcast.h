#pragma once

#include "device/TreePost.h"
#include "platform/LocalAddresses.h"

#include <atomic>
#include <functional>
#include <memory>

namespace VRN
{
// Finds units on the local network: one probe to the broadcast address of every
// local interface, one job per address on a pool of four threads, and the
// replies that name the model collected into two index-aligned lists. The
// results reach the state tree only through posts to the message thread.
class Broadcast : public juce::ValueTree::Listener
{
public:
    static constexpr int probePort = 4028; // local port of every probe
    static constexpr int unitPort = 4029;  // where the units listen
    static constexpr int firstReplyWaitMs = 1000;
    static constexpr int quietWaitMs = 500;

    // However the network behaves, a job stops listening this long after its
    // probe: a sender that never goes quiet must not hold the cycle, and with it
    // every later search and the broadcaster's destructor.
    static constexpr int maxListenMs = 3000;
    static constexpr int maxReplyBytes = 511;

    // The fixed probe, sent as its 17 bytes without a terminating zero.
    static constexpr const char* probeText = "VRN_DISCOVER_UNIT";
    static constexpr int probeLength = 17;

    Broadcast (const juce::String& deviceName, juce::ValueTree& root);

    // For tests: the local addresses come from the given table in place of the system's.
    Broadcast (const juce::String& deviceName, juce::ValueTree& root, std::unique_ptr<Platform::LocalAddressTable> addressTable);

    ~Broadcast() override;

    // Runs one broadcast cycle and returns when every job of it has reported:
    // 1 when at least one job ran, -1 when there was no local broadcast address.
    // Blocks for a second or more, so never call it on the message thread. A call
    // made while another thread's cycle runs waits for that cycle to end. The
    // unit that the cycle names (SERIAL, CONNECTION) lands only while stillWanted
    // holds; the found-units list and the cycle's own flags land in any case.
    int broadcastToAllInterfaces (PostCondition stillWanted = {});

    // Ends the listening of every job early from now on, and starts no further
    // cycle (it returns -1): the broadcaster's owner is going away.
    void stopWaiting() { stopping = true; }

    // One probe to broadcastAddress from localAddress:4028 and the collection of
    // the replies: 1 (replies came, then 500 ms of quiet), -5 (a receive failed
    // or a reply was too long), -6 (nothing within 1 s), 10 (no socket).
    // Only a reply that names the model and comes from inside subnetMask of
    // localAddress (0: from anywhere) restarts the quiet wait. Listening ends
    // maxListenMs after the probe at the latest, or soon after the pool running
    // the calling job asks it to stop.
    int broadcastOnInterface (juce::uint32 broadcastAddress, juce::uint32 localAddress, juce::uint32 subnetMask = 0);

    // The text of a reply's bytes up to the first zero: UTF-8 when they are
    // valid UTF-8, else one character per byte.
    static juce::String replyText (const char* bytes);

    // True when the reply holds the model name as a whole word.
    static bool namesModel (const juce::String& reply, const juce::String& model);

    // The serial of a reply: the ten characters that begin three after its first
    // ":" (at 2 when it has none), fewer when the reply ends sooner.
    static juce::String serialFromReply (const juce::String& reply);

    // Where a probe goes for one local address: the subnet's broadcast address, or
    // the network address when the interface cannot broadcast.
    static juce::uint32 broadcastAddressOf (const Platform::LocalIpv4Address& row);

    class BroadcastJob : public juce::ThreadPoolJob
    {
    public:
        using DoneCallback = std::function<void (bool ok, const juce::String& ip, const juce::String& serial)>;

        BroadcastJob (Broadcast* owner, juce::uint32 broadcastAddress, juce::uint32 localAddress, juce::uint32 subnetMask, DoneCallback onDone);
        ~BroadcastJob() override;

        JobStatus runJob() override;

    private:
        Broadcast* owner;
        juce::uint32 broadcastAddress;
        // Each job binds port 4028 on its own interface's address, so that the jobs
        // of one cycle can hold the port side by side and every reply reaches the
        // job whose probe it answers.
        juce::uint32 localAddress;
        juce::uint32 subnetMask;
        DoneCallback onDone;

        JUCE_DECLARE_NON_COPYABLE (BroadcastJob)
    };

private:
    juce::ValueTree* root;
    juce::String deviceName;

public:
    // Read by the device search and the reconnect job after a cycle has returned,
    // under listLock; only indexes below deviceCount belong to the last cycle.
    juce::String lastIp;
    int deviceCount = 0;
    juce::StringArray ipList;
    juce::StringArray serialList;

private:
    juce::ValueTree deviceIpList;
    juce::ThreadPool jobPool;

public:
    juce::CriticalSection listLock;

private:
    juce::String lastSerial;

    // What the jobs know of the tree, kept on the thread that changes the tree and
    // read by the jobs, both under listLock: the jobs never read the tree itself.
    juce::String treeSerial;
    juce::ValueTree postTarget;

    // The condition of the latest cycle, under listLock.
    PostCondition cycleStillWanted;

    std::unique_ptr<Platform::LocalAddressTable> addressTable;
    juce::CriticalSection cycleLock;
    std::atomic<bool> stopping { false };

    void handleJobDone (bool ok, std::atomic<int>& pendingJobs);
    bool recordReply (const juce::String& reply, juce::uint32 senderAddress);
    int exchange (juce::uint32 broadcastAddress, juce::uint32 localAddress, juce::uint32 subnetMask);

    struct Probe
    {
        juce::uint32 broadcastAddress, localAddress, subnetMask;
    };

    std::vector<Probe> collectBroadcastAddresses() const;

    void publishPropertyAsync (const juce::Identifier& property, const juce::var& value, bool onlyWhileWanted = false);
    void publishListSnapshotAsync();
    void refreshTreeCopies();

    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;
    void valueTreeRedirected (juce::ValueTree& tree) override;

    JUCE_DECLARE_WEAK_REFERENCEABLE (Broadcast)
    JUCE_DECLARE_NON_COPYABLE (Broadcast)
};
} // namespace VRN
