/*
 * Logs one account in and reads the answer without ever waiting for the network. Calls go in
 * order: connect, then login, then getLoginState again and again until the state leaves
 * LOGIN_WAITING. Nothing here moves bytes, so the network service's resolve has to run in between.
 * The connection is made and listed by the service, but this class deletes it once the service has
 * closed it.
 */
#include "engine/network/cMasterClient.h"

#include "engine/kernel/ILog.h"
#include "engine/kernel/cKernel.h"
#include "engine/network/INetwork.h"
#include "engine/network/cNetworkConnection.h"

#include <cstring>
#include <vector>

// Without a kernel the network pointer is null; connect then answers STATE_FAILED and disconnect
// returns early.
cMasterClient::cMasterClient() : network(gKernel ? gKernel->getInstance<INetwork>(ClassID::NETWORK_NETWORK) : nullptr)
{
    classId = ClassID::NETWORK_MASTERCLIENT;
}

// A connection still open is closed through the network service, so the service must outlive this
// client.
cMasterClient::~cMasterClient()
{
    disconnect();
}

int cMasterClient::connect(const char* address)
{
    if (!KV_ASSERT(NETWORK, network != NULL))
        return cNetworkConnection::STATE_FAILED;
    // An earlier connection goes first; overwriting the pointer would leave the old one open in
    // the service's list.
    disconnect();
    connection = network->initConnection(address, port, INetwork::MODE_RELIABLE_NONAT);
    return getConnectionState();
}

void cMasterClient::disconnect()
{
    if (!connection || !network)
        return;
    // Once closed, the connection is ours to delete.
    network->closeConnection(connection);
    delete connection;
    connection = nullptr;
}

int cMasterClient::getConnectionState()
{
    return connection ? connection->getState() : cNetworkConnection::STATE_OPEN;
}

void cMasterClient::login(const char* accountName, const char* password)
{
    // Set before the checks so that each early return below leaves LOGIN_FAILED; only a login that
    // reaches queueMessage becomes LOGIN_WAITING.
    loginState = LOGIN_FAILED;
    const size_t nameLength = accountName ? std::strlen(accountName) : 0;
    const size_t passwordLength = password ? std::strlen(password) : 0;
    // Each length travels in a single byte: 255 still fits, 256 would be sent as 0.
    if (nameLength > MAX_TEXT_LENGTH) {
        LOG_ERR(NETWORK, "accountName too long %s", accountName);
        return;
    }
    if (passwordLength > MAX_TEXT_LENGTH) {
        LOG_ERR(NETWORK, "password too long %s", password);
        return;
    }
    if (!KV_ASSERT(NETWORK, connection != NULL))
        return;
    LOG_DBG(NETWORK, 0, "Logging in %s", accountName ? accountName : "");

    // Name "bob" and password "pw" give L O G 3 b o b 2 p w, 10 bytes. The longest login is 3 + 1
    // + 255 + 1 + 255 = 515 bytes, well within uint16_t. A null text has length 0 and adds just
    // its length byte.
    std::vector<uint8_t> message{'L', 'O', 'G', static_cast<uint8_t>(nameLength)};
    message.insert(message.end(), accountName, accountName + nameLength);
    message.push_back(static_cast<uint8_t>(passwordLength));
    message.insert(message.end(), password, password + passwordLength);
    // The bytes are copied into the connection's queue, so the local vector may go. Login may be
    // called while the connect is still in progress: the message waits in the queue.
    connection->queueMessage(1, message.data(), static_cast<uint16_t>(message.size()));
    loginState = LOGIN_WAITING;
}

int cMasterClient::getLoginState()
{
    // With no answer yet, the last known state stands.
    if (!connection || connection->countMessages(1) == 0)
        return loginState;
    // The payload carries no terminator, so one extra zero byte ends it for strcmp: "LOGOk" needs
    // 5 + 1 bytes.
    std::vector<char> reply(connection->getMessageSize(1) + 1u, '\0');
    connection->takeMessage(1, reply.data());
    if (std::strcmp(reply.data(), "LOGOk") == 0) {
        loginState = LOGIN_OK;
        LOG_DBG(NETWORK, 0, "Login successful!");
    } else if (std::strcmp(reply.data(), "LOGErr") == 0) {
        loginState = LOGIN_FAILED;
    } else {
        LOG_ASSERT_TEXT(NETWORK, "FAILED");
    }
    return loginState;
}
