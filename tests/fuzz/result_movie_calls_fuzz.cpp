// The online result screen's text provider over a leaderboard panel, a
// friends array, the race's places and saved entries from the input: every
// call answers 0 or 1, reads nothing outside the friends array (held
// between guard bands) and leaves every text slot ended inside its room.
// Input: the panel's words (page index, shown count, state, mode, selected
// row, base, board), a friends row count byte, the screen's result mode and
// menu argument, the race's count, local place and 16 place results, three
// split values, the format selector, the page, top, own and window rows
// (64 bytes each, names unterminated as they come), the friends rows, the
// place names, four saved entries; the rest pairs of bytes choosing the
// field identifier (an identifier range and an offset into it).
#include <cstring>
#include <string>

#include "fuzz_support.h"
#include "game/draw2d/font_system.h"
#include "game/online_screens/online_field_text.h"
#include "game/online_screens/online_result_screen.h"
#include "game/race_modes/race_globals.h"
#include "game/save_data/save_driver.h"
#include "game/system_services/system_services.h"
#include "guest_test.h"

namespace {

constexpr uint32_t kScreen = 0x40000000;
constexpr uint32_t kLink = 0x40010000;
constexpr uint32_t kFriends = 0x40100000;
constexpr uint32_t kMaxFriends = 40;

// The identifier ranges the provider knows, and a few it does not.
constexpr int32_t kRanges[][2] = {
    {3001001, 3001001},   {3003002, 3003002},   {3005006, 3005008},   {3050001, 3050001},   {3060001, 3060004},
    {5001002, 5001002},   {6031001, 6031001},   {9003002, 9003020},   {9051001, 9051010},   {10001004, 10001004},
    {10001030, 10001044}, {10004002, 10004002}, {10005006, 10005008}, {10007007, 10007009}, {10009020, 10009020},
    {10050002, 10058010}, {10060001, 10060030}, {10061001, 10061016}, {10062001, 10062002}, {10065001, 10065001},
    {20009003, 20009003}, {20050001, 20050099}, {20051001, 20051001}, {20052001, 20052004}, {20056001, 20056001},
    {22001001, 22001039}, {23003001, 23003001}, {0, 255},
};

vk8test::FakeRoutines* g_draws = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  vk8fuzz::Guest();
  g_draws = new vk8test::FakeRoutines;
  for (uint32_t address : {game::kDrawTextByIdScaledAddress, game::kDrawTextByIdAddress, game::kDrawTickerTextAddress}) {
    g_draws->Add(address, [](rex::PPCContext& c, uint8_t*) { c.r3.u64 = 0; });
  }
  game::WriteFontImageData();
  game::InitFontSystem(game::kFontSystem);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  using namespace game;
  vk8fuzz::InputReader in(data, size);
  vk8fuzz::ZeroGuest(kScreen, kOnlineResultScreenSize);
  vk8fuzz::ZeroGuest(kRaceModeGlobalsAddress, sizeof(RaceModeGlobals));
  vk8fuzz::ZeroGuest(SaveDriverObject(), sizeof(SaveDriver));
  GuestRef<ScreenMovieListener>(kLink)->owner = kScreen;

  OnlineResultScreen& s = ResultScreenAt(kScreen);
  ResultBoardPanel& p = s.panel;
  p.pageIndex = int32_t(in.U32());
  p.shownCount = int32_t(in.U32());
  p.state = int32_t(in.U8()) - 1;
  p.mode = int32_t(in.U8() % 4);
  p.selectedRow = int32_t(in.U32());
  p.base = int32_t(in.U32());
  p.board = int32_t(in.U32());
  const uint32_t friends = in.U8() % (kMaxFriends + 1);
  s.resultMode = int32_t(in.U8() % 12) - 1;
  s.menuArgument = int32_t(in.U32());
  RaceModeGlobals& g = Results();
  g.resultCount = int32_t(in.U8()) - 8;
  g.localPlace = int32_t(in.U32());
  for (auto& t : g.resultTimes) t = int32_t(in.U32());
  for (auto& t : g.timeWords) t = int32_t(in.U32());
  GuestRef<SystemServices>(kSystemServices)->language = in.U8() % 7;

  auto row = [&in](StatsRecord& r) {
    const std::string_view bytes = in.Bytes(sizeof(StatsRecord));
    std::memcpy(&r, bytes.data(), bytes.size());
  };
  for (auto& r : p.pageRows) row(r);
  row(p.topRow);
  row(p.ownRow);
  for (auto& r : p.windowRows) row(r);

  // The friends array: its count word, then its rows, between guard bands.
  std::string rows(4 + friends * kStatsRecordBytes, '\0');
  for (int b = 0; b < 4; ++b) rows[std::size_t(b)] = char(friends >> (24 - 8 * b));
  const std::string_view friend_bytes = in.Bytes(friends * kStatsRecordBytes);
  std::memcpy(rows.data() + 4, friend_bytes.data(), friend_bytes.size());
  vk8fuzz::GuardedRange friend_block(kFriends, rows);
  p.friendsRows = in.U8() % 8 == 0 ? 0u : kFriends + 4;

  const std::string_view names = in.Bytes(sizeof(g.names));
  std::memcpy(g.names, names.data(), names.size());
  SaveDriver& d = *GuestRef<SaveDriver>(SaveDriverObject());
  for (int32_t e = 0; e < 4; ++e) {
    const std::string_view entry = in.Bytes(kSaveSlotSummarySize);
    std::memcpy(&d.slotSummaries[e], entry.data(), entry.size());
  }

  const uint32_t font = GetFontSystem();
  while (!in.empty()) {
    const auto& range = kRanges[in.U8() % (sizeof(kRanges) / sizeof(kRanges[0]))];
    const int32_t id = range[0] + int32_t(in.U16()) % (range[1] - range[0] + 1);
    const int32_t result = ProvideOnlineFieldText(kLink, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f, 1.0f, 0, 24, id);
    VK8_FUZZ_CHECK(result == 0 || result == 1);
    for (uint32_t n = 0; n < 3; ++n) {
      const TextSlot& slot = GuestRef<FontSystem>(font)->slots[n];
      if (slot.face == -1 && slot.codes[0] == -1) continue;  // a reference to a static text
      bool ended = false;
      for (const auto& code : slot.codes) ended = ended || code == 0;
      VK8_FUZZ_CHECK(ended);
    }
  }
  return 0;
}
