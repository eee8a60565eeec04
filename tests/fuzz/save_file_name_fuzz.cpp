// Save file names as a listing returns them: each line of the input as a
// single-save name and as a slot name, parsed into their records, and as
// listed find records (260 name bytes without a terminator) searched by
// name. The parsers stay inside the records, and what a parse gives
// survives a build and a parse again.
// Input: names, one a line.
#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "game/save_data/save_data.h"
#include "game/save_data/save_file_names.h"
#include "game/save_data/storage_steps.h"

namespace {

constexpr uint32_t kSummary = 0x40000000;
constexpr uint32_t kEntry = 0x40000200;
constexpr uint32_t kName = 0x40000400;
constexpr uint32_t kRecords = 0x41000000;
constexpr std::size_t kMaxLines = 8;

std::string Fields(uint32_t summary) {
  return std::string(reinterpret_cast<const char*>(rex::GuestToHost(summary + 72)), 60);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  using namespace game;
  static const bool ready = [] {
    vk8fuzz::Guest();
    WriteSaveDataImageData();
    return true;
  }();
  (void)ready;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  std::size_t at = 0;
  for (std::size_t line = 0; line < kMaxLines && at <= input.size(); ++line) {
    const std::size_t next = std::min(input.find('\n', at), input.size());
    const std::string_view name = input.substr(at, next - at);
    at = next + 1;

    vk8fuzz::ZeroGuest(kSummary, sizeof(SaveSummary));
    std::memcpy(rex::GuestToHost(kSummary + offsetof(SaveSummary, name)), name.data(), std::min<std::size_t>(name.size(), 63));
    ParseSaveFileName(kSummary);
    const std::string fields = Fields(kSummary);
    VK8_FUZZ_CHECK(GuestRef<SaveSummary>(kSummary)->text[15] == 0);
    for (int i = 0; i < kAddOnPackCount; ++i) VK8_FUZZ_CHECK(GuestRef<SaveSummary>(kSummary)->packs[i] <= 1);
    BuildSaveFileName(kSummary);
    VK8_FUZZ_CHECK(std::strlen(GuestRef<SaveSummary>(kSummary)->name) == kSaveFileNameLength);
    ParseSaveFileName(kSummary);
    VK8_FUZZ_CHECK(Fields(kSummary) == fields);

    vk8fuzz::ZeroGuest(kEntry, sizeof(SaveSlotEntry));
    std::memcpy(rex::GuestToHost(kEntry + offsetof(SaveSlotEntry, name)), name.data(), std::min<std::size_t>(name.size(), 32));
    ParseSlotFileName(kEntry);
    const SaveSlotEntry parsed = *GuestRef<SaveSlotEntry>(kEntry);
    for (uint8_t v : parsed.values) VK8_FUZZ_CHECK(v <= kNameAlphabetSize);
    BuildSlotFileName(kEntry);
    ParseSlotFileName(kEntry);
    const SaveSlotEntry again = *GuestRef<SaveSlotEntry>(kEntry);
    // The values and the word survive; the text is copied as it is.
    VK8_FUZZ_CHECK(std::memcmp(parsed.values, again.values, 4) == 0 && uint32_t(parsed.word) == uint32_t(again.word));

    // Listed names fill their 260 bytes, with no terminator after them.
    std::string listed(260, 'x');
    std::memcpy(listed.data(), name.data(), std::min<std::size_t>(name.size(), 260));
    vk8fuzz::GuardedRange records(kRecords, listed);
    std::string wanted(name.substr(0, std::min<std::size_t>(name.size(), 300)));
    wanted.erase(std::find(wanted.begin(), wanted.end(), '\0'), wanted.end());
    vk8fuzz::ZeroGuest(kName, 304);
    std::memcpy(rex::GuestToHost(kName), wanted.data(), wanted.size());
    const int32_t found = FindListedFile(kRecords, 1, kName);
    VK8_FUZZ_CHECK(found == 0 || found == -1);
    if (wanted.size() <= name.size() && wanted.size() <= 260 && listed.compare(0, wanted.size(), wanted) == 0) {
      VK8_FUZZ_CHECK(found == 0);
    }
  }
  return 0;
}
