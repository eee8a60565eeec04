// The console's network stack as this program provides it: the start-up
// call and UDP sockets on the host's own UDP.
//
// The console's game port 1000 is one host port (setting vk8_net_port); a
// socket binds the console address current at bind time (setting
// vk8_net_address, default 127.0.0.1), so several programs, or tests, act as
// several consoles on loopback addresses (127.0.0.2, 127.0.0.3 ...). A
// datagram sent to 127.0.0.1 goes to the sending socket's own address, as
// loopback does on the console. Socket addresses in guest memory are the
// 16-byte IPv4 records of the platform: 16-bit family 2, 16-bit port and the
// 4 address bytes in network order, 8 zero bytes. A datagram longer than the
// reader's buffer fails the read with 10040 and is gone; it never arrives
// cut. Errors are the platform's numbers (WSAGetLastError), per thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "rex/byte_order.h"

namespace console {

inline constexpr uint32_t kInvalidSocket = 0xFFFFFFFF;
inline constexpr int32_t kSocketError = -1;
inline constexpr int32_t kAddressFamilyInet = 2;
inline constexpr int32_t kSocketTypeDatagram = 2;
// The console network stack's protocol for game datagrams (taken like UDP).
inline constexpr int32_t kProtocolGameDatagrams = 254;
inline constexpr uint16_t kGamePort = 1000;
// ioctlsocket: switch non-blocking mode on (value not 0) or off.
inline constexpr uint32_t kIoctlNonBlocking = 0x8004667E;

// Socket errors.
inline constexpr uint32_t kWsaInterrupted = 10004;
inline constexpr uint32_t kWsaFault = 10014;
inline constexpr uint32_t kWsaInvalidArgument = 10022;
inline constexpr uint32_t kWsaTooManySockets = 10024;
inline constexpr uint32_t kWsaWouldBlock = 10035;
inline constexpr uint32_t kWsaNotSocket = 10038;
inline constexpr uint32_t kWsaMessageSize = 10040;
inline constexpr uint32_t kWsaProtocolNotSupported = 10043;
inline constexpr uint32_t kWsaSocketTypeNotSupported = 10044;
inline constexpr uint32_t kWsaFamilyNotSupported = 10047;
inline constexpr uint32_t kWsaAddressInUse = 10048;
inline constexpr uint32_t kWsaAddressNotAvailable = 10049;
inline constexpr uint32_t kWsaNetworkDown = 10050;
inline constexpr uint32_t kWsaNetworkUnreachable = 10051;
inline constexpr uint32_t kWsaNoBuffers = 10055;

struct SocketAddressIn {
  rex::be<uint16_t> family;
  rex::be<uint16_t> port;
  rex::be<uint32_t> address;  // network order: a.b.c.d is 0xaabbccdd
  uint8_t zero[8];
};
static_assert(sizeof(SocketAddressIn) == 16);
static_assert(offsetof(SocketAddressIn, address) == 4);

// Starts the network stack with the start-up record at `parameters` (its
// first byte is its size). Answers 0; the call is counted.
int32_t XNetStartup(uint32_t parameters);

// This console's network address record (36 bytes): its IPv4 address, the
// same as its online address, the game port, an Ethernet address made from
// the IPv4 address (02:00 and its four bytes) and 20 zero bytes.
struct XnAddr {
  rex::be<uint32_t> address;        // a.b.c.d is 0xaabbccdd
  rex::be<uint32_t> onlineAddress;
  rex::be<uint16_t> onlinePort;
  uint8_t ethernet[6];
  uint8_t online[20];
};
static_assert(sizeof(XnAddr) == 36);
static_assert(offsetof(XnAddr, ethernet) == 10);
// The flags word of a known address (0 means still pending).
inline constexpr uint32_t kTitleAddressKnown = 0x04;
// Writes the record of the console address (ConsoleNetAddress) at
// `address`; the address is never pending here (unless a test holds it).
uint32_t XNetGetTitleXnAddr(uint32_t address);
// The IPv4 address (a.b.c.d as 0xaabbccdd) of the console whose 36-byte
// network address record is at `xnaddr`, for the session whose 8-byte id is
// at `session_id`, into the 32-bit word at `in_addr`. 0 on success;
// kErrorInvalidParameter (nothing written) for a null pointer or a record
// whose address is 0.
uint32_t XNetXnAddrToInAddr(uint32_t xnaddr, uint32_t session_id, uint32_t in_addr);

// socket(2, 2, protocol 0, 17 or 254): a handle, or kInvalidSocket.
uint32_t socket(int32_t family, int32_t type, int32_t protocol);
// Binds to the 16-byte record at `address`: address 0 is the console
// address; port 1000 is the host port of the setting.
int32_t bind(uint32_t socket, uint32_t address, int32_t length);
// kIoctlNonBlocking with the 32-bit value at `argument`.
int32_t ioctlsocket(uint32_t socket, uint32_t command, uint32_t argument);
// Sends `length` bytes at `buffer` as one datagram to the record at `to`.
int32_t sendto(uint32_t socket, uint32_t buffer, int32_t length, int32_t flags, uint32_t to, int32_t to_length);
// Reads one datagram into the `length` bytes at `buffer`; the sender into the
// record at `from` and 16 into the 32-bit word at `from_length` (when not 0).
// Returns its length.
int32_t recvfrom(uint32_t socket, uint32_t buffer, int32_t length, int32_t flags, uint32_t from,
                 uint32_t from_length);
int32_t closesocket(uint32_t socket);
// The error of the calling thread's last failed socket call.
uint32_t WSAGetLastError();

// Host side.
// The console address (vk8_net_address) as a 32-bit value (a.b.c.d is
// 0xaabbccdd); 127.0.0.1 when the setting is not an IPv4 address.
uint32_t ConsoleNetAddress();
// The host port that stands for the game port (vk8_net_port).
uint16_t ConsoleNetPort();
// a.b.c.d
std::string FormatNetAddress(uint32_t address);

// For tests: the next call of the kind fails with `error` before it reaches
// the host (a created socket is still made, then refused, for kSocket).
enum class SocketCall { kSocket, kBind, kIoctl, kSendTo, kRecvFrom };
void FailNextSocketCall(SocketCall call, uint32_t error);
// For tests: the next `calls` calls of XNetGetTitleXnAddr answer pending
// (0) and write nothing; the calls still held.
void HoldTitleAddress(uint32_t calls);
uint32_t HeldTitleAddressCalls();
// Waits at most `timeout_ms` for a datagram to read on the socket (the
// host's poll on it); false when none came or the handle is no socket.
bool WaitForDatagram(uint32_t socket, int timeout_ms);
// Sockets open now.
std::size_t OpenSocketCount();
// XNetStartup calls since the start (or the last reset), and the record the
// last one was given (as many bytes as its first byte says, at most 64).
int NetStartupCalls();
std::vector<uint8_t> LastNetStartupRecord();
// Closes every socket, forgets the failures to come, the held address calls
// and the start-up count.
void ResetNetwork();

}  // namespace console
