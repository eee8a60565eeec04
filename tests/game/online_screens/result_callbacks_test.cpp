// The online result screen's movie callbacks: the event table, the screen
// value and row value tables, the handle callbacks over movies of our own
// (fake movie calls), the link class's slots, and the indexes a movie gives
// outside their arrays.
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "console/heap.h"
#include "game/achievements/achievement_table.h"
#include "game/front_end/save_dialog.h"
#include "game/front_end/screen_object.h"
#include "game/game_flow/game_state.h"
#include "game/save_data/progress_block.h"
#include "game/online_manager/online_manager.h"
#include "game/online_screens/online_lobby.h"
#include "game/online_screens/result_panel.h"
#include "game/race_modes/race_globals.h"
#include "game/save_data/save_data_area.h"
#include "game/save_data/save_driver.h"
#include "game/support/class_table.h"
#include "game/system_services/system_services.h"
#include "game/ui_movie_player/movie_control.h"
#include "game/ui_runtime/movie_handles.h"
#include "lobby_fixture.h"
#include "rex/ppc/guest_call.h"

namespace {

using namespace game;

// The callbacks get only a link address, so the fixture builds a result screen in guest memory, a
// link that points back to it, and fakes for the routines the callbacks call. Each test then
// checks two things: the fields left in the screen and the ordered text list the fakes wrote to
// calls_.
class ResultCallbacks : public lobbytest::LobbyTest {
 protected:
  // The bases lie 0x10000 apart so that the claimed records can't overlap.
  static constexpr uint32_t kResult = 0x40680000;
  static constexpr uint32_t kLink = 0x40690000;      // the link entry of movie handle 2
  static constexpr uint32_t kManager = 0x406A0000;   // an online manager record
  // Movie names take the first 0x800 bytes, 0x20 apiece by handle number. Caller texts start at
  // 0x800. A name therefore has room for 31 characters and its terminator.
  static constexpr uint32_t kNames = 0x406B0000;     // the movies' names and the callers' texts

  // Ranges are claimed before anything is written to them, and the screen's record tables are
  // loaded only after the registry data they come from has been set by Tables.
  void SetUp() override {
    LobbyTest::SetUp();
    vk8test::InstallRoutines(&RegisterSaveDialogRoutines);
    vk8test::InstallRoutines(&RegisterOnlineScreensRoutines);
    Claim(kResult, kOnlineResultScreenSize);
    Claim(kLink, 12);
    Claim(kManager, kOnlineManagerSize);
    Claim(kNames, 0x1000);
    Claim(kRaceModeGlobalsAddress, sizeof(RaceModeGlobals));
    Claim(kGameStateObjectAddress + offsetof(GameStateObject, twoPlayer), 1);
    Claim(kProgressBlock, sizeof(ProgressBlock));
    Claim(SaveDriverObject(), sizeof(SaveDriver));
    Claim(kOnlineResultImageData, kResultPanelImageDataEnd - kOnlineResultImageData);
    WriteResultPanelImageData();
    // Course records 0 and 1: descriptors 7 and 19.
    Tables({{.key = 36, .value = 1}}, {{.descriptor = 7}, {.descriptor = 19}});
    // This load is paired with the release in TearDown.
    LoadRecordTables(kResult + kResultBoardTables, kDataRegistry);
    auto link = GuestRef<ScreenMovieListener>(kLink);
    // The link carries the class table, the address of handle 2 and the owning screen. A callback
    // given kLink reaches kResult through the owner, and handle 2 counts as its own movie when
    // variables are shared.
    link->classTable = ResultScreenLinkClass();
    link->handle = Handle(2);
    link->owner = kResult;
    R().onlineManager = kManager;
    R().answer = -1;
    GameStateRecord().twoPlayer = 0;
    Progress().rivalMode = 0;
    // The fake logs the menu item from r4 and its argument from r5, so item 18 with argument 0
    // reads "menu 18,0". Its answer in r3 follows available_, which lets a case have the item
    // refused.
    fakes_.Add(rex::HostRoutineAddress<&CheckMenuItemAction>(), [this](rex::PPCContext& c, uint8_t*) {
      calls_.push_back("menu " + std::to_string(int32_t(c.r4.u32)) + "," + std::to_string(int32_t(c.r5.u32)));
      c.r3.u64 = available_ ? 1 : 0;
    });
    // The player id is a 64-bit value in r4 and is logged in decimal: 0x202 appears as "card 514".
    fakes_.Add(rex::HostRoutineAddress<&OpenGamerCardUi>(), [this](rex::PPCContext& c, uint8_t*) {
      calls_.push_back("card " + std::to_string(c.r4.u64));
    });
    fakes_.Add(rex::HostRoutineAddress<&RestartMovie>(), [this](rex::PPCContext& c, uint8_t*) {
      calls_.push_back("restart " + HandleName(c.r3.u32));
    });
    // Movies of our own: a name and integer variables per handle.
    fakes_.Add(rex::HostRoutineAddress<&GetMovieName>(), [this](rex::PPCContext& c, uint8_t*) {
      // A handle that no test named gives a null name address, which is how an empty handle looks
      // to the name search.
      const auto it = movie_names_.find(c.r3.u32);
      c.r3.u64 = it == movie_names_.end() ? 0 : it->second;
    });
    // Handle in r3, name address in r4, and the guest address for the result in r5. A variable the
    // movie lacks returns 0 and leaves the result address unwritten, so a caller can tell a
    // missing variable from one that holds 0.
    fakes_.Add(kMovieGetIntVariableAddress, [this](rex::PPCContext& c, uint8_t*) {
      auto& vars = variables_[c.r3.u32];
      const auto it = vars.find(std::string(rex::GuestStringView(c.r4.u32)));
      if (it == vars.end()) {
        c.r3.u64 = 0;
        return;
      }
      rex::Store<int32_t>(c.r5.u32, it->second);
      c.r3.u64 = 1;
    });
    // A set is only logged, not stored in variables_. Later reads still give the values the test
    // passed to Movie.
    fakes_.Add(kMovieSetIntVariableAddress, [this](rex::PPCContext& c, uint8_t*) {
      calls_.push_back("set " + HandleName(c.r3.u32) + " " + std::string(rex::GuestStringView(c.r4.u32)) + "=" +
                       std::to_string(int32_t(c.r5.u32)));
    });
    // Builds the four fakes for named child objects. The third argument in r5 is a text address
    // for "label" and a plain integer for "frame"; play and stop have none. Reading a frame number
    // as text would follow a bogus address, hence the flag.
    const auto child_op = [this](const char* op, bool label) {
      // The returned lambda outlives this call, so op and label are captured by value; op points
      // to a string literal and stays valid.
      return [this, op, label](rex::PPCContext& c, uint8_t*) {
        std::string call = std::string(op) + " " + HandleName(c.r3.u32) + " " + std::string(rex::GuestStringView(c.r4.u32));
        if (label) call += " " + std::string(rex::GuestStringView(c.r5.u32));
        if (std::string(op) == "frame") call += " " + std::to_string(int32_t(c.r5.u32));
        calls_.push_back(call);
      };
    };
    fakes_.Add(rex::HostRoutineAddress<&GotoNamedObjectLabel>(), child_op("label", true));
    fakes_.Add(rex::HostRoutineAddress<&GotoNamedObjectFrame>(), child_op("frame", false));
    fakes_.Add(rex::HostRoutineAddress<&PlayNamedObject>(), child_op("play", false));
    fakes_.Add(rex::HostRoutineAddress<&StopNamedObject>(), child_op("stop", false));
  }
  void TearDown() override {
    // The record tables are released first, undoing SetUp in reverse, before the base class takes
    // down what it set up.
    ReleaseRecordTables(kResult + kResultBoardTables);
    LobbyTest::TearDown();
  }

