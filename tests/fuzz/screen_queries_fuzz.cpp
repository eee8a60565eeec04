// The screen movies' queries and list commands: a screen object, a progress
// block and the list buffers from the input (the screen's own lists, the
// downloaded 64- and 48-byte pages and the online player records, each in
// a guarded range), then every value id, every list id with indexes from
// the input and every command 400 to 699 with arguments from the input:
// then the text elements of every family built: every call returns and
// nothing is read outside the buffers.
// Input: a flag byte (bit 0: 64-byte pages, 1: 48-byte pages, 2: player
// records, 3: the map menu runs), a count of screen words and that many
// (16-bit word index, 32-bit value) pairs, the same for progress words,
// then four (16-bit size, bytes) buffers: the 64-byte pages, the 48-byte
// pages, the player records, the list strings (64 bytes a string, the
// screen's string pointers naming the whole ones); the rest are 32-bit
// indexes, used in turn. The map menu's selections come from the indexes.
#include <algorithm>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "game/controllers/controller_globals.h"
#include "game/controllers/controller_record.h"
#include "game/draw2d/font_system.h"
#include "game/front_end_screens/front_end_screen.h"
#include "game/front_end_screens/screen_commands.h"
#include "game/front_end_screens/screen_queries.h"
#include "game/save_data/progress_block.h"
#include "game/save_data/save_driver.h"

namespace {

constexpr uint32_t kScreen = 0x40000000;
constexpr uint32_t kHost = 0x40010000;
constexpr uint32_t kPages64 = 0x40100000;
constexpr uint32_t kPages48 = 0x40200000;
constexpr uint32_t kRecords = 0x40300000;
constexpr uint32_t kStrings = 0x40400000;
constexpr uint32_t kRecordBytes = game::kScreenPlayerRecords * game::kScreenPlayerRecordSize;
constexpr uint32_t kStringSize = 64;
constexpr uint32_t kStringList = 12376;
constexpr uint32_t kListStrings = 16;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  vk8fuzz::Guest();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  using namespace game;
  vk8fuzz::InputReader in(data, size);
  vk8fuzz::ZeroGuest(kScreen, sizeof(FrontEndScreen));
  vk8fuzz::ZeroGuest(kHost, 12);
  vk8fuzz::ZeroGuest(kProgressBlock, kProgressBlockSize);
  vk8fuzz::ZeroGuest(SaveDriverObject(), sizeof(SaveDriver));
  vk8fuzz::ZeroGuest(MovieMenuScreenObject(), kMovieMenuScreenSize);
  vk8fuzz::ZeroGuest(kControllerRecords, 4 * kControllerRecordSize);
  vk8fuzz::ZeroGuest(kPadClaimTable, 4);
  vk8fuzz::ZeroGuest(kFontSystem, sizeof(FontSystem));
  Store<uint32_t>(kHost + 8, kScreen);

  const uint8_t flags = in.U8();
  for (uint32_t n = in.U8(), w = 0; w < n; ++w) {
    const uint32_t offset = (in.U16() % (kFrontEndRecordTables / 4)) * 4;
    Store<uint32_t>(kScreen + offset, in.U32());
  }
  for (uint32_t n = in.U8(), w = 0; w < n; ++w) {
    const uint32_t offset = (in.U16() % (sizeof(ProgressBlock) / 4)) * 4;
    Store<uint32_t>(kProgressBlock + offset, in.U32());
  }
  const std::string_view pages64 = in.Bytes(in.U16());
  const std::string_view pages48 = in.Bytes(in.U16());
  std::string records(in.Bytes(in.U16()));
  records.resize(kRecordBytes);
  const std::string_view strings = in.Bytes(in.U16());
  vk8fuzz::GuardedRange list64(kPages64, pages64);
  vk8fuzz::GuardedRange list48(kPages48, pages48);
  vk8fuzz::GuardedRange players(kRecords, records);
  vk8fuzz::GuardedRange list_strings(kStrings, strings);

