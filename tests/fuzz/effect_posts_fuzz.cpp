// The scene objects' effect posts over course data: effect blocks the input
// gives (each in guard bands) through posts A, B and C, then the effect
// worker's steps: the group-B buffers swapped, the request halves swapped,
// every posted record dispatched to its module and the group-B prepares
// run, three times. The modules' pools and buffers stay within their
// counts. Input: repeated (a selector byte, post A, B or C by its value mod
// 3; 60 bytes of effect block), at most 64 of them.
#include <cstring>

#include "fuzz_support.h"
#include "game/effect_modules/effect_module_state.h"
#include "game/effect_modules/module_lock.h"
#include "game/main_loop/main_loop_data.h"
#include "game/main_loop/static_initialisers.h"
#include "game/math/math_data.h"
#include "game/particle_effects/car_effect_emitters.h"
#include "game/particle_effects/effect_groups.h"
#include "game/particle_effects/effect_posts.h"
#include "game/particle_effects/effect_random.h"
#include "game/particle_effects/effect_requests.h"
#include "game/particle_effects/effect_system.h"
#include "game/particle_effects/module10_puffs.h"
#include "game/particle_effects/module11_anchored.h"
#include "game/particle_effects/module12_spinning.h"
#include "game/particle_effects/module3_particles.h"
#include "game/particle_effects/module4_flipbook.h"
#include "game/particle_effects/module7_debris.h"
#include "game/render_handlers/mesh_data.h"
#include "game/threads/thread_object.h"
#include "guest_test.h"
#include "rex/memory/guest_heap.h"

namespace {

constexpr uint32_t kBlockBytes = 60;
constexpr uint32_t kMaxPosts = 64;
constexpr uint32_t kBlockAddress = 0x40100000;

uint32_t g_system = 0, g_group_b = 0;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  using namespace game;
  vk8fuzz::Guest();
  vk8test::InstallRoutines(&RegisterThreadRoutines);
  vk8test::InstallRoutines(&RegisterParticleEffectRoutines);
  WriteThreadObjectClassTable();
  WriteEffectRequestHandlers();
  WriteEffectModuleImageData();
  WriteEffectHelperImageData();
  WriteEffectConstantsImageData();
  WriteCarEffectImageData();
  WriteModule10ImageData();
  WriteModule11ImageData();
  WriteModule12ImageData();
  WriteModule3ImageData();
  WriteModule4ImageData();
  WriteEffectPostImageData();
  WriteMathImageData();
  WriteMeshImageData();
  for (int position : kEffectModuleLockPositions) InitLock(ModuleLockAt(position));
  g_system = rex::memory::AllocateGuestData(sizeof(EffectSystem));
  g_group_b = rex::memory::AllocateGuestData(sizeof(EffectGroupB));
  ResetEffectBuffers(g_system);
  CreateEffectSystem(g_system);
  InitEffectGroupB(InitEffectGroupBObject(g_group_b));
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  using namespace game;
  vk8fuzz::InputReader in(data, size);
  const uint32_t buffer = EffectWorker()->requestBufferA;
  ResetEffectCounts(buffer);
  ClearEffectGroupB(g_group_b);
  for (uint32_t n = 0; n < kMaxPosts && !in.empty(); ++n) {
    const uint8_t selector = in.U8();
    const std::string_view block = in.Bytes(kBlockBytes);
    vk8fuzz::GuardedRange guarded(kBlockAddress, block, kBlockBytes);
    switch (selector % 3) {
      case 0: PostEffectFromObjectA(guarded.address()); break;
      case 1: PostEffectFromObjectB(guarded.address()); break;
      default: PostEffectFromObjectC(guarded.address()); break;
    }
  }
  for (int step = 0; step < 3; ++step) {
    SwapEffectGroupBBuffers(g_group_b);
    SwapEffectRequestHalves(buffer);
    DispatchEffectBuffer(g_group_b, buffer);
    PrepareEffectGroupB(g_group_b);
  }
  auto b = GuestRef<EffectGroupB>(g_group_b);
  const uint32_t particles4 = GuestRef<Module4ParticleSet>(b->module4Set)->particles;
  uint32_t live4 = 0;
  for (int32_t i = 0; i < kModule4ParticleCount; ++i) {
    const auto p = GuestRef<Module4Particle>(particles4 + 80 * uint32_t(i));
    VK8_FUZZ_CHECK(p->state == 0 || p->state == kModule4Live);
    VK8_FUZZ_CHECK(p->scheme >= 0 && p->scheme < kModule4Schemes);
    live4 += p->state != 0;
  }
  const auto& s4 = EffectModules()->module4;
  VK8_FUZZ_CHECK(Load<uint32_t>(s4.gameCountRef) == live4);
  const auto set12 = GuestRef<Module12ParticleSet>(b->module12Set);
  VK8_FUZZ_CHECK(set12->cursor >= 0 && set12->cursor < kModule12ParticleCount);
  for (int32_t i = 0; i < kModule12ParticleCount; ++i) {
    const auto p = GuestRef<Module12Particle>(set12->particles + 96 * uint32_t(i));
    VK8_FUZZ_CHECK(p->inUse == 0 || (p->inUse == 1 && p->age >= 0 && p->age <= kModule12TableEntries));
  }
  return 0;
}
