// Node descriptions through the render side of view nodes. Input: a
// 344-byte state record (used as the mode-0 state record and as the full
// update record), then the description. The description goes into a heap
// block of its own size; a one-slot node list makes the node from it
// (checks, creation, parts, lights, sprites, emitters); the node is updated
// in list mode 0 and in mode 3, prepared, swapped, its light set run for
// every pass (start and fade), its sprites drawn and its lists cleared from
// the read half, and after each prepare (which runs the node's emitters
// into modules 1 and 8 of an effect group A) the group-A step, whose
// prepares copy the live particles into render records, and the render
// side: the swap and the updates of modules 1, 8 and 3 (their quads); then
// the list is destroyed: the heap holds what it held before, every live
// particle of modules 1 and 8 belongs to an emitter of its module whose
// live count holds it, each prepare wrote one record per live particle and
// each update at most four vertices per record, inside its array. The
// node's trail emitters feed a node table of the effect system (their
// facing and depth tests against the fuzz view, an identity view matrix in
// the current draw context), which is advanced and swept into module 9's
// ribbons for each view after each prepare and once more after the last
// light step (a trail needs two fed updates to make a band): every group's
// count is its bands' vertices or 0, all within module 9's array.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "console/heap.h"
#include "game/effect_modules/effect_constants.h"
#include "game/effect_modules/effect_module_entries.h"
#include "game/effect_modules/effect_module_state.h"
#include "game/effect_modules/module1_render.h"
#include "game/effect_modules/module3_4_render.h"
#include "game/effect_modules/module_lock.h"
#include "game/main_loop/static_initialisers.h"
#include "game/particle_effects/effect_constants_trails.h"
#include "game/particle_effects/effect_groups.h"
#include "game/particle_effects/effect_node_lists.h"
#include "game/particle_effects/effect_random.h"
#include "game/particle_effects/effect_requests.h"
#include "game/particle_effects/effect_system.h"
#include "game/particle_effects/module1_sprites.h"
#include "game/particle_effects/module3_particles.h"
#include "game/particle_effects/module8_streams.h"
#include "game/particle_effects/node_effect_entries.h"
#include "game/render_handlers/draw_state.h"
#include "game/render_handlers/mesh_data.h"
#include "game/view_render/node_parts.h"
#include "game/view_render/node_state.h"
#include "game/view_render/view_nodes.h"
#include "heap_input.h"
#include "rex/memory/guest_heap.h"
#include "view_node_fuzz.h"

