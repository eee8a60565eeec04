#include "game/save_data/add_on_content_list.h"

#include <algorithm>
#include <cstring>

#include "game/file_io/file_io.h"
#include "game/file_io/file_layer.h"

namespace game {

namespace {

constexpr uint32_t kDisplayNameUnits = 128;

bool IsDigit(uint16_t unit) { return unit >= '0' && unit <= '9'; }

// Copies a wide name of at most `units` units into `out` of `capacity`
// units, always terminated: a longer name is cut.
void CopyWideName(const be<uint16_t>* name, uint32_t units, be<uint16_t>* out, uint32_t capacity) {
  uint32_t n = 0;
  while (n + 1 < capacity && n < units && name[n] != 0) {
    out[n] = name[n];
    ++n;
  }
  out[n] = 0;
}

}  // namespace

void ResetSaveRecordA(uint32_t list, int32_t user) {
  AddOnContentList& l = *GuestRef<AddOnContentList>(list);
  l.state = 0;
  l.stepCount = 0;
  std::memset(l.packPresent, 0, sizeof(l.packPresent));
  std::memset(l.descriptorPresent, 0, sizeof(l.descriptorPresent));
  l.userIndex = user;
}

int32_t ResetSaveRecordB(uint32_t list) {
  AddOnContentList& l = *GuestRef<AddOnContentList>(list);
  if (l.state != 0) return -1;
  l.state = 1;
  l.stepCount = 0;
  std::memset(l.packPresent, 0, sizeof(l.packPresent));
  std::memset(l.descriptorPresent, 0, sizeof(l.descriptorPresent));
  return 0;
}

int32_t ParsePackNumber(uint32_t, uint32_t name) {
  const auto* units = GuestRef<be<uint16_t>>(name).get();
  // From the second unit; the name ends at its terminator or its 128 units.
  for (uint32_t i = 1; i < kDisplayNameUnits && units[i - 1] != 0 && units[i] != 0; ++i) {
    if (!IsDigit(units[i])) continue;
    if (i + 1 >= kDisplayNameUnits || !IsDigit(units[i + 1])) {
      ++i;  // a lone digit and the unit after it are skipped
      continue;
    }
    const int32_t n = (units[i] - '0') * 10 + (units[i + 1] - '0') - 1;
    if (n < 0 || n > kAddOnPackFlagCount - 1 || units[i - 1] == ' ') return -1;
    return n;
  }
  return -1;
}

uint32_t SaveDataFileStep(uint32_t list) {
  AddOnContentList& l = *GuestRef<AddOnContentList>(list);
  if (l.state == 0) return 1;
  l.stepCount = l.stepCount + 1;
  if (l.state == 1) {
    Store<int32_t>(kAddOnListingCount, 0);
    const int32_t handle =
        ContentRequestEnumerateAll(uint32_t(int32_t(l.userIndex)), 0, kAddOnContentType, kAddOnListingItems,
                                   uint32_t(kAddOnListingCapacity), 0, kAddOnListingCount);
    Store<int32_t>(kAddOnListingHandle, handle);
    if (handle < 0) {
      l.state = 0;
      return 1;
    }
    l.state = 2;
  }
  if (IsIoRequestPending(Load<int32_t>(kAddOnListingHandle)) != 0) return 0;
  // The count word holds the listing's result: a failed listing (no package
  // at all) is an empty one, and no more than the buffer's items are read.
  const int32_t count = std::clamp(Load<int32_t>(kAddOnListingCount), 0, kAddOnListingCapacity);
  const auto* items = GuestRef<EnumerationEntry>(kAddOnListingItems).get();
  for (int32_t k = 0; k < count; ++k) {
    const uint32_t name = kAddOnListingItems + uint32_t(k) * kAddOnListingItemSize + offsetof(EnumerationEntry, displayName);
    const int32_t n = ParsePackNumber(list, name);
    if (n >= 0) l.packPresent[n] = 1;
  }
  for (int32_t k = 0; k < count; ++k) {
    const EnumerationEntry& item = items[k];
    if (!IsDigit(item.displayName[0]) || !IsDigit(item.displayName[1])) continue;
    const int32_t n = (item.displayName[0] - '0') * 10 + (item.displayName[1] - '0') - 1;
    if (n < 0 || n >= kAddOnDescriptorCount) continue;
    l.descriptorPresent[n] = 1;
    auto* d = reinterpret_cast<ContentDescriptor*>(l.descriptors[n]);
    d->device = item.deviceId;
    d->contentType = kAddOnContentType;
    CopyWideName(item.displayName, std::size(item.displayName), d->displayName, std::size(d->displayName));
    const std::size_t file_bytes = strnlen(item.fileName, sizeof(item.fileName));
    const std::size_t copied = std::min(file_bytes, sizeof(d->fileName) - 1);
    std::memcpy(d->fileName, item.fileName, copied);
    std::memset(d->fileName + copied, 0, sizeof(d->fileName) - copied);
  }
  l.state = 0;
  return 1;
}

}  // namespace game
