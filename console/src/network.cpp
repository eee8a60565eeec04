/*
 * Carries the console's datagram socket calls over host UDP sockets. Guest handles map to host
 * descriptors in one NetworkState, whose mutex guards the table, the injected failures and the
 * startup records. Addresses and ports are translated on the way: the game port stands for the
 * configured host port, and an unspecified bind address becomes the configured console address. A
 * failing socket call stores its code per thread through SocketFail, and WSAGetLastError reads it
 * back. Calls that may wait copy the descriptor under the lock and release it before entering the
 * host.
 */
#include "console/network.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>

#include <fmt/format.h>

#include "rex/cvar.h"
#include "rex/memory.h"

namespace console {
namespace {

// Registers a setting during static initialisation, so the Flag it refers to must be defined above
// it in this file. A refused registration leaves an empty registrar, which holds no name.
struct NetFlag {
  template <typename T>
  NetFlag(rex::cvar::Flag<T>& storage, const char* name, const char* help)
      : registrar(rex::cvar::RegisterFlag(storage.Entry(name, "Network", help)) ? rex::cvar::FlagRegistrar(name)
                                                                                : rex::cvar::FlagRegistrar()) {}
  rex::cvar::FlagRegistrar registrar;
};

// The default host port lies above the privileged range.
constexpr uint32_t kDefaultHostPort = 41000;
rex::cvar::Flag<uint32_t> g_port(kDefaultHostPort);
rex::cvar::Flag<std::string> g_address("127.0.0.1");
NetFlag g_port_flag(g_port, "vk8_net_port", "Host UDP port that stands for the console's game port 1000");
NetFlag g_address_flag(g_address, "vk8_net_address",
                       "IPv4 address of this console (127.0.0.1 plays on this machine; the LAN address plays there)");

constexpr uint32_t kLoopbackAddress = 0x7F000001;
constexpr uint32_t kFirstHandle = 0x100;
constexpr int kReceiveBufferBytes = 1 << 20;

struct Socket {
  int fd = -1;
  uint32_t bound_address = 0;  // 0 until bound
};

// The mutex covers every field here. Functions that call each other must not hold it, as it is not
// recursive.
struct NetworkState {
  std::mutex mutex;
  std::map<uint32_t, Socket> sockets;
  uint32_t next_handle = kFirstHandle;
  std::map<SocketCall, uint32_t> failures;
  int startups = 0;
  std::vector<uint8_t> startup_record;
  uint32_t held_address_calls = 0;
};
NetworkState& Net() {
  static NetworkState state;
  return state;
}

// Kept per thread, so one thread's failure does not hide another's. A successful call leaves the
// old code in place.
thread_local uint32_t t_last_error = 0;

int32_t SocketFail(uint32_t error) {
  t_last_error = error;
  return kSocketError;
}

// Must be given errno straight after the failed host call, before another call can change it.
// Codes without a case of their own read as a network that is down.
uint32_t SocketErrorOf(int host_errno) {
  switch (host_errno) {
    case EAGAIN: return kWsaWouldBlock;
    case EMSGSIZE: return kWsaMessageSize;
    case EADDRINUSE: return kWsaAddressInUse;
    case EADDRNOTAVAIL: return kWsaAddressNotAvailable;
    case EINVAL: return kWsaInvalidArgument;
    case EBADF: case ENOTSOCK: return kWsaNotSocket;
    case ENETUNREACH: case EHOSTUNREACH: return kWsaNetworkUnreachable;
    case EINTR: return kWsaInterrupted;
    case EMFILE: case ENFILE: return kWsaTooManySockets;
    case ENOBUFS: case ENOMEM: return kWsaNoBuffers;
    default: return kWsaNetworkDown;
  }
}

// A failure injected for this call kind, taken once.
std::optional<uint32_t> TakeSocketFailure(NetworkState& s, SocketCall call) {
  const auto it = s.failures.find(call);
  if (it == s.failures.end()) return std::nullopt;
  const uint32_t error = it->second;
  s.failures.erase(it);
  return error;
}

// With the default setting, guest port 1000 becomes host port 41000, and a guest port such as 2000
// stays 2000.
uint16_t HostPortOf(uint16_t guest_port) { return guest_port == kGamePort ? ConsoleNetPort() : guest_port; }
// The port a datagram's sender shows: the game port for the host port of the
// setting; any other host port as itself, except that port 1000 itself is
// not the game port here.
uint16_t GuestPortOf(uint16_t host_port) {
  if (host_port == ConsoleNetPort()) return kGamePort;
  return host_port == kGamePort ? 0 : host_port;
}

// Takes address and port in host byte order and converts both to network order here; callers must
// not swap them beforehand.
sockaddr_in HostSocketAddress(uint32_t address, uint16_t host_port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(host_port);
  a.sin_addr.s_addr = htonl(address);
  return a;
}

}  // namespace

uint32_t ConsoleNetAddress() {
  in_addr a{};
  // A setting that is not a dotted IPv4 address falls back to 127.0.0.1.
  if (inet_pton(AF_INET, g_address.Get().c_str(), &a) != 1) return kLoopbackAddress;
  return ntohl(a.s_addr);
}

uint16_t ConsoleNetPort() {
  const uint32_t port = g_port.Get();
  // The range is checked before narrowing: 70000 gives the default 41000, where a plain cast would
  // give 4464.
  return port == 0 || port > 0xFFFF ? uint16_t(kDefaultHostPort) : uint16_t(port);
}

std::string FormatNetAddress(uint32_t address) {
  return fmt::format("{}.{}.{}.{}", address >> 24, (address >> 16) & 0xFF, (address >> 8) & 0xFF, address & 0xFF);
}

int32_t XNetStartup(uint32_t parameters) {
  NetworkState& s = Net();
  std::lock_guard lock(s.mutex);
  ++s.startups;
  s.startup_record.clear();
  if (parameters != 0) {
    // The record's first byte is its own length, so the copy includes that byte. The cap keeps at
    // most 64 bytes, and a length of 0 leaves the record empty.
    const uint32_t size = std::min<uint32_t>(rex::Load<uint8_t>(parameters), 64);
    for (uint32_t i = 0; i < size; ++i) s.startup_record.push_back(rex::Load<uint8_t>(parameters + i));
  }
  return 0;
}

// Answers 0 while held calls remain, and each such call uses one up. After HoldTitleAddress(2),
// two calls get 0 and the third gets the address. The inner block releases the lock before the
// guest record is filled.
uint32_t XNetGetTitleXnAddr(uint32_t address) {
  {
    NetworkState& s = Net();
    std::lock_guard lock(s.mutex);
    if (s.held_address_calls > 0) {
      --s.held_address_calls;
      return 0;
    }
  }
  if (address == 0) return 0;
  const uint32_t own = ConsoleNetAddress();
  XnAddr& a = *rex::GuestRef<XnAddr>(address);
  std::memset(&a, 0, sizeof(a));
  a.address = own;
  a.onlineAddress = own;
  a.onlinePort = kGamePort;
  a.ethernet[0] = 0x02;
  for (int i = 0; i < 4; ++i) a.ethernet[2 + i] = uint8_t(own >> (24 - 8 * i));
  return kTitleAddressKnown;
}

// The session id is checked only for being non-null; its contents are not read. A record whose
// address is 0 counts as an invalid parameter, and the output is then left untouched.
uint32_t XNetXnAddrToInAddr(uint32_t xnaddr, uint32_t session_id, uint32_t in_addr) {
  constexpr uint32_t kInvalidParameter = 87;
  if (xnaddr == 0 || session_id == 0 || in_addr == 0) return kInvalidParameter;
  const uint32_t address = rex::GuestRef<XnAddr>(xnaddr)->address;
  if (address == 0) return kInvalidParameter;
  rex::Store<uint32_t>(in_addr, address);
  return 0;
}

uint32_t socket(int32_t family, int32_t type, int32_t protocol) {
  if (family != kAddressFamilyInet) return uint32_t(SocketFail(kWsaFamilyNotSupported));
  if (type != kSocketTypeDatagram) return uint32_t(SocketFail(kWsaSocketTypeNotSupported));
  if (protocol != 0 && protocol != IPPROTO_UDP && protocol != kProtocolGameDatagrams) {
    return uint32_t(SocketFail(kWsaProtocolNotSupported));
  }
  NetworkState& s = Net();
  std::lock_guard lock(s.mutex);
  // An injected failure is taken only after the arguments pass, so a call with a wrong family or
  // type does not use it up.
  if (const auto error = TakeSocketFailure(s, SocketCall::kSocket)) return uint32_t(SocketFail(*error));
  const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return uint32_t(SocketFail(SocketErrorOf(errno)));
  // Room for a few hundred datagrams between two frames (the host's default
  // holds fewer); a host that refuses keeps its default.
  const int receive_buffer = kReceiveBufferBytes;
  (void)::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receive_buffer, sizeof(receive_buffer));
  const uint32_t handle = s.next_handle;
  // Handles run from 0x100 to 0x7FFFFFFF and then start again, so a handle is never negative when
  // read as a signed number.
  s.next_handle = s.next_handle == 0x7FFFFFFF ? kFirstHandle : s.next_handle + 1;
  s.sockets[handle] = Socket{fd, 0};
  return handle;
}

