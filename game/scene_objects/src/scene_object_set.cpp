/*
 * Owns the scene objects of a course: it checks a scene description, binds its records, creates
 * their instances and builds pairs of layers from them. Loading runs in that order because each
 * step reads what the one before it made, and unloading lets go of the layers before the instances
 * and the record tables. While loaded, the per-frame update drives the instances and the movie,
 * and the layer functions start and advance one layer of a pair at a time. A reset only marks the
 * pairs; the restart happens when RestartSceneLayerPair is next called for each. The loaded flag
 * guards these operations, so they do nothing on an empty set.
 */
#include "game/scene_objects/scene_object_set.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include <spdlog/spdlog.h>

#include "console/heap.h"
#include "game/cameras/view_frustum.h"
#include "game/scene_objects/billboards.h"
#include "game/scene_objects/effect_emitters.h"
#include "game/scene_objects/flash_fields.h"
#include "game/scene_objects/path_models.h"
#include "game/scene_objects/spinning_props.h"
#include "game/scene/scene_nodes.h"
#include "game/scene_objects/scene_definitions.h"
#include "game/scene_objects/scene_helpers.h"
#include "game/scene_objects/scene_id_table.h"
#include "game/scene_objects/scene_movie.h"
#include "game/scene_objects/scene_records.h"
#include "game/scene_objects/stamped_positions.h"
#include "game/scene_objects/triggered_emitters.h"
#include "game/scene_objects/cabin_wheel.h"
#include "game/scene_objects/part_groups.h"
#include "game/scene_objects/rotor_models.h"
#include "game/scene_objects/scene_animation.h"
#include "game/support/log.h"
#include "scene_objects_internal.h"

