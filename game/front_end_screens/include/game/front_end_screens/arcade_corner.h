// The emulated arcade machine in the front end: the arcade corner of the
// front-end screen object (a start word that the screen movie sets, a step
// every frame, B to stop, six closing frames after which the score is kept)
// and the arcade screen, a screen object of its own that shows one UI movie
// and draws the machine's picture into the rectangle the movie gives. Both
// start the machine with the kept score of the progress block and write the
// score of a finished game back there. Also the live inset of a screen movie
// (DrawScreenInset, its marked images): the arcade machine's picture (kind
// 2) or a looping movie layer (any other kind). Game thread only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/audio_control/cue_slots.h"
#include "game/draw2d/layer_2d.h"
#include "game/front_end/menu_cues.h"
#include "game/front_end/screen_object.h"
#include "game/system_services/system_services.h"
#include "game/ui_movie_player/movie_control.h"
#include "game/ui_runtime/movie_handles.h"
#include "game/support/guest.h"
#include "game/ui_movie_player/movie_records.h"

namespace rex {
class FunctionTableBuilder;
}

namespace game {

// Other names of the services the corner, the arcade screen and the inset
// use: the menu's sound object and its cue stop, the movie's root callback
// and release, the 2D state object and its quad, the system services.
inline uint32_t MenuSoundObject() { return MenuCueObject(); }
inline constexpr auto* StopSoundObjectCues = &StopGameCues;
inline constexpr auto* SetMovieRootCallback = &SetMovieSoundCallbacks;
inline constexpr auto* ResolveMovieResource = &ReleaseUiMovieHandle;
inline constexpr auto* Draw2dQuadHostPath = &DrawTexturedQuad;
using Draw2dStateObject = TargetSet2d;
using SystemServicesState = SystemServices;

// The arcade corner's step (run every frame by the dispatcher) and its
// start: the machine started in mode 0 with the kept score.
void RunArcadeCorner(uint32_t screen);
void StartArcadeCorner(uint32_t screen);
// Closing frames after which the corner keeps the score and releases the
// machine; the score from which the kept score marks the achievement entry.
inline constexpr int32_t kArcadeClosingFrames = 6;
inline constexpr uint32_t kArcadeAchievementScore = 0x15000;
inline constexpr int32_t kArcadeAchievementEntry = 2;
// The menu cue of the corner's close; the language that starts the machine
// with option 0.
inline constexpr int32_t kArcadeCloseCue = 7;
inline constexpr uint32_t kArcadeOptionOffLanguage = 2;

// The arcade screen: a screen object with one movie slot and host record,
// a mode byte its movie's host operations write, 20 texture entries and two
// value bindings (id 4: the availability word of the progress block).
inline constexpr uint32_t kArcadeScreenTextures = 20;
struct ArcadeScreen {
  ScreenObject base;                           // +0; +52 the slot, +188 finished
  UiMovieHandle slot;                          // +192
  ScreenMovieListener host;                    // +236: +240 the slot, +244 the screen
  uint8_t mode;                                // +248
  uint8_t unused249[3];
  be<uint32_t> textures[kArcadeScreenTextures];  // +252, by texture index
  be<int32_t> valueIds[2];                     // +332
  be<uint32_t> valueTargets[2];                // +340: addresses of the values
  be<uint32_t> lastPicture;                    // +348: the last update's texture, 0 once stopped
};
static_assert(offsetof(ArcadeScreen, base.movieSlots) + 4 * 10 == 52);
static_assert(offsetof(ArcadeScreen, base.resultReady) == 188);
static_assert(offsetof(ArcadeScreen, slot) == 192);
static_assert(offsetof(ArcadeScreen, host) == 236);
static_assert(offsetof(ArcadeScreen, mode) == 248);
static_assert(offsetof(ArcadeScreen, textures) == 252);
static_assert(offsetof(ArcadeScreen, valueIds) == 332);
static_assert(offsetof(ArcadeScreen, valueTargets) == 340);
static_assert(offsetof(ArcadeScreen, lastPicture) == 348);
static_assert(sizeof(ArcadeScreen) == 352);

// The texture list of CreateArcadeScreen: +4 a count, from +8 that many
// entries {name offset from the list's start, texture index, word}. A list
// is read within `kArcadeTextureListLimit` bytes: a count past it binds
// nothing; a name that does not end inside it within 64 bytes, or a
// texture index outside the 20 entries, skips the entry.
struct ArcadeTextureEntry {
  be<uint32_t> nameOffset;
  be<int32_t> textureIndex;
  be<uint32_t> word;
};
static_assert(sizeof(ArcadeTextureEntry) == 12);
inline constexpr uint32_t kArcadeTextureListFirst = 8;
inline constexpr uint32_t kArcadeTextureListLimit = 0x10000;
inline constexpr uint32_t kArcadeTextureNameLimit = 64;
inline constexpr uint32_t kArcadeScreenTextureGroup = 14;
inline constexpr uint32_t kArcadeScreenTextureKey = 0x0A000800;
// The value ids of the screen and what id 3 answers.
inline constexpr int32_t kArcadeAvailabilityId = 4;
inline constexpr int32_t kArcadeConstantId = 3;
// The element whose text (4013002) shows while the mode byte is set.
inline constexpr int32_t kArcadeModeElement = 4013001;
inline constexpr int32_t kArcadeModeText = 4013002;
// The menu input's byte +11 bits that close a screen in mode.
inline constexpr uint8_t kArcadeScreenCloseBits = 0x10 | 0x40;

void CreateArcadeScreen(uint32_t screen, uint32_t movie_resource, uint32_t texture_list);
// context word +8 is the screen; x, y, w, h the movie's rectangle.
void RunArcadeScreen(uint32_t context, float x, float y, float w, float h);
int32_t QueryArcadeScreenValue(uint32_t context, int32_t id);
// The text hook's arguments (as the screens' text hook takes them); 1 when
// the element was drawn here.
uint32_t DrawArcadeScreenText(uint32_t context, uint32_t renderer, uint32_t object, uint32_t record, uint32_t flags,
                              uint32_t size, int32_t id, float x, float y, float red, float green, float blue,
                              float alpha);
void ReleaseArcadeScreen(uint32_t screen);

// The machine's picture and its texels.
inline constexpr int32_t kArcadePictureWidth = 224;
inline constexpr int32_t kArcadePictureHeight = 288;
// The input mask from a stick or a pair of magnitudes (dx right, dy up):
// one direction bit (1 up, 2 down, 4 left, 8 right) when the length is
// above the dead zone, else 0.
inline constexpr float kArcadeDeadZone = 64.0f;
inline constexpr double kArcadeLeftLimit = 2.356194490192345;  // |angle| above it: left
inline constexpr float kArcadeDownLimit = -0.785398163f;       // below it: down
inline constexpr float kArcadeRightLimit = 0.785398163f;       // at most: right; else up
uint32_t ArcadeStickDirection(float dx, float dy);
// A coordinate to whole units toward zero (the 32-bit limit when it does
// not fit), as a float again.
float SnapToWholeUnit(float v);

// The live inset of a screen movie (the host's marked images): the
// rectangle, the tint and the kind (2 the arcade machine).
void DrawScreenInset(uint32_t host, float x, float y, float width, float height, float red, float green, float blue,
                     float alpha, int32_t kind);
inline constexpr int32_t kInsetArcadeKind = 2;
// The movie inset's layer is movie spinItem + 7, sized by this factor, and
// shows rows 72 to 223 of its frames.
inline constexpr int32_t kInsetMovieBase = 7;
inline constexpr float kInsetLayerSizeFactor = 1.0f;
inline constexpr uint16_t kInsetBandTop = 72;
inline constexpr uint16_t kInsetBandBottom = 223;
// The arcade inset's colour value (every channel).
inline constexpr float kInsetArcadeColour = 1.0f;
// 0 after a layer opened, 1 once it plays (one word for every screen).
uint32_t InsetMovieReady();

// The game-state flags the inset reads: the port-to-user table (0xFF: no
// user), the word that adds the machine's pause input, the word that ends
// the inset. Its owner is not built: the block is ours and stays 0 (every
// port user 0, nothing paused or ended) unless a test or host writes it.
struct GameStateFlagBlock {
  uint8_t portUsers[4];
  uint8_t unused4[4];
  be<uint32_t> services;      // +8
  be<int32_t> pauseInput;     // +12: 1 adds 0x4000
  uint8_t unused16[196];
  be<int32_t> endArcadeInset;  // +212: 1 ends the arcade inset
};
static_assert(offsetof(GameStateFlagBlock, pauseInput) == 12);
static_assert(offsetof(GameStateFlagBlock, endArcadeInset) == 212);
uint32_t GameStateFlags();

// The arcade inset's input mask from the first controller record and the
// flag block (buttons, B-less fire button, absent user, magnitudes).
uint32_t ArcadeInsetInput();

void RegisterArcadeCornerRoutines(rex::FunctionTableBuilder& builder);

}  // namespace game
