// The online result screen's text provider over a leaderboard panel, a
// friends array, the race's places and saved entries from the input: every
// call answers 0 or 1, reads nothing outside the friends array (held
// between guard bands) and leaves every text slot ended inside its room.
// Input: the panel's words (page index, shown count, state, mode, selected
// row, base, board), a friends row count byte, the screen's result mode and
// menu argument, the race's count, local place and 16 place results, three
// split values, the format selector, the page, top, own and window rows
// (64 bytes each, names unterminated as they come), the friends rows, the
// place names, four saved entries, the movies' names (20 of 16 bytes,
// unterminated); the rest calls, each chosen by a byte: the text provider
// (an identifier range and an offset into it), the event callback, the
// screen and row value callbacks (ids and indexes as they come, or from the
// known ids) and the handle callbacks (names from the movies' names, header
// indexes as they come). The event and handle callbacks write nothing of the
// screen but its own fields: a bind writes one header word, inside -10..10,
// and only the address of one of the screen's movie handles.
#include <cstring>
#include <string>

#include "fuzz_support.h"
#include "game/draw2d/font_system.h"
#include "game/online_screens/online_field_text.h"
#include "game/front_end/save_dialog.h"
#include "game/online_manager/online_manager.h"
#include "game/online_screens/online_result_screen.h"
#include "game/online_screens/result_panel.h"
#include "game/ui_movie_player/movie_control.h"
#include "game/ui_runtime/movie_handles.h"
#include "game/race_modes/race_globals.h"
#include "game/save_data/save_driver.h"
#include "game/system_services/system_services.h"
#include "guest_test.h"

namespace {

constexpr uint32_t kScreen = 0x40000000;
constexpr uint32_t kLink = 0x40010000;
constexpr uint32_t kFriends = 0x40100000;
constexpr uint32_t kMaxFriends = 40;
// Each guarded block lies more than a guard's room (64 KiB) from the next.
constexpr uint32_t kNames = 0x40200000;    // the movies' names
constexpr uint32_t kTexts = 0x40300000;    // the names a script passes
constexpr uint32_t kManager = 0x40400000;  // an online manager record
constexpr uint32_t kNameBytes = game::kMovieNameBytes;  // a movie resource's name room

// Event and value ids the callbacks know (the rest as the input gives them).
constexpr int32_t kIds[] = {0,    1,    2,    3,    7,    9,    400,  401,  402,  403,  404,  405,  406,
                            407,  413,  414,  415,  420,  421,  422,  424,  425,  1100, 1101, 1102, 1103,
                            1104, 1105, 1106, 1107, 1108, 1109, 1110, 1111, 1112, 1120, 1121, 1122, 1123,
                            1124, 1125, 1130, 1131};

uint32_t MovieHandle(uint32_t k) {
  return kScreen + uint32_t(offsetof(game::OnlineResultScreen, movies)) + k * game::kUiMovieHandleSize;
}
bool IsMovieHandle(uint32_t handle) {
  for (uint32_t k = 0; k < game::kResultScreenMovies; ++k) {
    if (MovieHandle(k) == handle) return true;
  }
  return false;
}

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
  // The movie calls: names from the input's names block, variables found
  // with the handle's number, every operation checked to reach a handle
  // of the screen.
  const auto handle_call = [](rex::PPCContext& c, uint8_t*) {
    VK8_FUZZ_CHECK(IsMovieHandle(c.r3.u32) ||
                   c.r3.u32 == kScreen + uint32_t(offsetof(game::OnlineResultScreen, mainMovie)));
    c.r3.u64 = 0;
  };
  for (uint32_t address :
       {rex::HostRoutineAddress<&game::GotoNamedObjectLabel>(), rex::HostRoutineAddress<&game::GotoNamedObjectFrame>(),
        rex::HostRoutineAddress<&game::PlayNamedObject>(), rex::HostRoutineAddress<&game::StopNamedObject>(),
        rex::HostRoutineAddress<&game::RestartMovie>(), game::kMovieSetIntVariableAddress}) {
    g_draws->Add(address, handle_call);
  }
  g_draws->Add(rex::HostRoutineAddress<&game::GetMovieName>(), [](rex::PPCContext& c, uint8_t*) {
    VK8_FUZZ_CHECK(IsMovieHandle(c.r3.u32));
    const uint32_t k = (c.r3.u32 - MovieHandle(0)) / game::kUiMovieHandleSize;
    c.r3.u64 = kNames + k * kNameBytes;
  });
  g_draws->Add(game::kMovieGetIntVariableAddress, [](rex::PPCContext& c, uint8_t*) {
    const bool handle = IsMovieHandle(c.r3.u32);
    VK8_FUZZ_CHECK(handle);
    const uint32_t k = (c.r3.u32 - MovieHandle(0)) / game::kUiMovieHandleSize;
    rex::Store<int32_t>(c.r5.u32, int32_t(k));
    c.r3.u64 = k % 3 != 0 ? 1 : 0;
  });
  g_draws->Add(rex::HostRoutineAddress<&game::CheckMenuItemAction>(),
               [](rex::PPCContext& c, uint8_t*) { c.r3.u64 = c.r4.u32 & 1; });
  g_draws->Add(rex::HostRoutineAddress<&game::OpenGamerCardUi>(), [](rex::PPCContext& c, uint8_t*) { c.r3.u64 = 0; });
  g_draws->Add(rex::HostRoutineAddress<&game::GetPlayerSigninState>(), [](rex::PPCContext& c, uint8_t*) { c.r3.u64 = 2; });
  game::WriteFontImageData();
  game::WriteResultPanelImageData();
  game::InitFontSystem(game::kFontSystem);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  using namespace game;
  vk8fuzz::InputReader in(data, size);
  vk8fuzz::ZeroGuest(kScreen, kOnlineResultScreenSize);
  vk8fuzz::ZeroGuest(kRaceModeGlobalsAddress, sizeof(RaceModeGlobals));
  vk8fuzz::ZeroGuest(SaveDriverObject(), sizeof(SaveDriver));
  vk8fuzz::ZeroGuest(kManager, kOnlineManagerSize);
  GuestRef<ScreenMovieListener>(kLink)->owner = kScreen;

