// Consoles on loopback for tests of the network stand-in: a host port that
// is free on 127.0.0.2, .3 and .4 (other tests and programs on the machine
// may hold others), chosen as the game port's host port for the object's
// lifetime, and the console address that the next socket binds.
#pragma once

#include <cstdint>
#include <string>

namespace vk8test {

class LoopbackConsoles {
 public:
  LoopbackConsoles();
  ~LoopbackConsoles();
  LoopbackConsoles(const LoopbackConsoles&) = delete;
  LoopbackConsoles& operator=(const LoopbackConsoles&) = delete;

  uint16_t port() const { return port_; }
  // The console address the next bind takes ("127.0.0.2" ...).
  static void Become(const std::string& address);
  // a.b.c.d as the 32-bit value the game passes (0xaabbccdd).
  static uint32_t Address(const std::string& address);

 private:
  uint16_t port_ = 0;
  std::string previous_port_, previous_address_;
};

// Sends raw bytes from an ordinary host socket bound to `from` (any port
// when 0) to `to`:`port`; false when the host refused it.
bool SendRawDatagram(const std::string& from, uint16_t from_port, const std::string& to, uint16_t port,
                     const void* data, std::size_t size);

}  // namespace vk8test
