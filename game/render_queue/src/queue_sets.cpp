/*
 * Passes the game side's scene, frame and path-follower updates to the queue set of the view half
 * it is writing, and creates and destroys those sets. A view holds two sets, picked by the low bit
 * of its index; PrepareViewFrame flips that bit at each hand-over, so the render thread replays
 * the other set. Calls reach a set through its class table, so the tables written here must be in
 * memory before the first call. A set of the single kind has one command queue and answers the
 * slots it has no routine for with a no-op. A key reference table and the render feedback cell are
 * kept here too.
 */
#include "game/render_queue/queue_sets.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include <spdlog/spdlog.h>

#include "console/heap.h"
#include "game/common/common.h"
#include "game/render_handlers/render_forwarders.h"
#include "game/render_handlers/target_clears.h"
#include "game/render_queue/command_queue.h"
#include "game/render_queue/interpreter.h"
#include "game/render_queue/render_queue_data.h"
#include "game/scene/path_followers.h"
#include "game/scene/scene_nodes.h"
#include "game/support/class_table.h"
#include "game/support/log.h"
#include "game/support/stack_frame.h"
#include "game/view_render/view_frame.h"
#include "game/view_render/view_pipeline.h"
#include "game/view_render/view_render.h"
#include "queue_internal.h"

