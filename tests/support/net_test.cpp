/*
 * Lets one machine play several consoles by giving each its own loopback address and all of them
 * one UDP port. The constructor searches for a port and publishes it through a flag, Become
 * switches the address flag, and the destructor puts both flags back. These flags are
 * process-wide, so two such objects should not overlap.
 */
#include "net_test.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

#include "rex/cvar.h"

namespace vk8test {

namespace {

constexpr const char* kConsoles[] = {"127.0.0.2", "127.0.0.3", "127.0.0.4"};

sockaddr_in At(const std::string& address, uint16_t port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  inet_pton(AF_INET, address.c_str(), &a.sin_addr);
  return a;
}

// A UDP socket bound to the address and port, or -1.
int Bound(const std::string& address, uint16_t port) {
  const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
  if (fd < 0) return -1;
  const sockaddr_in a = At(address, port);
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&a), sizeof(a)) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Gives empty text for a flag that does not exist.
std::string FlagText(const char* name) {
  const auto flag = rex::cvar::FindFlag(name);
  return flag ? flag->get_as_text() : std::string();
}

}  // namespace

LoopbackConsoles::LoopbackConsoles()
    : previous_port_(FlagText("vk8_net_port")), previous_address_(FlagText("vk8_net_address")) {
  for (int attempt = 0; attempt < 64 && port_ == 0; ++attempt) {
    // Port 0 lets the host pick a number, which is then tried on the other two addresses. This
    // socket stays open meanwhile, so the number remains taken here until all are checked.
    const int first = Bound(kConsoles[0], 0);
    if (first < 0) continue;
    sockaddr_in a{};
    socklen_t length = sizeof(a);
    getsockname(first, reinterpret_cast<sockaddr*>(&a), &length);
    const uint16_t port = ntohs(a.sin_port);
    bool free = true;
    for (const char* other : {kConsoles[1], kConsoles[2]}) {
      const int fd = Bound(other, port);
      if (fd < 0) free = false;
      if (fd >= 0) ::close(fd);
    }
    ::close(first);
    if (free) port_ = port;
  }
  // No flag has been changed yet, so nothing needs restoring although the destructor will not run.
  if (port_ == 0) throw std::runtime_error("no UDP port free on 127.0.0.2 to 127.0.0.4");
  rex::cvar::SetFlag("vk8_net_port", std::to_string(port_));
}

LoopbackConsoles::~LoopbackConsoles() {
  rex::cvar::SetFlag("vk8_net_port", previous_port_);
  rex::cvar::SetFlag("vk8_net_address", previous_address_);
}

void LoopbackConsoles::Become(const std::string& address) { rex::cvar::SetFlag("vk8_net_address", address); }

uint32_t LoopbackConsoles::Address(const std::string& address) {
  in_addr a{};
  inet_pton(AF_INET, address.c_str(), &a);
  return ntohl(a.s_addr);
}

bool SendRawDatagram(const std::string& from, uint16_t from_port, const std::string& to, uint16_t port,
                     const void* data, std::size_t size) {
  const int fd = Bound(from, from_port);
  if (fd < 0) return false;
  const sockaddr_in a = At(to, port);
  const ssize_t sent = ::sendto(fd, data, size, 0, reinterpret_cast<const sockaddr*>(&a), sizeof(a));
  ::close(fd);
  // An error returns -1, which fails this comparison as well.
  return sent == ssize_t(size);
}

}  // namespace vk8test
