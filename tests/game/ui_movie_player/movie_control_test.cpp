// The front end's movie control calls on a handle, the play and stop by
// id, and the calls of a named script function from outside the movie
// (against a recording script context).
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "game/ui_movie_player/focus_groups.h"
#include "game/ui_movie_player/frame_control.h"
#include "game/ui_movie_player/movie_control.h"
#include "game/ui_movie_player/movie_input.h"
#include "game/ui_movie_player/update_pass.h"
#include "game/ui_script/script_slots.h"
#include "guest_test.h"
#include "input_movie_fixture.h"
#include "rex/ppc/guest_call.h"
#include "ui_movie_fixture.h"

namespace {

using game::ObjectAt;
using vk8test::CodeWords;
using vk8test::UiMovieBuilder;

// Drives a small movie through the control functions and checks what they leave in the object
// records, the handle and the host's queue. The fixture builds the movie in guest memory and
// updates it once, so the tests begin with the root on its first frame: "panel" exists, while
// "late" has a name and an id but no object yet. Strings and output words share one claimed block
// of guest memory. The second fixture adds a recording script context on top of that movie, so its
// setup has to run after the first one's.
class MovieControl : public vk8test::UiMovieTest {
 protected:
  static constexpr uint32_t kTexts = 0x4D7E0000;  // names and outputs of our own

  // The root (frames 0 to 2, label "menu" at 2) places "panel" at (10, 20)
  // from its first frame and "late" from its second; the panel places
  // "title". Focus group "menu" has items for the buttons "b1" and "b2".
  void SetUp() override {
    UiMovieTest::SetUp();
    Claim(kTexts, 0x1000);
    UiMovieBuilder& b = builder_;
    b.Name("controlled");
    b.Names(game::kLabelNames, {"intro", "menu"});
    b.Names(game::kInstanceNames, {"late", "panel", "root", "title"});
    b.Names(game::kFocusItemNames, {"b0", "b1", "b2"});
    b.Names(game::kFocusGroupNames, {"menu"});
    const uint32_t root = b.Sprite(2), panel = b.Sprite(1), title = b.Sprite(0), late = b.Sprite(0);
    // An identity matrix with a translation of (10, 20), shared by the placements of panel, late
    // and title. The position test reads these two numbers back for the panel.
    const uint32_t at = b.Matrix(1, 0, 0, 1, 10, 20);
    const auto place_panel = UiMovieBuilder::PlaceMatrix(0, panel, b.Symbol(game::kInstanceNames, "panel"), at);
    b.Frame(root, {place_panel});
    // Only this frame, number 1, places "late". One update after the setup is therefore enough to
    // create it, which the queued stop relies on.
    b.Frame(root, {place_panel, UiMovieBuilder::PlaceMatrix(1, late, b.Symbol(game::kInstanceNames, "late"), at)});
    b.Frame(root, {place_panel});
    b.Label(root, "menu", 2);
    b.Frame(panel, {UiMovieBuilder::PlaceMatrix(0, title, b.Symbol(game::kInstanceNames, "title"), at)});
    b.Frame(title, {});
    b.Frame(late, {});
    // An item is nine 32-bit words, 36 bytes: the symbol of its button name first, then eight
    // words of all ones. The array size and the word list must change together, or the copy runs
    // past the array or leaves zeros.
    auto item = [&](const char* name) {
      std::array<uint8_t, 36> bytes{};
      const auto words = CodeWords({uint32_t(b.Symbol(game::kFocusItemNames, name)), ~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u});
      std::copy(words.begin(), words.end(), bytes.begin());
      return bytes;
    };
    // The order sets the item numbers: b1 is item 0 and b2 is item 1. The name "b0" is in the
    // movie's name list but in no item, so a lookup can fail on a known name.
    b.FocusGroup({item("b1"), item("b2")}, 0);
    // No frame refers to this block, so playing the movie does not run it. The function tests hand
    // out its offset as the script function to call.
    stop_block_ = b.ActionBlock(CodeWords({game::kOpStop, game::kOpEnd}));
    b.Root(root);
    ASSERT_EQ(Instantiate(PlaceMovie(b)), 1u);
    game::AdvanceMoviePlayer(Player(), game::MatrixConstantK());
  }
  // Hands out a fresh address on each call, so earlier strings stay valid for the whole test. The
  // strings grow from the start of the block and must end before 0x800, where the position outputs
  // lie; the reply buffer follows at 0x900.
  uint32_t Text(const std::string& text) {
    const uint32_t at = kTexts + next_;
    WriteString(at, text);
    // Adds the closing zero and rounds up to 16 bytes: "root" needs 5 and takes 16, a text of 16
    // characters needs 17 and takes 32.
    next_ += uint32_t(text.size() + 1 + 15) & ~15u;
    return at;
  }
  uint32_t Queued() const {
    uint32_t n = 0;
    // The second word of the watcher list holds the address of its head node, and each node begins
    // with the address of the next.
    const uint32_t head = ReadBE<uint32_t>(game::PlayerAt(Player())->host + offsetof(game::MovieHost, watchers) + 4);
    if (head == 0) return 0;
    // The list is a ring and the head itself is not counted: head, a, b and back to head gives 2.
    for (uint32_t node = ReadBE<uint32_t>(head); node != head; node = ReadBE<uint32_t>(node)) ++n;
    return n;
  }
  int32_t Id(const char* name) { return game::GetMovieObjectId(kHandle, Text(name)); }

