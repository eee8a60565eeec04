// A UI movie resource in a heap block of its own size, instantiated into a
// UI movie handle (the check reads as far as the allocation holds). A
// refused resource leaves the handle empty; an accepted one has every
// frame of its root walked through the update and the draw command tables,
// every placement's matrix and colour evaluated (inside the resource or the
// identity records), every name looked up again, the movie advanced and
// drawn kFrames frames (its scripts with a small work budget, so that an
// input takes milliseconds), and its release gives back every UI pool
// block. Input: the resource.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "console/heap.h"
#include "game/draw2d/font_system.h"
#include "game/draw2d/layer_2d.h"
#include "game/ui_movie_player/draw_pass.h"
#include "fuzz_support.h"
#include "game/ui_movie_player/action_blocks.h"
#include "game/ui_movie_player/display_objects.h"
#include "game/ui_movie_player/frame_commands.h"
#include "game/ui_movie_player/movie_numbering.h"
#include "game/ui_movie_player/movie_player.h"
#include "game/ui_movie_player/movie_player_data.h"
#include "game/ui_movie_player/movie_records.h"
#include "game/ui_movie_player/movie_resource.h"
#include "game/ui_movie_player/update_pass.h"
#include "game/ui_runtime/display_object_table.h"
#include "game/ui_runtime/movie_handles.h"
#include "game/ui_runtime/movie_host.h"
#include "game/ui_runtime/ui_pool.h"
#include "game/ui_runtime/ui_runtime.h"
#include "guest_test.h"
#include "script_runtime_setup.h"
#include "heap_input.h"

namespace {

using namespace game;

constexpr uint32_t kHandle = 0x41000000;
constexpr uint32_t kPoolSize = 0x200000;
constexpr int kFrames = 12;
constexpr uint32_t kWorkBudget = 1500;

bool InsideOrIdentity(uint32_t pointer, uint32_t begin, uint64_t extent, uint32_t bytes) {
  if (pointer == kIdentityMatrix || pointer == kIdentityColourTransform) return true;
  return pointer >= begin && uint64_t{pointer} + bytes <= uint64_t{begin} + extent;
}

void Exercise(uint32_t resource) {
  const uint32_t player = UiHandleAt(kHandle)->player;
  const uint32_t root = PlayerAt(player)->root;
  if (root == 0) std::abort();
  const uint64_t extent = CheckedMovieExtent(resource);
  const auto view = *ViewAt(player + kPlayerViewOffset);
  for (uint32_t k = 0; k < kNameTableCount; ++k) {
    const uint32_t count = view.nameTables[k].count;
    for (uint32_t i = 0; i < count && i < 64; ++i) {
      const uint32_t name = GetMovieSymbolName(player, int32_t(k), int32_t(i));
      const int32_t found = FindMovieSymbol(player, int32_t(k), name);
      // The first of equal names is found.
      if (found < 0 || uint32_t(found) > i) std::abort();
      if (GetMovieSymbolName(player, int32_t(k), found) != name &&
          rex::GuestStringView(GetMovieSymbolName(player, int32_t(k), found)) != rex::GuestStringView(name)) {
        std::abort();
      }
    }
  }
  const int32_t frames = GetFrameCount(root);
  for (int32_t f = 0; f < frames && f < 64; ++f) {
    WalkFrameCommands(root, f, UpdateCommandTable());
    WalkFrameCommands(root, f, DrawCommandTable());
    const auto record = *GuestRef<FrameRecord>(ObjectAt(root)->frames.begin + kFrameRecordSize * uint32_t(f));
    uint32_t cursor = resource + record.commands;
    for (int32_t c = 0; c < record.count && c < 256; ++c) {
      const uint32_t code = Load<uint32_t>(cursor);
      if (code == kFramePlaceByReference || code == kFramePlaceMatrix || code == kFramePlaceMatrixColour) {
        if (!InsideOrIdentity(GetRecordMatrix(root, cursor), resource, extent, 64)) std::abort();
        if (!InsideOrIdentity(GetRecordColour(root, cursor), resource, extent, 32)) std::abort();
      }
      cursor += kFrameCommandSizes[code];
    }
  }
  for (int32_t label = -1; label < 4; ++label) LookupLabelFrame(root, label);
  // Each advance drawn with the default companions (the 2D layer without a
  // renderer queues nothing; the font system holds no texts).
  SetScriptWorkBudget(player, kWorkBudget);
  for (int frame = 0; frame < kFrames; ++frame) {
    AdvanceMoviePlayer(player, MatrixConstantK());
    DrawMovie(player, 0, 0);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  vk8fuzz::Guest();
  vk8test::InstallScriptRuntime();
  vk8test::WriteUiMoviePlayerData();
  WriteDraw2dPointers();
  WriteFontImageData();
  InitPool(kPoolSize);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  ResetPool();
  if (size == 0 || size > 0x40000) return 0;
  InitUiMovieHandle(kHandle);
  const uint32_t resource = vk8fuzz::HeapCopy(data, size);
  if (InstantiateMovie(kHandle, resource, 0, 0, 0, 0, 0) == 0) {
    if (UiHandleAt(kHandle)->player != 0 || UiHandleAt(kHandle)->resource != 0) std::abort();
  } else {
    const bool scripted = PlayerAt(UiHandleAt(kHandle)->player)->scriptContext != 0;
    Exercise(resource);
    ReleaseUiMovieHandle(kHandle);
    // (A script context is deleted by the script runtime, whose destructor
    // of it is not built yet: its blocks stay until the pool is reset.)
    if (!scripted && Pool()->usedHead != 0) std::abort();
  }
  console::free(resource);
  return 0;
}
