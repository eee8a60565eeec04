// Device paths and memory-device names as movie data gives them: the device
// layer's split and device choice, the file root's full paths and the memory
// device's names. Every split part fits its 304-byte buffer, a full path is
// built whole within 259 characters or refused (and left empty), and a
// memory file opens only over a range that lies in guest memory.
// Input: names, one a line.
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "game/media_platform/device_layer.h"
#include "game/media_platform/file_root.h"
#include "game/media_platform/media_globals.h"
#include "game/media_platform/memory_device.h"
#include "game/routines/routines.h"
#include "rex/ppc/function_table.h"
#include "rex/ppc/guest_call.h"

namespace {

// The work buffers lie below the input, outside the guard bands that
// GuardedRange poisons around it (kGuardBytes on each side).
constexpr uint32_t kDevice = 0x40000000;
constexpr uint32_t kFile = 0x40001000;
constexpr uint32_t kFullPath = 0x40002000;
constexpr uint32_t kWord = 0x40003000;
constexpr uint32_t kRoot = 0x40004000;
constexpr uint32_t kPath = 0x40100000;
constexpr std::size_t kMaxLines = 8;

void Check(bool holds) {
  if (!holds) std::abort();
}

std::size_t GuestLength(uint32_t address, std::size_t limit) {
  return strnlen(reinterpret_cast<const char*>(rex::GuestToHost(address)), limit);
}

void Names(uint32_t path) {
  using namespace game;
  vk8fuzz::ZeroGuest(kDevice, 0x4000);
  MwSplitDevicePath(kDevice, kFile, path);
  Check(GuestLength(kDevice, kDevicePathBuffer) < kDevicePathBuffer);
  Check(GuestLength(kFile, kDevicePathBuffer) < kDevicePathBuffer);
  const uint32_t table = MwResolveDevice(kDevice, kFile, path);
  Check(table == 0 || table == kSectorDeviceTableAddress || table == kMemoryDeviceTableAddress);
  Check(GuestLength(kFile, kDevicePathBuffer) < kDevicePathBuffer);
  if (BuildFilePath(kFullPath, path) == 1) {
    Check(GuestLength(kFullPath, kMediaPathLength) < kMediaPathLength);
  } else {
    Check(GuestLength(kFullPath, 1) == 0);
  }
  (void)StartsWithDevicePrefix(path);
  // The name as given and as the memory device would receive it.
  for (const uint32_t name : {path, kFile}) {
    (void)ParseMemoryFileName(name, kWord);
    if (const uint32_t file = MemDevOpen(name, 0, 0); file != 0) {
      const uint32_t address = ParseMemoryFileName(name, kWord);
      const uint32_t size = rex::Load<uint32_t>(kWord);
      Check(uint64_t(address) + size <= rex::kGuestAddressSpaceSize && size <= 0x7FFFFFFFu);
      MemDevSeek(file, 0, 2);
      MemDevClose(file);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  using namespace game;
  vk8fuzz::Guest();
  static const bool ready = [] {
    if (!rex::InstallFunctionTable(GameFunctionTable().data())) std::abort();
    WriteMediaPlatformData();
    MwDeviceLayerInit();
    MwRegisterDeviceHooked(kMemoryDeviceName, rex::HostRoutineAddress<&GetMemoryDeviceTable>(), 0);
    MwRegisterDeviceHooked(kSectorDeviceName, rex::HostRoutineAddress<&GetSectorDeviceTable>(), 0);
    MwSetDefaultDevice(kSectorDeviceName);
    AcquireFileRoot();
    rex::WriteGuestString(kRoot, "game:\\movies");
    SetFileRoot(kRoot);
    return true;
  }();
  (void)ready;
  std::string_view input(reinterpret_cast<const char*>(data), size);
  for (std::size_t count = 0; count < kMaxLines && !input.empty(); ++count) {
    const std::size_t end = std::min(input.find('\n'), input.size());
    std::string line(input.substr(0, end));
    input.remove_prefix(std::min(end + 1, input.size()));
    line.push_back('\0');
    vk8fuzz::GuardedRange path(kPath, line);
    Names(path.address());
  }
  return 0;
}