  static OnlineResultScreen& R() { return ResultScreenAt(kResult); }
  static ResultBoardPanel& P() { return R().panel; }
  // Gives the address of the k-th entry in the screen's movies array, not the movie it holds.
  // Bound slots are compared with this address.
  static uint32_t Handle(uint32_t k) { return kResult + uint32_t(offsetof(OnlineResultScreen, movies)) + k * kUiMovieHandleSize; }
  static uint32_t MainMovie() { return kResult + uint32_t(offsetof(OnlineResultScreen, mainMovie)); }
  // Slot numbers run from -10 to 10 and are stored from 0 to 20: Header(-10) is movieSlots[0] and
  // Header(10) is movieSlots[20]. There is no range check here, so tests must stay within those
  // numbers.
  static be<uint32_t>& Header(int32_t index) { return R().base.movieSlots[index + 10]; }
  // Turns a handle address into the short name used in the call log. An address that is neither
  // the main movie nor an array entry becomes "?", so a wrong handle shows up as a mismatch in the
  // log.
  std::string HandleName(uint32_t handle) const {
    if (handle == MainMovie()) return "main";
    for (uint32_t k = 0; k < kResultScreenMovies; ++k) {
      if (Handle(k) == handle) return "h" + std::to_string(k);
    }
    return "?";
  }
  // Handle k holds a movie named `name` (with the variables).
  void Movie(uint32_t k, const char* name, std::map<std::string, int32_t> vars = {}) {
    const uint32_t text = kNames + 0x20 * k;
    WriteString(text, name);
    GuestRef<UiMovieHandle>(Handle(k))->player = 0x1000 + k;
    movie_names_[Handle(k)] = text;
    variables_[Handle(k)] = std::move(vars);
  }
  // Hands out a fresh 0x40-byte piece of guest memory on each call and never takes one back. The
  // 0x800 bytes left in kNames hold 32 texts per test, each of up to 63 characters.
  uint32_t Text(const char* text) {
    const uint32_t at = kNames + 0x800 + next_text_;
    next_text_ += 0x40;
    WriteString(at, text);
    return at;
  }
  // A row with the fields the callbacks read.
  static StatsRecord Row(uint64_t id, int32_t item, uint8_t f1, uint8_t f2, uint8_t f3) {
    StatsRecord r{};
    r.userId = id;
    r.rank = 1;
    r.column8 = item;
    r.friendFlag = f1;
    r.column7Bit31 = f2;
    r.column7Bit30 = f3;
    return r;
  }
  // Friends rows of a heap array of `n` rows.
  static void FriendsRows(uint32_t n) {
    const uint32_t rows = console::NewArrayWithCount(kStatsRecordBytes, n);
    for (uint32_t k = 0; k < n; ++k) {
      *GuestRef<StatsRecord>(rows + k * kStatsRecordBytes) = Row(0x700 + k, int32_t(k), uint8_t(k), 0, uint8_t(k + 1));
    }
    P().friendsRows = rows;
  }

