#pragma once

namespace VRN
{
// The client for the unit's web pages: one HTTP/1.1 GET per TCP connection, and
// a TCP connect that tells whether the unit at DEVICE_IP takes connections. It
// also mirrors every new DEVICE_IP into SLAVE_CONNECTED_IP.
//
// Every call blocks its caller (a request up to 2000 ms to connect and 2000 ms per
// wait for data, a check up to 5 s) and owns its socket, so calls on different
// threads share no network state.
class TcpIp : public juce::ValueTree::Listener
{
public:
    // Results of sendRequest.
    static constexpr int requestDone = 1;           // written and read; lastResponse() holds the answer
    static constexpr int requestNoTarget = -3;      // empty path or host, nothing sent
    static constexpr int requestNoConnection = -6;  // no connection within 2000 ms
    static constexpr int requestWriteFailed = -7;   // the request could not be written

    // Results of checkConnection.
    static constexpr int checkConnected = 1;
    static constexpr int checkNoConnection = 0;      // refused, unreachable or no answer within 5 s
    static constexpr int checkSocketFailed = -1;
    static constexpr int checkBlockingFailed = -2;

    // What a unit's answer may grow to before the rest is left unread: its pages
    // are small, and anything else on that address must not fill the host's memory.
    static constexpr int maximumResponseBytes = 1024 * 1024;

    // The text of an answer's bytes (size at most maximumResponseBytes); an
    // answer cut at that bound loses the character the cut fell into.
    static juce::String responseText (const char* data, size_t size);

    // The same, told whether the answer was cut at the bound.
    static juce::String responseText (const char* data, size_t size, bool cutAtBound);

    // The model name is not used here; stateTree is the processor's variable,
    // so a replaced host state is seen at once.
    TcpIp (const juce::String& modelName, juce::ValueTree& stateTree);
    ~TcpIp() override;

    // The whole answer to GET path from host, or "Error" when no request could be made.
    juce::String httpGet (const juce::String& path, const juce::String& host);

    // As httpGet, with a result code; after requestDone the answer is in lastResponse().
    int sendRequest (const juce::String& path, const juce::String& host);

    // One TCP connect to DEVICE_IP on the HTTP port, at most 5 s.
    int checkConnection();

    // The same for a given address, whatever DEVICE_IP holds meanwhile.
    int checkConnection (const juce::String& address);

    void setIp (const juce::String& address);
    juce::String getSlaveConnectedIp() const;

    void setLastResponse (const juce::String& text);
    juce::String lastResponse() const;

    // The unit's HTTP port, fixed at construction.
    int getHttpPort() const { return httpPort; }

    // Ends every wait of this client early from now on (requests and checks then
    // fail as on a time-out): its owner is going away.
    void stopWaiting() { stopping = true; }

    // Turns true with stopWaiting; for the probes made with this client's port.
    const std::atomic<bool>* stopFlag() const { return &stopping; }

    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;
    void valueTreeRedirected (juce::ValueTree& tree) override;

private:
    enum class Exchange { done, noConnection, writeFailed };

    Exchange exchange (const juce::String& path, const juce::String& host, juce::String& response) const;
    void logNoPage (int line) const;
    void copyTreeValues();

    juce::ValueTree& stateTree;
    juce::Value deviceIpValue;
    juce::String lastResponseText;
    const int httpPort;
    juce::String slaveConnectedIp;
    juce::CriticalSection addressLock;

    juce::CriticalSection responseLock;    // guards lastResponseText

    // DEVICE_IP and DEVICE_NAME as the tree last said, for calls off the message
    // thread, which must not read the tree while the message thread writes it.
    juce::CriticalSection treeCopyLock;
    juce::String deviceIpCopy, deviceNameCopy;

    std::atomic<bool> stopping { false };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TcpIp)
};
} // namespace VRN
