// Scene records as a course's scene description holds them, in a heap
// block of the description's own size: every record the offset table names
// through the block check and every field lookup; the records that pass, as
// a directory, through the definition factory, the instance arrays, two
// layers' build, restarts and sweeps at clocks the input gives, a reset and
// the release. Input: a big-endian cycle length, a clock count c (at most
// 64), c clocks of (cycle, position), then the description.
#include <cstring>
#include <vector>

#include "console/heap.h"
#include "fuzz_support.h"
#include "game/cameras/view_frustum.h"
#include "game/math/math_data.h"
#include "game/scene_objects/scene_definitions.h"
#include "game/scene_objects/scene_id_table.h"
#include "game/scene_objects/scene_layer.h"
#include "game/scene_objects/scene_records.h"
#include "guest_test.h"
#include "rex/memory/guest_heap.h"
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

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  vk8fuzz::Guest();
  vk8test::PrepareSceneObjects();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  using namespace game;
  rex::memory::GeneralHeap().ResetForTesting();
  vk8fuzz::InputReader in(data, size);
  const int32_t cycle_length = int32_t(in.U32());
  const uint32_t clocks = in.U32() % (kMaxClocks + 1);
  std::vector<std::pair<int32_t, int32_t>> steps;
  for (uint32_t i = 0; i < clocks; ++i) steps.emplace_back(int32_t(in.U32()), int32_t(in.U32()));
  const std::string_view bytes = in.Rest();
  if (bytes.size() < 16 || size > 0x40000) return 0;

  const uint32_t description = Zeroed(uint32_t(bytes.size()));
  Zeroed(kSpacer);
  const vk8fuzz::GuardedRange d(description, bytes, console::HeapBytesFrom(description));
  const uint32_t end = d.end();

  // The records the offset table names that lie inside the block.
  const uint32_t count = rex::Load<uint32_t>(description + 4);
  std::vector<uint32_t> accepted;
  for (uint64_t i = 0; i < count && 16 + 4 * (i + 1) <= bytes.size(); ++i) {
    const uint32_t offset = rex::Load<uint32_t>(description + 16 + 4 * uint32_t(i));
    if (offset >= bytes.size()) continue;
    const uint32_t record = description + offset;
    if (SceneRecordFits(record, end) == 0) continue;
    accepted.push_back(record);
    const uint32_t scratch = Zeroed(16);
    GetRecordRotation(scratch, record);
    GetRecordScale(scratch, record);
    for (uint32_t bit = 1; bit != 0; bit <<= 1) {
      for (int32_t n = 0; n < 8; ++n) {
        const uint32_t field = FindRecordField(record, bit, n);
        VK8_FUZZ_CHECK(field == 0 || (field >= record + kSceneRecordFieldArea && field + 4 <= end));
      }
    }
    if ((rex::Load<uint32_t>(record + 4) & kRecordCycleBit) != 0) TestRecordCycle(record, int32_t(i) - 3);
  }

  // The accepted records as a directory.
  const uint32_t n = uint32_t(std::min<std::size_t>(accepted.size(), uint32_t(kMaxSceneRecords)));
  const uint32_t table = Zeroed(4 * n + 4);
  for (uint32_t i = 0; i < n; ++i) rex::Store<uint32_t>(table + 4 * i, accepted[i]);
  const uint32_t directory = Zeroed(sizeof(SceneRecordDirectory));
  auto dir = rex::GuestRef<SceneRecordDirectory>(directory);
  dir->count = int32_t(n);
  dir->recordTable = table;
  dir->linkTable = Zeroed(4 * n + 4);
  dir->cycleLength = cycle_length;
  const uint32_t environment = Zeroed(8);
  const uint32_t instances = Zeroed(sizeof(SceneInstanceTable));
  InitSceneInstanceTable(instances);
  CreateSceneInstances(instances, directory, cycle_length, environment);
  const uint32_t layers = Zeroed(2 * sizeof(SceneLayer));
  const uint32_t clock = Zeroed(sizeof(ViewFrustum));
  const uint32_t status = Zeroed(12 * kSceneIdCount);
  for (uint32_t l = 0; l < 2; ++l) {
    ConstructSceneLayer(layers + l * sizeof(SceneLayer));
    BuildSceneLayer(layers + l * sizeof(SceneLayer), directory, instances);
  }
  for (std::size_t s = 0; s < steps.size(); ++s) {
    const uint32_t layer = layers + uint32_t(s % 2) * sizeof(SceneLayer);
    auto c = rex::GuestRef<ViewFrustum>(clock);
    c->cycle = steps[s].first;
    c->coursePosition = steps[s].second;
    if (s % 7 == 0) StartSceneLayer(layer, steps[s].first, steps[s].second, 1 + uint32_t(s % 3));
    AdvanceSceneLayer(layer, uint32_t(s % 2), clock, 0, GetSceneIdTable(instances), 1 + uint32_t(s % 3));
    UpdateSceneInstances(instances, environment, status, 1.0f / 60.0f);
    // Every entry the list holds draws.
    const uint32_t list = rex::GuestRef<SceneLayer>(layer)->activeList;
    for (uint32_t e = 0; list != 0 && e < kActiveListEntries && rex::Load<uint32_t>(list + 8 * e) != 0; ++e) {
      CallSceneEntryMethod(layer, e, 0, clock, 5, 1);
    }
  }
  ResetSceneInstances(instances, environment);
  for (uint32_t l = 0; l < 2; ++l) {
    EmptyLayerRing(layers + l * sizeof(SceneLayer));
    ReleaseSceneLayer(layers + l * sizeof(SceneLayer));
  }
  ReleaseSceneInstances(instances, environment);
  DestroySceneInstanceTable(instances);
  // The description is only read.
  VK8_FUZZ_CHECK(std::memcmp(rex::GuestToHost(description), bytes.data(), bytes.size()) == 0);
  return 0;
}