namespace game {

namespace {

rex::GuestRef<SingleQueueSet> Single(uint32_t set) { return GuestRef<SingleQueueSet>(set); }
using queue_internal::View;

// The set the game thread may write. The render thread takes the opposite one, (index & 1) ^ 1, so
// changing the selection here would make both threads work on the same set.
uint32_t GameHalfSet(uint32_t view) { return View(view)->sets[View(view)->index & 1]; }

// Configurations are read as arrays of 4-byte words: word 83 lies at byte 332.
uint32_t ConfigurationWord(uint32_t configuration, uint32_t word) { return Load<uint32_t>(configuration + 4 * word); }
float ConfigurationFloat(uint32_t configuration, uint32_t word) { return Load<float>(configuration + 4 * word); }

// The path-follower values of a configuration: words 83 to 86.
constexpr uint32_t kFollowerValuesWord = 83;

// --- Kind-1 slots that have no routine of their own --------------------------

uint32_t GetSingleQueueSetSlot(uint32_t set) { return Single(set)->queueSlot; }
// A single queue set draws no view: the render thread replays its queue
// through the copy pass.
uint8_t SingleQueueSetRender(uint32_t, uint32_t, uint32_t) { return 0; }
// ReplayView calls this through the copy-pass slot after SingleQueueSetRender has returned 0, once
// the targets are cleared. A set whose queue slot could not be allocated replays nothing.
void RunSingleQueueSetQueue(uint32_t set) {
  if (const uint32_t slot = Single(set)->queueSlot; slot != 0) ExecuteDrawQueue(slot);
}

constexpr ClassSlot kBaseSlots[] = {MakeClassSlot<&DeleteQueueSet>()};

// Every slot starts as a no-op, so the calls made for both kinds of set, such as clear scene,
// option, sync or restart, do nothing on a single set. The named slots then replace it, so the
// fill has to come first.
std::array<ClassSlot, kQueueSetClassSlots> SingleQueueSetSlots() {
  std::array<ClassSlot, kQueueSetClassSlots> slots;
  slots.fill(MakeClassSlot<&NoOp>());
  slots[kQueueSetDeleteSlot] = MakeClassSlot<&DeleteSingleQueueSet>();
  slots[kQueueSetGetConfigurationSlot] = MakeClassSlot<&GetSingleQueueSetBlock>();
  slots[kQueueSetFrameSlot] = MakeClassSlot<&StoreSingleQueueSetRecord>();
  slots[kQueueSetQueueSlot] = MakeClassSlot<&GetSingleQueueSetSlot>();
  slots[kQueueSetMatrixSlot] = MakeClassSlot<&WriteSingleQueueSetMatrix>();
  slots[kQueueSetRenderSlot] = MakeClassSlot<&SingleQueueSetRender>();
  slots[kQueueSetCopyPassSlot] = MakeClassSlot<&RunSingleQueueSetQueue>();
  return slots;
}

}  // namespace

// Bit 0 of the flags asks for the memory to be freed too; without it the caller keeps the storage.
// The address is returned in both cases and is only a value once the set is freed.
uint32_t DeleteQueueSet(uint32_t set, uint32_t flags) {
  GuestRef<QueueSet>(set)->classTable = kQueueSetClassTable;
  if ((flags & 1) != 0) console::OperatorDelete(set);
  return set;
}

// Returns 0 for an unknown kind as well as for a failed allocation. PrepareViewFrame stores that 0
// as the half's set, which is why users of a half test for a missing set.
uint32_t CreateQueueSet(uint32_t view, uint32_t kind) {
  const uint32_t scene = View(view)->sceneContext;
  const uint32_t followers = View(view)->pathFollowers;
  if (kind == kQueueSetKindView) {
    const uint32_t set = console::OperatorNew(kViewFrameBytes);
    return set != 0 ? CreateViewQueues(set, scene, followers) : 0;
  }
  if (kind == kQueueSetKindSingle) {
    const uint32_t set = console::OperatorNew(sizeof(SingleQueueSet));
    return set != 0 ? ConstructSingleQueueSet(set, scene, followers) : 0;
  }
  return 0;
}

uint32_t ConstructSingleQueueSet(uint32_t set, uint32_t scene, uint32_t path_followers) {
  auto s = Single(set);
  s->classTable = kSingleQueueSetClassTable;
  s->sceneContext = scene;
  s->pathFollowers = path_followers;
  s->recordCount = 0;
  s->records = 0;
  std::memset(s->block, 0, sizeof(s->block));
  // The slot is a separate 4-byte cell that the set owns and passes to the command queue routines.
  // If its allocation fails, queueSlot stays 0 and the methods that use the queue skip their work.
  const uint32_t slot = console::OperatorNew(4);
  if (slot != 0) {
    CreateCommandQueue(slot, kCommandQueueCapacity, scene != 0 ? GetCameraDrawContext(scene, 0) : 0, 0,
                       kSingleQueueDescriptor);
  }
  s->queueSlot = slot;
  return set;
}

// The queue is released before the cell that refers to it is freed. Clearing queueSlot and the
// records afterwards keeps a second call from freeing them again, and the set ends with the base
// class table.
void DestroySingleQueueSet(uint32_t set) {
  auto s = Single(set);
  s->classTable = kSingleQueueSetClassTable;
  if (const uint32_t slot = s->queueSlot; slot != 0) {
    ReleaseCommandQueue(slot);
    console::OperatorDelete(slot);
  }
  s->queueSlot = 0;
  if (s->recordCount != 0) ReleaseSingleQueueSetRecords(set);
  s->classTable = kQueueSetClassTable;
}

uint32_t DeleteSingleQueueSet(uint32_t set, uint32_t flags) {
  DestroySingleQueueSet(set);
  if ((flags & 1) != 0) console::OperatorDelete(set);
  return set;
}

void ReleaseSingleQueueSetRecords(uint32_t set) {
  auto s = Single(set);
  s->recordCount = 0;
  if (s->records != 0) console::OperatorDeleteArray(s->records);
  s->records = 0;
}

uint32_t GetSingleQueueSetBlock(uint32_t set) { return set + uint32_t(offsetof(SingleQueueSet, block)); }

// Reached through the frame slot, so UpdateViewFrame's `a` is the record index and its
// configuration the record to copy.
void StoreSingleQueueSetRecord(uint32_t set, uint32_t index, uint32_t record) {
  const uint32_t records = Single(set)->records;
  // Computed in 64 bits so that a huge index cannot wrap: index 0xFFFFFFFF gives an end of 2^32
  // records, not 0, and is refused. An index that passes also keeps the 32-bit offset below from
  // wrapping.
  const uint64_t end = uint64_t(index + uint64_t{1}) * kSingleQueueSetRecordBytes;
  if (records == 0 || end > console::HeapBytesFrom(records)) {
    if (auto* log = CoreLogger()) {
      log->error("SingleQueueSet {:08X}: no room for record {} (records {:08X}); not stored", set, index, records);
    }
    return;
  }
  std::memmove(GuestToHost(records + index * kSingleQueueSetRecordBytes), GuestToHost(record),
               kSingleQueueSetRecordBytes);
}

void WriteSingleQueueSetMatrix(uint32_t set, uint32_t matrix) {
  if (const uint32_t slot = Single(set)->queueSlot; slot != 0) WriteViewMatrixCommand(matrix, slot);
}

void SetViewScene(uint32_t view, uint32_t configuration) {
  auto v = View(view);
  // This reaches only the current game half. State 1 makes the next PrepareViewFrame clear the
  // other half's scene and apply the configuration it fetches from this set, after which the state
  // is 3.
  v->sceneState = 1;
  const uint32_t set = GameHalfSet(view);
  CallQueueSet(set, kQueueSetClearSceneSlot);
  CallQueueSet(set, kQueueSetApplyConfigurationSlot, configuration);
  // Only an attached scene node has an object set to reset.
  const uint32_t scene = v->sceneContext;
  if (const uint32_t node = scene != 0 ? uint32_t(GuestRef<ViewDrawState>(scene)->scene) : 0; node != 0) {
    ForwardNodeOpE(node, ConfigurationWord(configuration, 1), ConfigurationWord(configuration, 4),
                   ConfigurationWord(configuration, 2) != 0 ? 1u : 0u);
  }
  const uint32_t root = v->nodeRoot;
  if (root == 0) return;
  // Word 4 comes before word 1 here, the reverse of the ForwardNodeOpE call above.
  if (CreateNodeArray(root, ConfigurationWord(configuration, 4), ConfigurationWord(configuration, 1)) == 0) {
    UpdateViewNodeB(root);
  }
  SetNodeListMode(root, ConfigurationWord(configuration, 1), ConfigurationWord(configuration, 3) != 0 ? 1u : 0u);
}

void ClearViewScene(uint32_t view) {
  // State 2 makes the next PrepareViewFrame clear the other half as well and then return the state
  // to 0.
  View(view)->sceneState = 2;
  CallQueueSet(GameHalfSet(view), kQueueSetClearSceneSlot);
}

void SetViewSceneOption(uint32_t view, uint32_t value) {
  CallQueueSet(GameHalfSet(view), kQueueSetOptionSlot, value, 1u);
  // RenderViewQueueSet leaves out one sync call between the two sets when this is set, then resets
  // it, so the effect lasts for one replay.
  View(view)->skipSync = 1;
}

void UpdateViewFrame(uint32_t view, uint32_t a, uint32_t configuration) {
  const uint32_t set = GameHalfSet(view);
  // The set gets the configuration before words 83 to 86 are rewritten below; UpdateViewObject at
  // the end gets it with the blended values.
  CallQueueSet(set, kQueueSetFrameSlot, a, configuration);
  const float unit = ScreenUnit();
  const uint32_t values = configuration + 4 * kFollowerValuesWord;
  if (const uint32_t follower = GetSceneFollower(set); follower != 0) {
    GuestStackFrame frame;
    const uint32_t result = frame.Allocate(16);
    const uint32_t input = frame.Allocate(16);
    // The pose's position, scaled, with the unit in lane w.
    const float c = Load<float>(kFollowerInputScale);
    Store<float>(input, c * ConfigurationFloat(configuration, 4));
    Store<float>(input + 4, c * ConfigurationFloat(configuration, 5));
    Store<float>(input + 8, c * ConfigurationFloat(configuration, 6));
    Store<float>(input + 12, unit);
    SampleSurfaceColour(result, follower, 0, input);
    std::memmove(GuestToHost(values), GuestToHost(result), 16);
  } else {
    // With no follower the sample is taken to be the unit itself, so with a unit of 1 the blend
    // below leaves 1 whatever the factor is.
    for (uint32_t i = 0; i < 4; ++i) Store<float>(values + 4 * i, unit);
  }
  const uint32_t scene = View(view)->sceneContext;
  // The factor blends between the sample and the unit: one outside 0..unit
  // (the scene value it is read from also serves as the node lists' distance
  // limit) would push the colour far outside its range, so it is held inside.
  const float t = std::clamp(scene != 0 ? float(GuestRef<ViewDrawState>(scene)->blendFactor) : unit, 0.0f, unit);
  const float rest = unit - t;
  for (uint32_t i = 0; i < 4; ++i) {
    const uint32_t at = values + 4 * i;
    // Computes value * t + (unit - t). With a unit of 1, a sample of 0.5 and t = 0.25 this gives
    // 0.125 + 0.75 = 0.875; t = 0 gives 1 and t = 1 keeps the sample.
    Store<float>(at, std::fmaf(Load<float>(at), t, rest));
  }
  if (const uint32_t root = View(view)->nodeRoot; root != 0) UpdateViewObject(root, a, configuration);
}

void UpdateViewFrameB(uint32_t view, uint32_t a, uint32_t b) {
  CallQueueSet(GameHalfSet(view), kQueueSetFrameBSlot, a, b);
  if (const uint32_t scene = View(view)->sceneContext; scene != 0) FlagTargetEntry(scene, a, Load<uint8_t>(b + 8));
}

// The follower set has to exist before its source is set, and both come before the queue set's own
// slot runs. ReleaseViewPathFollowers undoes these steps in the opposite order.
void SetupViewPathFollowers(uint32_t view, uint32_t configuration) {
  const uint32_t followers = View(view)->pathFollowers;
  CreatePathFollowerSet(followers);
  SetPathFollowerSource(followers, ConfigurationWord(configuration, 1));
  ExecSpriteOpF();
  CallQueueSet(GameHalfSet(view), kQueueSetFollowersSlot, configuration);
}

void ReleaseViewPathFollowers(uint32_t view) {
  CallQueueSet(GameHalfSet(view), kQueueSetReleaseFollowersSlot);
  const uint32_t followers = View(view)->pathFollowers;
  ClearPathFollowerSource(followers);
  ReleasePathFollowerSet(followers);
}

uint32_t GetViewStateWord(uint32_t view) {
  const uint32_t scene = View(view)->sceneContext;
  // Extracts bit 1 of the flag word: 6 gives 1, 5 gives 0. A view without a scene reports 0.
  return scene != 0 ? (uint32_t(GuestRef<ViewDrawState>(scene)->flagWord) >> 1) & 1 : 0;
}

uint32_t GetSceneFollower(uint32_t set) {
  const uint32_t scene = GuestRef<QueueSet>(set)->sceneContext;
  if (scene == 0) return 0;
  const uint32_t node = GuestRef<ViewDrawState>(scene)->scene;
  return node != 0 ? GetSceneNodeFollower(node) : 0;
}

// An entry is 8 bytes, the key at 0 and its count at 4; a count of 0 marks it free.
void ClearKeyRefTable(uint32_t table) { std::memset(GuestToHost(table), 0, 8 * kKeyRefEntries); }

// Searches from the last entry down and stops at the first that holds the key or is free. Newly
// taking an entry returns 0 and a second acquire of that key returns 2. A full table also returns
// 0, so callers must tell the two apart by the index, which is then -1.
uint32_t AcquireKeyRef(uint32_t table, uint32_t key, uint32_t out_index) {
  for (uint32_t i = kKeyRefEntries; i-- > 0;) {
    const uint32_t entry = table + 8 * i;
    const uint32_t count = Load<uint32_t>(entry + 4);
    if (Load<uint32_t>(entry) == key) {
      Store<uint32_t>(entry + 4, count + 1);
      // The index of a held key is stored too, so that a caller never reads
      // an index it did not get.
      Store<uint32_t>(out_index, i);
      return count + 1;
    }
    if (count == 0) {
      Store<uint32_t>(entry, key);
      Store<uint32_t>(entry + 4, 1);
      Store<uint32_t>(out_index, i);
      return 0;
    }
  }
  Store<int32_t>(out_index, -1);
  return 0;
}

void ReleaseKeyRef(uint32_t table, uint32_t index) {
  // The -1 that AcquireKeyRef stores for a full table becomes 0xFFFFFFFF here and is turned away
  // by this test.
  if (index >= kKeyRefEntries) {
    if (auto* log = CoreLogger()) log->error("ReleaseKeyRef: entry {} is out of range; ignored", int32_t(index));
    return;
  }
  const uint32_t entry = table + 8 * index;
  const uint32_t count = Load<uint32_t>(entry + 4);
  if (count == 0) return;
  Store<uint32_t>(entry + 4, count - 1);
  // The last release also clears the key, leaving the entry as ClearKeyRefTable would.
  if (count == 1) Store<uint32_t>(entry, 0);
}

void SetRenderFeedbackCell(uint32_t cell, uint32_t variable) {
  Store<uint32_t>(cell, variable);
  Store<uint32_t>(kFeedbackCellPointer, cell);
}

void ClearRenderFeedbackCell(uint32_t cell) {
  // The global pointer is dropped only if it still names this cell, so clearing an old cell does
  // not unhook one registered after it.
  if (Load<uint32_t>(kFeedbackCellPointer) == cell) Store<uint32_t>(kFeedbackCellPointer, 0);
  Store<uint32_t>(cell, 0);
}

void WriteRenderQueueClassTables() {
  WriteClassTable(kQueueSetClassTable, kBaseSlots);
  // The base class supplies a routine for slot 0 alone; the rest of its table is zeroed, so a bare
  // base set can only be deleted.
  for (uint32_t slot = 1; slot < kQueueSetClassSlots; ++slot) Store<uint32_t>(kQueueSetClassTable + 4 * slot, 0);
  WriteClassTable(kSingleQueueSetClassTable, SingleQueueSetSlots());
}

// Uses the same slot arrays as WriteRenderQueueClassTables, so a slot changed there is both
// written and registered.
void RegisterQueueSetRoutines(rex::FunctionTableBuilder& builder) {
  RegisterClassTable(builder, kBaseSlots);
  RegisterClassTable(builder, SingleQueueSetSlots());
}

}  // namespace game
