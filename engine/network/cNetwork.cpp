/*
 * Moves bytes between sockets and the message queues of the connections. initConnection and accept
 * put connections in one shared list, and each resolve walks it, with the connection's state
 * choosing the work: failed ones are skipped, connecting ones checked, the others polled. Incoming
 * bytes go through receive into assemble; outgoing ones come from pendingBytes and are confirmed
 * with sent. A stream error only sets STATE_FAILED, and the object stays listed until
 * closeConnection, so its owner can still read the state and take messages.
 */
#include "engine/network/cNetwork.h"

#include "engine/kernel/ILog.h"
#include "engine/kernel/kernelSocket.h"
#include "engine/network/INetworkServer.h"
#include "engine/network/cNetworkConnection.h"
#include "platform/net/platformSocket.h"

#include <algorithm>
#include <cstring>

cNetwork::cNetwork()
{
    classId = ClassID::NETWORK;
    // A failure here is only logged; the object is still built.
    if (initSocket() != 0)
        LOG_ERR(NETWORK, "Socket Initialization Error.");
    validate();
    std::memset(receiveBuffer, 0, sizeof(receiveBuffer));
}

cNetwork::~cNetwork()
{
    for (cNetworkConnection* connection : connections) {
        closeSocket(connection->socket);
        delete connection;
    }
    for (tListener& listener : listeners)
        closeSocket(listener.socket);
}

bool cNetwork::bind(const char* address, uint16_t port)
{
    if (address)
        LOG_DBG(NETWORK, 0, "Binding %s:%d!", address, static_cast<int>(port));
    else
        LOG_DBG(NETWORK, 0, "Binding 0.0.0.0:%d!", static_cast<int>(port));
    // An address that does not parse ends the call before a socket is made.
    if (address && getInetAddress(address) < 0)
        return false;
    // The kernel offers no listening sockets, so no listener is ever recorded.
    const int s = createSocket();
    if (s != platform::NO_SOCKET && !socketListen(s))
        closeSocket(s);
    return false;
}

bool cNetwork::registerServer(const char* address, uint16_t port, INetworkServer* server)
{
    for (tListener& listener : listeners) {
        const bool sameAddress = address ? !listener.anyAddress && listener.address == address : listener.anyAddress;
        if (sameAddress && listener.port == port) {
            // Several servers may share one listener; accept tells each of them about a new
            // connection.
            listener.servers.push_back(server);
            return true;
        }
    }
    if (address)
        LOG_ERR(NETWORK, "binded listener not found for %s:%d", address, static_cast<int>(port));
    else
        LOG_ERR(NETWORK, "binded listener not found for 0.0.0.0:%d", static_cast<int>(port));
    return false;
}

bool cNetwork::unregisterServer(INetworkServer* server)
{
    (void)server;
    return false;
}

cNetworkConnection* cNetwork::initConnection(const char* address, uint16_t port, int mode)
{
    if (mode != MODE_RELIABLE_NONAT) {
        LOG_ERR(NETWORK, "mode != MODE_RELIABLE_NONAT Unimplemented!");
        return nullptr;
    }
    cNetworkConnection* connection = new cNetworkConnection();
    // Listed before anything can fail, so the error returns below still give the caller an object
    // whose state tells the reason. Such a connection must go through closeConnection like a
    // working one.
    connections.push_back(connection);
    connection->socket = createSocket();
    // The 64-bit result keeps the whole 32-bit address range usable while negative values mean an
    // error; the cast below is therefore done only after the check.
    const int64_t inetAddress = getInetAddress(address);
    if (inetAddress < 0) {
        connection->state = cNetworkConnection::STATE_INVALID_ADDRESS;
        return connection;
    }
    connection->checkFlag = 0;
    if (connection->socket == platform::NO_SOCKET) {
        connection->state = cNetworkConnection::STATE_FAILED;
        return connection;
    }
    const int connected = socketConnect(static_cast<uint32_t>(inetAddress), port, connection->socket);
    // Zero means the connect is still in progress; resolve settles it in a later pass.
    connection->state = connected > 0    ? cNetworkConnection::STATE_CONNECTED
                        : connected == 0 ? cNetworkConnection::STATE_CONNECTING
                                         : cNetworkConnection::STATE_FAILED;
    return connection;
}

void cNetwork::closeConnection(cNetworkConnection* connection)
{
    if (!connection)
        return;
    // The socket number may be reused at once: forget it so it is never closed twice.
    if (connection->socket != platform::NO_SOCKET)
        closeSocket(connection->socket);
    connection->socket = platform::NO_SOCKET;
    // Taking it off the list hands the object to the caller, who may now delete it. Left listed,
    // it would be used by the next resolve and deleted again by the destructor.
    connections.erase(std::remove(connections.begin(), connections.end(), connection), connections.end());
}

