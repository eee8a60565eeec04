// Save data as a storage task loads it: the input bytes as a loaded save
// stream, read by the progress record and by versioned block records. No
// read leaves the loaded bytes or writes past a record's data area, and a
// block read back holds the bytes the stream stored for it.
// Input: the loaded bytes.
#include <algorithm>
#include <cstring>
#include <vector>

#include "fuzz_support.h"
#include "game/save_data/progress_record.h"
#include "game/save_data/save_stream.h"

namespace {

constexpr uint32_t kStream = 0x40000000;
constexpr uint32_t kRecord = 0x40000100;
constexpr uint32_t kData = 0x40010000;
constexpr uint32_t kDataRoom = 256;
constexpr uint32_t kBuffer = 0x41000000;
constexpr int kMaxBlocks = 64;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  using namespace game;
  vk8fuzz::GuardedRange loaded(kBuffer, data, size);
  vk8fuzz::ZeroGuest(kStream, kSaveStreamSize);
  vk8fuzz::ZeroGuest(kRecord, sizeof(VersionedBlockRecord));
  const uint32_t end = kBuffer + loaded.size();

  // The progress record first, as a progress load does.
  InitSaveStream(kStream, kBuffer, loaded.size());
  const int32_t progress = ReadProgressRecord(kProgressRecord, kStream);
  VK8_FUZZ_CHECK(progress == ((size > 0 && data[0] == kProgressRecordVersion) ? 0 : -1));
  VK8_FUZZ_CHECK(GuestRef<SaveStream>(kStream)->position <= end);

  // Then the same bytes as a run of blocks over a small data area.
  InitSaveStream(kStream, kBuffer, loaded.size());
  std::vector<uint8_t> guard(kDataRoom + 16, 0xC5);
  std::memcpy(rex::GuestToHost(kData), guard.data(), guard.size());
  for (int i = 0; i < kMaxBlocks && StreamBytesLeft(kStream) > 0; ++i) {
    ConstructVersionedBlockRecord(kRecord, kData, kDataRoom);
    const uint32_t start = GuestRef<SaveStream>(kStream)->position;
    const int32_t result = ReadVersionedBlock(kRecord, kStream);
    const uint32_t position = GuestRef<SaveStream>(kStream)->position;
    VK8_FUZZ_CHECK(position <= end && position > start);
    auto r = GuestRef<VersionedBlockRecord>(kRecord);
    if (result == 0) {
      const uint32_t length = r->length;
      VK8_FUZZ_CHECK(length <= kDataRoom);
      VK8_FUZZ_CHECK(position == start + kVersionedBlockHeaderSize + length);
      VK8_FUZZ_CHECK(std::memcmp(rex::GuestToHost(kData), rex::GuestToHost(start + 5), length) == 0);
    } else {
      VK8_FUZZ_CHECK(result == -1);
      VK8_FUZZ_CHECK(r->length == kDataRoom);
    }
    // Nothing past the data area.
    VK8_FUZZ_CHECK(std::memcmp(rex::GuestToHost(kData + kDataRoom), guard.data(), 16) == 0);
    if (result != 0) break;
  }
  vk8fuzz::ZeroGuest(kData, guard.size());
  return 0;
}
