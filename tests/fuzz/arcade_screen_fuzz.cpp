// The arcade screen's creation from a texture list of the input (its count,
// name offsets and texture indexes), then a few frames of the screen and of
// the screen inset (both kinds) with screen words, menu input and pad words
// from the input: every call returns, nothing is read outside the list's
// block, and every texture lands in one of the screen's 20 entries.
// Input: a 16-bit size and that many list bytes; a count of screen words
// and that many (16-bit word index, 32-bit value) pairs; the rest 32-bit
// words, used in turn for the menu input, the pad and the rectangles.
#include <string>

#include "fuzz_support.h"
#include "game/achievements/achievement_table.h"
#include "game/arcade_machine/arcade_machine.h"
#include "game/audio_control/cue_slots.h"
#include "game/draw2d/layer_2d.h"
#include "game/render_queue/packet_writers.h"
#include "game/system_services/system_services.h"
#include "game/controllers/controller_globals.h"
#include "game/controllers/controller_record.h"
#include "game/controllers/menu_input.h"
#include "game/front_end_screens/arcade_corner.h"
#include "game/front_end_screens/front_end_screen.h"
#include "game/save_data/progress_block.h"
#include "game/scene/texture_registry.h"
#include "game/scene/ui_movie.h"
#include "game/scene_objects/scene_movie.h"
#include "game/system_services/system_services.h"
#include "game/ui_movie_player/movie_control.h"
#include "game/ui_movie_player/movie_resource.h"
#include "game/ui_runtime/movie_handles.h"
#include "guest_test.h"
#include "rex/memory/guest_heap.h"

