// The arcade corner of the front-end screen object and the arcade screen.
#include "game/front_end_screens/arcade_corner.h"

#include <algorithm>
#include <cmath>
#include <string>

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include "game/achievements/achievement_table.h"
#include "game/arcade_machine/arcade_machine.h"
#include "game/audio_control/cue_slots.h"
#include "game/controllers/controller_globals.h"
#include "game/controllers/controller_record.h"
#include "game/controllers/menu_input.h"
#include "game/draw2d/font_system.h"
#include "game/front_end/menu_cues.h"
#include "game/front_end_screens/front_end_screen.h"
#include "game/render_queue/packet_writers.h"
#include "game/save_data/progress_block.h"
#include "game/scene/texture_registry.h"
#include "game/support/class_table.h"
#include "game/support/log.h"
#include "game/support/once_flag.h"
#include "game/support/system_imports.h"
#include "game/system_services/system_services.h"
#include "game/ui_movie_player/movie_control.h"
#include "game/ui_movie_player/movie_resource.h"
#include "game/ui_runtime/movie_handles.h"
#include "arcade_quad.h"
#include "outside_calls.h"
#include "rex/memory.h"

namespace game {

namespace {

constexpr ClassSlot kArcadeSlots[] = {
    MakeClassSlot<&ArcadeMachineStart>(),   MakeClassSlot<&ArcadeMachineUpdate>(),
    MakeClassSlot<&ReadArcadeRam24>(),      MakeClassSlot<&MarkAchievement>(),
    MakeClassSlot<&QueueSetQueueParam26>(), MakeClassSlot<&QueueSetQueueParam27>(),
};

// Gives the address of a field in the progress block, not its contents; the offset counts bytes.
// CreateArcadeScreen stores such an address, so that a later query loads the value as it then
// stands.
uint32_t ProgressWord(uint32_t offset) { return kProgressBlock + offset; }

void Log(const std::string& line) {
  // The finished line goes in as an argument of "{}", so braces inside it are not taken as format
  // fields. Without a logger the line is dropped.
  if (auto* log = CoreLogger()) log->info("{}", line);
}
// Bad image data is told of once per kind.
void WarnOnce(OnceFlag& said, const char* what) {
  if (!said.First()) return;
  if (auto* log = CoreLogger()) log->warn("{}", what);
}
// A texture name lies inside the list's block and ends within its room.
bool NameEndsInside(uint32_t list, uint32_t offset) {
  // The offset counts from the start of the list. This test has to come first: the subtraction
  // below is unsigned and would wrap to a huge room for an offset past the limit. For an offset
  // three bytes before the limit at most three bytes are read, and one of them must be the
  // terminating zero.
  if (offset >= kArcadeTextureListLimit) return false;
  const uint32_t room = std::min(kArcadeTextureNameLimit, kArcadeTextureListLimit - offset);
  for (uint32_t k = 0; k < room; ++k) {
    if (Load<uint8_t>(list + offset + k) == 0) return true;
  }
  return false;
}
OnceFlag g_arcade_count_said, g_arcade_entry_said;

}  // namespace

// Starts the machine with the kept score, unless a run is already going. The menu's cues are
// stopped before the machine starts. The machine gets 0 as its first argument here and 1 from
// CreateArcadeScreen.
void StartArcadeCorner(uint32_t screen) {
  FrontEndScreen& s = FrontEndAt(screen);
  if (s.arcadeRunning != 0) return;
  Outside<StopSoundObjectCues>(MenuSoundObject());
  const uint32_t language = GuestRef<SystemServicesState>(kSystemServices)->language;
  const uint32_t option = language == kArcadeOptionOffLanguage ? 0u : 1u;
  const uint32_t kept = uint32_t(int32_t(Progress().arcadeScore));
  Outside<&ArcadeMachineStart>(0u, kept, option);
  s.arcadeRunning = 1;
  Log(fmt::format("[arcade] corner started, high score {}", kept));
}

// One step per call of the corner's life, checked in this order: a closing run counts down to its
// teardown, a start request is served, a running game watches for B. The closing branch returns
// early, so a new start cannot overlap the teardown of the old run.
void RunArcadeCorner(uint32_t screen) {
  FrontEndScreen& s = FrontEndAt(screen);
  if (s.arcadeClosing != 0) {
    s.arcadeClosingFrames = s.arcadeClosingFrames + 1;
    // The B press set the count to 0, so the calls before number kArcadeClosingFrames only count
    // and that call does the teardown. The corner still counts as running until then.
    if (s.arcadeClosingFrames < kArcadeClosingFrames) return;
    // The score comes out of the machine, so it is read before ReleaseArcadeMachine below.
    const uint32_t score = Outside<&ReadArcadeRam24>();
    Progress().arcadeScore = int32_t(score);
    // The achievement needs both the score and a sign-in state other than 0 for player 0; the
    // score itself is kept either way.
    if (score >= kArcadeAchievementScore && Outside<&GetPlayerSigninState>(kSystemServices, 0) != 0) {
      Outside<&MarkAchievement>(AwardEntryTable, kArcadeAchievementEntry);
    }
    Outside<&ReleaseArcadeMachine>();
    s.arcadeClosing = 0;
    s.arcadeRunning = 0;
    s.arcadeClosingFrames = 0;
    Log(fmt::format("[arcade] game over, score {} kept", int32_t(Progress().arcadeScore)));
    return;
  }
  // A request that arrives during a run is not cleared here. It stays set through the closing
  // frames and starts a new run on a later call.
  if (s.arcadeStartRequest == 1 && s.arcadeRunning == 0) {
    StartArcadeCorner(screen);
    s.arcadeStartRequest = 0;
    return;
  }
  if (s.arcadeRunning != 1) return;
  // B alone ends the game: B with A, X or Y is another control.
  const uint32_t pressed = GuestRef<ControllerRecord>(ControllerRecordAddress(0))->channel.pressed;
  if ((pressed & record_button::kB) != 0 &&
      (pressed & (record_button::kX | record_button::kY | record_button::kA)) == 0) {
    Outside<&CloseArcadeSoundStream>();
    s.arcadeClosing = 1;
    Outside<&PlayGameCue>(MenuSoundObject(), kArcadeCloseCue, 0);
  }
  // Held at 0 while the game runs, also on the call that sets arcadeClosing, so the closing count
  // starts from nothing.
  s.arcadeClosingFrames = 0;
}

// Turns the stick into exactly one of the four direction bits, or 0 within the dead zone; a
// diagonal gives a single bit, not two. The negated comparison also answers 0 when the length is
// NaN.
uint32_t ArcadeStickDirection(float dx, float dy) {
  if (!(std::sqrt(dx * dx + dy * dy) > kArcadeDeadZone)) return 0;
  const float a = std::atan2(dy, dx);
  // The angle jumps between pi and -pi on this side, so its size is tested to join both ends: a
  // stick at dx -100, dy 0 has the angle pi. It must precede the next test, since angles close to
  // -pi are also below the down limit.
  if (std::fabs(double(a)) > kArcadeLeftLimit) return 0x4;
  if (a < kArcadeDownLimit) return 0x2;
  if (a <= kArcadeRightLimit) return 0x8;
  return 0x1;
}

float SnapToWholeUnit(float v) {
  // Toward zero, saturating at the 32-bit limits; NaN gives the upper one.
  if (v < -2147483648.0f) return -2147483648.0f;
  // Written as a negation so that NaN lands here too. Both limits are tested before the cast
  // because converting a float outside the int32_t range is undefined. Inside the range 3.7 gives
  // 3 and -3.7 gives -3.
  if (!(v < 2147483648.0f)) return float(2147483647);
  return float(int32_t(v));
}

// Builds the screen in a fixed order: the textures are bound first because InstantiateMovie is
// handed the texture array, then the movie handle and host record are linked, then the machine
// starts if the progress block allows it. A texture list of 0 binds no textures.
void CreateArcadeScreen(uint32_t screen, uint32_t movie_resource, uint32_t texture_list) {
  auto a = GuestRef<ArcadeScreen>(screen);
  // The texture list is image data: its count and each entry's name offset
  // are kept inside the list's block, and an index outside the 20 entries
  // is skipped.
  if (texture_list != 0) {
    const uint32_t count = Load<uint32_t>(texture_list + 4);
    // The whole entries that fit between the first entry and the block's limit. A count above it
    // binds nothing at all, rather than the part that fits.
    const uint32_t fit = (kArcadeTextureListLimit - kArcadeTextureListFirst) / sizeof(ArcadeTextureEntry);
    if (count > fit) WarnOnce(g_arcade_count_said, "[front end] an arcade texture list's count runs past its block; no texture is bound");
    for (uint32_t i = 0; count <= fit && i < count; ++i) {
      const auto e = *GuestRef<ArcadeTextureEntry>(texture_list + kArcadeTextureListFirst + uint32_t(sizeof(ArcadeTextureEntry)) * i);
      const uint32_t name_offset = e.nameOffset;
      const int32_t index = e.textureIndex;
      if (!NameEndsInside(texture_list, name_offset) || index < 0 || index >= int32_t(kArcadeScreenTextures)) {
        WarnOnce(g_arcade_entry_said, "[front end] an arcade texture entry outside its list or the 20 textures is skipped");
        continue;
      }
      // The key follows the place in the list, not the texture index, so a skipped entry leaves a
      // gap in the keys. If two entries name the same index, the later one stays in the array.
      a->textures[index] = Outside<&AcquireNamedTexture>(texture_list + name_offset, kArcadeScreenTextureGroup,
                                                         kArcadeScreenTextureKey + i);
    }
  }
  const uint32_t slot = screen + offsetof(ArcadeScreen, slot);
  UiHandleAt(slot)->listener = screen + offsetof(ArcadeScreen, host);
  a->host.handle = slot;
  Outside<&InstantiateMovie>(slot, movie_resource, screen + offsetof(ArcadeScreen, textures), 0u, 0u, 0u, 0u);
  Outside<SetMovieRootCallback>(slot, OnMovieSoundCommandAddress(), 0u);
  a->base.movieSlots[kScreenEmbeddedMovieSlot] = slot;
  a->mode = 0;
  a->host.owner = screen;
  a->valueIds[0] = kArcadeAvailabilityId;
  a->valueIds[1] = 0;
  a->valueTargets[0] = ProgressWord(offsetof(ProgressBlock, arcadeAvailable));
  // RunArcadeScreen and ReleaseArcadeScreen test this same word before they step or release the
  // machine, so it has to keep its state for as long as the screen lives.
  if (Progress().arcadeAvailable != 0) {
    const uint32_t option = CallGuest<uint32_t>(kXGetLanguageAddress) == kArcadeOptionOffLanguage ? 0u : 1u;
    Outside<&ArcadeMachineStart>(1u, uint32_t(int32_t(Progress().arcadeScore)), option);
  }
  a->lastPicture = 0;
  a->base.resultReady = 0;
}

void RunArcadeScreen(uint32_t context, float x, float y, float w, float h) {
  const uint32_t screen = Load<uint32_t>(context + 8);
  auto a = GuestRef<ArcadeScreen>(screen);
  const MenuInputRepeat& input = *GuestRef<MenuInputRepeat>(kMenuInputRepeat);
  const uint32_t buttons = input.currentButtons;
  // The low four bits are the directions, laid out as ArcadeStickDirection returns them, and
  // button bit 0x10 moves to 0x1000. Buttons 0x14 with the stick at 0x8 give 0x100C: pad and stick
  // add up.
  uint32_t m = buttons & 0xF;
  if ((buttons & 0x10) != 0) m |= 0x1000;
  m |= ArcadeStickDirection(float(int32_t(input.menuStickX)), float(int32_t(input.menuStickY)));
  if (Progress().arcadeAvailable != 0) {
    a->lastPicture = Outside<&ArcadeMachineUpdate>(m);
    // A picture of 0 means that the machine has ended: the sound stream is closed, the screen
    // reports its result and the score is kept. Nothing is drawn on this call.
    if (a->lastPicture == 0) {
      Outside<&CloseArcadeSoundStream>();
      a->base.resultReady = 1;
      Progress().arcadeScore = int32_t(Outside<&ReadArcadeRam24>());
    }
    const uint8_t new_low = uint8_t(uint32_t(input.newButtons) & 0xFF);
    if (a->mode != 0 && (new_low & kArcadeScreenCloseBits) != 0) {
      a->base.resultReady = 1;
      Outside<&CloseArcadeSoundStream>();
    }
    const SystemServicesState& services = *GuestRef<SystemServicesState>(kSystemServices);
    // A pending invite ends the screen too, but only in a mode other than 0 and once the system UI
    // is no longer showing.
    if (a->mode != 0 && services.invitePending == 1 && services.systemUiShowing == 0) {
      a->base.resultReady = 1;
      Outside<&CloseArcadeSoundStream>();
    }
  }
  if (a->lastPicture != 0) DrawArcadePicture(x, y, w, h, a->lastPicture);
}

int32_t QueryArcadeScreenValue(uint32_t context, int32_t id) {
  const uint32_t screen = Load<uint32_t>(context + 8);
  auto a = GuestRef<ArcadeScreen>(screen);
  if (id == kArcadeConstantId) return 1;
  int index = -1;
  if (id == a->valueIds[0]) {
    index = 0;
  } else if (id == a->valueIds[1]) {
    index = 1;
  }
  if (index < 0) return 0;
  const uint32_t target = a->valueTargets[index];
  const int32_t v = target != 0 ? Load<int32_t>(target) : 0;
  // Asking for the availability has a side effect: an answer of 0 also marks the screen's result
  // as ready, which ends a screen that has no machine to run.
  if (id == kArcadeAvailabilityId && v == 0) a->base.resultReady = 1;
  return v;
}

uint32_t DrawArcadeScreenText(uint32_t context, uint32_t, uint32_t, uint32_t, uint32_t flags, uint32_t, int32_t id,
                              float x, float y, float red, float green, float blue, float alpha) {
  const uint32_t screen = Load<uint32_t>(context + 8);
  // Only the mode element in a mode other than 0 is drawn here; 0 leaves every other element to
  // the caller.
  if (id != kArcadeModeElement || GuestRef<ArcadeScreen>(screen)->mode == 0) return 0;
  CallGuest(kDrawTextByIdAddress, kFontSystem, x, y, red, green, blue, alpha, int32_t(0), flags, kArcadeModeText);
  return 1;
}

void ReleaseArcadeScreen(uint32_t screen) {
  auto a = GuestRef<ArcadeScreen>(screen);
  // The handles are cleared before their group is unloaded, so the array does not keep handles to
  // textures that are gone.
  for (auto& t : a->textures) t = 0;
  Outside<&UnloadTextureGroup>(kArcadeScreenTextureGroup);
  Outside<ResolveMovieResource>(screen + offsetof(ArcadeScreen, slot));
  if (Progress().arcadeAvailable != 0) Outside<&ReleaseArcadeMachine>();
}

void RegisterArcadeCornerRoutines(rex::FunctionTableBuilder& builder) {
  RegisterClassTable(builder, kArcadeSlots);
  constexpr ClassSlot kScreenSlots[] = {
      MakeClassSlot<&CreateArcadeScreen>(),     MakeClassSlot<&RunArcadeScreen>(),
      MakeClassSlot<&QueryArcadeScreenValue>(), MakeClassSlot<&DrawArcadeScreenText>(),
      MakeClassSlot<&ReleaseArcadeScreen>(),    MakeClassSlot<&DrawScreenInset>(),
  };
  RegisterClassTable(builder, kScreenSlots);
}

}  // namespace game