namespace game {

using namespace scene_objects_internal;

namespace {

auto Set(uint32_t set) { return GuestRef<SceneObjectSet>(set); }
auto Dir(uint32_t directory) { return GuestRef<SceneRecordDirectory>(directory); }
// Layers lie in pairs: pair 2 with which 1 is layer 2 * 2 + 1 = 5. A which other than 1 gives the
// first layer of the pair.
uint32_t LayerOf(uint32_t set, uint32_t pair, uint32_t which) {
  return Set(set)->layers + (2 * pair + (which == 1 ? 1 : 0)) * kSceneLayerBytes;
}
// The address of the set's own copy of the environment, filled by the load and passed to update,
// reset and release.
uint32_t EnvironmentOf(uint32_t set) { return set + uint32_t(offsetof(SceneObjectSet, environment)); }
uint32_t IdTableOf(uint32_t set) {
  const uint32_t table = Set(set)->instanceTable;
  return table != 0 ? GetSceneIdTable(table) : 0;
}

constexpr uint16_t kLayerMaskDefault = 0x1;
constexpr uint16_t kLayerMaskExtra = 0x8;
constexpr uint32_t kFrameCountBit = 0x40000;
constexpr uint32_t kKeyTimeBit = 0x700;

// The result is false in all cases, so a check can log and fail in one return statement.
bool Refuse(uint32_t description, const std::string& what) {
  if (auto* log = CoreLogger()) log->error("[scene] scene description {:08X} not loaded: {}", description, what);
  return false;
}

// A missing field and a stored 0 look the same here. Where 0 is a valid value, the caller has to
// test for the field separately.
int32_t FieldWord(uint32_t record, uint32_t bit) {
  const uint32_t at = FindRecordField(record, bit, 0);
  return at != 0 ? Load<int32_t>(at) : 0;
}


// What types 6, 9, 16, 17, 18, 19, 21, 33 and 35 read without a check of their own: "" when
// the record has it.
std::string CheckSceneTypeFields(uint32_t record) {
  // The text names what is missing or out of range, and the caller puts the record's number in
  // front of it.
  switch (GuestRef<SceneRecord>(record)->type) {
    case 16: {
      const uint32_t w = RecordFieldCount(record, kPropDurationField);
      if (w == 0) return "no segment durations";
      for (uint32_t i = 0; i < w; ++i) {
        const uint32_t at = FindRecordField(record, kPropDurationField, int32_t(i));
        if (at == 0 || Load<int32_t>(at) < 1) {
          return "segment duration " + std::to_string(i) + " (1 or more)";
        }
      }
      return "";
    }
    // The four parameters are counted first, since the point count is the first of them and a
    // missing field would read as a valid 0.
    case 18: {
      if (RecordFieldCount(record, kFlashParameterField) < 4) return "flash parameters (4)";
      const int32_t n = FieldWord(record, kFlashParameterField);
      if (n < 0 || n > kFlashMaxPoints) return "flash point count " + std::to_string(n) + " (0 to 4096)";
      return "";
    }
    // Spare key times are allowed: 2 levels with 3 times pass, while 3 levels with 2 times are
    // refused. A record with neither also passes.
    case 19:
      if (RecordFieldCount(record, kBillboardKeyTimeField) < RecordFieldCount(record, kBillboardKeyValueField)) {
        return "fewer key times than key levels";
      }
      return "";
    case 6:
      if (RecordFieldCount(record, kAnimationNumberField) == 0) return "animation number";
      if (RecordFieldCount(record, kPlayParameterField) == 0) return "play mode";
      return "";
    case 9:
      if (RecordFieldCount(record, kWheelParameterField) < 2) return "wheel parameters (2)";
      if (RecordFieldCount(record, kWheelModelField) < 5) return "wheel models (5)";
      if (FieldElement(record, kWheelParameterField, 1) == 0) return "wheel period 0";
      return "";
    // The sequence field begins with its own length, and the part count is element 1 of the
    // parameters. Both are compared as signed words, so negative values are refused too.
    case 17: {
      if (RecordFieldCount(record, kGroupParameterField) < 4) return "group parameters (4)";
      const int32_t n = FieldWord(record, kGroupSequenceField);
      if (RecordFieldCount(record, kGroupSequenceField) == 0 || n < 2) return "sequence length " + std::to_string(n) + " (2 or more)";
      const int32_t parts = FieldElement(record, kGroupParameterField, 1);
      if (parts < 0 || parts > kGroupMaxParts) return "part count " + std::to_string(parts) + " (0 to 1024)";
      return "";
    }
    case 21: {
      // Two sub-models at most; the mounts they use lie in the mount table.
      const uint32_t mounts = std::min<uint32_t>(RecordFieldCount(record, kRotorMountField), kRotorMaxSubModels);
      // Mounts past kRotorMaxSubModels are not looked at, and a record without mounts passes.
      for (uint32_t j = 0; j < mounts; ++j) {
        const int32_t mount = FieldElement(record, kRotorMountField, int32_t(j));
        if (mount < 0 || uint32_t(mount) >= kMountCount) {
          return "mount " + std::to_string(mount) + " (0 to " + std::to_string(kMountCount - 1) + ")";
        }
      }
      return "";
    }
    case 33:
      if (RecordFieldCount(record, kTriggeredEmitterParameterField) < kTriggeredEmitterParameterCount) {
        return "emitter parameters (4)";
      }
      return "";
    case 35:
      if (RecordFieldCount(record, kEmitterParameterField) < uint32_t(kEmitterParameterCount)) return "emitter parameters (7)";
      return "";
    // Types 5, 10 and 34 have their checks in CheckSceneDescription; other types have no demands
    // beyond fitting in the block.
    default: return "";
  }
}

}  // namespace

// Reads only and changes nothing in the description. BindSceneRecords follows the offsets without
// testing them, so this has to pass first.
bool CheckSceneDescription(uint32_t description, int32_t cycle_length) {
  const uint64_t size = console::HeapBytesFrom(description);
  if (size < kDescriptionOffsetTable) return Refuse(description, "not a heap block of 16 bytes or more");
  if (cycle_length < 1) return Refuse(description, "cycle length " + std::to_string(cycle_length) + " (1 or more)");
  const uint32_t count = Load<uint32_t>(description + kDescriptionCountOffset);
  // Compared unsigned, so a word of 0xFFFFFFFF counts as 4294967295 records and is refused. The
  // later conversion to a signed count therefore can't turn negative.
  if (count > uint32_t(kMaxSceneRecords)) {
    return Refuse(description, std::to_string(count) + " records (at most " + std::to_string(kMaxSceneRecords) + ")");
  }
  // Worked out in 64 bits so that the product can't wrap. With 3 records the 16-byte header and 12
  // bytes of offsets need 28 bytes.
  if (kDescriptionOffsetTable + 4 * uint64_t(count) > size) return Refuse(description, "the offset table is cut short");
  const uint32_t end = uint32_t(description + size);
  // Binding writes a record's layer mask in place: no record may overlap
  // the header, the offset table or another record.
  std::vector<std::pair<uint64_t, uint64_t>> extents;
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t offset = Load<uint32_t>(description + kDescriptionOffsetTable + 4 * i);
    const std::string at = "record " + std::to_string(i);
    // The offset is tested first, so the record's address stays inside the block. SceneRecordFits
    // then tests the fixed part before it reads the field bits, and the reads below depend on
    // both.
    if (offset >= size || SceneRecordFits(description + offset, end) == 0) return Refuse(description, at + ": outside the block");
    const uint32_t record = description + offset;
    if (offset < kDescriptionOffsetTable + 4 * uint64_t(count)) return Refuse(description, at + ": overlaps the offset table");
    // Start and end offsets, with the end one past the record's last byte.
    extents.emplace_back(offset, offset + kSceneRecordFieldArea + SceneRecordFieldBytes(GuestRef<SceneRecord>(record)->fieldBits));
    const uint16_t type = GuestRef<SceneRecord>(record)->type;
    const bool frames = (GuestRef<SceneRecord>(record)->fieldBits & kFrameCountBit) != 0;
    if (type == 5 && (!frames || FieldWord(record, kFrameCountBit) < 1)) {
      return Refuse(description, at + ": frame count (1 or more)");
    }
    // Only the field's presence is tested; its value is not judged here.
    if (type == 10 && FindRecordField(record, kFollowerKindField, 0) == 0) {
      return Refuse(description, at + ": follower kind");
    }
    if (const std::string fault = CheckSceneTypeFields(record); !fault.empty()) return Refuse(description, at + ": " + fault);
    // Two frames are the least for this type, against one for type 5, and it also needs at least
    // one key time.
    if (type == 34) {
      if (!frames || FieldWord(record, kFrameCountBit) < 2) return Refuse(description, at + ": frame count (2 or more)");
      if (FindRecordField(record, kKeyTimeBit, 0) == 0) return Refuse(description, at + ": key time");
    }
  }
  // Once sorted by start, an overlap anywhere shows up between two neighbours, so one pass is
  // enough. Extents 28 to 60 and 60 to 92 touch and pass; 28 to 64 and 60 to 92 are refused. Two
  // table entries with the same offset are refused as well.
  std::sort(extents.begin(), extents.end());
  for (std::size_t i = 1; i < extents.size(); ++i) {
    if (extents[i].first < extents[i - 1].second) {
      return Refuse(description, "records at offsets " + std::to_string(extents[i - 1].first) + " and " +
                                     std::to_string(extents[i].first) + " overlap");
    }
  }
  return true;
}

