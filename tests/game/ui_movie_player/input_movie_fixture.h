// A movie that shows what input does: its root places five buttons (ids 0
// to 4, 10 x 10 each, button n at x = 20 n) on both of its frames, whose
// actions ask for focus group 0. Every handler of a button is a block that
// sends one host command, and a recording drawer keeps the commands in
// order: focus in 1100 + n, focus out 1200 + n, press 1300 + n, release
// 1400 + n; a key-down of key k (the keys of kKeys) on button 0 sends k.
// The focus group's items are the test's (item n shows button n unless it
// says otherwise).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "game/controllers/controller_globals.h"
#include "game/controllers/controller_record.h"
#include "game/ui_movie_player/focus_groups.h"
#include "game/ui_movie_player/frame_control.h"
#include "game/ui_movie_player/movie_input.h"
#include "game/ui_movie_player/update_pass.h"
#include "game/ui_runtime/movie_host.h"
#include "ui_movie_fixture.h"

namespace vk8test {

inline std::vector<uint8_t> CodeWords(std::initializer_list<uint32_t> words) {
  std::vector<uint8_t> bytes;
  for (uint32_t w : words) {
    for (int i = 0; i < 4; ++i) bytes.push_back(uint8_t(w >> (24 - 8 * i)));
  }
  return bytes;
}

class InputMovieTest : public UiMovieTest {
 protected:
  static constexpr uint32_t kDrawer = 0x4D7B0000;  // {class table, player}, then its class table
  static constexpr uint32_t kDrawerClass = kDrawer + 0x10;
  static constexpr int32_t kFocusIn = 1100, kFocusOut = 1200, kPress = 1300, kRelease = 1400;
  // The keys button 0 answers.
  static constexpr uint8_t kKeys[] = {0x05, 0x41, 0x61, 0x62, 0x63, 0x64, 0x65, 0x66, 0x6C,
                                      0x71, 0x72, 0x73, 0x74, 0x76, 0x77, 0x78, 0x7A};
  // Name table 5: a command of the items, then the group's fixed names.
  static constexpr int32_t kItemCommand = 0, kActivate = 1, kBlocked = 2, kEdge = 3;

  struct Item {
    int32_t button;
    std::array<int32_t, 4> neighbours;  // up, down, left, right
    std::array<int32_t, 4> commands = {-1, -1, -1, -1};
  };

  void SetUp() override {
    UiMovieTest::SetUp();
    Claim(game::kControllerRecords, 4 * game::kControllerRecordSize);
    Claim(kEvent, sizeof(game::MovieInputEvent));
  }

  // Instantiates the movie with these items and updates it once (the group
  // is then active, its selected item focused).
  void Build(const std::vector<Item>& items, int32_t selected) {
    UiMovieBuilder b;
    b.Name("input");
    b.Names(game::kInstanceNames, {"root"});
    b.Names(game::kFocusItemNames, {"b0", "b1", "b2", "b3", "b4"});
    b.Names(game::kFunctionNames, {"cmd", game::kFocusActivateCommandValue, game::kFocusBlockedCommandValue,
                                   game::kFocusEdgeCommandValue});
    b.Names(game::kFocusGroupNames, {"menu"});
    const uint32_t root = b.Sprite(5);
    const uint32_t identity = b.Matrix(1, 0, 0, 1, 0, 0);
    std::vector<UiMovieBuilder::Command> place;
    for (uint32_t n = 0; n < 5; ++n) {
      std::vector<std::pair<uint32_t, int>> entries = {
          {0x400, Sends(b, kFocusIn + int32_t(n))}, {0x800, Sends(b, kFocusOut + int32_t(n))},
          {0x100, Sends(b, kPress + int32_t(n))},   {0x200, Sends(b, kRelease + int32_t(n))}};
      if (n == 0) {
        for (uint8_t k : kKeys) entries.push_back({0x1000u | k, Sends(b, k)});
      }
      const uint32_t button = b.ButtonWithActions(n, 10, 10, identity, std::move(entries));
      place.push_back(UiMovieBuilder::PlaceMatrix(n, button, -1, b.Matrix(1, 0, 0, 1, 20.0f * float(n), 0)));
    }
    place.push_back(UiMovieBuilder::FrameAction(b.ActionBlock(CodeWords({game::kOpRequestFocusGroup, 0, game::kOpEnd}))));
    b.Frame(root, place);
    b.Frame(root, std::move(place));
    std::vector<std::array<uint8_t, 36>> bytes;
    for (const Item& item : items) {
      std::vector<uint8_t> words = CodeWords({uint32_t(item.button)});
      for (int d = 0; d < 4; ++d) {
        const auto link = CodeWords({uint32_t(item.neighbours[d]), uint32_t(item.commands[d])});
        words.insert(words.end(), link.begin(), link.end());
      }
      std::array<uint8_t, 36> record{};
      std::copy(words.begin(), words.end(), record.begin());
      bytes.push_back(record);
    }
    b.FocusGroup(std::move(bytes), uint32_t(selected));
    b.Root(root);
    ASSERT_EQ(Instantiate(PlaceMovie(b)), 1u);
    UseRecordingDrawer();
    game::AdvanceMoviePlayer(Player(), game::MatrixConstantK());
  }