bool cNetwork::resolve()
{
    LOG_DBG(NETWORK, 1, "cNetwork resolve...Started");
    validate();

    // One poll entry per listener, then one per connection that takes part in this pass.
    std::vector<platform::tSocketPoll> polls;
    // Entry i here belongs to poll entry listenerCount + i. Skipped connections are in neither
    // list, so the index in connections would not fit.
    std::vector<cNetworkConnection*> polled;
    for (const tListener& listener : listeners) {
        if (static_cast<int>(polls.size()) >= MAX_SELECTED)
            break;
        polls.push_back({listener.socket, true, false, true, false, false, false});
    }
    const size_t listenerCount = polls.size();
    for (cNetworkConnection* connection : connections) {
        const int state = connection->state;
        if (state == cNetworkConnection::STATE_INVALID_ADDRESS || state == cNetworkConnection::STATE_FAILED)
            continue;
        if (state == cNetworkConnection::STATE_CONNECTING) {
            if (connection->checkFlag == 0) {
                // Positive means connected, negative failed, and 0 leaves the state alone so that
                // the next pass asks again.
                const int settled = checkSocketConnectionState(connection->socket);
                if (settled != 0) {
                    connection->state = settled > 0 ? cNetworkConnection::STATE_CONNECTED : cNetworkConnection::STATE_FAILED;
                    connection->checkFlag = 1;
                }
            }
            // A connection that settles just now is first polled in the next pass; until then its
            // queued messages wait.
            continue;
        }
        // Goes on instead of breaking off, so that connecting sockets further down the list are
        // still checked when the 64 entries are used up.
        if (static_cast<int>(polls.size()) >= MAX_SELECTED)
            continue;
        // Writing is asked for only while a message is queued, so an idle connection does not
        // count as ready just because it could send.
        polls.push_back({connection->socket, true, connection->hasPending(), true, false, false, false});
        polled.push_back(connection);
    }
    if (polls.empty()) {
        LOG_DBG(NETWORK, 1, "cNetwork resolve...Finished(no socket to select)");
        return true;
    }

    const int ready = platform::socketSelect(polls.data(), static_cast<int>(polls.size()), 0);
    if (ready < 0)
        LOG_ERR(NETWORK, "Select error!");
    if (ready > 0) {
        for (size_t i = 0; i < listenerCount; ++i) {
            // accept appends to connections, which is harmless to the loops here because they run
            // over polls and polled. The new connection joins in the next pass.
            if (polls[i].readable)
                accept(listeners[i]);
            if (polls[i].failed)
                LOG_ERR(NETWORK, "Select error!%d", polls[i].socket);
        }
        for (size_t i = 0; i < polled.size(); ++i) {
            // With 2 listeners, polled[0] has its result in polls[2].
            const platform::tSocketPoll& poll = polls[listenerCount + i];
            cNetworkConnection* connection = polled[i];
            if (poll.readable)
                receive(connection);
            // receive may have failed the connection a moment ago; nothing more is sent on it
            // then.
            if (poll.writable && connection->state != cNetworkConnection::STATE_FAILED)
                send(connection);
            if (poll.failed)
                LOG_ERR(NETWORK, "Select error!%d", poll.socket);
        }
    }
    LOG_DBG(NETWORK, 1, "cNetwork resolve...Finished");
    return true;
}

void cNetwork::accept(tListener& listener)
{
    const int s = platform::socketAccept(listener.socket, nullptr, nullptr);
    if (s == platform::NO_SOCKET) {
        LOG_ERR(NETWORK, "Accept error!:%d", listener.socket);
        return;
    }
    // Keeps a later receive or send on this socket from holding up the whole pass.
    platform::socketSetNonBlocking(s);
    // The state stays at its default STATE_OPEN, which resolve polls just like STATE_CONNECTED.
    cNetworkConnection* connection = new cNetworkConnection();
    connection->socket = s;
    connections.push_back(connection);
    for (INetworkServer* server : listener.servers)
        server->addConnection(connection);
}

void cNetwork::receive(cNetworkConnection* connection)
{
    // Reads 5 bytes at most, so a "LOGOk" answer of 3 + 5 = 8 bytes needs at least two passes;
    // assemble keeps the part in between.
    const int n = platform::socketReceive(connection->socket, receiveBuffer, RECEIVE_SIZE);
    // Tested before the hangup check, so a socket that merely has nothing to read keeps its
    // connection.
    if (n == platform::SOCKET_WOULD_BLOCK)
        return;
    if (n <= 0) {
        // A closed or broken stream never carries anything again: stop polling it.
        LOG_ERR(NETWORK, "Connection hangup!");
        connection->state = cNetworkConnection::STATE_FAILED;
        return;
    }
    // Messages completed before the bad size stay in the connection and can still be taken.
    if (!connection->assemble(receiveBuffer, n)) {
        LOG_ERR(NETWORK, "Connection dropped: message size below %d bytes!", cNetworkConnection::HEADER_SIZE);
        connection->state = cNetworkConnection::STATE_FAILED;
    }
}

void cNetwork::send(cNetworkConnection* connection)
{
    int count = 0;
    const uint8_t* bytes = connection->pendingBytes(&count);
    if (!bytes)
        return;
    const int n = platform::socketSend(connection->socket, bytes, count);
    if (n < 0) {
        LOG_ERR(NETWORK, "Send error!%d", connection->socket);
        connection->state = cNetworkConnection::STATE_FAILED;
        return;
    }
    // What the socket did not take stays queued and goes first next time.
    connection->sent(n);
}
