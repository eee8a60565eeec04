// A UI movie's focus group and button records, driven by events: the
// input gives the group's items (36 bytes each, as the movie stores them)
// and its selected item, the states of the five buttons the root places,
// and then a stream of events (a type byte and four data bytes each) and
// pad words. A movie whose group the check refuses is left; an accepted one
// takes every event and pad frame: the focus stays on an item of the group
// or none, every walk ends, nothing is read outside the movie, and the
// release gives the handle back empty. Input: item count (byte, at most
// 8), flags (byte: bit 0 focus follows, bits 1 and 2 the pad source, bit 3
// the direction source), the items, the selected item (s32), five button
// states (u32), then the events.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "console/heap.h"
#include "fuzz_support.h"
#include "game/controllers/controller_globals.h"
#include "game/controllers/controller_record.h"
#include "game/ui_movie_player/focus_groups.h"
#include "game/ui_movie_player/movie_input.h"
#include "game/ui_movie_player/movie_numbering.h"
#include "game/ui_movie_player/movie_player_data.h"
#include "game/ui_movie_player/movie_records.h"
#include "game/ui_movie_player/movie_resource.h"
#include "game/ui_movie_player/update_pass.h"
#include "game/ui_runtime/movie_handles.h"
#include "game/ui_runtime/movie_host.h"
#include "game/ui_runtime/ui_pool.h"
#include "guest_test.h"
#include "heap_input.h"
#include "script_runtime_setup.h"
#include "ui_movie_builder.h"

namespace {

using namespace game;
using vk8test::UiMovieBuilder;

constexpr uint32_t kHandle = 0x41000000;
constexpr uint32_t kEvent = 0x41000100;
constexpr uint32_t kPoolSize = 0x200000;
constexpr std::size_t kItemBytes = 36;
constexpr uint32_t kButtons = 5;

uint32_t Word(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

std::vector<uint8_t> Code(std::initializer_list<uint32_t> words) {
  std::vector<uint8_t> bytes;
  for (uint32_t w : words) {
    for (int i = 0; i < 4; ++i) bytes.push_back(uint8_t(w >> (24 - 8 * i)));
  }
  return bytes;
}

std::vector<uint8_t> Movie(const std::vector<std::array<uint8_t, 36>>& items, uint32_t selected) {
  UiMovieBuilder b;
  b.Name("input");
  b.Names(kInstanceNames, {"root"});
  b.Names(kFocusItemNames, {"b0", "b1", "b2", "b3", "b4"});
  b.Names(kFunctionNames, {"cmd", kFocusActivateCommandValue, kFocusBlockedCommandValue, kFocusEdgeCommandValue});
  const uint32_t root = b.Sprite(kButtons);
  const uint32_t identity = b.Matrix(1, 0, 0, 1, 0, 0);
  // Every handler asks for the group again, runs a host command and moves
  // the timeline.
  const int handler = b.ActionBlock(Code({kOpRequestFocusGroup, 0, kOpHostCommand, 0, kOpNextFrame, kOpEnd}));
  std::vector<UiMovieBuilder::Command> place;
  for (uint32_t n = 0; n < kButtons; ++n) {
    const uint32_t button = b.ButtonWithActions(n, 10, 10, identity,
                                                {{0x400, handler}, {0x800, handler}, {0x300, handler}, {0x1063, handler}});
    place.push_back(UiMovieBuilder::PlaceMatrix(n, button, -1, b.Matrix(1, 0, 0, 1, 20.0f * float(n), 0)));
  }
  place.push_back(UiMovieBuilder::FrameAction(b.ActionBlock(Code({kOpRequestFocusGroup, 0, kOpEnd}))));
  b.Frame(root, place);
  b.Frame(root, std::move(place));
  b.FocusGroup(items, selected);
  b.Root(root);
  return b.Build();
}

void CheckGroup(uint32_t player) {
  const uint32_t group = GetHostRecord(PlayerAt(player)->host, 0);
  if (group == 0) return;
  const auto g = *GuestRef<FocusGroup>(group);
  if (g.currentItem < -1 || g.currentItem >= int32_t(g.itemCount)) std::abort();
  if (g.selectedItem < -1 || g.selectedItem >= int32_t(g.itemCount)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  vk8fuzz::Guest();
  vk8test::InstallScriptRuntime();
  vk8test::WriteUiMoviePlayerData();
  InitPool(kPoolSize);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size < 2 || size > 0x2000) return 0;
  const std::size_t count = data[0];
  const uint8_t flags = data[1];
  if (count > 8 || size < 2 + count * kItemBytes + 4 + 4 * kButtons) return 0;
  const uint8_t* at = data + 2;
  std::vector<std::array<uint8_t, 36>> items(count);
  for (auto& item : items) {
    std::copy(at, at + kItemBytes, item.begin());
    at += kItemBytes;
  }
  const uint32_t selected = Word(at);
  at += 4;
  ResetPool();
  InitUiMovieHandle(kHandle);
  const std::vector<uint8_t> bytes = Movie(items, selected);
  const uint32_t resource = vk8fuzz::HeapCopy(bytes.data(), bytes.size());
  if (InstantiateMovie(kHandle, resource, 0, 0, 0, 0, 0) == 0) {
    if (UiHandleAt(kHandle)->player != 0) std::abort();
    console::free(resource);
    return 0;
  }
  const uint32_t player = UiHandleAt(kHandle)->player;
  PlayerAt(player)->focusFollows = flags & 1;
  UiHandleAt(kHandle)->padSource = int32_t((flags >> 1) & 3);
  UiHandleAt(kHandle)->directionSource = (flags >> 3) & 1;
  AdvanceMoviePlayer(player, MatrixConstantK());
  for (uint32_t n = 0; n < kButtons; ++n, at += 4) {
    if (const uint32_t button = FindHostButton(PlayerAt(player)->host, int32_t(n)); button != 0) {
      GuestRef<ButtonRecord>(button)->state = Word(at);
    }
  }
  const uint8_t* end = data + size;
  for (uint32_t step = 0; end - at >= 5; ++step, at += 5) {
    Store<uint32_t>(kEvent, at[0]);
    Store<uint32_t>(kEvent + 4, Word(at + 1));
    Store<float>(kEvent + 8, float(at[2]));
    Store<uint8_t>(kEvent + 12, 0);
    HandleMovieInput(player, kEvent);
    CheckGroup(player);
    // Every fourth step a pad frame from the same bytes, then an update.
    if ((step & 3) == 3) {
      Store<uint32_t>(ControllerRecordAddress(0) + kPadFirstButtonWord, Word(at + 1));
      Store<uint32_t>(ControllerRecordAddress(0) + kPadSecondButtonWord, Word(at + 1) >> 3);
      PostGamepadToMovie(kHandle);
      PostMovieInputCode(kHandle, at[4]);
      AdvanceMoviePlayer(player, MatrixConstantK());
      CheckGroup(player);
    }
  }
  ReleaseUiMovieHandle(kHandle);
  if (UiHandleAt(kHandle)->player != 0) std::abort();
  console::free(resource);
  return 0;
}