// Expects a description that CheckSceneDescription has passed. The old tables are freed first, and
// a description of 0 leaves the directory empty.
void BindSceneRecords(uint32_t directory, uint32_t description) {
  auto d = Dir(directory);
  ClearSceneRecordDirectory(directory);
  if (description == 0) return;
  const int32_t count = int32_t(Load<uint32_t>(description + kDescriptionCountOffset));
  // The record addresses go into a table of the directory's own: the
  // description's offsets stay as they are, so a reload binds it again.
  const uint32_t records = AllocateForRecords(4 * uint64_t(count) + 4, true, "the scene record table");
  const uint32_t links = AllocateForRecords(4 * uint64_t(count) + 4, true, "the scene link table");
  // Both tables or neither: when one allocation fails the other block is given back, and the
  // directory keeps the count of 0 that the clear gave it.
  if (records == 0 || links == 0) {
    if (records != 0) console::OperatorDelete(records);
    if (links != 0) console::OperatorDelete(links);
    return;
  }
  for (int32_t i = 0; i < count; ++i) {
    const uint32_t record = description + Load<uint32_t>(description + kDescriptionOffsetTable + 4 * uint32_t(i));
    Store<uint32_t>(records + 4 * uint32_t(i), record);
    auto r = GuestRef<SceneRecord>(record);
    // A record whose mask names no layer apart from the extra bit gets the default one: 0x0
    // becomes 0x1 and 0x8 becomes 0x9, while 0x4 stays. Binding the same description again changes
    // nothing more.
    if ((r->layerMask & ~kLayerMaskExtra) == 0) r->layerMask = uint16_t(r->layerMask | kLayerMaskDefault);
  }
  d->count = count;
  d->recordTable = records;
  d->linkTable = links;
}

// FreeIfSet zeroes each address after freeing it, so a second clear does no harm. The directory
// block itself, its cycle length and its description address stay.
void ClearSceneRecordDirectory(uint32_t directory) {
  auto d = Dir(directory);
  FreeIfSet(d->linkTable);
  FreeIfSet(d->recordTable);
  d->count = 0;
}