  UiMovieBuilder builder_;
  int stop_block_ = -1;
  uint32_t next_ = 0;
};

TEST_F(MovieControl, PlayAndStopByIdChangeNowAndQueueWhenAskedOrMissing) {
  auto root = ObjectAt(Root());
  const int32_t root_id = root->id;
  ASSERT_NE(root_id, -1);
  // Stopped by hand first, so that the play call has a visible change to make.
  root->playing = 0;
  EXPECT_EQ(game::PlayObjectById(Player(), root_id, 0), 1u);
  EXPECT_EQ(root->playing, 1);
  EXPECT_EQ(Queued(), 0u) << "the root's own id: no search, nothing queued";
  EXPECT_EQ(game::StopObjectById(Player(), root_id, 1), 1u);
  EXPECT_EQ(root->playing, 0);
  EXPECT_EQ(Queued(), 1u) << "persist: queued as well";
  // "late" does not exist before the root's second frame.
  const int32_t late = Id("late");
  ASSERT_EQ(game::ResolveMovieObject(Player(), late), 0u);
  // Without an object the call returns 0 and is queued although persist is 0, so the count goes
  // from 1 to 2.
  EXPECT_EQ(game::StopObjectById(Player(), late, 0), 0u);
  EXPECT_EQ(Queued(), 2u);
  // The stop above halted the root. It has to play again, or the update would not reach the frame
  // that places "late".
  root->playing = 1;
  game::AdvanceMoviePlayer(Player(), game::MatrixConstantK());
  const uint32_t made = game::ResolveMovieObject(Player(), late);
  ASSERT_NE(made, 0u);
  EXPECT_EQ(ObjectAt(made)->playing, 0) << "stopped when the host created it";
}

TEST_F(MovieControl, NamesResolveToObjectsAndMissingOnesChangeNothing) {
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(game::GuestToHost(game::GetMovieName(kHandle)))), "controlled");
  const int32_t panel = Id("panel");
  EXPECT_EQ(panel, builder_.Symbol(game::kInstanceNames, "panel"));
  EXPECT_EQ(Id("nothing"), -1);
  EXPECT_EQ(game::FindChildIdByName(kHandle, ObjectAt(Root())->id, Text("panel")), panel);
  EXPECT_EQ(game::FindChildIdByName(kHandle, panel, Text("title")), Id("title"));
  EXPECT_EQ(game::FindChildIdByName(kHandle, panel, Text("titl")), -1) << "the whole name";
  EXPECT_EQ(game::FindChildIdByName(kHandle, -1, Text("panel")), -1);
  // Positions: the placement's translation plus the user translation.
  const uint32_t x = kTexts + 0x800, y = x + 4;
  // Two values that no placement yields, so a write for the missing name would show.
  WriteBE<float>(x, -1.0f);
  WriteBE<float>(y, -2.0f);
  game::GetNamedObjectPosition(kHandle, Text("nothing"), x, y);
  EXPECT_EQ(ReadBE<float>(x), -1.0f);
  EXPECT_EQ(ReadBE<float>(y), -2.0f);
  game::GetNamedObjectPosition(kHandle, Text("panel"), x, y);
  EXPECT_EQ(ReadBE<float>(x), 10.0f);
  EXPECT_EQ(ReadBE<float>(y), 20.0f);
  // The position set is the final one, not an addition: with the placement at (10, 20), a user
  // translation of (20, -15) gives the (30, 5) read back.
  game::SetNamedObjectPosition(kHandle, Text("panel"), 30.0f, 5.0f);
  game::GetNamedObjectPosition(kHandle, Text("panel"), x, y);
  EXPECT_EQ(ReadBE<float>(x), 30.0f);
  EXPECT_EQ(ReadBE<float>(y), 5.0f);
  // Active: 1 when the object was there.
  EXPECT_EQ(game::SetNamedObjectActive(kHandle, Text("panel"), 0), 1u);
  EXPECT_EQ(ObjectAt(game::ResolveMovieObject(Player(), panel))->active, 0);
  EXPECT_EQ(game::SetNamedObjectActive(kHandle, Text("nothing"), 0), 0u);
  EXPECT_EQ(game::SetMovieObjectActive(kHandle, panel, 1), 1u);
  // Labels: a missing one sends the object to frame -1, which the next
  // update shows as frame 0.
  auto root = ObjectAt(Root());
  const int32_t root_id = root->id;
  EXPECT_EQ(game::GotoObjectLabel(kHandle, root_id, Text("menu"), 0), 1u);
  EXPECT_EQ(root->currentFrame, 2);
  // The 1 reports that the object was found; it says nothing about the label.
  EXPECT_EQ(game::GotoNamedObjectLabel(kHandle, Text("root"), Text("missing"), 0), 1u);
  EXPECT_EQ(root->currentFrame, -1);
  game::AdvanceMoviePlayer(Player(), game::MatrixConstantK());
  EXPECT_EQ(root->executedFrame, 0);
  // "late" still has a valid id here. The jump to frame 2 was replaced before any update, and the
  // root has executed only frame 0, so the object was never made.
  EXPECT_EQ(game::GotoObjectLabel(kHandle, Id("late"), Text("menu"), 1), 0u) << "no object: nothing";
  EXPECT_EQ(game::GotoNamedObjectFrame(kHandle, Text("root"), 1, 0), 1u);
  EXPECT_EQ(root->currentFrame, 1);
  EXPECT_EQ(game::StopNamedObject(kHandle, Text("root"), 0), 1u);
  EXPECT_EQ(root->playing, 0);
  EXPECT_EQ(game::PlayNamedObject(kHandle, Text("root"), 0), 1u);
  EXPECT_EQ(game::PlayMovieObject(kHandle, root_id, 0), 1u);
  EXPECT_EQ(root->playing, 1);
}

