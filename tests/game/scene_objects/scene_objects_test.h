// The fixture of the scene object tests: the image's constants and field
// descriptors, the scene object class tables and routines, descriptions
// placed in guest memory with their directory, and recording class tables
// that stand in for the definitions' and instances' operations.
#pragma once

#include <array>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "console/heap.h"
#include "game/cameras/view_frustum.h"
#include "game/math/math_data.h"
#include "game/scene/scene_nodes.h"
#include "game/scene_objects/placed_models.h"
#include "game/scene_objects/scene_animation.h"
#include "game/scene_objects/scene_definitions.h"
#include "game/scene_objects/scene_id_table.h"
#include "game/scene_objects/scene_layer.h"
#include "game/scene_objects/scene_movie.h"
#include "game/scene_objects/scene_records.h"
#include "game/scene_objects/stamped_positions.h"
#include "guest_test.h"
#include "scene_objects_setup.h"
#include "scene_clips.h"
#include "scene_records_builder.h"

namespace vk8test {

class SceneObjectsTest : public GuestMemoryTest {
 protected:
  static constexpr uint32_t kArea = 0x40100000;
  static constexpr uint32_t kAreaBytes = 0x80000;

  void SetUp() override {
    GuestMemoryTest::SetUp();
    Claim(kArea, kAreaBytes);
    Claim(game::kMathImageDataFirst, game::kMathImageDataEnd - game::kMathImageDataFirst);
    Claim(game::FlagFieldDescriptorTable, game::kFieldDescriptorTableBytes);
    Claim(game::kSceneObjectConstants, game::kSceneObjectConstantsEnd - game::kSceneObjectConstants);
    Claim(game::kSceneObjectDataBlock, 64);
    Claim(game::ReporterEntryMap, game::kSceneTypeImageDataEnd - game::ReporterEntryMap);
    Claim(game::kStampedPositionTable, sizeof(game::StampedPositionTable));
    Claim(game::kSceneMoviePlayer, sizeof(game::SceneMoviePlayer));
    Claim(game::kAnimatedTypeImageData, game::kAnimatedTypeImageDataEnd - game::kAnimatedTypeImageData);
    PrepareSceneObjects();
  }
  void TearDown() override {
    for (uint32_t d : held_definitions_) game::CallDefinitionDelete(d);
    FreeAnimationTables();
    // The base class tables are shared: put back what a recording replaced.
    game::WriteSceneDefinitionClassTables();
    GuestMemoryTest::TearDown();
  }

  uint32_t Next(uint32_t size) {
    const uint32_t at = next_;
    next_ += (size + 15) & ~15u;
    std::memset(rex::GuestToHost(at), 0, size);
    return at;
  }

  // The description in guest memory, its offsets made addresses, and a
  // directory over it with a zeroed link table.
  uint32_t Directory(const std::vector<SceneRecordDraft>& records, int32_t cycle_length) {
    const std::vector<uint8_t> bytes = SceneDescriptionBytes(records);
    description_ = Next(uint32_t(bytes.size()));
    WriteBytes(description_, bytes.data(), bytes.size());
    const uint32_t directory = Next(sizeof(game::SceneRecordDirectory));
    auto d = rex::GuestRef<game::SceneRecordDirectory>(directory);
    d->count = int32_t(records.size());
    d->recordTable = description_ + 16;
    d->linkTable = Next(4 * uint32_t(records.size()) + 4);
    d->description = description_;
    d->descriptionCopy = description_;
    d->cycleLength = cycle_length;
    for (uint32_t i = 0; i < records.size(); ++i) {
      const uint32_t at = description_ + 16 + 4 * i;
      WriteBE<uint32_t>(at, description_ + ReadBE<uint32_t>(at));
    }
    return directory;
  }
  uint32_t RecordAddress(uint32_t directory, uint32_t i) const {
    return ReadBE<uint32_t>(rex::GuestRef<game::SceneRecordDirectory>(directory)->recordTable + 4 * i);
  }
  // A scene clock at a cycle and position, viewer at the origin.
  uint32_t Clock(int32_t cycle, int32_t position) {
    if (clock_ == 0) clock_ = Next(sizeof(game::ViewFrustum));
    auto c = rex::GuestRef<game::ViewFrustum>(clock_);
    c->cycle = cycle;
    c->coursePosition = position;
    return clock_;
  }