  // The recording drawer in place of the player's (its slot 6 keeps the
  // commands).
  void UseRecordingDrawer() {
    Claim(kDrawer, 0x10 + 4 * game::kDrawerSlotCount);
    WriteBE<uint32_t>(kDrawer, kDrawerClass);
    for (uint32_t slot = 0; slot < game::kDrawerSlotCount; ++slot) {
      WriteBE<uint32_t>(kDrawerClass + 4 * slot, fakes_.AddAnywhere([this, slot](rex::PPCContext& ctx, uint8_t*) {
        if (slot == 6) commands_.push_back(int32_t(ctx.r4.u32));
      }));
    }
    game::PlayerAt(Player())->drawer = kDrawer;
  }
  static int Sends(UiMovieBuilder& b, int32_t command) {
    return b.ActionBlock(CodeWords({game::kOpHostCommand, uint32_t(command), game::kOpEnd}));
  }

  // Items 0 (the centre) and 1 to 4 above, below, left and right of it,
  // each linked back to the centre.
  static std::vector<Item> Cross() {
    return {{0, {1, 2, 3, 4}}, {1, {-1, 0, -1, -1}}, {2, {0, -1, -1, -1}}, {3, {-1, -1, -1, 0}}, {4, {-1, -1, 0, -1}}};
  }

  uint32_t Group() const { return game::GetHostRecord(game::PlayerAt(Player())->host, 0); }
  int32_t Current() const { return game::GuestRef<game::FocusGroup>(Group())->currentItem; }
  uint32_t ButtonOf(int32_t id) const { return game::FindHostObjectById(Player(), id); }
  void SetState(int32_t id, uint32_t state) { game::GuestRef<game::ButtonRecord>(ButtonOf(id))->state = state; }
  // Focus on the item with no commands left over.
  void FocusOn(int32_t item) {
    game::SetFocusItem(Group(), item);
    commands_.clear();
  }

  void Pad(int controller, uint32_t first, uint32_t second) {
    const uint32_t record = game::ControllerRecordAddress(controller);
    WriteBE<uint32_t>(record + game::kPadFirstButtonWord, first);
    WriteBE<uint32_t>(record + game::kPadSecondButtonWord, second);
  }
  void ClearPads() {
    for (int c = 0; c < 4; ++c) Pad(c, 0, 0);
  }

  // One event handed to the player.
  void Event(uint32_t type, uint32_t data, float y = 0.0f, uint8_t consumed = 0) {
    WriteBE<uint32_t>(kEvent, type);
    WriteBE<uint32_t>(kEvent + 4, data);
    WriteBE<float>(kEvent + 8, y);
    rex::Store<uint8_t>(kEvent + 12, consumed);
    game::HandleMovieInput(Player(), kEvent);
  }
  static constexpr uint32_t kEvent = 0x4D7A0000;

  std::vector<int32_t> commands_;
};

}  // namespace vk8test