  OnlineResultScreen& s = ResultScreenAt(kScreen);
  ResultBoardPanel& p = s.panel;
  p.pageIndex = int32_t(in.U32());
  p.shownCount = int32_t(in.U32());
  p.state = int32_t(in.U8()) - 1;
  p.mode = int32_t(in.U8() % 6);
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
  // The movies: which handles hold one, and their names (unterminated as they
  // come: the block ends in a guard band).
  const uint32_t held = in.U32();
  for (uint32_t k = 0; k < kResultScreenMovies; ++k) s.movies[k].player = (held >> k) & 1 ? 0x1000 + k : 0;
  const std::string_view movie_names = in.Bytes(kResultScreenMovies * kNameBytes);
  vk8fuzz::GuardedRange names_block(kNames, movie_names.data(), movie_names.size(), kResultScreenMovies * kNameBytes);
  const uint32_t link_handle = in.U8() % kResultScreenMovies;
  GuestRef<ScreenMovieListener>(kLink)->handle = MovieHandle(link_handle);
  s.onlineManager = in.U8() % 2 == 0 ? 0u : kManager;
  OnlineManagerAt(kManager).base.localPlayer.role = int32_t(in.U8() % 3);
  OnlineManagerAt(kManager).base.subState = int32_t(in.U8() % 8);

  const uint32_t font = GetFontSystem();
  const auto some_id = [&in] {
    const uint8_t pick = in.U8();
    return pick < 2 * sizeof(kIds) / sizeof(kIds[0]) ? kIds[pick % (sizeof(kIds) / sizeof(kIds[0]))] : int32_t(in.U32());
  };
  // A name a script passes: a movie's name (first k bytes), unterminated as
  // it comes, or from the input.
  const auto some_text = [&in](std::string& text) {
    text = std::string(in.Bytes(in.U8() % 24));
    return text;
  };
  const uint32_t header = kScreen + uint32_t(offsetof(OnlineResultScreen, base.movieSlots));
  while (!in.empty()) {
    const uint8_t kind = in.U8() % 6;
    if (kind == 3) {
      const int32_t id = some_id();
      OnResultScreenEvent(kLink, id, int32_t(in.U32()));
      continue;
    }
    if (kind == 4) {
      const int32_t id = some_id();
      const int32_t index = int32_t(in.U32());
      if (in.U8() % 2 == 0) {
        GetResultScreenValue(kLink, id, index);
      } else {
        GetResultRowValue(kLink, id, index);
      }
      continue;
    }
    if (kind == 5) {
      std::string text;
      some_text(text);
      vk8fuzz::GuardedRange text_block(kTexts, text.c_str(), text.size() + 1);
      const int32_t index = int32_t(in.U32());
      // Only the header words may change, and a bind only to a handle.
      std::string before(reinterpret_cast<const char*>(GuestToHost(kScreen)), kOnlineResultScreenSize);
      switch (in.U8() % 7) {
        case 0: ShareMovieVariables(kLink); break;
        case 1: PullScreenMovieVariables(kLink); break;
        case 2: BindMovieHandleByName(kLink, kTexts, index); break;
        case 3: RestartMovieByName(kLink, kTexts); break;
        case 4: ApplyBoundChildPathAB(kLink, index, kTexts, kTexts); break;
        case 5: ApplyBoundChildAB(kLink, index, kTexts, int32_t(in.U32())); break;
        default: ApplyBoundChildAC(kLink, index, kTexts, int32_t(in.U32())); break;
      }
      const std::string after(reinterpret_cast<const char*>(GuestToHost(kScreen)), kOnlineResultScreenSize);
      for (uint32_t b = 0; b < kOnlineResultScreenSize; ++b) {
        if (before[b] == after[b]) continue;
        const uint32_t word = (kScreen + b - header) / 4;
        VK8_FUZZ_CHECK(kScreen + b >= header && word <= 20);
        VK8_FUZZ_CHECK(IsMovieHandle(Load<uint32_t>(header + 4 * word)));
      }
      continue;
    }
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