// The memory of the set belongs to the caller and is zeroed first. A failed allocation leaves its
// field at 0 and is not reported in the return value; LoadSceneObjectSet tests for it.
uint32_t CreateSceneObjectSet(uint32_t set) {
  std::memset(GuestToHost(set), 0, sizeof(SceneObjectSet));
  auto s = Set(set);
  s->directory = AllocateForRecords(sizeof(SceneRecordDirectory), true, "a scene record directory");
  if (const uint32_t layers = AllocateForRecords(kSceneLayerCount * kSceneLayerBytes, true, "the scene layers");
      layers != 0) {
    for (uint32_t i = 0; i < kSceneLayerCount; ++i) ConstructSceneLayer(layers + i * kSceneLayerBytes);
    s->layers = layers;
  }
  if (const uint32_t table = AllocateForRecords(sizeof(SceneInstanceTable), true, "a scene instance table");
      table != 0) {
    s->instanceTable = InitSceneInstanceTable(table);
  }
  return set;
}

// Frees the set's blocks but not the set. Closing the movie and releasing the layers is the work
// of UnloadSceneObjectSet, which needs these blocks and so has to come before.
void DestroySceneObjectSet(uint32_t set) {
  auto s = Set(set);
  if (s->instanceTable != 0) DestroySceneInstanceTable(s->instanceTable);
  FreeIfSet(s->instanceTable);
  FreeIfSet(s->layers);
  // The directory's two tables are blocks of their own and would be lost if the directory were
  // freed first.
  if (s->directory != 0) ClearSceneRecordDirectory(s->directory);
  FreeIfSet(s->directory);
}

// Returns 1 once loaded and 0 otherwise. The old scene goes before the new description is tested,
// so a refused or zero description leaves the set empty rather than with its earlier scene.
uint32_t LoadSceneObjectSet(uint32_t set, uint32_t description, int32_t cycle_length, uint32_t environment) {
  auto s = Set(set);
  // Binding and the layers are made anew: a loaded set lets go first.
  if (s->loaded != 0) UnloadSceneObjectSet(set);
  if (description == 0) return 0;
  if (s->directory == 0 || s->layers == 0 || s->instanceTable == 0) return 0;
  if (!CheckSceneDescription(description, cycle_length)) return 0;
  // Two words are copied from the caller's environment, because update, reset and unload run later
  // and use the set's copy.
  s->environment.resourceContext = Load<uint32_t>(environment);
  s->environment.pathFollowers = Load<uint32_t>(environment + 4);
  auto d = Dir(s->directory);
  d->cycleLength = cycle_length;
  d->description = description;
  d->descriptionCopy = description;
  // Instances are made from the bound records and layers from both, so these steps can't change
  // places.
  BindSceneRecords(s->directory, description);
  CreateSceneInstances(s->instanceTable, s->directory, cycle_length, environment);
  const uint32_t context = s->environment.resourceContext;
  s->contextMember = context != 0 ? GetNodeTableHeader(context) : 0;
  for (uint32_t pair = 0; pair < kSceneLayerPairs; ++pair) {
    BuildSceneLayer(LayerOf(set, pair, 0), s->directory, s->instanceTable);
    BuildSceneLayer(LayerOf(set, pair, 1), s->directory, s->instanceTable);
  }
  ResetStampedPositionTable(kStampedPositionTable);
  OpenSceneMovie(kSceneMoviePlayer);
  // Set only when the rest is in place, as the other functions take it as leave to use the layers
  // and instances.
  s->loaded = 1;
  if (auto* log = CoreLogger()) {
    int32_t instances = 0;
    for (uint16_t code : kInstanceTableCodes) {
      // An instance type without an array has a head of 0 and adds nothing to the sum.
      if (const uint32_t head = GetInstanceArrayHead(s->instanceTable, code); head != 0) {
        instances += GuestRef<InstanceArrayHead>(head)->count;
      }
    }
    log->info("[scene] scene objects loaded: {} records, {} instances", int32_t(d->count), instances);
  }
  return 1;
}

// Lets go of what the load made but keeps the layer, directory and instance table blocks for the
// next load. Unloading an empty set does nothing.
void UnloadSceneObjectSet(uint32_t set) {
  auto s = Set(set);
  if (s->loaded == 0) return;
  s->loaded = 0;
  CloseSceneMovie(kSceneMoviePlayer);
  for (uint32_t pair = 0; pair < kSceneLayerPairs; ++pair) {
    ReleaseSceneLayer(LayerOf(set, pair, 1));
    ReleaseSceneLayer(LayerOf(set, pair, 0));
  }
  s->contextMember = 0;
  // Runs between the two movie calls because a movie trigger's release stops the movie through the
  // player, which must still hold the layer.
  ReleaseSceneInstances(s->instanceTable, EnvironmentOf(set));
  LetGoOfSceneMovie(kSceneMoviePlayer);
  ClearSceneRecordDirectory(s->directory);
}

