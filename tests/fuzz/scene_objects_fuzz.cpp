// A course's scene description in a heap block of its own size through the
// scene object set: the check and load, a reset, layer pair steps and
// updates at clocks the input gives, the draws of the listed entries (the
// model draws, effect posts and movie layer operations recorded), the unload
// and a reload of the same block. A refused description is left as it was;
// a loaded one keeps its offsets. The resource context holds an animation
// table of two clips (four and twelve frames) for the animated types'
// records, whatever animation numbers they give. Input: a big-endian cycle length,
// a clock count c (at most 64), c clocks of (cycle, position), then the
// description.
#include <cstring>
#include <vector>

#include "console/heap.h"
#include "fuzz_support.h"
#include "game/cameras/view_frustum.h"
#include "game/scene_objects/scene_id_table.h"
#include "game/scene/scene_nodes.h"
#include "game/scene_objects/scene_object_set.h"
#include "game/scene_objects/stamped_positions.h"
#include "guest_test.h"
#include "rex/memory/guest_heap.h"
#include "scene_call_recorder.h"
#include "scene_clips.h"
#include "scene_objects_setup.h"

namespace {

constexpr uint32_t kSpacer = 0x11000;  // past a guard band
constexpr uint32_t kMaxClocks = 64;

uint32_t Zeroed(uint32_t size) {
  const uint32_t block = console::malloc(size);
  VK8_FUZZ_CHECK(block != 0);
  std::memset(rex::GuestToHost(block), 0, size);
  return block;
}

// The model draws and movie layer operations, recorded; the movie opens.
vk8test::SceneCallRecorder* recorder = nullptr;

std::vector<uint8_t> AnimationTable() {
  std::vector<vk8test::SceneClipFrame> frames(12);
  for (int k = 0; k < 12; ++k) {
    frames[std::size_t(k)].translation[1] = 0.25f * float(k);
    frames[std::size_t(k)].angles[1] = uint16_t(2000 * k);
  }
  return vk8test::AnimationTableBytes(
      {vk8test::SceneClipBytes({frames.begin(), frames.begin() + 4}), vk8test::SceneClipBytes(frames)});
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  vk8fuzz::Guest();
  vk8test::PrepareSceneObjects();
  vk8test::InstallRoutines(&game::RegisterStampedPositionRoutines);
  game::WriteStampedPositionClassTables();
  game::WriteStampedPositionImageData();
  recorder = new vk8test::SceneCallRecorder(rex::memory::AllocateGuestData(sizeof(game::MovieLayer)));
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  using namespace game;
  rex::memory::GeneralHeap().ResetForTesting();
  recorder->draws.clear();
  recorder->movie.clear();
  recorder->posts.clear();
  vk8fuzz::InputReader in(data, size);
  const int32_t cycle_length = int32_t(in.U32());
  const uint32_t clocks = in.U32() % (kMaxClocks + 1);
  std::vector<std::pair<int32_t, int32_t>> steps;
  for (uint32_t i = 0; i < clocks; ++i) steps.emplace_back(int32_t(in.U32()), int32_t(in.U32()));
  const std::string_view bytes = in.Rest();
  if (bytes.size() < 16 || size > 0x40000) return 0;

  const uint32_t set = Zeroed(sizeof(SceneObjectSet));
  const uint32_t environment = Zeroed(8);
  // The animation table, as a scene load binds it into the context.
  static const std::vector<uint8_t> table_bytes = AnimationTable();
  const uint32_t context = Zeroed(sizeof(ResourceContext::aux) + 8);
  const uint32_t table = Zeroed(uint32_t(table_bytes.size()));
  std::memcpy(rex::GuestToHost(table), table_bytes.data(), table_bytes.size());
  BindDataBlockCursor(context + uint32_t(offsetof(ResourceContext, aux)), table);
  rex::Store<uint32_t>(environment, context);
  const uint32_t clock = Zeroed(sizeof(ViewFrustum));
  // A view volume and an identity view matrix, which the facing types read.
  const uint32_t view_matrix = Zeroed(64);
  for (uint32_t i = 0; i < 4; ++i) rex::Store<float>(view_matrix + 20 * i, 1.0f);
  BuildViewFrustum(clock, 1.5f, 1.0f, 1.0f, 1000.0f);
  rex::GuestRef<ViewFrustum>(clock)->viewMatrix = view_matrix;
  const uint32_t status = Zeroed(kSceneIdStatusBlockBytes);
  CreateSceneObjectSet(set);
  // Spacers on both sides keep the set's own blocks out of the guard bands.
  Zeroed(kSpacer);
  const uint32_t description = Zeroed(uint32_t(bytes.size()));
  Zeroed(kSpacer);
  const vk8fuzz::GuardedRange d(description, bytes, console::HeapBytesFrom(description));

  for (int load = 0; load < 2; ++load) {
    const uint32_t loaded = LoadSceneObjectSet(set, description, cycle_length, environment);
    if (loaded == 0) {
      VK8_FUZZ_CHECK(std::memcmp(rex::GuestToHost(description), bytes.data(), bytes.size()) == 0);
      break;
    }
    // Binding leaves the header and offset table as they were.
    const uint32_t count = rex::Load<uint32_t>(description + 4);
    VK8_FUZZ_CHECK(std::memcmp(rex::GuestToHost(description), bytes.data(), 16 + 4 * std::size_t(count)) == 0);
    ResetSceneObjectSet(set, 1 + uint32_t(load), 0, uint32_t(load));
    for (std::size_t s = 0; s < steps.size(); ++s) {
      auto c = rex::GuestRef<ViewFrustum>(clock);
      c->cycle = steps[s].first;
      c->coursePosition = steps[s].second;
      const uint32_t pair = uint32_t(s % 4);
      if (s % 9 == 8) AccessSceneLayerPair(set, pair, steps[s].first, -1, uint32_t(s % 2));
      RestartSceneLayerPair(set, pair, clock, uint32_t(s % 2));
      UpdateSceneObjectSet(set, uint32_t(s % 5 == 4), status, 1.0f / 60.0f);
      const uint32_t layer = rex::GuestRef<SceneObjectSet>(set)->layers + (2 * pair + uint32_t(s % 2)) * kSceneLayerBytes;
      const uint32_t list = rex::GuestRef<SceneLayer>(layer)->activeList;
      for (uint32_t e = 0; list != 0 && e < kActiveListEntries && rex::Load<uint32_t>(list + 8 * e) != 0; ++e) {
        CallSceneEntryMethod(layer, e, 0, clock, 5, 1);
      }
    }
    UnloadSceneObjectSet(set);
  }
  DestroySceneObjectSet(set);
  return 0;
}