int32_t bind(uint32_t socket, uint32_t address, int32_t length) {
  NetworkState& s = Net();
  std::lock_guard lock(s.mutex);
  const auto it = s.sockets.find(socket);
  if (it == s.sockets.end()) return SocketFail(kWsaNotSocket);
  if (address == 0 || length < int32_t(sizeof(SocketAddressIn))) return SocketFail(kWsaFault);
  const SocketAddressIn guest = *rex::GuestRef<SocketAddressIn>(address);
  if (guest.family != kAddressFamilyInet) return SocketFail(kWsaFamilyNotSupported);
  if (const auto error = TakeSocketFailure(s, SocketCall::kBind)) return SocketFail(*error);
  // Address 0 binds to the console's configured address, not to all host interfaces. The chosen
  // address is recorded after the host accepts it, and sendto relies on it.
  const uint32_t at = guest.address == 0 ? ConsoleNetAddress() : uint32_t(guest.address);
  const sockaddr_in host = HostSocketAddress(at, HostPortOf(guest.port));
  if (::bind(it->second.fd, reinterpret_cast<const sockaddr*>(&host), sizeof(host)) != 0) return SocketFail(SocketErrorOf(errno));
  it->second.bound_address = at;
  return 0;
}

int32_t ioctlsocket(uint32_t socket, uint32_t command, uint32_t argument) {
  NetworkState& s = Net();
  std::lock_guard lock(s.mutex);
  const auto it = s.sockets.find(socket);
  if (it == s.sockets.end()) return SocketFail(kWsaNotSocket);
  if (command != kIoctlNonBlocking) return SocketFail(kWsaInvalidArgument);
  if (argument == 0) return SocketFail(kWsaFault);
  if (const auto error = TakeSocketFailure(s, SocketCall::kIoctl)) return SocketFail(*error);
  // Reads the present flags first, so that setting or clearing O_NONBLOCK leaves the other
  // descriptor flags as they were.
  const int flags = fcntl(it->second.fd, F_GETFL);
  const bool on = rex::Load<uint32_t>(rex::GuestBase(), argument) != 0;
  if (flags < 0 || fcntl(it->second.fd, F_SETFL, on ? flags | O_NONBLOCK : flags & ~O_NONBLOCK) != 0) {
    return SocketFail(SocketErrorOf(errno));
  }
  return 0;
}

