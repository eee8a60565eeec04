// The effect tests' fixture: the effect routines and the thread object's
// installed, the module locks initialised, the effect and math image data written and
// the effect system's shared words, module states and seed cleared.
#pragma once

#include <cstring>

#include "console/heap.h"
#include "game/effect_modules/effect_constants.h"
#include "game/effect_modules/effect_module_state.h"
#include "game/effect_modules/module_lock.h"
#include "game/main_loop/game_run.h"
#include "game/main_loop/main_loop_data.h"
#include "game/main_loop/static_initialisers.h"
#include "game/math/math_data.h"
#include "game/render_handlers/mesh_data.h"
#include "game/particle_effects/car_effect_emitters.h"
#include "game/particle_effects/effect_groups.h"
#include "game/particle_effects/module1_sprites.h"
#include "game/particle_effects/module10_puffs.h"
#include "game/particle_effects/module11_anchored.h"
#include "game/particle_effects/module12_spinning.h"
#include "game/particle_effects/module3_particles.h"
#include "game/particle_effects/module4_flipbook.h"
#include "game/particle_effects/module8_streams.h"
#include "game/particle_effects/node_effect_entries.h"
#include "game/effect_modules/module1_render.h"
#include "game/particle_effects/effect_posts.h"
#include "game/effect_modules/module3_4_render.h"
#include "game/particle_effects/effect_random.h"
#include "game/particle_effects/effect_requests.h"
#include "game/particle_effects/effect_system.h"
#include "game/support/shared_words.h"
#include "game/threads/thread_object.h"
#include "guest_test.h"

namespace vk8test {

// One step of the effects' generators: s x 1,664,525 + 1,013,904,223.
inline uint32_t NextEffectState(uint32_t s) { return s * 1'664'525u + 1'013'904'223u; }

// On any guest-memory fixture (the plain one, or the graphics one for the
// tests that draw what the modules build).
template <class Base> class EffectTestOn : public Base {
 protected:
  void SetUp() override {
    Base::SetUp();
    InstallRoutines(&game::RegisterThreadRoutines);
    InstallRoutines(&game::RegisterParticleEffectRoutines);
    game::WriteThreadObjectClassTable();
    game::WriteEffectRequestHandlers();
    game::WriteEffectModuleImageData();
    game::WriteEffectHelperImageData();
    game::WriteEffectConstantsImageData();
    game::WriteCarEffectImageData();
    game::WriteModule10ImageData();
    game::WriteModule11ImageData();
    // The module-wide tables and words of modules 12, 3 and 4 and post B.
    this->Claim(game::EffectWaveTableAddress(), game::kEffectWaveSamples);
    this->Claim(game::Module12LifeTableAddress(), sizeof(game::Module12LifeTable));
    this->Claim(game::Module3FrameTableAddress(), sizeof(game::Module3FrameTable));
    this->Claim(game::Module4TablesAddress(), sizeof(game::Module4Tables));
    this->Claim(game::ObjectBEmitterStateAddress(), sizeof(game::ObjectBEmitterState));
    // Modules 1 and 8: the cell and frame tables, the curves and seeds.
    this->Claim(game::Module1CellTableAddress(), sizeof(game::Module1CellTable));
    this->Claim(game::Module1SeedAddress(), 4);
    this->Claim(game::Module8SharedAddress(), sizeof(game::Module8Shared));
    game::WriteModule1ImageData();
    game::WriteModule8ImageData();
    game::WriteNodeEmitterImageData();
    game::WriteModule1QuadImageData();
    game::WriteModule12ImageData();
    game::WriteModule3ImageData();
    game::WriteModule4ImageData();
    game::WriteEffectPostImageData();
    game::WriteRearWheelImageData();
    game::WriteModule3QuadImageData();
    this->Claim(game::kMathImageDataFirst, game::kMathImageDataEnd - game::kMathImageDataFirst);
    game::WriteMathImageData();
    // The curve weight and the arc tangent of the render handlers' data.
    this->Claim(game::kMeshImageData, game::kMeshImageDataEnd - game::kMeshImageData);
    game::WriteMeshImageData();
    for (int position : game::kEffectModuleLockPositions) game::InitLock(game::ModuleLockAt(position));
    std::memset(rex::GuestToHost(game::EffectWorkerStateAddress()), 0, sizeof(game::EffectWorkerState));
    std::memset(rex::GuestToHost(game::EffectModuleStateAddress()), 0, sizeof(game::EffectModuleState));
    this->template WriteBE<uint32_t>(game::EffectSeedAddress(), 0);
    this->template WriteBE<uint32_t>(game::kGameObjectPointer, 0);
    game::TakeDispatchedEffectRequests();
    game::TakeDroppedEffectRequests();
  }
  void TearDown() override {
    game::WriteEffectRequestHandlers();
    Base::TearDown();
  }

  // A game object whose pause flags the test sets.
  rex::GuestRef<game::GameObject> PausableGame() {
    const uint32_t game_object = 0x40070000;
    this->Claim(game_object, sizeof(game::GameObject));
    this->template WriteBE<uint32_t>(game::kGameObjectPointer, game_object);
    return rex::GuestRef<game::GameObject>(game_object);
  }

  // Puts a fake in the handler table for a request kind.
  void SetHandler(int32_t kind, FakeRoutine routine) {
    rex::Store<uint32_t>(game::kEffectRequestHandlers + 4 * uint32_t(kind), this->fakes_.AddAnywhere(std::move(routine)));
  }

  static uint32_t Counter() { return game::EffectFrameCounter(); }
  static uint32_t State() { return game::EffectWorkerStateWord(); }
  static rex::GuestRef<game::EffectModuleState> Modules() { return game::EffectModules(); }
};
class EffectTest : public EffectTestOn<GuestMemoryTest> {};

}  // namespace vk8test
