// A device of the console's Direct3D stand-in on the guest memory fixture:
// the library's routines installed in the function table, a 1280 x 720
// device (back buffer 0x28280186, depth surface 0x1A220197) created before
// the test and released after it, and every device and resource forgotten
// with the guest heaps. Suites that use it link the console library.
#pragma once

#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "console/d3d.h"
#include "guest_test.h"
#include "rex/graphics/frame_record.h"

namespace vk8test {

// The commands of one kind recorded so far in a device's current frame.
template <typename Command> std::vector<Command> RecordedCommands(uint32_t device) {
  std::vector<Command> found;
  for (const auto& command : console::PendingFrame(device)->commands()) {
    if (const auto* c = std::get_if<Command>(&command)) found.push_back(*c);
  }
  return found;
}

class Direct3DTest : public GuestMemoryTest {
 protected:
  // Fixture words of the device creation.
  static constexpr uint32_t kCreationArea = 0x4FFF0000;

  void SetUp() override {
    GuestMemoryTest::SetUp();
    console::ResetDirect3DForTesting();
    InstallRoutines(&console::RegisterDirect3DRoutines);
    auto params = Record<console::DevicePresentParameters>(kCreationArea);
    *params = {};
    params->BackBufferWidth = 1280;
    params->BackBufferHeight = 720;
    params->BackBufferFormat = 0x28280186;
    params->BackBufferCount = 1;
    params->SwapEffect = 1;
    params->EnableAutoDepthStencil = 1;
    params->AutoDepthStencilFormat = 0x1A220197;
    params->PresentationInterval = 1;
    Claim(kCreationArea + 128, 4);
    ASSERT_EQ(console::CreateDevice(0, 1, 0, 0, kCreationArea, kCreationArea + 128), console::kD3DOk);
    device_ = ReadBE<uint32_t>(kCreationArea + 128);
    ASSERT_NE(device_, 0u);
  }

  void TearDown() override {
    if (device_ != 0) console::ReleaseDevice(device_);
    console::ResetDirect3DForTesting();
    GuestMemoryTest::TearDown();
  }

  uint32_t device() const { return device_; }
  // Releases the device before the test ends (the audit then ran).
  void ReleaseDeviceNow() {
    console::ReleaseDevice(device_);
    device_ = 0;
  }

  // The frame being recorded.
  const rex::graphics::FrameRecord& Frame() const { return *console::PendingFrame(device_); }
  // The commands of one kind recorded so far in this frame.
  template <typename Command> std::vector<Command> Recorded() const { return RecordedCommands<Command>(device_); }

 private:
  uint32_t device_ = 0;
};

}  // namespace vk8test
