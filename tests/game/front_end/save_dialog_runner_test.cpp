// The save-data dialog runner, one state per call, with every routine it
// reaches through the function table replaced by a recording fake: the save
// driver's result codes, the storage device, the system screens and the
// dialog movie's views are the test's. Each row of the tables is a state
// with its inputs and what one call does: the next state, the message, the
// operation and the calls in order.
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "game/achievements/achievement_table.h"
#include "game/audio_control/voice_lines.h"
#include "game/front_end/menu_cues.h"
#include "game/front_end/record_tables.h"
#include "game/front_end/save_dialog.h"
#include "game/front_end/screen_object.h"
#include "game/save_data/add_on_content_list.h"
#include "game/save_data/progress_block.h"
#include "game/save_data/save_driver.h"
#include "game/save_data/storage_task.h"
#include "game/ui_movie_player/movie_control.h"
#include "game/ui_movie_player/movie_input.h"
#include "system_services_test.h"

namespace {

using game::SaveDialogRecord;
using Calls = std::vector<std::string>;

// One call of RunSaveDataDialog at a time is driven over a dialog record in guest memory, and what
// it changes is compared with a table row or a short script. Step clears the call log, runs the
// dialog with a status and a button, and returns the log that the fakes filled. The fakes answer
// from fixture fields such as codes_, present_ and signin_, so a test sets these before it steps.
// Reply, message and the open flag are guest words that the runner reads or writes by address and
// that live on between calls. DialogStates resets all this for each row, while tests on
// DialogRunner itself chain several calls to see state carried over.
constexpr uint32_t kSaveDialogRunnerRecord = 0x4E500000;
constexpr uint32_t kSaveDialogRunnerOwner = 0x4E510000;
constexpr uint32_t kSaveDialogRunnerMovie = 0x4E520000;
constexpr uint32_t kWords = 0x4E530000;  // reply, messageId, dialogOpen
constexpr uint32_t kReply = kWords;
constexpr uint32_t kMessage = kWords + 4;
// The flag is a single byte, loaded and stored as uint8_t, though it has a whole word of the
// claimed twelve bytes.
constexpr uint32_t kSaveDialogRunnerDialogOpen = kWords + 8;
constexpr uint32_t kTables = 0x4E540000;
constexpr uint32_t kSlotMovie = 0x4E560000;  // the owner screen's movies: kSlotMovie + 0x100 x slot
// Stored in the message word before a call, so that a row can tell a message left alone from one
// written.
constexpr int32_t kUnset = -77;

// Returns a copy, so the text no longer depends on the guest memory it came from; 64 limits how
// far the view reaches.
std::string GuestText(uint32_t address) { return std::string(rex::GuestStringView(address, 64)); }

// Holds the inputs that the fakes hand to the runner and the log of calls they write. The
// accessors refer straight to guest memory, so a value set through R() or Driver() is what the
// next call sees.
class DialogRunner : public vk8test::SystemServicesTest {
 protected:
  // The claims come first, since the record, the driver and the image data are written into that
  // memory. The fakes are added last, after the record is initialised, so nothing done by the
  // initialisation lands in the call log.
  void SetUp() override {
    SystemServicesTest::SetUp();
    Claim(kSaveDialogRunnerRecord, sizeof(SaveDialogRecord));
    Claim(kSaveDialogRunnerOwner, sizeof(game::ScreenObject));
    Claim(kWords, 12);
    Claim(kTables, sizeof(game::RecordTableSet));
    Claim(game::kSaveDriverAddress, sizeof(game::SaveDriver));
    Claim(game::kProgressBlock, sizeof(game::ProgressBlock));
    game::WriteSaveDialogImageData();
    SetActive(0);
    game::InitSaveDialogRecord(kSaveDialogRunnerRecord, kSaveDialogRunnerMovie, kSaveDialogRunnerOwner);
    R().finished = 0;
    // Each call takes the next queued code. With the queue empty the answer is 9, which the runner
    // treats as still pending, so a test need queue only the codes that matter to it.
    Fake<&game::ProcessSaveData>([this](rex::PPCContext& c) {
      // r3 carries the first argument on entry and the result on return, so the argument has to be
      // checked before the code is stored there.
      EXPECT_EQ(c.r3.u32, game::SaveDriverObject());
      uint32_t code = 9;
      if (!codes_.empty()) {
        code = codes_.front();
        codes_.pop_front();
      }
      c.r3.u64 = code;
      return fmt::format("Process -> {}", code);
    });
    // Logged as Start. The first number is the save set (0 for the single save, 1 or 2 for the
    // slot sets). The second is 2 or 4 for a first save or load attempt and 1 or 3 for the
    // confirmed one, with 6 and 5 for upload and download. The third is 1 in the menu flow.
    Fake<&game::PrepareSaveDataBuffers>([](rex::PPCContext& c) {
      return fmt::format("Start({}, {}, {})", c.r4.u32, c.r5.u32, c.r6.u32);
    });
    Fake<&game::ReleaseReaderObject>([](rex::PPCContext& c) {
      EXPECT_EQ(c.r3.u32, game::SaveDriverObject() + offsetof(game::SaveDriver, stream));
      return std::string("Release");
    });
    // Returns an empty text and so stays out of the log; otherwise the frequent device checks
    // would have to be listed in the rows.
    Fake<&game::CheckStorageDevice>([this](rex::PPCContext& c) {
      EXPECT_EQ(c.r4.s32, int32_t(S().storageDevice));
      c.r3.u64 = present_ ? 1 : 0;
      return std::string();
    });
    Fake<&game::UpdateSaveDataFlags>([](rex::PPCContext& c) {
      EXPECT_EQ(c.r3.u32, game::SaveDriverObject());
      return fmt::format("Flags({})", c.r4.u32);
    });
    Fake<&game::OpenDeviceSelectorUi>([this](rex::PPCContext& c) {
      c.r3.u64 = selector_at_once_ ? 1 : 0;
      return fmt::format("OpenSelector({})", c.r4.u32);
    });
    Fake<&game::PollDeviceSelectorRequest>([this](rex::PPCContext& c) {
      c.r3.u64 = selector_done_ ? 1 : 0;
      return std::string("PollSelector");
    });
    Fake<&game::OpenSigninUi>([](rex::PPCContext& c) { return fmt::format("OpenSignin({})", c.r4.u32); });
    Fake<&game::GetPlayerSigninState>([this](rex::PPCContext& c) {
      EXPECT_EQ(c.r4.s32, 0) << "player 1's controller is the active user";
      c.r3.u64 = signin_;
      return std::string();
    });
    // The view is chosen by a label on the movie's dialog object, and the label becomes the log
    // entry, such as Show(busy).
    Fake<&game::GotoNamedObjectLabel>([](rex::PPCContext& c) {
      EXPECT_EQ(c.r3.u32, kSaveDialogRunnerMovie);
      EXPECT_EQ(GuestText(c.r4.u32), "dialog");
      EXPECT_EQ(c.r6.u32, 0u);
      return fmt::format("Show({})", GuestText(c.r5.u32));
    });
    // Playing is not logged but checked on the spot: the latest logged call must be the Show that
    // set the view. A runner that played first, or made another logged call in between, would fail
    // here.
    Fake<&game::PlayNamedObject>([this](rex::PPCContext& c) {
      EXPECT_EQ(c.r3.u32, kSaveDialogRunnerMovie);
      EXPECT_EQ(GuestText(c.r4.u32), "dialog");
      EXPECT_TRUE(!calls_.empty() && calls_.back().rfind("Show(", 0) == 0) << "the view plays once it is set";
      return std::string();
    });
    Fake<&game::RestartMovie>([](rex::PPCContext& c) { return fmt::format("Restart({})", MovieName(c.r3.u32)); });
    Fake<&game::PostMovieInputCode>([](rex::PPCContext& c) {
      return fmt::format("Post({}, {})", MovieName(c.r3.u32), c.r4.u32);
    });
    Fake<&game::StopVoiceLine>([](rex::PPCContext& c) {
      EXPECT_EQ(c.r3.u32, game::MenuStreamPlayer());
      return std::string("StopMusic");
    });
    Fake<&game::ResetSaveRecordA>([](rex::PPCContext& c) {
      EXPECT_EQ(c.r3.u32, game::kAddOnContentList);
      return fmt::format("ResetA({})", c.r4.s32);
    });
    Fake<&game::ResetSaveRecordB>([](rex::PPCContext&) { return std::string("ResetB"); });
    Fake<&game::SaveDataFileStep>([this](rex::PPCContext& c) {
      c.r3.u64 = file_step_;
      return std::string("FileStep");
    });
    Fake<&game::PollAchievementWrites>([](rex::PPCContext& c) {
      EXPECT_EQ(c.r3.u32, game::kAchievementTable);
      return std::string("PollList");
    });
    // The runner looks at the count for group 4 after rebuilding the list, so the fake has to
    // write it as the real routine would. r4 is the switch that allows group 4.
    Fake<&game::BuildVisibleList>([this](rex::PPCContext& c) {
      rex::GuestRef<game::RecordTableSet>(c.r3.u32)->visibleGroupCounts[3] = visible_group4_;
      return fmt::format("BuildVisible({})", c.r4.u32);
    });
    Fake<&game::GetFrameRandom>([this](rex::PPCContext& c) {
      c.r3.u64 = random_;
      return std::string();
    });
  }