TEST_F(MovieControl, RestartClearsTheBusyWordAndTheFocusItemIsChosenByName) {
  auto h = game::UiHandleAt(kHandle);
  h->busy = 1;
  game::RestartMovie(kHandle);
  EXPECT_EQ(h->busy, 0u);
  // The root is looked up again after the restart, since a reference taken before it would not be
  // to the new object.
  EXPECT_EQ(ObjectAt(Root())->currentFrame, -1) << "a new root before its first update";
  const uint32_t group = game::GetHostRecord(game::PlayerAt(Player())->host, 0);
  ASSERT_NE(group, 0u);
  EXPECT_EQ(game::SelectFocusItemByName(kHandle, Text("menu"), Text("b2")), 1) << "item 1 shows button b2";
  EXPECT_EQ(game::GuestRef<game::FocusGroup>(group)->selectedItem, 1);
  EXPECT_EQ(game::SelectFocusItemByName(kHandle, Text("menu"), Text("b0")), -1) << "no item shows b0";
  // A failed item lookup clears the selection instead of leaving item 1 selected.
  EXPECT_EQ(game::GuestRef<game::FocusGroup>(group)->selectedItem, -1);
  EXPECT_EQ(game::SelectFocusItemByName(kHandle, Text("none"), Text("b1")), -1) << "no such group";
  // The sound callbacks go to the sound hook the handle owns.
  game::SetMovieSoundCallbacks(kHandle, 0x1234, 0x5678);
  const auto hook = *game::GuestRef<game::MovieSoundHook>(game::PlayerAt(Player())->soundHook);
  EXPECT_EQ(hook.startCallback, 0x1234u);
  EXPECT_EQ(hook.stopCallback, 0x5678u);
  game::SetMovieImageTable(kHandle, 0x4321);
  EXPECT_EQ(game::PlayerAt(Player())->imageTable, 0x4321u);
  EXPECT_EQ(h->defaultImageTable, 0x4321u);
}

