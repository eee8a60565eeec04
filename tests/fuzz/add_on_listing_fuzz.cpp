// A listing of the user's add-on content as the content layer returns it:
// the item count the listing stored and the listed items (display names and
// package file names come from the packages installed). The add-on list
// takes what it can use: pack flags only for names that carry the pack's
// two digits, descriptors whose names stay terminated within their fields,
// at most the buffer's items, and nothing written outside the list.
// Input: the count word (big-endian), then the listed items' bytes.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "game/file_io/file_layer.h"
#include "game/save_data/add_on_content_list.h"

namespace {

constexpr uint32_t kAfterList = game::kAddOnContentList + sizeof(game::AddOnContentList);
constexpr uint32_t kGuard = 256;
constexpr uint32_t kItemsRoom = game::kAddOnListingCapacity * game::kAddOnListingItemSize;

bool IsDigit(uint16_t unit) { return unit >= '0' && unit <= '9'; }

// The name holds the two digits of pack number n + 1 next to each other
// within its first 128 units.
bool NameCarries(const game::EnumerationEntry& item, int n) {
  const uint16_t tens = uint16_t('0' + (n + 1) / 10), ones = uint16_t('0' + (n + 1) % 10);
  for (std::size_t i = 0; i + 1 < std::size(item.displayName) && item.displayName[i] != 0; ++i) {
    if (item.displayName[i] == tens && item.displayName[i + 1] == ones) return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  using namespace game;
  vk8fuzz::Guest();
  vk8fuzz::InputReader input(data, size);
  vk8fuzz::ZeroGuest(kAddOnListingDataBlock, kOwnDataBlockSize);
  vk8fuzz::ZeroGuest(kAddOnContentList, sizeof(AddOnContentList));
  std::vector<uint8_t> guard(kGuard, 0xC5);
  std::memcpy(rex::GuestToHost(kAfterList), guard.data(), guard.size());
  const std::vector<uint8_t> listing_guard(16, 0xA3);
  std::memcpy(rex::GuestToHost(kAddOnListingItems + kItemsRoom), listing_guard.data(), listing_guard.size());

  const int32_t count = int32_t(input.U32());
  const std::string_view items = input.Bytes(kItemsRoom);
  std::memcpy(rex::GuestToHost(kAddOnListingItems), items.data(), items.size());
  const std::string before(reinterpret_cast<const char*>(rex::GuestToHost(kAddOnListingItems)), kItemsRoom);

  // The listing has ended (its request is gone): the next step reads it.
  ResetSaveRecordA(kAddOnContentList, 0);
  ResetSaveRecordB(kAddOnContentList);
  auto list = GuestRef<AddOnContentList>(kAddOnContentList);
  list->state = 2;
  Store<int32_t>(kAddOnListingCount, count);
  Store<int32_t>(kAddOnListingHandle, 0);
  VK8_FUZZ_CHECK(SaveDataFileStep(kAddOnContentList) == 1);
  VK8_FUZZ_CHECK(list->state == 0u);
  VK8_FUZZ_CHECK(list->stepCount == 1u);

  const int32_t used = std::clamp(count, 0, kAddOnListingCapacity);
  const auto* listed = GuestRef<EnumerationEntry>(kAddOnListingItems).get();
  for (int n = 0; n < kAddOnPackFlagCount; ++n) {
    const uint8_t flag = list->packPresent[n];
    VK8_FUZZ_CHECK(flag <= 1);
    if (flag == 0) continue;
    bool carried = false;
    for (int32_t k = 0; k < used && !carried; ++k) carried = NameCarries(listed[k], n);
    VK8_FUZZ_CHECK(carried);
  }
  for (int n = 0; n < kAddOnDescriptorCount; ++n) {
    const uint8_t flag = list->descriptorPresent[n];
    VK8_FUZZ_CHECK(flag <= 1);
    if (flag == 0) continue;
    const auto* d = reinterpret_cast<const ContentDescriptor*>(list->descriptors[n]);
    VK8_FUZZ_CHECK(d->contentType == kAddOnContentType);
    // Named by its first two units, kept terminated within its fields.
    VK8_FUZZ_CHECK(IsDigit(d->displayName[0]) && IsDigit(d->displayName[1]));
    VK8_FUZZ_CHECK((d->displayName[0] - '0') * 10 + (d->displayName[1] - '0') - 1 == n);
    VK8_FUZZ_CHECK(std::find(std::begin(d->displayName), std::end(d->displayName), uint16_t(0)) !=
                   std::end(d->displayName));
    VK8_FUZZ_CHECK(std::memchr(d->fileName, 0, sizeof(d->fileName)) != nullptr);
    bool from_item = false;
    for (int32_t k = 0; k < used && !from_item; ++k) {
      from_item = listed[k].deviceId == d->device && listed[k].displayName[0] == d->displayName[0] &&
                  listed[k].displayName[1] == d->displayName[1] &&
                  strnlen(listed[k].fileName, sizeof(listed[k].fileName)) == std::strlen(d->fileName) &&
                  std::memcmp(listed[k].fileName, d->fileName, std::strlen(d->fileName)) == 0;
    }
    VK8_FUZZ_CHECK(from_item);
  }
  // The listed items are only read; nothing past the list or the buffer.
  VK8_FUZZ_CHECK(std::memcmp(rex::GuestToHost(kAddOnListingItems), before.data(), kItemsRoom) == 0);
  VK8_FUZZ_CHECK(std::memcmp(rex::GuestToHost(kAfterList), guard.data(), guard.size()) == 0);
  VK8_FUZZ_CHECK(std::memcmp(rex::GuestToHost(kAddOnListingItems + kItemsRoom), listing_guard.data(),
                             listing_guard.size()) == 0);
  vk8fuzz::ZeroGuest(kAfterList, guard.size());
  return 0;
}