namespace {

constexpr uint32_t kScreen = 0x40000000;
constexpr uint32_t kArcade = 0x40010000;
constexpr uint32_t kHost = 0x40011000;
constexpr uint32_t kContext = 0x40011100;
constexpr uint32_t kList = 0x40100000;
constexpr uint32_t kTexture = 0x4B000000;
uint32_t g_acquired = 0;

vk8test::FakeRoutines& Fakes() {
  static vk8test::FakeRoutines fakes;
  return fakes;
}

void Quiet(rex::PPCContext& c, uint8_t*) { c.r3.u64 = 0; }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  vk8fuzz::Guest();
  vk8test::InstallRoutines(&game::RegisterFrontEndScreenRoutines);
  // Every routine outside the screens answers 0, the machine's update a
  // texture; a texture acquire counts and gives a handle.
  for (uint32_t a : {rex::HostRoutineAddress<&game::ArcadeMachineStart>(), rex::HostRoutineAddress<&game::ReadArcadeRam24>(),
                     rex::HostRoutineAddress<&game::CloseArcadeSoundStream>(),
                     rex::HostRoutineAddress<&game::ReleaseArcadeMachine>(),
                     rex::HostRoutineAddress<&game::InstantiateMovie>(),
                     rex::HostRoutineAddress<&game::SetMovieSoundCallbacks>(),
                     rex::HostRoutineAddress<&game::ReleaseUiMovieHandle>(),
                     rex::HostRoutineAddress<&game::UnloadTextureGroup>(), rex::HostRoutineAddress<&game::OpenMovieLayer>(),
                     rex::HostRoutineAddress<&game::QueueSetQueueParam26>(),
                     rex::HostRoutineAddress<&game::QueueSetQueueParam27>(),
                     rex::HostRoutineAddress<&game::DrawTexturedQuad>(), rex::HostRoutineAddress<&game::StopGameCues>(),
                     rex::HostRoutineAddress<&game::PlayGameCue>(), rex::HostRoutineAddress<&game::MarkAchievement>(),
                     rex::HostRoutineAddress<&game::GetPlayerSigninState>(),
                     rex::HostRoutineAddress<&game::ReleaseMovieLayer>(), rex::HostRoutineAddress<&game::PlayMovieLayer>(),
                     rex::HostRoutineAddress<&game::SetMovieLayerLoop>(), rex::HostRoutineAddress<&game::Set2dDrawMode>(),
                     rex::HostRoutineAddress<&game::Set2dDrawModeB>(), rex::HostRoutineAddress<&game::Begin2dBatch>(),
                     rex::HostRoutineAddress<&game::End2dBatch>(), game::kXGetLanguageAddress}) {
    Fakes().Add(a, &Quiet);
  }
  Fakes().Add(rex::HostRoutineAddress<&game::ArcadeMachineUpdate>(),
              [](rex::PPCContext& c, uint8_t*) { c.r3.u64 = kTexture; });
  Fakes().Add(rex::HostRoutineAddress<&game::AcquireNamedTexture>(), [](rex::PPCContext& c, uint8_t*) {
    VK8_FUZZ_CHECK(c.r3.u32 >= kList && c.r3.u32 < kList + game::kArcadeTextureListLimit);
    ++g_acquired;
    c.r3.u64 = kTexture + 1;
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  using namespace game;
  vk8fuzz::InputReader in(data, size);
  vk8fuzz::ZeroGuest(kScreen, sizeof(FrontEndScreen));
  vk8fuzz::ZeroGuest(kArcade, sizeof(ArcadeScreen));
  vk8fuzz::ZeroGuest(kHost, 0x200);
  vk8fuzz::ZeroGuest(kProgressBlock, kProgressBlockSize);
  vk8fuzz::ZeroGuest(kControllerRecords, 4 * kControllerRecordSize);
  vk8fuzz::ZeroGuest(kMenuInputRepeat, sizeof(MenuInputRepeat));
  vk8fuzz::ZeroGuest(kSystemServices, sizeof(SystemServices));
  vk8fuzz::ZeroGuest(GameStateFlags(), sizeof(GameStateFlagBlock));
  Store<uint32_t>(kHost + 8, kScreen);
  Store<uint32_t>(kContext + 8, kArcade);
  GuestRef<ProgressBlock>(kProgressBlock)->arcadeAvailable = 1;

  // The list in its block: what the input does not give reads as zeros.
  const std::string_view list = in.Bytes(in.U16());
  vk8fuzz::GuardedRange block(kList, list, kArcadeTextureListLimit);
  for (uint32_t n = in.U8(), w = 0; w < n; ++w) {
    const uint32_t offset = (in.U16() % (sizeof(FrontEndScreen) / 4)) * 4;
    Store<uint32_t>(kScreen + offset, in.U32());
  }
  FrontEndAt(kScreen).videoLayer = 0;  // a layer is an object of the scene, never input
  g_acquired = 0;
  CreateArcadeScreen(kArcade, 0, kList);
  VK8_FUZZ_CHECK(g_acquired <= (kArcadeTextureListLimit - 8) / 12);
  for (const auto& t : GuestRef<ArcadeScreen>(kArcade)->textures) VK8_FUZZ_CHECK(t == 0 || t == kTexture + 1);
  for (int frame = 0; frame < 4; ++frame) {
    auto& m = *GuestRef<MenuInputRepeat>(kMenuInputRepeat);
    m.currentButtons = in.U32();
    m.newButtons = in.U32();
    m.menuStickX = int32_t(in.U32());
    m.menuStickY = int32_t(in.U32());
    auto& pad = GuestRef<ControllerRecord>(ControllerRecordAddress(0))->channel;
    pad.held = in.U32();
    pad.pressed = in.U32();
    const uint32_t sticks = in.U32();
    pad.analog[14] = uint16_t(sticks);
    pad.analog[15] = uint16_t(sticks >> 16);
    pad.slot = int8_t(in.U8());
    GuestRef<ArcadeScreen>(kArcade)->mode = in.U8();
    const float x = float(int32_t(in.U32())) / 16.0f, y = float(int32_t(in.U32())) / 16.0f;
    RunArcadeScreen(kContext, x, y, 224.0f, 288.0f);
    QueryArcadeScreenValue(kContext, int32_t(in.U32()));
    DrawScreenInset(kHost, x, y, 100.0f, 50.0f, 1.0f, 1.0f, 1.0f, 1.0f, int32_t(in.U32() % 4));
    RunArcadeCorner(kScreen);
  }
  ReleaseArcadeScreen(kArcade);
  return 0;
}