  // The pointers and the downloaded entry count are the online screens'
  // own: they name the buffers above and count their whole entries.
  const bool has64 = (flags & 1) != 0;
  const bool has48 = (flags & 2) != 0;
  Store<uint32_t>(kScreen + kPagedList64Word, has64 ? kPages64 : 0);
  Store<uint32_t>(kScreen + kPagedList48Word, has48 ? kPages48 : 0);
  Store<uint32_t>(kScreen + 12312, (flags & 4) != 0 ? kRecords : 0);
  Store<uint32_t>(kScreen + 12276, 0);
  for (uint32_t n = 0; n < kListStrings; ++n) {
    const bool whole = (n + 1) * kStringSize <= strings.size();
    Store<uint32_t>(kScreen + kStringList + 4 * n, whole ? kStrings + kStringSize * n : 0);
  }
  uint32_t entries = 0xFFFFFFFF;
  if (has64) entries = std::min<uint32_t>(entries, uint32_t(pages64.size() / 64));
  if (has48) entries = std::min<uint32_t>(entries, uint32_t(pages48.size() / 48));
  Store<uint32_t>(kScreen + 12232, entries == 0xFFFFFFFF ? 0 : entries);
  Store<uint32_t>(kScreen + offsetof(FrontEndScreen, movieMenuRuns), (flags & 8) != 0 ? 1 : 0);

  std::vector<int32_t> indexes = {-1, 0, 1, 2, 5, 9, 10, 11, 12, 15, 16, 17, 1 << 30};
  while (!in.empty()) indexes.push_back(int32_t(in.U32()));
  std::size_t next = 0;
  const auto index = [&] { return indexes[next++ % indexes.size()]; };

  MovieMenuScreen& menu = MenuAt(MovieMenuScreenObject());
  menu.detailRecordA = index();
  menu.detailRecordB = index();
  menu.notifyFlag = uint8_t(index());
  for (int32_t id = 0; id <= 1100; ++id) (void)QueryScreenValue(kHost, id);
  for (int32_t id = 100; id <= 1000; ++id) {
    for (int k = 0; k < 3; ++k) (void)QueryScreenListValue(kHost, id, index());
  }
  for (int32_t id = 400; id <= 699; ++id) {
    HandleScreenCommand(kHost, id, index());
    // The commands may move the list mode; the pointers stay the online
    // screens'.
    VK8_FUZZ_CHECK(Load<uint32_t>(kScreen + kPagedList64Word) == (has64 ? kPages64 : 0));
  }
  constexpr std::pair<int32_t, int32_t> kElementRuns[] = {{5001001, 5001016}, {8002002, 8002032}, {9003001, 9003016},
                                                         {9051000, 9051011}, {20014001, 20015007}, {22001037, 22001040},
                                                         {23003000, 23003002}, {6003018, 6003020}, {6028001, 6028067},
                                                         {6035001, 6035001}, {6053002, 6053002}, {10001029, 10001044},
                                                         {20050049, 20052005}, {20056001, 20056001}, {3003001, 3006008}, {3050001, 3050001},
                                                         {3060000, 3060005}, {4004020, 4005010}, {7003005, 7004010},
                                                         {7031001, 7031002}, {8003006, 8003006}, {20009003, 20009003},
                                                         {20059001, 20059002}, {22001001, 22001001},
                                                         {3001001, 3001001}, {5001006, 5001016}, {5004011, 5004011},
                                                         {5005019, 5005058}, {5006001, 5006001}, {5007001, 5007001},
                                                         {5007025, 5007026}, {5008001, 5008001}, {5008007, 5008007},
                                                         {5061013, 5061013}, {17003001, 17003016}, {6005014, 6005014},
                                                         {6017021, 6017021}, {6017037, 6017105}, {6030016, 6030023},
                                                         {6031001, 6031025}, {6041001, 6041008}, {6044005, 6044030},
                                                         {6048001, 6048006}, {6054001, 6054001}, {20050001, 20050001}};
  for (auto [first, last] : kElementRuns) {
    for (int32_t id = first; id <= last; ++id) {
      (void)FillScreenTextElement(kHost, 0, 0, 0, 0, uint32_t(index()), id, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f, 1.0f);
    }
  }
  return 0;
}