  // Puts a fake in the place of Fn. The description runs first and its text is added afterwards,
  // so a fake that looks at the log sees only earlier calls. An empty text adds nothing. The
  // callable is captured by value because it must outlive this call.
  template <auto Fn> void Fake(std::function<std::string(rex::PPCContext&)> describe) {
    fakes_.Add(rex::HostRoutineAddress<Fn>(), [this, describe](rex::PPCContext& c, uint8_t*) {
      std::string call = describe(c);
      if (!call.empty()) calls_.push_back(call);
    });
  }
  // Turns a handle back into a slot number: kSlotMovie + 0x800 gives slot 8.
  static std::string MovieName(uint32_t handle) {
    if (handle == kSaveDialogRunnerMovie) return "dialog";
    return fmt::format("slot {}", (handle - kSlotMovie) / 0x100);
  }
  static SaveDialogRecord& R() { return *rex::GuestRef<SaveDialogRecord>(kSaveDialogRunnerRecord); }
  static game::ScreenObject& Owner() { return *rex::GuestRef<game::ScreenObject>(kSaveDialogRunnerOwner); }
  static game::SaveDriver& Driver() { return *rex::GuestRef<game::SaveDriver>(game::SaveDriverObject()); }
  static int32_t Message() { return rex::Load<int32_t>(kMessage); }
  static int32_t Reply() { return rex::Load<int32_t>(kReply); }
  static uint8_t Open() { return rex::Load<uint8_t>(kSaveDialogRunnerDialogOpen); }

  // One call of the runner with these inputs; the calls it made.
  Calls Step(int32_t status, int32_t button = 0) {
    calls_.clear();
    game::RunSaveDataDialog(kSaveDialogRunnerRecord, status, button, kReply, kMessage, kSaveDialogRunnerDialogOpen);
    return calls_;
  }

