#include "course_scene.h"

#include "model_node_files.h"
#include "scene_builder.h"
#include "scene_records_builder.h"

namespace gamefolder {
namespace {

using vk8test::SceneRecordDraft;

SceneRecordDraft Record(uint16_t type, int32_t start, int32_t length, float x, float z, uint32_t model) {
  SceneRecordDraft r;
  r.type = type;
  r.window_start = start;
  r.window_length = length;
  r.position[0] = x;
  r.position[2] = z;
  r.model = model;
  return r;
}

// Two nodes, each a model of one sphere, both listed in the single cell of
// the single area (ordered nodes 0 and 1, each with a run over its sphere).
vk8test::SceneSpec NodeDescription() {
  vk8test::SceneSpec s;
  s.nodes = {{"marker_a", 0, 0.25f, {{0, 0, 0, 2}}}, {"marker_b", 0, 0.75f, {{10, 0, 0, 2}}}};
  s.ordered_refs = {{0, 1}, {1, 1}};
  s.areas = {{0, 0, 1}};
  s.cells = {{0, 0}};
  s.runs = {{0, 1, 0xFF, 0, 1, 0xFF}};
  return s;
}

// The records: windows spread around the cycle of 100 positions. A placed
// model (node 0, turned a quarter and scaled), a viewer-turning model
// (node 1), an endless flipbook and a triggered flipbook over nodes 0 and 1,
// a position reporter that never closes (slot 2, no delay) and a movie
// trigger.
std::vector<SceneRecordDraft> ObjectRecords() {
  std::vector<SceneRecordDraft> records;
  records.push_back(Record(0, 0, 50, 0, 0, 0).Rotation(0, 1.5707964f, 0).Scale(1, 2, 1));
  records.push_back(Record(2, 25, 50, 10, 0, 1));
  records.push_back(Record(5, 50, 40, 0, 10, 0).Field(0x40000, {2}).Field(0x3800, {4}));
  records.push_back(Record(7, 0, 0, 5, 5, 0).Field(0xE00000, {2}));
  // Loops back and forth from phase 0 at rate 1, holding 1, once the
  // followed position is 10 into the window.
  records.push_back(Record(34, 60, 40, 10, 10, 0).Field(0x40000, {2}).Field(0x3800, {0, 0, 1, 1}).Field(0x700, {10}));
  records.push_back(Record(36, 10, 30, 0, 0, 0));
  return records;
}

}  // namespace

const CourseScene& FolderCourseScene() {
  static const CourseScene scene = [] {
    CourseScene c;
    const std::vector<uint8_t> model = vk8test::SampleModelNodeFile().Bytes();
    c.node_items = vk8test::ItemBlock({model, model});
    c.texture_names = vk8test::ItemBlock({});
    c.description = NodeDescription().Bytes();
    c.objects = vk8test::SceneDescriptionBytes(ObjectRecords());
    return c;
  }();
  return scene;
}

}  // namespace gamefolder