  // The clock with a view volume (90 degrees, square, depths 1 to 1000)
  // and a view matrix of its own, the identity unless given: the eye at the
  // origin looking along -z.
  uint32_t ViewClock(const std::array<float, 16>* view_matrix = nullptr) {
    const uint32_t clock = Clock(0, 0);
    game::BuildViewFrustum(clock, 1.57079633f, 1.0f, 1.0f, 1000.0f);
    if (view_matrix_ == 0) view_matrix_ = Next(64);
    for (uint32_t i = 0; i < 16; ++i) {
      WriteBE<float>(view_matrix_ + 4 * i, view_matrix != nullptr ? (*view_matrix)[i] : (i % 5 == 0 ? 1.0f : 0.0f));
    }
    rex::GuestRef<game::ViewFrustum>(clock)->viewMatrix = view_matrix_;
    return clock;
  }
  // A model list whose entry `model` has a bounding sphere (centre offset
  // and radius), the ranking radius 50 and base value 3.
  uint32_t ModelList(uint32_t model, std::array<float, 4> sphere) {
    const uint32_t nodes = Next(64 * (model + 1)), models = Next(sizeof(game::NodeTableHeader));
    const uint32_t s = Next(16);
    for (uint32_t i = 0; i < 4; ++i) WriteBE<float>(s + 4 * i, sphere[i]);
    rex::GuestRef<game::NodeTableHeader>(models)->nodes = nodes;
    auto entry = rex::GuestRef<game::SceneNodeRecord>(nodes + 64 * model);
    entry->elements = s;
    entry->radius = 50.0f;
    entry->orderKey = 3.0f;
    return models;
  }

  // A layer's definition of the instance's record, triggered: its first
  // evaluation comes with evaluation count 0. Deleted at the end.
  uint32_t HeldDefinition(uint32_t instance) {
    const uint32_t d = game::CreateSceneDefinition(rex::GuestRef<game::SceneInstance>(instance)->record, instance);
    held_definitions_.push_back(d);
    rex::GuestRef<game::SceneDefinition>(d)->evaluationCount = 0;
    return d;
  }

  // An environment whose resource context's animation table (a heap block,
  // as a scene load binds it) holds these clips.
  uint32_t AnimationEnvironment(const std::vector<std::vector<uint8_t>>& clips) {
    const std::vector<uint8_t> bytes = AnimationTableBytes(clips);
    const uint32_t table = console::malloc(uint32_t(bytes.size()));
    WriteBytes(table, bytes.data(), bytes.size());
    animation_tables_.push_back(table);
    const uint32_t context = Next(64), environment = Next(8);
    game::BindDataBlockCursor(context + uint32_t(offsetof(game::ResourceContext, aux)), table);
    WriteBE<uint32_t>(environment, context);
    return environment;
  }
  void FreeAnimationTables() {
    for (uint32_t t : animation_tables_) console::free(t);
    animation_tables_.clear();
  }

  uint32_t description_ = 0;
  uint32_t clock_ = 0;
  uint32_t view_matrix_ = 0;

 private:
  uint32_t next_ = kArea;
  std::vector<uint32_t> animation_tables_;
  std::vector<uint32_t> held_definitions_;
};

// A class table of recording routines for definitions: every call is
// listed as "<slot> <record index>"; Value returns the value set for the
// record (0 by default); Draw returns the draw value + 1.
class RecordingDefinitions {
 public:
  RecordingDefinitions(FakeRoutines& fakes, uint32_t table, std::vector<uint32_t> records)
      : records_(std::move(records)), table_(table) {
    static const char* const kNames[] = {"update", "value", "delete", "draw", "stop"};
    for (uint32_t slot = 0; slot < game::kDefinitionSlotCount; ++slot) {
      const uint32_t address = fakes.AddAnywhere([this, slot](rex::PPCContext& ctx, uint8_t*) {
        const uint32_t definition = ctx.r3.u32;
        const uint32_t record = rex::GuestRef<game::SceneDefinition>(definition)->record;
        calls.push_back(std::string(kNames[slot]) + " " + std::to_string(IndexOf(record)));
        if (slot == game::kDefinitionValueSlot) ctx.f1.f64 = values.count(IndexOf(record)) ? values[IndexOf(record)] : 0.0;
        if (slot == game::kDefinitionDrawSlot) ctx.r3.u64 = ctx.r4.u32 + 1;
        if (slot == game::kDefinitionDeleteSlot) ctx.r3.u64 = definition;
      });
      rex::Store<uint32_t>(table + 4 * slot, address);
    }
  }
  // Points every definition of the layer at the recording table.
  void Adopt(uint32_t layer) {
    auto l = rex::GuestRef<game::SceneLayer>(layer);
    for (int32_t i = 0; i < l->recordCount; ++i) {
      const uint32_t d = rex::Load<uint32_t>(l->definitions + 4 * uint32_t(i));
      if (d != 0) rex::GuestRef<game::SceneDefinition>(d)->classTable = table_;
    }
  }
  int IndexOf(uint32_t record) const {
    for (std::size_t i = 0; i < records_.size(); ++i) {
      if (records_[i] == record) return int(i);
    }
    return -1;
  }
  std::vector<std::string> calls;
  std::map<int, float> values;

 private:
  std::vector<uint32_t> records_;
  uint32_t table_;
};

}  // namespace vk8test