TEST_F(MovieControl, AnEmptyHandleDoesNothingAndSaysSoOnce) {
  vk8test::LogCapture log;
  game::ReleaseUiMovieHandle(kHandle);
  ASSERT_EQ(game::UiHandleAt(kHandle)->player, 0u);
  const uint32_t name = Text("root");
  EXPECT_EQ(game::GetMovieName(kHandle), 0u);
  EXPECT_EQ(game::GetMovieObjectId(kHandle, name), -1);
  EXPECT_EQ(game::FindChildIdByName(kHandle, 0, name), -1);
  // Each call gives its own "not found" value: 0 where it returns a flag or an address, -1 where
  // it returns an id or an item number.
  EXPECT_EQ(game::SetNamedObjectActive(kHandle, name, 1), 0u);
  EXPECT_EQ(game::GotoNamedObjectLabel(kHandle, name, name, 1), 0u);
  EXPECT_EQ(game::PlayNamedObject(kHandle, name, 1), 0u);
  EXPECT_EQ(game::SelectFocusItemByName(kHandle, name, name), -1);
  // These calls return nothing, so the check is that they come back without a player and add no
  // more than the log lines counted below.
  game::AdvanceMovie(kHandle);
  game::DrawUiMovie(kHandle);
  game::RestartMovie(kHandle);
  game::PostGamepadToMovie(kHandle);
  game::PostMovieInputCode(kHandle, 0);
  game::SetMovieImageTable(kHandle, 0x10);
  EXPECT_EQ(game::UiHandleAt(kHandle)->defaultImageTable, 0x10u) << "the default, kept for the next movie";
  std::size_t said = 0;
  for (const auto& line : log.Lines()) said += line.find("handle without a movie") != std::string::npos ? 1 : 0;
  EXPECT_EQ(said, 2u) << "once for the control calls, once for the input";
}

class MovieFunctions : public MovieControl {
 protected:
  static constexpr uint32_t kContext = 0x4D7C0000, kContextClass = kContext + 0x100;
  void SetUp() override {
    MovieControl::SetUp();
    Claim(kContext, 0x100 + 4 * game::kScriptContextSlotCount);
    // The first word of the context points to its table of routines, through which the slots are
    // called.
    WriteBE<uint32_t>(kContext, kContextClass);
    for (uint32_t slot = 0; slot < game::kScriptContextSlotCount; ++slot) {
      // A fake in every slot also records calls a test does not expect. It reads function_ and
      // reply_ when called, so a test can change them between two calls.
      WriteBE<uint32_t>(kContextClass + 4 * slot, fakes_.AddAnywhere([this, slot](rex::PPCContext& ctx, uint8_t*) {
        calls_.push_back({slot, ctx.r4.u32, ctx.r5.u32, ctx.r6.u32});
        // Slot 63 answers with the function's offset, -1 for none, and slot 79 with the address of
        // the reply text. The other slots answer 0.
        ctx.r3.u64 = slot == 63 ? uint64_t(uint32_t(function_)) : slot == 79 ? reply_ : 0;
      }));
    }
    const uint32_t host = game::PlayerAt(Player())->host;
    // The executor comes from the host's own virtual routine, so the context is attached to the
    // one the player's calls use.
    executor_ = rex::CallGuest<uint32_t>(game::VirtualRoutine(host, game::kMovieHostExecutorSlot), host);
    game::GuestRef<game::ActionExecutor>(executor_)->scriptContext = kContext;
  }
  struct Call {
    uint32_t slot, r4, r5, r6;
    bool operator==(const Call&) const = default;
  };
  std::vector<uint32_t> Slots() const {
    std::vector<uint32_t> slots;
    for (const Call& c : calls_) slots.push_back(c.slot);
    return slots;
  }
  std::vector<Call> calls_;
  int32_t function_ = -1;
  uint32_t reply_ = 0;
  uint32_t executor_ = 0;
};