int32_t sendto(uint32_t socket, uint32_t buffer, int32_t length, int32_t, uint32_t to, int32_t to_length) {
  NetworkState& s = Net();
  int fd = -1;
  uint32_t own = 0;
  {
    // The lock covers just the lookup; the host call below runs without it.
    std::lock_guard lock(s.mutex);
    const auto it = s.sockets.find(socket);
    if (it == s.sockets.end()) return SocketFail(kWsaNotSocket);
    if (const auto error = TakeSocketFailure(s, SocketCall::kSendTo)) return SocketFail(*error);
    fd = it->second.fd;
    own = it->second.bound_address;
  }
  if (length < 0 || to == 0 || to_length < int32_t(sizeof(SocketAddressIn))) return SocketFail(kWsaFault);
  const SocketAddressIn guest = *rex::GuestRef<SocketAddressIn>(to);
  if (guest.family != kAddressFamilyInet) return SocketFail(kWsaFamilyNotSupported);
  uint32_t destination = guest.address;
  if (destination == kLoopbackAddress) destination = own != 0 ? own : ConsoleNetAddress();
  const sockaddr_in host = HostSocketAddress(destination, HostPortOf(guest.port));
  // MSG_DONTWAIT makes a full send buffer come back as kWsaWouldBlock even on a blocking socket.
  const ssize_t sent = ::sendto(fd, rex::GuestToHost(buffer), std::size_t(length), MSG_DONTWAIT | MSG_NOSIGNAL,
                                reinterpret_cast<const sockaddr*>(&host), sizeof(host));
  if (sent < 0) return SocketFail(SocketErrorOf(errno));
  return int32_t(sent);
}