namespace {
constexpr std::size_t kRecordBytes = sizeof(game::NodeUpdateRecord);

uint32_t g_system = 0;
uint32_t g_pair = 0;     // the effect system's module-9 pair
uint32_t g_module9 = 0;  // module 9's object

// Group A behind a request buffer whose owner is the effect system: what
// the node emitter routines reach through the first request buffer.
uint32_t MakeGroupA() {
  using namespace game;
  const uint32_t buffer = console::malloc(sizeof(EffectRequestBuffer));
  const uint32_t block = console::malloc(sizeof(EffectGroupA));
  if (buffer == 0 || block == 0) std::abort();
  std::memset(GuestToHost(buffer), 0, sizeof(EffectRequestBuffer));
  GuestRef<EffectRequestBuffer>(buffer)->owner = g_system;
  GuestRef<EffectSystem>(g_system)->groupA = InitEffectGroupAObject(block);
  InitEffectGroupA(block);
  ResetEffectGroupA(block);
  EffectWorker()->requestBufferA = buffer;
  return block;
}

void ReleaseGroupA(uint32_t block) {
  using namespace game;
  ReleaseEffectGroupA(block);
  console::free(block);
  console::free(EffectWorker()->requestBufferA);
  EffectWorker()->requestBufferA = 0;
}

// Every live particle of modules 1 and 8 names an emitter of its module's
// array, and each emitter's live count is the number of its particles.
void CheckPools(uint32_t block) {
  using namespace game;
  auto a = GuestRef<EffectGroupA>(block);
  auto s1 = GuestRef<Module1ParticleSet>(a->module1Set);
  int32_t counts1[kModule1EmitterCount] = {};
  for (int32_t i = 0; s1->particles != 0 && i < kModule1ParticleCount; ++i) {
    auto p = GuestRef<Module1Particle>(s1->particles + 112 * uint32_t(i));
    if (p->active == 0) continue;
    const uint32_t at = uint32_t(p->emitter) - uint32_t(s1->emitters);
    VK8_FUZZ_CHECK(at % kModule1EmitterBytes == 0 && at / kModule1EmitterBytes < uint32_t(kModule1EmitterCount));
    ++counts1[at / kModule1EmitterBytes];
  }
  for (int32_t e = 0; s1->emitters != 0 && e < kModule1EmitterCount; ++e) {
    VK8_FUZZ_CHECK(GuestRef<Module1Emitter>(s1->emitters + kModule1EmitterBytes * uint32_t(e))->liveCount ==
                   counts1[e]);
  }
  auto s8 = GuestRef<Module8ParticleSystem>(a->module8System);
  int32_t counts8[kModule8EmitterCount] = {};
  for (int32_t i = 0; s8->particles != 0 && i < kModule8ParticleCount; ++i) {
    auto p = GuestRef<Module8Particle>(s8->particles + 112 * uint32_t(i));
    if (p->active == 0) continue;
    const uint32_t at = uint32_t(p->owner) - uint32_t(s8->emitters);
    VK8_FUZZ_CHECK(at % sizeof(Module8Emitter) == 0 && at / sizeof(Module8Emitter) < uint32_t(kModule8EmitterCount));
    VK8_FUZZ_CHECK(p->age >= 0 && p->age <= Module8SampleCount(p->curve));
    ++counts8[at / sizeof(Module8Emitter)];
  }
  for (int32_t e = 0; s8->emitters != 0 && e < kModule8EmitterCount; ++e) {
    VK8_FUZZ_CHECK(GuestRef<Module8Emitter>(s8->emitters + uint32_t(sizeof(Module8Emitter)) * uint32_t(e))->liveCount ==
                   counts8[e]);
  }
}

int32_t LiveCount(uint32_t pool, int32_t count, uint32_t stride, uint32_t active_offset) {
  int32_t live = 0;
  for (int32_t i = 0; pool != 0 && i < count; ++i) live += game::Load<int32_t>(pool + stride * uint32_t(i) + active_offset) != 0;
  return live;
}

// The prepares' counts are the live particles; after the swap the updates
// build at most four vertices a record, inside their arrays.
void CheckRenderSides(uint32_t block) {
  using namespace game;
  auto a = GuestRef<EffectGroupA>(block);
  auto m = EffectModules();
  const int32_t live1 = LiveCount(GuestRef<Module1ParticleSet>(a->module1Set)->particles, kModule1ParticleCount, 112, 88);
  const int32_t live8 =
      LiveCount(GuestRef<Module8ParticleSystem>(a->module8System)->particles, kModule8ParticleCount, 112, 88);
  const int32_t live3 = LiveCount(GuestRef<Module3ParticlePool>(a->module3Pool)->particles, kModule3ParticleCount, 96, 84);
  VK8_FUZZ_CHECK(Load<int32_t>(m->module1.gameCountRef) == live1);
  VK8_FUZZ_CHECK(Load<int32_t>(m->module8.gameCountRef) == live8);
  VK8_FUZZ_CHECK(Load<int32_t>(m->module3.gameCountRef) == live3);
  SwapEffectGroupABuffers(block);
  for (int32_t viewer : {-1, 0, 1, 2}) {
    FxModule1Update(viewer);
    VK8_FUZZ_CHECK(m->module1.vertexCount <= 4u * uint32_t(live1) && m->module1.vertexCount % 4 == 0);
    FxModule8Update(viewer);
    VK8_FUZZ_CHECK(m->module8.vertexCount <= 4u * uint32_t(live8) && m->module8.vertexCount % 4 == 0);
  }
  FxModule3Update();
  VK8_FUZZ_CHECK(m->module3.vertexCount == 4u * uint32_t(std::min(live3, kModule3MaxRecords)));
}

// Module 9's ribbons of the node table for views -1 to 2: a group's count is
// 0 or (nodes - 1) x 2 x (points + 1) (fewer whole bands only at the
// array's end), and the counts together stay inside the array.
void CheckRibbons() {
  using namespace game;
  const uint32_t holder = GuestRef<EffectGroupC>(g_pair)->nodeTableHolder;
  UpdateEffectNodeList(holder);
  const uint32_t counts = EffectModules()->module9.block;
  const uint32_t groups = GuestRef<EffectNodeTable>(Load<uint32_t>(holder))->groups;
  for (int32_t view : {-1, 0, 1, 2}) {
    FxModule9Update(0, holder, uint32_t(view));
    uint64_t total = 0;
    for (uint32_t e = 0; e < kEffectNodeGroupCount; ++e) {
      const int32_t count = Load<int32_t>(counts + 4 * e);
      auto g = GuestRef<EffectNodeGroup>(groups + uint32_t(sizeof(EffectNodeGroup)) * e);
      const int32_t points = g->slot != 0 ? int32_t(GuestRef<EffectPointSlot>(g->slot)->count) : 0;
      VK8_FUZZ_CHECK(count >= 0 && count % 2 == 0);
      if (count != 0) {
        VK8_FUZZ_CHECK(g->owner == view && g->state == kNodeGroupSeveral && points > 0);
        VK8_FUZZ_CHECK(count % (2 * (points + 1)) == 0 && count <= (int32_t(g->count) - 1) * 2 * (points + 1));
      }
      total += uint32_t(count);
    }
    VK8_FUZZ_CHECK(total * sizeof(RibbonVertex) <= kModule9VertexBytes);
  }
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  using namespace game;
  vk8fuzz::ViewNodeGuest();
  vk8test::InstallRoutines(&RegisterParticleEffectRoutines);
  WriteEffectModuleImageData();
  WriteEffectHelperImageData();
  WriteEffectConstantsImageData();
  WriteModule3ImageData();
  WriteModule1ImageData();
  WriteModule8ImageData();
  WriteNodeEmitterImageData();
  WriteModule1QuadImageData();
  WriteModule8QuadImageData();
  WriteModule3QuadImageData();
  WriteModule2StripImageData();
  WriteMeshImageData();
  WriteTrailGlowImageData();
  // The fuzz view: a draw context whose view matrix is the identity, so that
  // a trail's facing and depth are its attachment matrix's own.
  const uint32_t context = rex::memory::AllocateGuestData(sizeof(DrawContext) + sizeof(DrawState));
  const uint32_t state = context + uint32_t(sizeof(DrawContext));
  GuestRef<DrawContext>(context)->drawState = state;
  for (uint32_t i = 0; i < 16; ++i) GuestRef<DrawState>(state)->view[i] = i % 5 == 0 ? 1.0f : 0.0f;
  Store<uint32_t>(kCurrentDrawContext, context);
  for (int position : kEffectModuleLockPositions) InitLock(ModuleLockAt(position));
  g_system = rex::memory::AllocateGuestData(sizeof(EffectSystem));
  g_pair = rex::memory::AllocateGuestData(sizeof(EffectGroupC) + 4);
  g_module9 = g_pair + uint32_t(sizeof(EffectGroupC));
  GuestRef<EffectGroupC>(g_pair)->nodeTableHolder = g_pair + uint32_t(sizeof(EffectGroupC));
  GuestRef<EffectGroupC>(g_pair)->module9Object = g_module9;
  EffectWorker()->groupC = g_pair;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  using namespace game;
  rex::memory::GeneralHeap().ResetForTesting();
  if (size < kRecordBytes + 4 || size > kRecordBytes + 0x40000) return 0;
  const uint32_t record = console::malloc(kRecordBytes);
  const uint32_t array = console::malloc(sizeof(NodeArray));
  if (record == 0 || array == 0) std::abort();
  std::memcpy(GuestToHost(record), data, kRecordBytes);
  const uint32_t file = vk8fuzz::HeapCopy(data + kRecordBytes, size - kRecordBytes);
  InitNodeArray(array);
  const uint32_t group_a = MakeGroupA();
  FxModule9Create(g_module9, 0);
  const uint64_t before = rex::memory::GeneralHeap().BytesInUse();
  CreateEffectNodeTable(GuestRef<EffectGroupC>(g_pair)->nodeTableHolder);
  if (CreateNodeArray(array, 1, 1) != 1) std::abort();
  if (CreateViewNode(array, 0, file, 0, 0) == 1) {
    const uint32_t node = Load<uint32_t>(GuestRef<NodeArray>(array)->slots + 4);
    for (uint32_t mode : {0u, 3u, 0u}) {
      if (mode == 0) {
        ClearNodeListMode(array);
      } else {
        SetNodeListMode(array, mode, 1);
      }
      UpdateViewObject(array, 0, record);
      CallGuest(VirtualRoutine(node, kNodePrepareSlot), node, 1u, 0u);
      PrepareEffectGroupA(group_a);
      CheckPools(group_a);
      CheckRenderSides(group_a);
      CheckRibbons();
      SwapViewNodeBuffers(array);
      const uint32_t half = GetNodeReadHalf(node);
      for (uint32_t pass = 0; pass < 4; ++pass) StepEffectGroupSlot(node + 8320, half, pass);
      StepNodeLights(node);
      UpdateEffectGroupRecords(node + 8320, 0);
      DispatchNodeEvent(array, 0);
    }
    CheckRibbons();
  }
  DestroyNodeList(array);
  PrepareEffectGroupA(group_a);
  CheckPools(group_a);
  DestroyEffectNodeTable(GuestRef<EffectGroupC>(g_pair)->nodeTableHolder);
  if (rex::memory::GeneralHeap().BytesInUse() != before) std::abort();
  ReleaseGroupA(group_a);
  FxModule9Release(g_module9);
  console::free(array);
  console::free(record);
  console::free(file);
  return 0;
}