TEST_F(MovieFunctions, AFunctionRunsOnTheRootAndItsReplyEndsWithAZero) {
  const uint32_t name = Text("greet");
  function_ = int32_t(builder_.PieceOffset(stop_block_));
  // 300 characters are more than the 256 byte buffer holds, which forces the cut.
  reply_ = Text(std::string(300, 'r'));
  const uint32_t buffer = kTexts + 0x900;
  Claim(buffer, 256);
  // The 0xEE fill tells bytes that were written, zeros included, from bytes left alone.
  std::memset(game::GuestToHost(buffer), 0xEE, 256);
  ObjectAt(Root())->playing = 1;
  EXPECT_EQ(game::CallPlayerMethod(Player(), name, 0, buffer, 256), 0);
  EXPECT_EQ(ObjectAt(Root())->playing, 0) << "the function's stop ran on the root";
  ASSERT_EQ(calls_.size(), 4u);
  EXPECT_EQ(calls_[0].r4, Root()) << "the block begins on the root";
  EXPECT_EQ(calls_[1], (Call{63, Root(), name, game::kNoNameText})) << "a null argument is the empty text";
  // The order is begin (2), look up the function (63), fetch the reply (79), end (3).
  EXPECT_EQ(Slots(), (std::vector<uint32_t>{2, 63, 79, 3}));
  const auto e = *game::GuestRef<game::ActionExecutor>(executor_);
  EXPECT_EQ(e.blockTarget, Root());
  EXPECT_EQ(e.currentTarget, Root());
  EXPECT_EQ(e.button, 0u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(game::GuestToHost(buffer)), 255), std::string(255, 'r'));
  EXPECT_EQ(rex::Load<uint8_t>(buffer + 255), 0) << "cut to 255 bytes and a zero";
  // A short reply is zero-filled to the size.
  reply_ = Text("hi");
  // Filled again, so that the zeros after "hi" must come from this call and byte 8 shows whether
  // the size of 8 was kept.
  std::memset(game::GuestToHost(buffer), 0xEE, 256);
  EXPECT_EQ(game::CallPlayerMethod(Player(), name, Text("x"), buffer, 8), 0);
  EXPECT_EQ(std::memcmp(game::GuestToHost(buffer), "hi\0\0\0\0\0\0", 8), 0);
  EXPECT_EQ(rex::Load<uint8_t>(buffer + 8), 0xEE) << "nothing past the size";
}

TEST_F(MovieFunctions, AMissingFunctionOrContextRunsNothing) {
  const uint32_t buffer = kTexts + 0x900;
  WriteString(buffer, "kept");
  ObjectAt(Root())->playing = 1;
  function_ = -1;
  EXPECT_EQ(game::CallPlayerMethod(Player(), Text("none"), Text("a"), buffer, 256), -1);
  // The block is opened and closed even when the lookup fails; only the reply call, slot 79, is
  // left out.
  EXPECT_EQ(Slots(), (std::vector<uint32_t>{2, 63, 3}));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(game::GuestToHost(buffer))), "kept");
  EXPECT_EQ(ObjectAt(Root())->playing, 1);
  calls_.clear();
  game::GuestRef<game::ActionExecutor>(executor_)->scriptContext = 0;
  // The function is valid again, so the missing context alone accounts for the -1.
  function_ = int32_t(builder_.PieceOffset(stop_block_));
  EXPECT_EQ(game::CallMovieScriptFunction(executor_, Root(), Text("greet"), 0, buffer, 256), -1);
  EXPECT_TRUE(calls_.empty());
  EXPECT_EQ(ObjectAt(Root())->playing, 1);
}

}  // namespace
