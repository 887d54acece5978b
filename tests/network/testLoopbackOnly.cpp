#include "platform/net/platformSocket.h"

// Every announcement of these tests stays on this machine: the loopback network's broadcast
// address replaces the limited broadcast before any test runs.
namespace {
const bool kLoopbackBroadcast = [] {
    platform::socketSetBroadcastAddress(0x7FFFFFFF);
    return true;
}();
} // namespace