// A paused frame leaves the frame counter and the instances as they are. The movie is updated even
// then, since that call is what pauses and resumes its layer.
void UpdateSceneObjectSet(uint32_t set, uint32_t paused, uint32_t status_block, float time_step) {
  auto s = Set(set);
  if (s->loaded == 0) return;
  if (uint8_t(paused) == 0) {
    s->frameCounter = s->frameCounter + 1;
    UpdateSceneInstances(s->instanceTable, EnvironmentOf(set), status_block, time_step);
    StoreWordAt(kStampedPositionTable, s->frameCounter);
  }
  UpdateSceneMovie(kSceneMoviePlayer, s->frameCounter, paused);
}

// The layers are emptied here but not started again, as the cycle and position to start from are
// not known yet. RestartSceneLayerPair takes them from its clock when it finds the request.
void ResetSceneObjectSet(uint32_t set, uint32_t layer_mode, uint32_t, uint32_t extra_condition) {
  auto s = Set(set);
  if (s->loaded == 0) return;
  for (uint32_t pair = 0; pair < kSceneLayerPairs; ++pair) {
    EmptyLayerRing(LayerOf(set, pair, 0));
    EmptyLayerRing(LayerOf(set, pair, 1));
    s->pairCycles[pair] = 0;
    s->pairPositions[pair] = 0;
    s->restartRequests[pair] = 1;
  }
  s->layerMode = layer_mode;
  s->extraCondition = uint8_t(extra_condition);
  s->frameCounter = 0;
  ResetSceneInstances(s->instanceTable, EnvironmentOf(set));
}

// From here SceneLayerFlags gives 4 for the first layer of a pair and 2 for the second, until the
// next reset sets a mode.
void ClearSceneObjectSetFlags(uint32_t set) {
  auto s = Set(set);
  if (s->loaded == 0) return;
  s->layerMode = 0;
  s->extraCondition = 0;
}

// With the extra condition set and layer mode 1, the first layer gets 8 + 1 = 9 and the second 8 +
// 2 = 10. The layer mode has no effect on the second layer.
uint32_t SceneLayerFlags(uint32_t set, uint32_t which) {
  auto s = Set(set);
  uint32_t flags = s->extraCondition != 0 ? 8 : 0;
  if (which == 1) return flags + 2;
  return flags + (s->layerMode == 1 ? 1 : 4);
}

void AccessSceneLayerPair(uint32_t set, uint32_t pair, int32_t cycle, int32_t position, uint32_t which) {
  auto s = Set(set);
  if (s->loaded == 0 || pair >= kSceneLayerPairs) return;
  // A position of -1 means the place last stored for the pair, and the cycle passed with it is
  // ignored. Both layers of a pair share that place, so one can be started where the other was.
  if (position == -1) {
    cycle = s->pairCycles[pair];
    position = s->pairPositions[pair];
  } else {
    s->pairCycles[pair] = cycle;
    s->pairPositions[pair] = position;
  }
  StartSceneLayer(LayerOf(set, pair, which), cycle, position, SceneLayerFlags(set, which));
}

// Called for one layer of a pair at a time; clock is the address of a ViewFrustum, which supplies
// the cycle and course position.
void RestartSceneLayerPair(uint32_t set, uint32_t pair, uint32_t clock, uint32_t which) {
  auto s = Set(set);
  if (s->loaded == 0 || pair >= kSceneLayerPairs) return;
  auto c = GuestRef<ViewFrustum>(clock);
  // The first call after a reset restarts both layers, whichever it names, and clears the request.
  // The call for the other layer then only advances it and doesn't restart the pair again.
  if (s->restartRequests[pair] != 0) {
    s->restartRequests[pair] = 0;
    ResetSceneLayer(LayerOf(set, pair, 0));
    ResetSceneLayer(LayerOf(set, pair, 1));
    // The movie and the stamped positions belong to the whole scene, so they restart with pair 0
    // alone and not once for each pair.
    if (pair == 0) {
      ResetSceneMovie(kSceneMoviePlayer);
      ClearFirstWord(kStampedPositionTable);
    }
    AccessSceneLayerPair(set, pair, c->cycle, c->coursePosition, 0);
    AccessSceneLayerPair(set, pair, c->cycle, c->coursePosition, 1);
  }
  // A which above 1 can still carry out a pending restart, but it advances no layer.
  if (which > 1) return;
  AdvanceSceneLayer(LayerOf(set, pair, which), which, clock, s->contextMember, IdTableOf(set),
                    SceneLayerFlags(set, which));
}

// Depends on the instance table alone, not on the loaded flag.
void EnlistSceneId(uint32_t set, int32_t id, uint32_t flag) {
  if (const uint32_t table = Set(set)->instanceTable; table != 0) EnlistSceneIdInTable(table, id, flag);
}

}  // namespace game