  // One text per faked call, in call order. Comparing the whole list also catches an extra call or
  // two calls in the wrong order.
  std::vector<std::string> calls_;
  // The answer of the menu item check. The event table sets it back to true before each case.
  bool available_ = true;
  // Both maps are keyed by handle address; this one gives the guest address of the name text.
  std::map<uint32_t, uint32_t> movie_names_;
  std::map<uint32_t, std::map<std::string, int32_t>> variables_;
  uint32_t next_text_ = 0;
};

// The screen fields an event may change.
struct Fields {
  // The defaults are the starting state of every event case. Several are deliberately nonzero so
  // that a write of 0 is visible, such as shown 7, which opening the friends board takes to 0.
  int32_t screenState = 5, flowStep = 0, panelState = 0, mode = 0, page = 0, shown = 7, selected = 0;
  int32_t live = 0, answer = -1, answerFlag = 0, shown3 = 0, dialogOpen = 0, displayA = 0, displayB = 0;
  // setUp 9 and cont 5 work the same way: event 1131 must zero the first, events 1124 and 1125 the
  // second.
  int32_t messageFlag = 0, question = 0, argument = 0, returnState = 0, personalStep = 0, setUp = 9, cont = 5;
  // Comparing all members means a case also fails when an event changes a listed field it should
  // have left alone.
  bool operator==(const Fields&) const = default;
};
// GoogleTest finds this overload by argument lookup and prints readable fields instead of raw
// bytes when a comparison fails. The "dialog" group is shown3, dialogOpen, displayA and displayB.
void PrintTo(const Fields& f, std::ostream* os) {
  *os << "state " << f.screenState << " flow " << f.flowStep << " panel " << f.panelState << " mode " << f.mode
      << " page " << f.page << " shown " << f.shown << " selected " << f.selected << " live " << f.live << " answer "
      << f.answer << "/" << f.answerFlag << " dialog " << f.shown3 << "," << f.dialogOpen << "," << f.displayA << ","
      << f.displayB << " msg " << f.messageFlag << " q " << f.question << " arg " << f.argument << " return "
      << f.returnState << " personal " << f.personalStep << " setup " << f.setUp << " continue " << f.cont;
}

// Read and Write must cover the same fields. One missing from Write would carry its value over
// from the previous case, and one missing from Read would keep its default and hide a change.
Fields Read(const OnlineResultScreen& r) {
  Fields f;
  f.screenState = r.screenState;
  f.flowStep = r.flowStep;
  f.panelState = r.panel.state;
  f.mode = r.panel.mode;
  f.page = r.panel.pageIndex;
  f.shown = r.panel.shownCount;
  f.selected = r.panel.selectedRow;
  f.live = r.panel.live;
  f.answer = r.answer;
  f.answerFlag = r.answerFlag;
  f.shown3 = r.dialogShown;
  f.dialogOpen = r.dialogOpen;
  f.displayA = r.dialogDisplayA;
  f.displayB = r.dialogDisplayB;
  f.messageFlag = r.messageFlag;
  f.question = r.questionValue;
  f.argument = r.menuArgument;
  f.returnState = r.returnState;
  f.personalStep = r.personalStatsStep;
  f.setUp = r.setUpWord;
  // Write sets this word through MenuContinueWord, so a round trip holds only while followUp and
  // that accessor name the same word.
  f.cont = r.menu.followUp;
  return f;
}
void Write(OnlineResultScreen& r, const Fields& f) {
  r.screenState = f.screenState;
  r.flowStep = f.flowStep;
  r.panel.state = f.panelState;
  r.panel.mode = f.mode;
  r.panel.pageIndex = f.page;
  r.panel.shownCount = f.shown;
  r.panel.selectedRow = f.selected;
  // The byte-sized screen fields are widened to int32_t in Fields and narrowed again here, so
  // cases must keep them within 0 to 255.
  r.panel.live = uint8_t(f.live);
  r.answer = f.answer;
  r.answerFlag = f.answerFlag;
  r.dialogShown = f.shown3;
  r.dialogOpen = uint8_t(f.dialogOpen);
  r.dialogDisplayA = uint8_t(f.displayA);
  r.dialogDisplayB = uint8_t(f.displayB);
  r.messageFlag = f.messageFlag;
  r.questionValue = f.question;
  r.menuArgument = f.argument;
  r.returnState = f.returnState;
  r.personalStatsStep = f.personalStep;
  r.setUpWord = f.setUp;
  MenuContinueWord(r.menu) = f.cont;
}

// Each case gives only the differences: before edits the defaults and the surrounding state, after
// edits a copy of that start. Whatever after doesn't mention is required to stay as it was.
TEST_F(ResultCallbacks, EachEventChangesTheScreenAsItsTableSays) {
  struct Case {
    const char* what;
    int32_t id, value;
    std::function<void(Fields&)> before;   // the fields and the world before the event
    std::function<void(Fields&)> after;    // the fields it changes
    std::vector<std::string> calls;
  };
  const auto none = [](Fields&) {};
  // The dialog ready for the player's answer.
  const auto ready = [](Fields& f) {
    f.dialogOpen = 1;
    f.messageFlag = 1;
    f.question = 1;
    f.answerFlag = 0;
    f.answer = -1;
  };
  // resultMode is not part of Fields, so the hook writes it straight to the screen. The mode is
  // captured by value because the hook runs long after this call has returned.
  const auto online_result = [](int32_t mode) { return [mode](Fields&) { R().resultMode = mode; }; };
  const std::vector<Case> cases = {
      {"answer 0", 0, 1, none, [](Fields& f) { f.answer = 1; }, {}},
      {"answer 1", 1, 0, none, [](Fields& f) { f.answer = 0; }, {}},
      {"dialog shown", 3, 1, none, [](Fields& f) { f.shown3 = 1; }, {}},
      {"event 2 does nothing", 2, 9, none, none, {}},
      {"mode 3, page back to 0", 400, 3, [](Fields& f) { f.page = 4; }, [](Fields& f) { f.mode = 3; f.page = 0; }, {}},
      {"friends wait as mode 5", 400, 2, none, [](Fields& f) { f.mode = 5; }, {}},
      // The panel opens; mode 5 becomes friends with no rows shown.
      {"panel opens from mode 5", 401, 1, [](Fields& f) { f.mode = 5; },
       [](Fields& f) {
         // Opening the panel also drops an earlier answer: the answer goes back to -1 and its flag
         // to 0, so a stale reply can't count for the new display.
         f.panelState = 1; f.displayA = 1; f.displayB = 1; f.dialogOpen = 1; f.answer = -1; f.answerFlag = 0;
         // The event's value is the page, here 1. The shown count falls from 7 to 0 and the
         // waiting mode 5 turns into friends mode 2.
         f.page = 1; f.shown = 0; f.mode = 2;
       },
       {"restart main"}},
      {"panel opens in mode 0", 401, 0, [](Fields& f) { f.answer = 1; f.answerFlag = 1; },
       [](Fields& f) { f.panelState = 1; f.displayA = 1; f.displayB = 1; f.dialogOpen = 1; f.answer = -1; f.answerFlag = 0; },
       {"restart main"}},
      // Friends paging only moves the page.
      {"friends page turn", 401, 3, [](Fields& f) { f.mode = 2; f.page = 1; }, [](Fields& f) { f.page = 3; }, {}},
      {"friends first page reopens", 401, 0, [](Fields& f) { f.mode = 2; },
       [](Fields& f) { f.panelState = 1; f.displayA = 1; f.displayB = 1; f.dialogOpen = 1; },
       {"restart main"}},
      {"selected row", 402, 4, none, [](Fields& f) { f.selected = 4; }, {}},
      {"gamer card of page row 2", 403, 2, none, [](Fields& f) { f.panelState = 9; f.displayB = 1; }, {"card 514"}},
      {"gamer card of friends row 12", 403, 2, [](Fields& f) { f.mode = 2; f.page = 1; FriendsRows(13); },
       [](Fields& f) { f.panelState = 9; f.displayB = 1; }, {"card 1803"}},
      {"live byte off", 415, 0, [](Fields& f) { f.live = 1; }, [](Fields& f) { f.live = 0; }, {}},
      // Continue: the session sequence in result modes 7 and 8 only.
      {"continue in mode 7", 1100, 0, online_result(7),
       [](Fields& f) { f.screenState = 11; f.panelState = 10; f.answer = -1; f.answerFlag = 0; }, {}},
      {"continue in mode 8", 1100, 0, online_result(8), [](Fields& f) { f.screenState = 11; f.panelState = 10; }, {}},
      {"continue in mode 2", 1100, 0, online_result(2), [](Fields& f) { f.screenState = 10; }, {}},
      {"continue, word C 2", 1100, 0, [](Fields&) { R().resultMode = 7; Progress().rivalMode = 2; },
       [](Fields& f) { f.screenState = 10; }, {}},
      {"continue, word B 1", 1100, 0, [](Fields&) { R().resultMode = 7; GameStateRecord().twoPlayer = 1; },
       [](Fields& f) { f.screenState = 10; }, {}},
      {"retry", 1101, 0, none, [](Fields& f) { f.screenState = 12; }, {}},
      {"sub-state 5", 1102, 0, [](Fields&) { OnlineManagerAt(kManager).base.subState = 5; },
       [](Fields& f) { f.screenState = 13; }, {}},
      {"sub-state 1", 1102, 0, [](Fields&) { OnlineManagerAt(kManager).base.subState = 1; },
       [](Fields& f) { f.screenState = 13; }, {}},
      {"sub-state 2", 1102, 0, [](Fields&) { OnlineManagerAt(kManager).base.subState = 2; }, none, {}},
      // Leaving: the question in mode 7 when signed in, or mode 9 with a session.
      {"leave in mode 7", 1103, 0, [](Fields&) { R().resultMode = 7; R().signedIn = 1; },
       [](Fields& f) { f.screenState = 14; f.flowStep = 1; }, {}},
      {"leave in mode 7 after the menu result", 1103, 0,
       [](Fields&) { R().resultMode = 7; R().signedIn = 1; R().menuResult = 1; }, [](Fields& f) { f.screenState = 15; }, {}},
      {"leave in mode 7 signed out", 1103, 0, [](Fields&) { R().resultMode = 7; }, [](Fields& f) { f.screenState = 15; }, {}},
      {"leave in mode 9 with a session", 1103, 0, [](Fields&) { R().resultMode = 9; R().sessionActive = 1; },
       [](Fields& f) { f.screenState = 14; f.flowStep = 1; }, {}},
      {"leave in mode 9 without one", 1103, 0, online_result(9), [](Fields& f) { f.screenState = 15; }, {}},
      // On the online service only the Live byte changes.
      {"board while online", 1104, 0, none, [](Fields& f) { f.live = 1; }, {}},
      {"board while offline", 1104, 0, [](Fields&) { SignOut(); },
       [&](Fields& f) { f.screenState = 9; f.shown = -1; ready(f); }, {"menu 18,0"}},
      {"board while offline, refused", 1104, 0, [this](Fields&) { SignOut(); available_ = false; },
       [](Fields& f) { f.screenState = 9; f.shown = -1; }, {"menu 18,0"}},
      {"item 15", 1110, 0, none, [&](Fields& f) { f.screenState = 6; ready(f); }, {"menu 15,0"}},
      {"item 13", 1111, 0, none, [&](Fields& f) { f.screenState = 7; ready(f); }, {"menu 13,0"}},
      {"item 17", 1112, 0, [](Fields& f) { f.screenState = 4; }, [](Fields& f) { f.returnState = 4; f.screenState = 8; },
       {"menu 17,0"}},
      {"item 17 refused", 1112, 0, [this](Fields&) { available_ = false; }, none, {"menu 17,0"}},
      {"argument 1120", 1120, 3, none, [](Fields& f) { f.argument = 2; }, {}},
      {"argument 1122", 1122, 0, none, [](Fields& f) { f.argument = -1; }, {}},
      {"item 16", 1121, 5, none, [&](Fields& f) { f.argument = 4; ready(f); }, {"menu 16,4"}},
      {"item 14", 1123, 1, none, [&](Fields& f) { f.argument = 0; ready(f); }, {"menu 14,0"}},
      {"continue word off", 1124, 0, none, [](Fields& f) { f.cont = 0; }, {}},
      {"continue word off again", 1125, 0, none, [](Fields& f) { f.cont = 0; }, {}},
      {"entry's gamer card", 1130, 1, [](Fields&) { Results().resultCount = 3; },
       [](Fields& f) { f.personalStep = 5; f.displayB = 1; }, {"card 4098"}},
      {"personal statistics", 1131, 0, [](Fields&) { OnlineManagerAt(kManager).base.localPlayer.role = 1; },
       [](Fields& f) {
         // Unlike opening the panel, this sets displayB but leaves displayA alone. The set-up word
         // goes from 9 to 0 and screenState stays at 5.
         f.flowStep = 5; f.setUp = 0; f.personalStep = 1; f.displayB = 1; f.dialogOpen = 1; f.answer = -1; f.answerFlag = 0;
       },
       {"restart main"}},
      {"personal statistics without a car", 1131, 0, [](Fields&) { OnlineManagerAt(kManager).base.localPlayer.role = 2; },
       [](Fields& f) { f.screenState = 15; }, {}},
      {"event 1109 does nothing", 1109, 3, none, none, {}},
      {"event 1132 does nothing", 1132, 3, none, none, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Everything a hook may change outside Fields is put back from here down to friendsRows: the
    // sign-in state, the mode words and the menu answer. Otherwise a case that signs out would
    // decide the results of those after it.
    calls_.clear();
    available_ = true;
    SetSignin(0, console::kSignedInOnline);
    R().resultMode = 0;
    R().signedIn = 0;
    R().menuResult = 0;
    R().sessionActive = 0;
    GameStateRecord().twoPlayer = 0;
    Progress().rivalMode = 0;
    OnlineManagerAt(kManager).base.subState = 0;
    Results().resultCount = 0;
    // Entry k has id 0x1001 + k. Event 1130 counts entries from 0, so value 1 asks for 0x1002,
    // logged as 4098.
    for (int k = 0; k < kMaxOnlineResults; ++k) Results().identities[k] = 0x1000 + uint64_t(k) + 1;
    // Event 403 counts rows from 1: value 2 is pageRows[1] with id 0x202, or 514. In friends mode
    // on page 1 the same value is row 10 + 2 - 1 = 11, id 0x70B, or 1803.
    for (int k = 0; k < kBoardPageRows; ++k) P().pageRows[k] = Row(0x200 + uint64_t(k + 1), k, 0, 0, 0);
    P().friendsRows = 0;
    Fields before;
    // The hook runs before Write, which then overwrites every field listed in Fields. A hook must
    // therefore set those through its argument; a direct write to the screen would be lost.
    c.before(before);
    Write(R(), before);
    Fields wanted = before;
    c.after(wanted);
    OnResultScreenEvent(kLink, c.id, c.value);
    EXPECT_EQ(Read(R()), wanted);
    EXPECT_EQ(calls_, c.calls);
    // Freed after each case, since the next one zeroes the pointer without looking at it.
    if (P().friendsRows != 0) {
      console::DeleteArrayWithCount(P().friendsRows);
      P().friendsRows = 0;
    }
  }
}

// Some queries also change the screen, so check runs after the answer is compared. Values 1, 3 and
// 7 raise answerFlag, and 1110 and 1122 may move screenState and set the continue word.
TEST_F(ResultCallbacks, EachScreenValueIsItsTablesAnswer) {
  struct Case {
    const char* what;
    int32_t id;
    std::function<void()> before;
    int32_t result;
    std::function<void()> check;
  };
  const auto none = [] {};
  // Items are answered one higher than stored, leaving 0 for an item out of range: column8 of 4
  // gives 5, and 27 gives 0. For the friends row, page 1 and selected row 2 mean row 10 + 2 - 1 =
  // 11, the last of 12, whose item 11 gives 12.
  const std::vector<Case> cases = {
      {"message flag", 1, [] { R().messageFlag = 6; }, 6, [] { EXPECT_EQ(R().answerFlag, 1); }},
      {"question value", 3, [] { R().questionValue = 2; }, 2, [] { EXPECT_EQ(R().answerFlag, 1); }},
      {"confirmed", 7, none, 1, [] { EXPECT_EQ(R().answerFlag, 1); }},
      {"shown count", 400, [] { P().shownCount = 13; }, 13, none},
      {"page index", 401, [] { P().pageIndex = 2; }, 2, none},
      {"own flag 1", 405, [] { P().ownRow.friendFlag = 1; }, 1, none},
      {"own flag 2", 407, [] { P().ownRow.column7Bit31 = 1; }, 1, none},
      {"own flag 3", 414, [] { P().ownRow.column7Bit30 = 1; }, 1, none},
      {"own item", 406, [] { P().ownRow.column8 = 4; }, 5, none},
      {"own item outside the items", 406, [] { P().ownRow.column8 = 27; }, 0, none},
      {"selected item", 420, [] { P().selectedRow = 3; P().pageRows[2].column8 = 6; }, 7, none},
      {"selected friends item", 420,
       [] { P().mode = 2; P().pageIndex = 1; P().selectedRow = 2; FriendsRows(12); }, 12, none},
      {"selected page flag", 421, [] { P().selectedRow = 10; P().pageRows[9].friendFlag = 1; }, 1, none},
      {"selected flag 3", 424, [] { P().selectedRow = 1; P().pageRows[0].column7Bit30 = 1; }, 1, none},
      {"425", 425, none, 0, none},
      {"result mode", 1100, [] { R().resultMode = 8; }, 8, none},
      {"word C 2", 1101, [] { Progress().rivalMode = 2; }, 1, none},
      {"word C 1", 1101, [] { Progress().rivalMode = 1; }, 2, none},
      {"word C 3", 1101, [] { Progress().rivalMode = 3; }, 0, none},
      {"word B", 1102, [] { GameStateRecord().twoPlayer = 4; }, 4, none},
      {"online", 1103, none, 1, none},
      {"offline", 1103, [] { SignOut(); }, 0, none},
      {"write result", 1104, [] { R().statsWriteResult = 2; }, 2, none},
      {"session active", 1105, [] { R().sessionActive = 1; }, 1, none},
      {"entries", 1107, [] { Results().resultCount = 6; }, 6, none},
      // The course record's descriptor, less 15 above 15.
      {"course 0", 1108, [] { R().courseRecord = 0; }, 7, none},
      {"course 1", 1108, [] { R().courseRecord = 1; }, 4, none},
      {"no course", 1108, [] { R().courseRecord = 5; }, -1, none},
      {"menu done", 1110, [] { R().menu.finished = 1; R().menu.outcome = 0; }, 1,
       [] { EXPECT_EQ(MenuContinueWord(R().menu), 1); EXPECT_EQ(R().screenState, 2); }},
      {"menu not done", 1110, [] { R().menu.finished = 0; }, 0, [] { EXPECT_EQ(R().screenState, 5); }},
      {"menu outcome 3", 1110, [] { R().menu.finished = 1; R().menu.outcome = 3; }, 0,
       [] { EXPECT_EQ(R().screenState, 5); }},
      {"save size", 1120, [] { GuestRef<SaveDriver>(SaveDriverObject())->sizeKB = 96; }, 96, none},
      {"save size again", 1121, [] { GuestRef<SaveDriver>(SaveDriverObject())->sizeKB = 32; }, 32, none},
      {"outcome 4", 1122, [] { R().menu.outcome = 4; }, 1,
       [] { EXPECT_EQ(MenuContinueWord(R().menu), 0); EXPECT_EQ(R().menuResult, 1); EXPECT_EQ(R().screenState, 5); }},
      {"outcome 1", 1122, [] { R().menu.outcome = 1; }, 1,
       [] { EXPECT_EQ(MenuContinueWord(R().menu), 0); EXPECT_EQ(R().menuResult, 0); EXPECT_EQ(R().screenState, 5); }},
      {"outcome 2", 1122, [] { R().menu.outcome = 2; }, 0,
       [] { EXPECT_EQ(MenuContinueWord(R().menu), 1); EXPECT_EQ(R().screenState, 2); }},
      {"still signed in", 1130, [] { R().signedIn = 1; }, 1, none},
      {"signed out since", 1130, [] { R().signedIn = 1; SignOut(); }, 0, [] { EXPECT_EQ(R().signedIn, 0); }},
      {"unknown", 402, none, -1, none},
      {"unknown 2", 1106, none, -1, none},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetSignin(0, console::kSignedInOnline);
    R().answerFlag = 0;
    // Starting at 2 makes both outcomes of the menu queries visible: the screen either stays at 2
    // or moves to 5.
    R().screenState = 2;
    R().menuResult = 0;
    // 9 is neither 0 nor 1, the two values the queries write, so a missing write can't pass for a
    // correct one.
    MenuContinueWord(R().menu) = 9;
    // Only the state that several cases share is reset here. Others, such as resultMode and
    // rivalMode, keep their last value, so a case that reads one has to set it in its own hook.
    P().mode = 0;
    P().pageIndex = 0;
    P().friendsRows = 0;
    for (StatsRecord& row : P().pageRows) row = StatsRecord{};
    P().ownRow = StatsRecord{};
    c.before();
    EXPECT_EQ(GetResultScreenValue(kLink, c.id, 0), c.result);
    c.check();
    if (P().friendsRows != 0) {
      console::DeleteArrayWithCount(P().friendsRows);
      P().friendsRows = 0;
    }
  }
}

TEST_F(ResultCallbacks, TheMenuSaveWordIsTheFirstWordOfTheMenusItem) {
  Claim(kAchievementTable, sizeof(AchievementTable));
  auto& table = *GuestRef<AchievementTable>(kAchievementTable);
  table.pending[2].words[0] = 77;
  // A different number in a later word shows that the answer comes from the first word.
  table.pending[2].words[2] = 5;
  R().menu.listLeft = 2;
  EXPECT_EQ(GetResultScreenValue(kLink, 9, 0), 77);
  // The item number is used as an index into pending, so one below the first entry and one past
  // the last must both answer 0 instead of reading outside the table.
  R().menu.listLeft = -1;
  EXPECT_EQ(GetResultScreenValue(kLink, 9, 0), 0);
  R().menu.listLeft = kDialogListEntries;
  EXPECT_EQ(GetResultScreenValue(kLink, 9, 0), 0);
}

TEST_F(ResultCallbacks, EachRowValueIsItsTablesAnswerAndNothingOutsideIsRead) {
  // Every field of every row gets its own value, so an answer tells which row and which field was
  // read: 404 at index 3 must be 22, the second flag of pageRows[2].
  for (int k = 0; k < kBoardPageRows; ++k) P().pageRows[k] = Row(0x200 + uint64_t(k), 10 + k, uint8_t(k), uint8_t(k + 20), uint8_t(k + 40));
  // Three packed words of 2-bit values: value v of word w is (w + v) & 3.
  P().selectedRow = 4;
  // The selected row counts from 1, so row 4 is pageRows[3].
  StatsRecord& packed = P().pageRows[3];
  uint32_t words[3] = {};
  for (uint32_t w = 0; w < 3; ++w) {
    // Each word holds five values, lowest bits first. Word 0 gets 1, 2, 3, 0, 1 and becomes 0x139;
    // word 1 gets 2, 3, 0, 1, 2 and becomes 0x24E. Value 9 is word 9 / 5 = 1, place 4, which is 2.
    for (uint32_t v = 0; v < 5; ++v) words[w] |= ((w + v + 1) & 3) << (2 * v);
  }
  packed.column5 = int32_t(words[0]);
  packed.column6 = int32_t(words[1]);
  packed.column7 = int32_t(words[2]);
  // Row value 1109 joins these into one list: index 0 is newRecordFlag and indexes 1 to 3 are the
  // split flags. Index 4 is past the end and gives 0.
  R().newRecordFlag = 1;
  R().splitRecordFlags[0] = 0;
  R().splitRecordFlags[1] = 1;
  R().splitRecordFlags[2] = 5;
  // With three results, index 2 of 1106 gives 102 but index 3 gives 0, although recordWords[3]
  // holds 103.
  Results().resultCount = 3;
  for (int k = 0; k < kMaxOnlineResults; ++k) Results().recordWords[k] = uint32_t(100 + k);
  struct Case {
    int32_t id, index, result;
  };
  // Ids 402, 403, 404 and 413 count page rows from 1, so index 0 is outside. Ids 422, 1106 and
  // 1109 count from 0. The last two pairs use ids of screen values, which the row query answers
  // with 0.
  const Case cases[] = {
      {402, 1, 0}, {402, 10, 9}, {402, 0, 0}, {402, 11, 0},
      {403, 2, 12}, {403, 10, 20}, {403, 11, 0}, {403, -1, 0},
      {404, 3, 22}, {404, 0, 0},
      {413, 5, 44}, {413, 12, 0},
      // Value 7 is word 1, shifted right by 4: (1 + 2 + 1) & 3 = 0; value 8: (1 + 3 + 1) & 3 = 1.
      {422, 0, 1}, {422, 4, 1}, {422, 7, 0}, {422, 8, 1}, {422, 14, 3}, {422, 9, 2},
      // Word 3 and beyond are not the row's.
      {422, 15, 0}, {422, -1, 0},
      {1106, 0, 100}, {1106, 2, 102}, {1106, 3, 0}, {1106, -1, 0},
      {1109, 0, 1}, {1109, 1, 0}, {1109, 2, 1}, {1109, 3, 5}, {1109, 4, 0}, {1109, -1, 0},
      {400, 1, 0}, {1107, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.id) + " " + std::to_string(c.index));
    EXPECT_EQ(GetResultRowValue(kLink, c.id, c.index), c.result);
  }
  // A selected row outside the page reads nothing.
  P().selectedRow = 11;
  // The two queries say "nothing" differently: the row query answers 0 and the screen query -1.
  EXPECT_EQ(GetResultRowValue(kLink, 422, 0), 0);
  EXPECT_EQ(GetResultScreenValue(kLink, 424, 0), -1);
  EXPECT_EQ(GetResultScreenValue(kLink, 421, 0), -1);
  // Friends rows past the array's end read nothing; 14 entries, race entries past 14.
  P().mode = 2;
  P().pageIndex = 1;
  // Page 1 starts at row 10, so eleven rows leave just one on it. Index 1 is row 10 with item 10,
  // answered as 11; index 2 would be row 11, past the end.
  FriendsRows(11);
  EXPECT_EQ(GetResultRowValue(kLink, 403, 1), 11);
  EXPECT_EQ(GetResultRowValue(kLink, 403, 2), 0);
  console::DeleteArrayWithCount(P().friendsRows);
  P().friendsRows = 0;
  // With no friends array at all, the same index that gave 11 above now gives 0.
  EXPECT_EQ(GetResultRowValue(kLink, 403, 1), 0);
  // A count larger than the array must not widen the range: index 13 is the last entry with 113,
  // and 14 gives 0 even though it is below 40.
  Results().resultCount = 40;
  EXPECT_EQ(GetResultRowValue(kLink, 1106, 13), 113);
  EXPECT_EQ(GetResultRowValue(kLink, 1106, 14), 0);
}

TEST_F(ResultCallbacks, SharedVariablesGoToTheOtherMoviesAndComeBackFromTheFirst) {
  // Each movie lacks a different one of the four shared names, boardMode here and boardPage in the
  // own movie. A name its source lacks must cause no set at all.
  Movie(0, "First", {{"resultState", 3}, {"boardPage", 8}, {"boardRow", 1}});
  Movie(2, "Own", {{"resultState", 42}, {"boardMode", 6}, {"boardRow", 5}});
  Movie(4, "Other");
  // The log shows the order of the work: one variable goes to every other movie before the next
  // variable is read.
  ShareMovieVariables(kLink);
  // The own movie has three of the four; it is never written, handle 1 and
  // 3 hold no movie.
  EXPECT_EQ(calls_, (std::vector<std::string>{"set h0 resultState=42", "set h4 resultState=42", "set h0 boardMode=6",
                                              "set h4 boardMode=6", "set h0 boardRow=5", "set h4 boardRow=5"}));
  calls_.clear();
  // Pulled from the first movie: the first name gives 1950 + 10 x state.
  R().screenState = 3;
  // With screenState 3 the first name becomes 1950 + 10 x 3 = 1980 in place of the first movie's
  // own 3. The other two are that movie's values, and boardRow is still 1 because the faked sets
  // above stored nothing.
  PullScreenMovieVariables(kLink);
  EXPECT_EQ(calls_, (std::vector<std::string>{"set h2 resultState=1980", "set h2 boardPage=8", "set h2 boardRow=1"}));
}

TEST_F(ResultCallbacks, HandlesAreFoundByTheirMoviesNamesAndChildOperationsGoToTheBoundHandle) {
  Movie(1, "Board");
  // Handles 3 and 5 have names that differ only in case, so the search for "DIALOG" could match
  // either.
  Movie(3, "Dialog");
  Movie(5, "dialog");
  const uint32_t dialog = Text("DIALOG");
  // The first in order wins, letter case ignored.
  BindMovieHandleByName(kLink, dialog, -10);
  // The slot stores the handle's address, so a bound slot refers to the handle itself and not to
  // the movie's name.
  EXPECT_EQ(Header(-10), Handle(3));
  BindMovieHandleByName(kLink, Text("board"), 10);
  EXPECT_EQ(Header(10), Handle(1));
  // Outside -10..10 or an unknown name: nothing.
  Header(0) = 0;
  // 11 and -11 would map to movieSlots[21] and movieSlots[-1], just outside the array, so the
  // range has to be checked before the store.
  BindMovieHandleByName(kLink, dialog, 11);
  BindMovieHandleByName(kLink, dialog, -11);
  BindMovieHandleByName(kLink, Text("Missing"), 0);
  EXPECT_EQ(Header(0), 0u);
  // Only the two slots that were bound may be nonzero, which shows that no bind reached a
  // neighbouring slot.
  for (int32_t i = -10; i <= 10; ++i) {
    if (i != -10 && i != 10) {
      EXPECT_EQ(Header(i), 0u) << i;
    }
  }
  // A restart by name follows the same rule as the bind: the first match, handle 3, restarts once,
  // handle 5 doesn't, and an unknown name does nothing.
  RestartMovieByName(kLink, Text("dialog"));
  RestartMovieByName(kLink, Text("Missing"));
  EXPECT_EQ(calls_, (std::vector<std::string>{"restart h3"}));
  calls_.clear();
  // The child operations on the bound handle.
  const uint32_t child = Text("Panel"), label = Text("open");
  // Each operation makes two calls in a fixed order: the label or frame comes first, then play, or
  // stop for the last one.
  ApplyBoundChildPathAB(kLink, -10, child, label);
  ApplyBoundChildAB(kLink, 10, child, 12);
  ApplyBoundChildAC(kLink, 10, child, 3);
  // No handle bound, or an index outside -10..10: nothing.
  ApplyBoundChildAB(kLink, 0, child, 1);
  ApplyBoundChildPathAB(kLink, 11, child, label);
  ApplyBoundChildAC(kLink, -11, child, 1);
  EXPECT_EQ(calls_, (std::vector<std::string>{"label h3 Panel open", "play h3 Panel", "frame h1 Panel 12",
                                              "play h1 Panel", "frame h1 Panel 3", "stop h1 Panel"}));
}

TEST_F(ResultCallbacks, TheLinkClassReachesTheCallbacksThroughItsSlots) {
  Movie(1, "Board");
  P().shownCount = 21;
  P().pageRows[1].friendFlag = 1;
  const uint32_t table = ResultScreenLinkClass();
  // The class table is an array of 4-byte guest code addresses, so slot k lies at table + 4 * k.
  const auto slot = [table](uint32_t k) { return rex::Load<uint32_t>(table + 4 * k); };
  // Value query (id only), row value, event.
  EXPECT_EQ(CallGuest<int32_t>(slot(kListenerValueSlot), kLink, 400), 21);
  EXPECT_EQ(CallGuest<int32_t>(slot(kListenerCountSlot), kLink, 402, 2), 1);
  // The same id 402 means different things by slot: as a row value it reads a flag, as an event it
  // sets the selected row.
  CallGuest(slot(kListenerSetValueSlot), kLink, 402, 7);
  EXPECT_EQ(P().selectedRow, 7);
  // Bind by name, then the frame-and-play call with the child name first.
  CallGuest(slot(10), kLink, Text("board"), 4);
  EXPECT_EQ(Header(4), Handle(1));
  // Slots 13 and 15 take the child name before the slot number, unlike ApplyBoundChildAB and
  // ApplyBoundChildAC. Slot 13 ends in play and slot 15 in stop.
  CallGuest(slot(13), kLink, Text("Row"), 4, 2);
  CallGuest(slot(15), kLink, Text("Row"), 4, 5);
  EXPECT_EQ(calls_, (std::vector<std::string>{"frame h1 Row 2", "play h1 Row", "frame h1 Row 5", "stop h1 Row"}));
  EXPECT_NE(slot(kListenerDrawTextSlot), 0u);
  EXPECT_NE(slot(8), slot(9));
}

}  // namespace