  // Answers of ProcessSaveData in order, one removed per call.
  std::deque<uint32_t> codes_;
  bool present_ = true;
  bool selector_at_once_ = false;
  bool selector_done_ = false;
  // 0 means signed out; the idle test treats 1 and 2 alike as signed in.
  uint32_t signin_ = 1;
  // Result of the file step: 0 keeps the reset running, 1 ends it.
  uint32_t file_step_ = 0;
  int32_t visible_group4_ = 0;
  uint32_t random_ = 0;
  Calls calls_;
};

// One row: the record in `state` with `operation`, the inputs of the call,
// and what the call leaves.
struct Row {
  const char* what;
  int32_t state, operation;
  // With -1 nothing is queued, so a state that asks the driver anyway gets the pending code 9 and
  // leaves a Process entry in the log, which fails the row.
  int32_t code;  // ProcessSaveData's answer (-1: none queued)
  int32_t status, button, reply;
  bool present;
  // Runs after the other inputs are in place, so it can override them.
  std::function<void()> setup;  // more inputs, or null
  int32_t next_state, next_operation;
  // Compared in every row, so a message written where none belongs is caught as well.
  int32_t message;  // kUnset: not written
  Calls calls;
  std::function<void()> check;  // more results, or null
};

// Runs tables of independent rows. A row sees nothing of the one before it except what Reset
// leaves alone, which includes the wait counter and the driver's slot summaries, sizes and counts;
// rows that depend on those set them in their setup.
class DialogStates : public DialogRunner {
 protected:
  void Reset() {
    codes_.clear();
    present_ = true;
    selector_at_once_ = selector_done_ = false;
    signin_ = 1;
    S().systemUiShowing = 0;
    // The device number that comes back in the log as Flags(7).
    S().storageDevice = 7;
    R().finished = 0;
    R().outcome = 0;
    R().saveInUse = 0;
    R().followUp = 0;
    R().slot = -1;
    R().deviceLost = 0;
    R().previousOutcome = 0;
    R().tipMessage = -1;
    // The three holds start at 1 so that ExpectFinished can see them let go.
    Owner().extrasHeldA = Owner().inputHeldA = Owner().extrasFrozenA = 1;
    for (auto& slot : Owner().movieSlots) slot = 0;
    // Without this a message from the previous row could pass for one written by this call.
    rex::Store<int32_t>(kMessage, kUnset);
    rex::Store<uint8_t>(kSaveDialogRunnerDialogOpen, 1);
  }
  void Check(const std::vector<Row>& rows) {
    for (const Row& row : rows) {
      SCOPED_TRACE(row.what);
      Reset();
      R().state = row.state;
      R().operation = row.operation;
      // Only codes from 0 up are queued, so the -1 of a row never reaches the fake as a huge
      // unsigned number.
      if (row.code >= 0) codes_.push_back(uint32_t(row.code));
      present_ = row.present;
      rex::Store<int32_t>(kReply, row.reply);
      // The last step before the call, so a setup can replace the slot, the open flag or any other
      // value stored above.
      if (row.setup) row.setup();
      const Calls calls = Step(row.status, row.button);
      EXPECT_EQ(R().state, row.next_state);
      EXPECT_EQ(R().operation, row.next_operation);
      EXPECT_EQ(Message(), row.message);
      EXPECT_EQ(calls, row.calls);
      if (row.check) row.check();
    }
  }
};

// The record after a Finish: idle, the dialog shut, the screen's holds let go.
void ExpectFinished() {
  // Reads the record and the owner by address because a free function has no access to the
  // fixture's protected accessors. Being free, it can also be named directly as the check of a
  // row.
  EXPECT_EQ(rex::GuestRef<SaveDialogRecord>(kSaveDialogRunnerRecord)->state, 0);
  EXPECT_EQ(rex::GuestRef<SaveDialogRecord>(kSaveDialogRunnerRecord)->finished, 1);
  EXPECT_EQ(rex::Load<uint8_t>(kSaveDialogRunnerDialogOpen), 0);
  const auto& owner = *rex::GuestRef<game::ScreenObject>(kSaveDialogRunnerOwner);
  EXPECT_EQ(owner.extrasHeldA, 0);
  EXPECT_EQ(owner.extrasFrozenA, 0);
  EXPECT_EQ(owner.inputHeldA, 0);
}

TEST_F(DialogStates, OpeningStartsEachOperationWithItsViewAndMessage) {
  // With a random value of 40 the tip is 23003001 + 4 = 23003005.
  auto tip = [] { EXPECT_EQ(R().tipMessage, 23003001 + 40 % 6); };
  auto no_tip = [] { EXPECT_EQ(R().tipMessage, -1); };
  auto random = [this] { random_ = 40; };
  // Operations 2, 3, 5, 9, 11, 13, 15, 19 and 20 start the driver at once and show a busy view; 4,
  // 6, 10, 12, 14 and 16 ask first. A question over an empty slot turns into a notice and the
  // operation drops to its first-attempt partner, 10 to 9 and 12 to 11. While the dialog is not
  // ready, a lost device leads to state 8, or to state 7 with a restart if the dialog is shut.
  Check({
      {"save", 2, 2, -1, 1, 0, 0, true, nullptr, 3, 2, 9004003, {"Start(0, 2, 0)", "Show(busy)"}, no_tip},
      {"save again", 2, 5, -1, 1, 0, 0, true, nullptr, 3, 5, 9004003, {"Start(0, 2, 0)", "Show(busy)"}, nullptr},
      {"load", 2, 3, -1, 1, 0, 0, true, nullptr, 3, 3, 9004003, {"Start(0, 4, 0)", "Show(busy)"}, nullptr},
      {"slot load 2", 2, 9, -1, 1, 0, 0, true, random, 28, 9, 9004003, {"Start(2, 4, 0)", "Show(busy_tip)"}, tip},
      {"slot load 1", 2, 11, -1, 1, 0, 0, true, random, 28, 11, 9004003, {"Start(1, 4, 0)", "Show(busy_tip)"}, tip},
      {"slot list 2", 2, 13, -1, 1, 0, 0, true, random, 28, 13, 9004003, {"Start(2, 2, 0)", "Show(busy_tip)"}, tip},
      {"slot list 1", 2, 15, -1, 1, 0, 0, true, random, 28, 15, 9004003, {"Start(1, 2, 0)", "Show(busy_tip)"}, tip},
      {"upload", 2, 19, -1, 1, 0, 0, true, nullptr, 29, 19, 20008001, {"Start(2, 6, 0)", "Show(busy_alt)"}, nullptr},
      {"download", 2, 20, -1, 1, 0, 0, true, nullptr, 29, 20, 9004003, {"Start(2, 5, 0)", "Show(busy_alt)"}, nullptr},
      {"confirm a save", 2, 4, -1, 1, 0, 0, true, nullptr, 11, 4, 9004011, {"Show(question)"}, nullptr},
      {"confirm a save after a save", 2, 4, -1, 1, 0, 0, true, [] { R().previousOutcome = 3; }, 11, 4, 9004012,
       {"Show(question_alt)"}, nullptr},
      {"confirm a load", 2, 6, -1, 1, 0, 0, true, nullptr, 11, 6, 9004017, {"Show(question)"}, nullptr},
      {"slot load of an empty slot", 2, 10, -1, 1, 0, 0, true, [] { R().slot = 3; Driver().slotSummaries[3].kind = -1; },
       4, 9, 9004023, {"Show(notice)"}, nullptr},
      {"slot load of a used slot", 2, 10, -1, 1, 0, 0, true, [] { R().slot = 3; Driver().slotSummaries[3].kind = 3; },
       11, 10, 9004027, {"Show(question)"}, nullptr},
      {"slot load 1 of an empty slot", 2, 12, -1, 1, 0, 0, true, [] { R().slot = 0; Driver().slotSummaries[0].kind = -1; },
       4, 11, 9004033, {"Show(notice)"}, nullptr},
      {"slot load 1 of a used slot", 2, 12, -1, 1, 0, 0, true, [] { R().slot = 0; Driver().slotSummaries[0].kind = 2; },
       11, 12, 9004037, {"Show(question)"}, nullptr},
      {"a slot outside the summaries is empty", 2, 12, -1, 1, 0, 0, true, [] { R().slot = 100; }, 4, 11, 9004033,
       {"Show(notice)"}, nullptr},
      {"file reset", 2, 21, -1, 1, 0, 0, true, [] { R().waitCounter = 9; }, 31, 21, 3061001,
       {"Show(busy)", "ResetA(0)", "ResetB"}, [] { EXPECT_EQ(R().waitCounter, 0); }},
      {"menu save: nothing here", 2, 7, -1, 1, 0, 0, true, nullptr, 2, 7, kUnset, {}, nullptr},
      {"device choice: nothing here", 2, 17, -1, 1, 0, 0, true, nullptr, 2, 17, kUnset, {}, nullptr},
      {"an operation outside the table", 2, 40, -1, 1, 0, 0, true, nullptr, 2, 40, kUnset, {}, nullptr},
      // The dialog not ready yet: the device watch (not for 19 to 22).
      {"not ready, device there", 2, 2, -1, 0, 0, 0, true, nullptr, 2, 2, kUnset, {}, nullptr},
      {"not ready, device gone", 2, 2, -1, 0, 0, 0, false, nullptr, 8, 2, kUnset, {"StopMusic", "Show(device_lost)"},
       [] { EXPECT_EQ(R().deviceLost, 1); }},
      {"not ready, device gone, dialog shut", 2, 3, -1, 0, 0, 0, false, [] { rex::Store<uint8_t>(kSaveDialogRunnerDialogOpen, 0); }, 7,
       3, kUnset, {"StopMusic", "Restart(dialog)"}, [] { EXPECT_EQ(Open(), 1); }},
      {"not ready, an upload watches nothing", 2, 19, -1, 0, 0, 0, false, nullptr, 2, 19, kUnset, {"StopMusic"}, nullptr},
      {"ready, device gone: the music stops, the save starts", 2, 2, -1, 1, 0, 0, false, nullptr, 3, 2, 9004003,
       {"StopMusic", "Start(0, 2, 0)", "Show(busy)"}, nullptr},
  });
}

// Operations 14 and 16 test the room the save needs.
TEST_F(DialogStates, TheSlotSaveTestsItsRoom) {
  // Returns a setup that holds its numbers by value, since the row runs it long after the call to
  // room has ended.
  auto room = [](int32_t needed, uint32_t free_kb, int32_t first_free, int32_t slot, int32_t slot_kind,
                 uint32_t slot_size) {
    return [=] {
      Driver().sizeKB = needed;
      Driver().freeKB = free_kb;
      Driver().firstFreeSlot = first_free;
      R().slot = slot;
      // Slot -1 stands for a new slot and has no summary to fill; as an index it would reach
      // outside the array.
      if (slot >= 0) {
        Driver().slotSummaries[slot].kind = slot_kind;
        Driver().slotSummaries[slot].sizeKB = slot_size;
      }
    };
  };
  // A save over a used slot may reuse that slot's space: 350 fits because 300 free + 50 in the
  // slot = 350, and 351 does not. Equal sizes fit. Without a chosen slot the size is not enough,
  // as a free slot is needed too, with its own message 9052003. A refusal takes operation 14 to 13
  // and 16 to 15.
  Check({
      {"no slot: equal room fits", 2, 14, -1, 1, 0, 0, true, room(300, 300, 4, -1, 0, 0), 11, 14, 9004026,
       {"Show(question_alt)"}, nullptr},
      {"no slot: one more than the room", 2, 14, -1, 1, 0, 0, true, room(301, 300, 4, -1, 0, 0), 4, 13, 9004014,
       {"StopMusic", "Show(notice)"}, nullptr},
      {"no slot: fits but no slot is free", 2, 14, -1, 1, 0, 0, true, room(10, 300, -1, -1, 0, 0), 4, 13, 9052003,
       {"StopMusic", "Show(notice)"}, nullptr},
      {"over a slot: its own room counts", 2, 14, -1, 1, 0, 0, true, room(350, 300, -1, 5, 3, 50), 11, 14, 9004025,
       {"Show(question)"}, nullptr},
      {"over a slot: one more", 2, 14, -1, 1, 0, 0, true, room(351, 300, 4, 5, 3, 50), 4, 13, 9004014,
       {"StopMusic", "Show(notice)"}, nullptr},
      {"into an empty slot", 2, 14, -1, 1, 0, 0, true, room(10, 300, 4, 5, -1, 0), 4, 13, 9004023, {"Show(notice)"},
       nullptr},
      {"set 1, no slot", 2, 16, -1, 1, 0, 0, true, room(300, 300, 0, -1, 0, 0), 11, 16, 9004036,
       {"Show(question_alt)"}, nullptr},
      {"set 1, no room", 2, 16, -1, 1, 0, 0, true, room(301, 300, 0, -1, 0, 0), 4, 15, 9004014,
       {"StopMusic", "Show(notice)"}, nullptr},
      {"set 1, full", 2, 16, -1, 1, 0, 0, true, room(1, 300, -1, -1, 0, 0), 4, 15, 9052003,
       {"StopMusic", "Show(notice)"}, nullptr},
      {"set 1, over a slot", 2, 16, -1, 1, 0, 0, true, room(5, 0, 0, 2, 2, 5), 11, 16, 9004035, {"Show(question)"},
       nullptr},
      {"set 1, an empty slot", 2, 16, -1, 1, 0, 0, true, room(5, 10, 0, 2, -1, 0), 4, 15, 9004033, {"Show(notice)"},
       nullptr},
      {"not ready: no room stops the music only", 2, 14, -1, 0, 0, 0, true, room(301, 300, 4, -1, 0, 0), 2, 14,
       kUnset, {"StopMusic"}, nullptr},
  });
}

// State 3 asks the driver on each call. Codes 3, 7 and 9 leave the state as it is; other codes
// tested here end the attempt and release the reader, except a found save under operation 5, which
// goes on to a question.
TEST_F(DialogStates, TheFirstAttemptReactsToTheDriversCodes) {
  // Builds a check for one expected value, so that rows can differ in the number alone.
  auto save_in_use = [](int32_t v) { return [v] { EXPECT_EQ(R().saveInUse, v); }; };
  Check({
      {"device gone", 3, 2, 1, 0, 0, 0, true, nullptr, 8, 2, kUnset, {"Process -> 1", "Show(device_lost)", "Release"},
       nullptr},
      {"failed", 3, 3, 2, 0, 0, 0, true, nullptr, 4, 3, 9004006, {"Process -> 2", "Show(notice)", "Release"}, nullptr},
      {"no room", 3, 2, 4, 0, 0, 0, true, nullptr, 4, 2, 9004014, {"Process -> 4", "Show(notice)", "Release"}, nullptr},
      {"damaged", 3, 3, 5, 0, 0, 0, true, nullptr, 4, 3, 9004007, {"Process -> 5", "Show(notice)", "Release"}, nullptr},
      {"none, a save: closes with outcome 3", 3, 2, 6, 0, 0, 0, true, nullptr, 5, 2, kUnset,
       {"Process -> 6", "Show(close)", "Release"}, [] {
         // A save that finds nothing to overwrite is no failure: the dialog closes, reports
         // outcome 3 and marks the save as in use. The same code 6 under a load gives a notice and
         // leaves the mark at 0.
         EXPECT_EQ(R().outcome, 3);
         EXPECT_EQ(R().saveInUse, 1);
       }},
      {"none, a load", 3, 3, 6, 0, 0, 0, true, nullptr, 4, 3, 9004021, {"Process -> 6", "Show(notice)", "Release"},
       save_in_use(0)},
      {"none, save again: the save starts", 3, 5, 6, 0, 0, 0, true, nullptr, 12, 5, 9004013,
       {"Process -> 6", "Start(0, 1, 0)", "Release"}, nullptr},
      {"an add-on missing", 3, 3, 8, 0, 0, 0, true, nullptr, 4, 3, 9004042, {"Process -> 8", "Show(notice)", "Release"},
       nullptr},
      {"found, save again: the question", 3, 5, 10, 0, 0, 0, true, nullptr, 11, 5, 9004011,
       {"Process -> 10", "Show(question)"}, save_in_use(0)},
      {"found, a load: closes", 3, 3, 10, 0, 0, 0, true, nullptr, 5, 3, kUnset,
       {"Process -> 10", "Show(close)", "Release"}, save_in_use(1)},
      {"found after a lost device: the screen's movie restarts", 3, 3, 10, 0, 0, 0, true,
       [] {
         // The lost-device mark is left over from an earlier state. A found save must clear it and
         // restart the screen's movie, here slot 8 for operation 3, before the close view is
         // shown.
         R().deviceLost = 1;
         Owner().movieSlots[8] = kSlotMovie + 0x800;
       },
       5, 3, kUnset, {"Process -> 10", "Restart(slot 8)", "Show(close)", "Release"},
       [] { EXPECT_EQ(R().deviceLost, 0); }},
      {"device failed", 3, 2, 11, 0, 0, 0, true, nullptr, 8, 2, 9004004, {"Process -> 11", "Show(notice_alt)", "Release"},
       nullptr},
      {"pending", 3, 2, 9, 0, 0, 0, true, nullptr, 3, 2, kUnset, {"Process -> 9"}, nullptr},
      {"device changed is a wait", 3, 2, 3, 0, 0, 0, true, nullptr, 3, 2, kUnset, {"Process -> 3"}, nullptr},
      {"code 7 is a wait", 3, 2, 7, 0, 0, 0, true, nullptr, 3, 2, kUnset, {"Process -> 7"}, nullptr},
  });
}

// State 12 runs the confirmed attempt. After a failure the operation returns to its first-attempt
// partner so that a retry starts from there: 4 to 2, 6 to 3, 10 to 9, 12 to 11, 14 to 13 and 16 to
// 15. The menu's load, operation 8, has no partner and stays. The message for a damaged save
// depends on the operation, and operation 4 writes none.
TEST_F(DialogStates, TheConfirmedAttemptReportsAndFallsBackToTheFirst) {
  auto outcome = [](int32_t v) { return [v] { EXPECT_EQ(R().outcome, v); }; };
  Check({
      {"damaged load", 12, 6, 5, 0, 0, 0, true, nullptr, 4, 3, 9004007, {"Process -> 5", "Show(notice)", "Release"},
       nullptr},
      {"damaged menu load", 12, 8, 5, 0, 0, 0, true, nullptr, 4, 8, 9004007, {"Process -> 5", "Show(notice)", "Release"},
       nullptr},
      {"damaged slot load 2", 12, 10, 5, 0, 0, 0, true, nullptr, 4, 9, 9004023,
       {"Process -> 5", "Show(notice)", "Release"}, nullptr},
      {"damaged slot load 1", 12, 12, 5, 0, 0, 0, true, nullptr, 4, 11, 9004033,
       {"Process -> 5", "Show(notice)", "Release"}, nullptr},
      {"damaged, another: no message", 12, 4, 5, 0, 0, 0, true, nullptr, 4, 4, kUnset,
       {"Process -> 5", "Show(notice)", "Release"}, nullptr},
      {"saved", 12, 4, 13, 0, 0, 0, true, nullptr, 13, 4, 9004016, {"Process -> 13", "Show(notice)", "Release"},
       outcome(4)},
      {"saved from the menu", 12, 7, 13, 0, 0, 0, true, nullptr, 5, 7, kUnset, {"Process -> 13", "Show(close)", "Release"},
       [] {
         // From the menu the operation counts as finished at once, while state 5 has yet to close
         // the dialog. The save leaves the outcome at 0, unlike the load from the menu below,
         // which reports 4.
         EXPECT_EQ(R().finished, 1);
         EXPECT_EQ(R().outcome, 0);
       }},
      {"save failed", 12, 14, 14, 0, 0, 0, true, nullptr, 4, 13, 9004015, {"Process -> 14", "Show(notice)", "Release"},
       nullptr},
      {"save failed, operation 4", 12, 4, 14, 0, 0, 0, true, nullptr, 4, 2, 9004015,
       {"Process -> 14", "Show(notice)", "Release"}, nullptr},
      {"save failed, operation 16", 12, 16, 14, 0, 0, 0, true, nullptr, 4, 15, 9004015,
       {"Process -> 14", "Show(notice)", "Release"}, nullptr},
      {"loaded", 12, 6, 16, 0, 0, 0, true, nullptr, 13, 6, 9004020, {"Process -> 16", "Show(notice)", "Release"},
       outcome(4)},
      {"loaded from the menu", 12, 8, 16, 0, 0, 0, true, nullptr, 5, 8, kUnset, {"Process -> 16", "Show(close)", "Release"},
       [] {
         // Finished is set ahead of the closing state here too, but with outcome 4.
         EXPECT_EQ(R().finished, 1);
         EXPECT_EQ(R().outcome, 4);
       }},
      {"load failed", 12, 10, 17, 0, 0, 0, true, nullptr, 4, 9, 9004019, {"Process -> 17", "Show(notice)", "Release"},
       nullptr},
      {"load failed, operation 8 stays", 12, 8, 17, 0, 0, 0, true, nullptr, 4, 8, 9004019,
       {"Process -> 17", "Show(notice)", "Release"}, nullptr},
      {"saving", 12, 4, 12, 0, 0, 0, true, nullptr, 12, 4, kUnset, {"Process -> 12"}, nullptr},
  });
}

// Where an answer is due, reply 1 with button 0 or 1 picks the branch. The meaning of the buttons
// depends on the state: in state 6 the second answer gives up, while in state 11 it starts the
// confirmed attempt and the first goes back to the question of state 6.
TEST_F(DialogStates, AnswersMoveTheQuestionsOn) {
  auto selected = [](int32_t slot) { return [slot] { R().slot = slot; }; };
  // An answer wins over the device watch: the upload notice closes although the device is gone,
  // and the watch acts in the row without an answer. Going back from state 11 also drops the
  // operation to its partner, 4 to 2 and 6 to 3, while 5 has none and stays. Confirming a slot
  // operation copies the chosen slot into the driver before it starts.
  Check({
      // State 4: the notice answered becomes the question.
      {"notice of a save", 4, 2, -1, 0, 0, 1, true, nullptr, 6, 2, 9004002, {"Show(question)"}, nullptr},
      {"notice of a load", 4, 9, -1, 0, 0, 1, true, nullptr, 6, 9, 9004022, {"Show(question)"}, nullptr},
      {"notice of an upload closes", 4, 19, -1, 0, 0, 1, false, nullptr, 5, 19, kUnset,
       {"Show(question)", "Show(close)"}, [] { EXPECT_EQ(R().outcome, 1); }},
      {"notice of another operation", 4, 21, -1, 0, 0, 1, true, nullptr, 6, 21, kUnset, {"Show(question)"}, nullptr},
      {"notice not answered, device gone", 4, 2, -1, 0, 0, 0, false, nullptr, 8, 2, kUnset, {"Show(device_lost)"},
       nullptr},
      {"a reply of 2 is no answer", 4, 2, -1, 0, 0, 2, true, nullptr, 4, 2, kUnset, {}, [] { EXPECT_EQ(Reply(), 2); }},
      // State 6: the question.
      {"question: the second answer closes", 6, 3, -1, 0, 1, 1, true, [] { R().saveInUse = 1; }, 5, 3, kUnset,
       {"Show(close)"}, [] {
         // Refusing takes back the in-use mark set before, so an idle screen no longer watches the
         // device for this save.
         EXPECT_EQ(R().saveInUse, 0);
         EXPECT_EQ(R().outcome, 1);
       }},
      {"question: the first answer saves from the menu", 6, 7, -1, 0, 0, 1, true, nullptr, 14, 7, kUnset,
       {"Start(0, 2, 1)"}, nullptr},
      {"question: the first answer loads from the menu", 6, 8, -1, 0, 0, 1, true, nullptr, 14, 8, kUnset,
       {"Start(0, 4, 1)"}, nullptr},
      {"question: the first answer, another operation", 6, 2, -1, 0, 0, 1, true, nullptr, 6, 2, kUnset, {}, nullptr},
      // State 11: the question before a confirmed attempt.
      {"confirm: the first answer goes back", 11, 4, -1, 0, 0, 1, true, nullptr, 6, 2, 9004002, {"Show(question)"},
       nullptr},
      {"confirm a load: the first answer", 11, 6, -1, 0, 0, 1, true, nullptr, 6, 3, 9004022, {"Show(question)"},
       nullptr},
      {"confirm save again: the first answer", 11, 5, -1, 0, 0, 1, true, nullptr, 6, 5, 9004002, {"Show(question)"},
       nullptr},
      {"confirm: the save", 11, 4, -1, 0, 1, 1, true, nullptr, 12, 4, 9004013, {"Show(busy)", "Start(0, 1, 0)"},
       nullptr},
      {"confirm: the load", 11, 6, -1, 0, 1, 1, true, nullptr, 12, 6, 9004018, {"Show(busy)", "Start(0, 3, 0)"},
       nullptr},
      {"confirm: slot load 2", 11, 10, -1, 0, 1, 1, true, selected(4), 12, 10, 9004018, {"Show(busy)", "Start(2, 3, 0)"},
       [] { EXPECT_EQ(Driver().selectedSummary, 4); }},
      {"confirm: slot load 1", 11, 12, -1, 0, 1, 1, true, selected(6), 12, 12, 9004018, {"Show(busy)", "Start(1, 3, 0)"},
       [] { EXPECT_EQ(Driver().selectedSummary, 6); }},
      {"confirm: slot save 2 into a new slot", 11, 14, -1, 0, 1, 1, true, selected(-1), 12, 14, 9004013,
       {"Show(busy)", "Start(2, 1, 0)"}, [] { EXPECT_EQ(Driver().selectedSummary, -1); }},
      {"confirm: slot save 1", 11, 16, -1, 0, 1, 1, true, selected(2), 12, 16, 9004013, {"Show(busy)", "Start(1, 1, 0)"},
       nullptr},
      {"confirm: no answer, device gone", 11, 4, -1, 0, 1, 0, false, nullptr, 8, 4, kUnset, {"Show(device_lost)"},
       nullptr},
      // State 8: the device question.
      {"device question: go on", 8, 10, -1, 0, 0, 1, true, nullptr, 6, 10, 9004022, {"Show(question)"}, nullptr},
      {"device question: go on, a save", 8, 14, -1, 0, 0, 1, true, nullptr, 6, 14, 9004002, {"Show(question)"},
       nullptr},
      {"device question: go on, no message past 16", 8, 19, -1, 0, 0, 1, true, nullptr, 6, 19, kUnset,
       {"Show(question)"}, nullptr},
      {"device question: choose a device", 8, 2, -1, 0, 1, 1, true, nullptr, 9, 2, kUnset,
       {"Show(close)", "OpenSelector(0)"}, nullptr},
      {"device question: the selector ends at once", 8, 2, -1, 0, 1, 1, true, [this] { selector_at_once_ = true; }, 10,
       2, kUnset, {"Show(close)", "OpenSelector(0)"}, nullptr},
      // State 13: the result notice closes at rest only.
      {"result answered, not at rest", 13, 4, -1, 1, 0, 1, true, nullptr, 13, 4, kUnset, {},
       [] { EXPECT_EQ(Reply(), 1); }},
      {"result answered at rest", 13, 4, -1, 0, 0, 1, true, nullptr, 0, 4, kUnset, {}, [] {
         // The reply goes back to 0 only in the call that acts on it; in the row above, not at
         // rest, it stays 1 and waits.
         ExpectFinished();
         EXPECT_EQ(Reply(), 0);
       }},
      // State 17: the question after a re-open.
      {"re-opened question: go back", 17, 7, -1, 0, 0, 1, true, nullptr, 6, 7, 9004002, {"Show(question)"}, nullptr},
      {"re-opened question: save", 17, 7, -1, 0, 1, 1, true, nullptr, 12, 7, 9004029, {"Show(busy)", "Start(0, 1, 1)"},
       nullptr},
  });
}

TEST_F(DialogStates, TheSelectorAndTheSigninScreenRunToTheirEnds) {
  // Stands for a system screen that is still on display.
  auto busy = [] { S().systemUiShowing = 1; };
  // Lets the selector's poll report its end.
  auto done = [this] { selector_done_ = true; };
  // A chosen device restarts the interrupted work: the flags are updated with device 7, a
  // confirmed operation drops to its partner, 4 to 2 or 10 to 9, and state 2 opens it anew. The
  // menu operations go to state 14 instead. Sign-in needs two waiting states: 26 waits for the
  // system screen to appear and 27 for it to go, so the calls before it appears are not taken for
  // its end.
  Check({
      {"selector busy, dialog at rest", 9, 2, -1, 0, 0, 0, true, busy, 10, 2, kUnset, {}, nullptr},
      {"selector polled", 9, 2, -1, 1, 0, 0, true, busy, 9, 2, kUnset, {"PollSelector"}, nullptr},
      {"selector done", 9, 2, -1, 1, 0, 0, true, done, 10, 2, kUnset, {"PollSelector"}, nullptr},
      {"selector closed, still busy", 10, 2, -1, 0, 0, 0, true, busy, 10, 2, kUnset, {"PollSelector"}, nullptr},
      {"a device for the confirmed save", 10, 4, -1, 0, 0, 0, true, nullptr, 2, 2, kUnset,
       {"PollSelector", "Flags(7)", "Restart(dialog)"}, nullptr},
      {"a device for a slot load", 10, 10, -1, 0, 0, 0, true, nullptr, 2, 9, kUnset,
       {"PollSelector", "Flags(7)", "Restart(dialog)"}, nullptr},
      {"a device for the menu save", 10, 7, -1, 0, 0, 0, true, nullptr, 14, 7, kUnset,
       {"PollSelector", "Flags(7)", "Start(0, 2, 1)"}, nullptr},
      {"a device for the menu load", 10, 8, -1, 0, 0, 0, true, nullptr, 14, 8, kUnset,
       {"PollSelector", "Flags(7)", "Start(0, 4, 1)"}, nullptr},
      {"no device for the menu load", 10, 8, -1, 0, 0, 0, false, nullptr, 15, 8, kUnset,
       {"PollSelector", "Restart(dialog)"}, [] {
         // Follow-up 4 is kept for state 15, which shows the device result once the re-opened
         // dialog is ready.
         EXPECT_EQ(R().followUp, 4);
         EXPECT_EQ(Open(), 1);
       }},
      {"device choice with a device", 10, 17, -1, 0, 0, 0, true, nullptr, 0, 17, kUnset, {"PollSelector", "Flags(7)"},
       ExpectFinished},
      {"device choice without one", 10, 17, -1, 0, 0, 0, false, nullptr, 0, 17, kUnset, {"PollSelector"},
       ExpectFinished},
      {"no device for a save: the watch", 10, 2, -1, 0, 0, 0, false, nullptr, 8, 2, kUnset,
       {"PollSelector", "Show(device_lost)"}, nullptr},
      // States 18 to 23: a device choice, its result and its question.
      {"18 waits for rest", 18, 2, -1, 1, 0, 1, true, nullptr, 18, 2, kUnset, {}, nullptr},
      {"18 opens the selector", 18, 2, -1, 0, 0, 1, true, nullptr, 19, 2, kUnset, {"OpenSelector(0)"},
       [] { EXPECT_EQ(Open(), 0); }},
      {"18, the selector ends at once", 18, 2, -1, 0, 0, 1, true, [this] { selector_at_once_ = true; }, 20, 2, kUnset,
       {"OpenSelector(0)"}, nullptr},
      {"19 busy", 19, 2, -1, 1, 0, 0, true, busy, 20, 2, kUnset, {}, nullptr},
      {"19 polls", 19, 2, -1, 1, 0, 0, true, nullptr, 19, 2, kUnset, {"PollSelector"}, nullptr},
      {"20 waits while busy", 20, 2, -1, 0, 0, 0, true, busy, 20, 2, kUnset, {"PollSelector"}, nullptr},
      {"20 takes the device", 20, 2, -1, 0, 0, 0, true, nullptr, 21, 2, kUnset,
       {"PollSelector", "Flags(7)", "Restart(dialog)"}, [] { EXPECT_EQ(Open(), 1); }},
      {"21 shows the result", 21, 2, -1, 1, 0, 0, true, nullptr, 22, 2, kUnset, {"Show(device_result)"}, nullptr},
      {"21 waits for the dialog", 21, 2, -1, 0, 0, 0, true, nullptr, 21, 2, kUnset, {}, nullptr},
      {"22 on an answer", 22, 2, -1, 1, 0, 1, true, nullptr, 23, 2, 9004012, {"Show(question_alt)"}, nullptr},
      {"23: the first answer finishes", 23, 2, -1, 0, 0, 1, true, nullptr, 0, 2, kUnset, {}, ExpectFinished},
      {"23: the second saves again", 23, 2, -1, 0, 1, 1, true, nullptr, 2, 5, kUnset, {"Restart(dialog)"}, nullptr},
      // States 24 to 27: the sign-in question and screen.
      {"24 asks", 24, 18, -1, 1, 0, 0, true, nullptr, 25, 18, 20021003, {"Show(question_alt)"}, nullptr},
      {"25: no", 25, 18, -1, 0, 0, 1, true, nullptr, 0, 18, kUnset, {}, ExpectFinished},
      {"25: sign in", 25, 18, -1, 0, 1, 1, true, nullptr, 26, 18, kUnset, {"OpenSignin(2)"},
       [] { EXPECT_EQ(Open(), 0); }},
      {"26 waits for the screen", 26, 18, -1, 0, 0, 0, true, nullptr, 26, 18, kUnset, {}, nullptr},
      {"26 sees the screen", 26, 18, -1, 0, 0, 0, true, busy, 27, 18, kUnset, {}, nullptr},
      {"27 waits for its end", 27, 18, -1, 0, 0, 0, true, busy, 27, 18, kUnset, {}, nullptr},
      {"27 ends", 27, 18, -1, 0, 0, 0, true, nullptr, 0, 18, kUnset, {"Flags(7)"}, ExpectFinished},
  });
}

TEST_F(DialogStates, TheMenuFlowReopensTheDialogWithItsFollowUp) {
  // Checks two things together, as a follow-up is of use only when the dialog is open again to
  // show it.
  auto follow_up = [](int32_t f) {
    return [f] {
      EXPECT_EQ(R().followUp, f);
      EXPECT_EQ(Open(), 1);
    };
  };
  // The menu runs its attempt with the dialog shut, so state 14 cannot show a result itself. It
  // stores a follow-up, re-opens the dialog, and state 15 turns the number into a view and a next
  // state. A found save, for example, stores 3, and state 15 then starts the confirmed attempt in
  // state 12 with Start(0, 3, 1) for a load or Start(0, 1, 1) for a save. A pending call sets the
  // follow-up back to 0, even where it held 3.
  Check({
      {"state 1: device there", 1, 7, -1, 0, 0, 0, true, nullptr, 14, 7, kUnset, {"Start(0, 2, 1)"}, nullptr},
      {"state 1: no device", 1, 7, -1, 0, 0, 0, false, [] { rex::Store<uint8_t>(kSaveDialogRunnerDialogOpen, 0); }, 15, 7, 9004028,
       {"Release", "Restart(dialog)"}, follow_up(5)},
      {"state 1, another operation", 1, 2, -1, 0, 0, 0, false, nullptr, 1, 2, kUnset, {}, nullptr},
      {"device gone", 14, 7, 1, 0, 0, 0, true, nullptr, 15, 7, kUnset, {"Process -> 1", "Release", "Restart(dialog)"},
       follow_up(1)},
      {"failed", 14, 7, 2, 0, 0, 0, true, nullptr, 15, 7, 9004006, {"Process -> 2", "Release", "Restart(dialog)"},
       follow_up(0)},
      {"device changed", 14, 8, 3, 0, 0, 0, true, nullptr, 15, 8, 9004028, {"Process -> 3", "Release", "Restart(dialog)"},
       follow_up(5)},
      {"no room", 14, 7, 4, 0, 0, 0, true, nullptr, 15, 7, kUnset, {"Process -> 4", "Release", "Restart(dialog)"},
       follow_up(2)},
      {"damaged", 14, 8, 5, 0, 0, 0, true, nullptr, 15, 8, 9004007, {"Process -> 5", "Release", "Restart(dialog)"},
       follow_up(0)},
      {"none, a load", 14, 8, 6, 0, 0, 0, true, nullptr, 15, 8, kUnset, {"Process -> 6", "Release", "Restart(dialog)"},
       follow_up(4)},
      {"none, a save: it starts again as operation 5", 14, 7, 6, 0, 0, 0, true, nullptr, 2, 5, kUnset,
       {"Process -> 6", "Release", "Restart(dialog)"}, follow_up(0)},
      {"an add-on missing", 14, 8, 8, 0, 0, 0, true, nullptr, 15, 8, 9004042,
       {"Process -> 8", "Release", "Restart(dialog)"}, follow_up(0)},
      {"found", 14, 8, 10, 0, 0, 0, true, nullptr, 15, 8, kUnset, {"Process -> 10", "Release", "Restart(dialog)"},
       follow_up(3)},
      {"device failed", 14, 7, 11, 0, 0, 0, true, nullptr, 15, 7, 9004004,
       {"Process -> 11", "Release", "Restart(dialog)"}, follow_up(6)},
      {"pending", 14, 7, 9, 0, 0, 0, true, [] { R().followUp = 3; }, 14, 7, kUnset, {"Process -> 9"}, follow_up(0)},
      // State 15: the re-opened dialog's view.
      {"follow-up 0", 15, 7, -1, 1, 0, 0, true, nullptr, 4, 7, kUnset, {"Show(notice)"}, nullptr},
      {"follow-up 1", 15, 7, -1, 1, 0, 0, true, [] { R().followUp = 1; }, 8, 7, kUnset, {"Show(device_lost)"}, nullptr},
      {"follow-up 2", 15, 7, -1, 1, 0, 0, true, [] { R().followUp = 2; }, 6, 7, kUnset, {"Show(confirm)"}, nullptr},
      {"follow-up 3, a load", 15, 8, -1, 1, 0, 0, true, [] { R().followUp = 3; }, 12, 8, 9004031,
       {"Show(busy)", "Start(0, 3, 1)"}, nullptr},
      {"follow-up 3, a save", 15, 7, -1, 1, 0, 0, true, [] { R().followUp = 3; }, 12, 7, 9004029,
       {"Show(busy)", "Start(0, 1, 1)"}, nullptr},
      {"follow-up 4 watches no device", 15, 8, -1, 1, 0, 0, false, [] { R().followUp = 4; }, 22, 8, kUnset,
       {"Show(device_result)"}, nullptr},
      {"follow-up 5", 15, 7, -1, 1, 0, 0, true, [] { R().followUp = 5; }, 17, 7, kUnset, {"Show(question)"}, nullptr},
      {"follow-up 6", 15, 7, -1, 1, 0, 0, true, [] { R().followUp = 6; }, 8, 7, kUnset, {"Show(notice_alt)"}, nullptr},
      {"not ready, device gone", 15, 7, -1, 0, 0, 0, false, [] { R().followUp = 5; }, 8, 7, kUnset,
       {"Show(device_lost)"}, nullptr},
      {"not ready, follow-up 4, device gone", 15, 7, -1, 0, 0, 0, false, [] { R().followUp = 4; }, 15, 7, kUnset, {},
       nullptr},
      // State 7: the dialog re-opened after a lost device.
      {"7 shows the lost device", 7, 2, -1, 1, 0, 0, true, nullptr, 8, 2, kUnset, {"Show(device_lost)", "Release"},
       nullptr},
      {"7 waits", 7, 2, -1, 0, 0, 0, true, nullptr, 7, 2, kUnset, {}, nullptr},
      // State 5: closing at rest.
      {"5 waits", 5, 2, -1, 1, 0, 1, true, nullptr, 5, 2, kUnset, {}, [] { EXPECT_EQ(Reply(), 1); }},
      {"5 finishes, the reply dropped", 5, 2, -1, 0, 0, 1, true, nullptr, 0, 2, kUnset, {}, [] {
         // Finishing also drops a waiting reply, so it cannot answer the first question of the
         // next dialog.
         ExpectFinished();
         EXPECT_EQ(Reply(), 0);
       }},
  });
}

TEST_F(DialogStates, SlotFlowsTransfersAndStatesOutsideTheTable) {
  // The number of saves the driver reports as found in the slot set.
  auto summaries = [](int32_t n) { return [n] { Driver().slotSummaryCount = n; }; };
  auto save_in_use = [](int32_t v) { return [v] { EXPECT_EQ(R().saveInUse, v); }; };
  // For a slot list, found can still mean empty: with no summaries a load gets a notice, 9004024
  // for set 2 and 9004034 for set 1, while a save closes, because it can use a new slot. Failed
  // transfers differ in their calls: an upload releases before and after the notice, a download
  // only after it. States 16, 30, 34 and -1 run no step of their own, but the device watch still
  // acts in them.
  Check({
      {"28: device gone", 28, 9, 1, 0, 0, 0, true, nullptr, 8, 9, kUnset, {"Process -> 1", "Show(device_lost)", "Release"},
       nullptr},
      {"28: failed", 28, 9, 2, 0, 0, 0, true, nullptr, 4, 9, 9004006, {"Process -> 2", "Show(notice)", "Release"},
       nullptr},
      {"28: a list with slots", 28, 9, 10, 0, 0, 0, true, summaries(2), 5, 9, kUnset,
       {"Process -> 10", "Release", "Show(close)"}, save_in_use(1)},
      {"28: an empty list, set 2", 28, 9, 10, 0, 0, 0, true, summaries(0), 4, 9, 9004024,
       {"Process -> 10", "Release", "Show(notice)"}, save_in_use(1)},
      {"28: an empty list, set 1", 28, 11, 10, 0, 0, 0, true, summaries(0), 4, 11, 9004034,
       {"Process -> 10", "Release", "Show(notice)"}, save_in_use(1)},
      {"28: an empty list for a save closes", 28, 13, 10, 0, 0, 0, true, summaries(0), 5, 13, kUnset,
       {"Process -> 10", "Release", "Show(close)"}, save_in_use(0)},
      {"28: after a lost device", 28, 15, 10, 0, 0, 0, true,
       [] {
         // Operation 15 restarts the movie in slot 15, where the load in state 3 used slot 8;
         // 0xF00 is 15 x 0x100.
         R().deviceLost = 1;
         Owner().movieSlots[15] = kSlotMovie + 0xF00;
       },
       5, 15, kUnset, {"Process -> 10", "Release", "Restart(slot 15)", "Show(close)"}, nullptr},
      {"28: device failed", 28, 9, 11, 0, 0, 0, true, nullptr, 8, 9, 9004004,
       {"Process -> 11", "Show(notice_alt)", "Release"}, nullptr},
      {"28: pending", 28, 9, 9, 0, 0, 0, true, nullptr, 28, 9, kUnset, {"Process -> 9"}, nullptr},
      {"29: uploaded", 29, 19, 19, 0, 0, 0, true, nullptr, 5, 19, kUnset, {"Process -> 19", "Release", "Show(close)"},
       [] { EXPECT_EQ(R().outcome, 4); }},
      {"29: downloaded", 29, 20, 22, 0, 0, 0, true, nullptr, 5, 20, kUnset, {"Process -> 22", "Release", "Show(close)"},
       [] { EXPECT_EQ(R().outcome, 4); }},
      {"29: upload failed", 29, 19, 20, 0, 0, 0, true, nullptr, 4, 19, 9004019,
       {"Process -> 20", "Release", "Show(notice)", "Release"}, nullptr},
      {"29: download failed", 29, 20, 23, 0, 0, 0, true, nullptr, 4, 20, 9004019,
       {"Process -> 23", "Show(notice)", "Release"}, nullptr},
      {"29: uploading", 29, 19, 18, 0, 0, 0, true, nullptr, 29, 19, kUnset, {"Process -> 18"}, nullptr},
      {"16: the watch only", 16, 2, -1, 1, 0, 1, false, nullptr, 8, 2, kUnset, {"Show(device_lost)"}, nullptr},
      {"30: the watch only", 30, 2, -1, 1, 0, 1, true, nullptr, 30, 2, kUnset, {}, nullptr},
      {"34: the watch only", 34, 2, -1, 1, 0, 1, false, [] { rex::Store<uint8_t>(kSaveDialogRunnerDialogOpen, 0); }, 7, 2, kUnset,
       {"Restart(dialog)"}, nullptr},
      {"-1: the watch only", -1, 2, -1, 1, 0, 1, true, nullptr, -1, 2, kUnset, {}, nullptr},
  });
}

// Follows one early answer over four calls: state 3 leaves it in place, and so does the call that
// moves to state 4; the next call, now in state 4, uses it up.
TEST_F(DialogRunner, AReplyWaitsForAStateThatTakesIt) {
  R().state = 3;
  R().operation = 3;
  rex::Store<int32_t>(kReply, 1);
  // Two pending answers keep the load running, then 5 reports a damaged save.
  codes_ = {9, 9, 5};
  Step(0);
  Step(0);
  EXPECT_EQ(Reply(), 1) << "the running load takes no answer";
  EXPECT_EQ(Step(0), (Calls{"Process -> 5", "Show(notice)", "Release"}));
  EXPECT_EQ(R().state, 4);
  EXPECT_EQ(Reply(), 1);
  EXPECT_EQ(Step(0), (Calls{"Show(question)"})) << "the notice takes the waiting answer";
  EXPECT_EQ(Reply(), 0);
  EXPECT_EQ(R().state, 6);
  EXPECT_EQ(Message(), 9004022);
}

// State 0 has no dialog of its own to show, so a lost device is passed to the screen's movies as
// input codes, 0 first and then 99, in slot order.
TEST_F(DialogRunner, WhileIdleALostDeviceIsPostedToEveryMovieOfTheScreen) {
  R().state = 0;
  for (uint32_t slot : {0u, 3u, 20u}) Owner().movieSlots[slot] = kSlotMovie + 0x100 * slot;
  struct Case {
    int32_t saveInUse;
    uint32_t signin;
    bool present;
    Calls calls;
  };
  const Calls posted = {"Post(slot 0, 0)", "Post(slot 0, 99)", "Post(slot 3, 0)", "Post(slot 3, 99)",
                        "Post(slot 20, 0)", "Post(slot 20, 99)"};
  // Three conditions must hold together: a save in use, a signed-in user and no device. The last
  // three cases each break one of them.
  for (const Case& c : {Case{1, 1, false, posted}, Case{1, 2, false, posted}, Case{0, 1, false, {}},
                        Case{1, 0, false, {}}, Case{1, 1, true, {}}}) {
    R().saveInUse = c.saveInUse;
    signin_ = c.signin;
    present_ = c.present;
    EXPECT_EQ(Step(0), c.calls) << c.saveInUse << " " << c.signin << " " << c.present;
    // Nothing remembers that the loss was already posted, so a second call gives the same list and
    // the state stays 0.
    EXPECT_EQ(Step(0), c.calls) << "every frame";
    EXPECT_EQ(R().state, 0);
  }
  // A slot that the activation empties gets no key.
  R().saveInUse = 1;
  signin_ = 1;
  present_ = false;
  // Replaces the fake from SetUp with one that empties slot 3 during its first post. The runner
  // has to read the slot again before it posts 99; with a handle kept from before, it would post
  // to a movie that is gone.
  fakes_.Add(rex::HostRoutineAddress<&game::PostMovieInputCode>(), [this](rex::PPCContext& c, uint8_t*) {
    calls_.push_back(fmt::format("Post({}, {})", MovieName(c.r3.u32), c.r4.u32));
    if (c.r3.u32 == kSlotMovie + 0x300) Owner().movieSlots[3] = 0;
  });
  EXPECT_EQ(Step(0), (Calls{"Post(slot 0, 0)", "Post(slot 0, 99)", "Post(slot 3, 0)", "Post(slot 20, 0)",
                            "Post(slot 20, 99)"}));
}

// The number of entries left also serves as the position: with three left, entry 2 is shown and
// the count goes down, so 4102, 4101 and 4100 appear in turn. The answer after the last entry
// closes the list.
TEST_F(DialogRunner, TheMessageListShowsItsEntriesLastFirstThenCloses) {
  auto& table = *rex::GuestRef<game::AchievementTable>(game::kAchievementTable);
  for (int k = 0; k < 3; ++k) table.pending[k].words[0] = uint32_t(4100 + k);
  // The flag decides what happens once the list is closed: 0 finishes the dialog, 1 goes on to the
  // menu save.
  for (int32_t flag : {0, 1}) {
    SCOPED_TRACE(flag);
    R().state = 2;
    R().operation = 22;
    R().listLeft = 3;
    R().finished = 0;
    game::Progress().menuRequestFlag = flag;
    EXPECT_EQ(Step(1), (Calls{"Show(list)"}));
    EXPECT_EQ(Message(), 4102);
    EXPECT_EQ(R().state, 32);
    EXPECT_EQ(Step(0), (Calls{"PollList"})) << "no answer: the entry stays";
    for (int32_t shown : {4101, 4100}) {
      // Stored anew in each round, since the call that shows an entry takes the answer with it.
      rex::Store<int32_t>(kReply, 1);
      EXPECT_EQ(Step(0), (Calls{"PollList", "Show(list)"}));
      EXPECT_EQ(Message(), shown);
    }
    EXPECT_EQ(R().listLeft, 0);
    rex::Store<int32_t>(kReply, 1);
    EXPECT_EQ(Step(0), (Calls{"PollList", "Show(close)"}));
    EXPECT_EQ(R().state, 33);
    EXPECT_EQ(Step(1), Calls{}) << "state 33 waits for rest";
    Step(0);
    if (flag == 0) {
      ExpectFinished();
    } else {
      EXPECT_EQ(R().state, 1) << "the menu's request starts operation 7";
      EXPECT_EQ(R().operation, 7);
      EXPECT_EQ(R().finished, 0);
    }
  }
  // A list position outside the table shows nothing and closes.
  for (int32_t left : {0, 37, -4}) {
    R().state = 2;
    R().operation = 22;
    R().listLeft = left;
    rex::Store<int32_t>(kMessage, kUnset);
    EXPECT_EQ(Step(1), (Calls{"Show(close)"})) << left;
    EXPECT_EQ(R().state, 33);
    EXPECT_EQ(Message(), kUnset);
  }
  R().state = 32;
  // The same check guards the next entry in state 32, where an answer arrives while the count is
  // out of range.
  R().listLeft = 40;
  rex::Store<int32_t>(kReply, 1);
  EXPECT_EQ(Step(0), (Calls{"PollList", "Show(close)"}));
  EXPECT_EQ(R().state, 33);
}

TEST_F(DialogRunner, TheFileResetWaitsSixtyOneCallsBeforeItsFirstStep) {
  // Table address 0 stands for a screen without record tables: no visible list is built then, and
  // the reset closes whatever the group-4 count is.
  for (uint32_t tables : {0u, kTables}) {
    for (int32_t visible : {0, 2}) {
      SCOPED_TRACE(fmt::format("{} {}", tables, visible));
      R().state = 2;
      R().operation = 21;
      R().recordTables = tables;
      visible_group4_ = visible;
      file_step_ = 0;
      // Opens the reset, which also sets the wait counter back to 0, so every round of the loops
      // waits the full time.
      Step(1);
      // These 61 calls take the counter from 0 to 61 without touching the file; the next call
      // makes the first step. An assertion stops at the first early call in place of repeating the
      // failure.
      for (int n = 0; n < 61; ++n) ASSERT_EQ(Step(0), Calls{}) << n;
      EXPECT_EQ(R().waitCounter, 61);
      EXPECT_EQ(Step(0), (Calls{"FileStep"}));
      EXPECT_EQ(R().state, 31);
      file_step_ = 1;
      // The opening wrote message 3061001; clearing it makes sure that 3061002 comes from the
      // closing call.
      rex::Store<int32_t>(kMessage, kUnset);
      const Calls calls = Step(0);
      EXPECT_EQ(R().state, 5);
      // A notice is due only when the rebuilt list has no group-4 entry. With two visible, or
      // without tables, the dialog shows its close view, and all three ways lead to state 5.
      if (tables != 0 && visible == 0) {
        EXPECT_EQ(calls, (Calls{"FileStep", "BuildVisible(1)", "Show(notice)"}));
        EXPECT_EQ(Message(), 3061002);
      } else if (tables != 0) {
        EXPECT_EQ(calls, (Calls{"FileStep", "BuildVisible(1)", "Show(close)"}));
      } else {
        EXPECT_EQ(calls, (Calls{"FileStep", "Show(close)"}));
      }
    }
  }
}

TEST_F(DialogRunner, TipsAreAlwaysOneOfTheSix) {
  // Values on both sides of a multiple of 6: 5 gives the last tip, 23003006, and 6 starts again at
  // 23003001. The two large values leave remainders 1 and 3.
  for (uint32_t v : {0u, 1u, 5u, 6u, 11u, 0x7FFFFFFFu, 123456789u}) {
    random_ = v;
    // Set again in each round, because opening the slot load moves the record on to state 28.
    R().state = 2;
    R().operation = 11;
    Step(1);
    EXPECT_EQ(R().tipMessage, 23003001 + int32_t(v % 6)) << v;
    // The range is tested apart from the formula, so it still holds the runner to the six messages
    // if the way of choosing changes.
    EXPECT_GE(R().tipMessage, 23003001);
    EXPECT_LE(R().tipMessage, 23003006);
  }
}

}  // namespace