// The receive may block, so it runs after the lock is released; otherwise a waiting thread would
// stop the other socket calls.
int32_t recvfrom(uint32_t socket, uint32_t buffer, int32_t length, int32_t, uint32_t from, uint32_t from_length) {
  NetworkState& s = Net();
  int fd = -1;
  {
    std::lock_guard lock(s.mutex);
    const auto it = s.sockets.find(socket);
    if (it == s.sockets.end()) return SocketFail(kWsaNotSocket);
    if (const auto error = TakeSocketFailure(s, SocketCall::kRecvFrom)) return SocketFail(*error);
    fd = it->second.fd;
  }
  if (length < 0) return SocketFail(kWsaFault);
  sockaddr_in sender{};
  socklen_t sender_length = sizeof(sender);
  // MSG_TRUNC gives the datagram's whole length, so a cut one is seen.
  const ssize_t got = ::recvfrom(fd, rex::GuestToHost(buffer), std::size_t(length), MSG_TRUNC,
                                 reinterpret_cast<sockaddr*>(&sender), &sender_length);
  if (got < 0) return SocketFail(SocketErrorOf(errno));
  if (from != 0) {
    rex::GuestRef<SocketAddressIn> record(from);
    record->family = uint16_t(kAddressFamilyInet);
    record->port = GuestPortOf(ntohs(sender.sin_port));
    record->address = ntohl(sender.sin_addr.s_addr);
    std::memset(record->zero, 0, sizeof(record->zero));
  }
  if (from_length != 0) rex::Store<uint32_t>(rex::GuestBase(), from_length, uint32_t(sizeof(SocketAddressIn)));
  // Checked last, so the sender is filled in even for a cut datagram. A 1500-byte datagram read
  // into 1000 bytes leaves the first 1000 in the buffer and returns kWsaMessageSize.
  if (got > length) return SocketFail(kWsaMessageSize);
  return int32_t(got);
}

int32_t closesocket(uint32_t socket) {
  NetworkState& s = Net();
  std::lock_guard lock(s.mutex);
  const auto it = s.sockets.find(socket);
  if (it == s.sockets.end()) return SocketFail(kWsaNotSocket);
  ::close(it->second.fd);
  s.sockets.erase(it);
  return 0;
}

uint32_t WSAGetLastError() { return t_last_error; }

void FailNextSocketCall(SocketCall call, uint32_t error) {
  NetworkState& s = Net();
  std::lock_guard lock(s.mutex);
  // Holds one failure per call kind; a second one set before the first is taken replaces it.
  s.failures[call] = error;
}

void HoldTitleAddress(uint32_t calls) {
  NetworkState& s = Net();
  std::lock_guard lock(s.mutex);
  s.held_address_calls = calls;
}

uint32_t HeldTitleAddressCalls() {
  NetworkState& s = Net();
  std::lock_guard lock(s.mutex);
  return s.held_address_calls;
}

// Polls without taking the datagram, so a later recvfrom still gets it. A timeout, an unknown
// handle and a failed poll all give false; a negative timeout waits without limit.
bool WaitForDatagram(uint32_t socket, int timeout_ms) {
  int fd = -1;
  {
    NetworkState& s = Net();
    std::lock_guard lock(s.mutex);
    const auto it = s.sockets.find(socket);
    if (it == s.sockets.end()) return false;
    fd = it->second.fd;
  }
  pollfd p{fd, POLLIN, 0};
  return ::poll(&p, 1, timeout_ms) == 1 && (p.revents & POLLIN) != 0;
}

std::size_t OpenSocketCount() {
  NetworkState& s = Net();
  std::lock_guard lock(s.mutex);
  return s.sockets.size();
}

int NetStartupCalls() {
  NetworkState& s = Net();
  std::lock_guard lock(s.mutex);
  return s.startups;
}

std::vector<uint8_t> LastNetStartupRecord() {
  NetworkState& s = Net();
  std::lock_guard lock(s.mutex);
  return s.startup_record;
}

// Closes the host descriptors before dropping their table entries, which hold the only record of
// them. The handle counter runs on, so old handles are not given out again straight away.
void ResetNetwork() {
  NetworkState& s = Net();
  std::lock_guard lock(s.mutex);
  for (auto& [handle, socket] : s.sockets) ::close(socket.fd);
  s.sockets.clear();
  s.failures.clear();
  s.startups = 0;
  s.startup_record.clear();
  s.held_address_calls = 0;
}

}  // namespace console
