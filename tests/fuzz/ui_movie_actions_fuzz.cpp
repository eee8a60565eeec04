// Action code of a UI movie, played: the input's first byte chooses the
// scripts flag (bit 0); the rest is an action block placed as the movie's
// last bytes, which the root's two frames queue, a child sprite's frame
// queues, a button's entries and the root's event slots name. The movie
// is advanced kFrames frames and the button's actions run for press,
// release and a key; every block ends (the work budget stops a loop: a
// small one here, so that an input takes milliseconds), nothing is read
// outside the movie and the release gives the handle back empty.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "console/heap.h"
#include "fuzz_support.h"
#include "game/ui_movie_player/action_blocks.h"
#include "game/ui_movie_player/display_objects.h"
#include "game/ui_movie_player/movie_player_data.h"
#include "game/ui_movie_player/movie_records.h"
#include "game/ui_movie_player/movie_resource.h"
#include "game/ui_movie_player/update_pass.h"
#include "game/ui_runtime/display_object_table.h"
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
constexpr uint32_t kPoolSize = 0x200000;
constexpr int kFrames = 12;
constexpr uint32_t kWorkBudget = 1500;

// The movie around the code: the code's offset is the built size, where
// the input's code is appended.
std::vector<uint8_t> MovieAround(bool scripts, uint32_t& code_offset) {
  UiMovieBuilder b;
  b.Name("fuzzed");
  if (scripts) b.Flags(kMoviePlayable | kMovieHasScripts);
  b.Names(kInstanceNames, {"kid", "root"});
  b.Names(kFocusItemNames, {"go"});
  b.Names(kFunctionNames, {"call"});
  b.Names(kLabelNames, {"start"});
  const uint32_t root = b.Sprite(4), kid = b.Sprite(2);
  const uint32_t at = b.Matrix(1, 0, 0, 1, 5, 5);
  // The entries' block offsets are patched to the code's below.
  const int placeholder = b.ActionBlock({0, 0, 0, 0});
  const uint32_t button = b.ButtonWithActions(0, 10, 10, 0, {{0x100, placeholder}, {0x1041, placeholder}});
  const UiMovieBuilder::Command action = UiMovieBuilder::FrameAction(placeholder);
  b.Frame(root, {UiMovieBuilder::PlaceMatrix(0, kid, 0, at), UiMovieBuilder::PlaceMatrix(1, button, -1, at), action});
  b.Frame(root, {UiMovieBuilder::PlaceMatrix(0, kid, 0, at), action});
  b.Frame(kid, {action});
  b.Frame(kid, {});
  b.Label(root, "start", 1);
  b.FocusGroup({std::array<uint8_t, 36>{}}, 0);
  b.Root(root);
  std::vector<uint8_t> bytes = b.Build();
  code_offset = uint32_t(bytes.size());
  // Every word that names the placeholder names the code instead.
  const uint32_t placeholder_offset = b.PieceOffset(placeholder);
  for (std::size_t i = 0; i + 4 <= bytes.size(); i += 4) {
    const uint32_t w = uint32_t(bytes[i]) << 24 | uint32_t(bytes[i + 1]) << 16 | uint32_t(bytes[i + 2]) << 8 | bytes[i + 3];
    if (w != placeholder_offset || i == 0) continue;
    for (int k = 0; k < 4; ++k) bytes[i + std::size_t(k)] = uint8_t(code_offset >> (24 - 8 * k));
  }
  return bytes;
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
  if (size == 0 || size > 0x4000) return 0;
  ResetPool();
  InitUiMovieHandle(kHandle);
  uint32_t code_offset = 0;
  std::vector<uint8_t> bytes = MovieAround((data[0] & 1) != 0, code_offset);
  bytes.insert(bytes.end(), data + 1, data + size);
  const uint32_t resource = vk8fuzz::HeapCopy(bytes.data(), bytes.size());
  if (InstantiateMovie(kHandle, resource, 0, 0, 0, 0, 0) == 0) std::abort();
  const uint32_t player = UiHandleAt(kHandle)->player;
  SetScriptWorkBudget(player, kWorkBudget);
  SetDisplayObjectSlot(PlayerAt(player)->root, 0, int32_t(code_offset));
  SetDisplayObjectSlot(PlayerAt(player)->root, 2, int32_t(code_offset));
  for (int frame = 0; frame < kFrames; ++frame) {
    AdvanceMoviePlayer(player, MatrixConstantK());
    const uint32_t host = PlayerAt(player)->host;
    if (const uint32_t button = FindHostButton(host, 0); button != 0 && (frame % 10) == 0) {
      for (uint32_t mask : {0x100u, 0x200u, 0x1041u}) RunButtonActions(button, mask);
    }
  }
  ReleaseUiMovieHandle(kHandle);
  if (UiHandleAt(kHandle)->player != 0) std::abort();
  console::free(resource);
  return 0;
}