namespace {

// The callbacks in the order a movie calls them, with the panel stepping
// between: what one call leaves is what the next one acts on.
TEST_F(ResultCallbacks, AMenuResultOfOutcome4TurnsALaterLeaveIntoScreenState15) {
  // Mode 7 while signed in would normally make event 1103 ask the question, with state 14 and flow
  // step 1. Only the menu result left by query 1122 changes that.
  R().resultMode = 7;
  R().signedIn = 1;
  R().menu.outcome = 4;
  EXPECT_EQ(GetResultScreenValue(kLink, 1122, 0), 1);
  EXPECT_EQ(R().menuResult, 1);
  // The leave goes straight to state 15, and the flow step stays 0 because no question is started.
  OnResultScreenEvent(kLink, 1103, 0);
  EXPECT_EQ(R().screenState, 15);
  EXPECT_EQ(R().flowStep, 0);
}

TEST_F(ResultCallbacks, FriendsChosenThenOpenedRunTheFriendsBoardOnThePanel) {
  // The empty friends list is what later sends the panel into the pause instead of a read of rows.
  console::SetFriends(0, {});
  OnResultScreenEvent(kLink, 400, 2);
  // Choosing friends only marks the mode as pending; the rows are not asked for until event 401
  // opens the panel.
  EXPECT_EQ(P().mode, kPanelFriendsPending);
  // The panel step treats mode 5 as any other mode: nothing starts.
  P().state = kPanelStart;
  R().dialogShown = 1;
  UpdateOnlineLeaderboardPanel(kResult);
  EXPECT_EQ(P().state, kPanelStart);
  // The state is put back to 0 by hand so that the start seen below must come from event 401.
  P().state = 0;
  OnResultScreenEvent(kLink, 401, 0);
  EXPECT_EQ(P().mode, kPanelFriends);
  EXPECT_EQ(P().shownCount, 0);
  EXPECT_EQ(P().state, kPanelStart);
  // No friends: the pause, then the display closes with nothing shown.
  UpdateOnlineLeaderboardPanel(kResult);
  EXPECT_EQ(P().state, 8);
  // After 61 steps the pause must be over. Only the state after the last one is checked, so the
  // test doesn't fix the exact step on which it ends.
  for (int frame = 0; frame < 61; ++frame) UpdateOnlineLeaderboardPanel(kResult);
  EXPECT_EQ(P().state, 2);
  EXPECT_EQ(GetResultScreenValue(kLink, 400, 0), 0);
  // State 2 waits for the movie to report the dialog gone. Once dialogShown is 0, a single step
  // returns the panel to 0 and clears dialogOpen.
  R().dialogShown = 0;
  UpdateOnlineLeaderboardPanel(kResult);
  EXPECT_EQ(P().state, 0);
  EXPECT_EQ(R().dialogOpen, 0);
}

}  // namespace
