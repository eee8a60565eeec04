// The movie layers: the global table of up to eight open layers that the
// main loop starts, services, polls and stops, the base layer class with its
// drawing of the movie picture, and the layer operations the screens call.
// Game thread only; drawing only writes packets into the renderer's queue.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/support/data_area.h"
#include "game/support/guest.h"

namespace game {

inline constexpr uint32_t kMovieLayerSlots = 8;

// The global table of open layers (the main loop's UiMovieState object).
struct MovieLayerTable {
  be<uint32_t> layers[kMovieLayerSlots];      // 0 = free
  be<int32_t> countdowns[kMovieLayerSlots];   // > 0: closing
  be<float> volume;                           // global movie volume
};
static_assert(sizeof(MovieLayerTable) == 68);

// The base layer (384 bytes); the movie resource is embedded at +32.
struct MovieLayer {
  be<uint32_t> classTable;
  uint8_t unused0[12];
  be<float> x, y;            // screen position
  be<float> defaultRest[2];  // the rest of the default position block
  uint8_t video[244];        // VideoResource
  uint8_t drawFlag;          // 1: the table draws the layer
  uint8_t pad0[3];
  be<float> opacity;
  be<float> volumeOffset;
  uint8_t corners[64];       // four 16-byte corner records: x, y, 8 bytes
  be<uint16_t> texels[8];    // u, v of the four corners
  be<uint32_t> renderer;
  uint8_t unused1[12];
};
static_assert(offsetof(MovieLayer, x) == 16);
static_assert(offsetof(MovieLayer, video) == 32);
static_assert(offsetof(MovieLayer, drawFlag) == 276);
static_assert(offsetof(MovieLayer, opacity) == 280);
static_assert(offsetof(MovieLayer, volumeOffset) == 284);
static_assert(offsetof(MovieLayer, corners) == 288);
static_assert(offsetof(MovieLayer, texels) == 352);
static_assert(offsetof(MovieLayer, renderer) == 368);
static_assert(sizeof(MovieLayer) == 384);
inline constexpr uint32_t kMovieLayerVideo = offsetof(MovieLayer, video);

// Virtual slots of the layer classes.
enum MovieLayerSlot : uint32_t {
  kMovieSlotDelete = 0,
  kMovieSlotDraw = 1,
  kMovieSlotIdle = 2,
  kMovieSlotWaiting = 3,
  kMovieSlotHasPicture = 4,
  kMovieSlotPaused = 5,
  kMovieSlotFinished = 6,
};

// The global table (our scene block).
inline constexpr uint32_t kMovieLayerTable = kSceneDataBlock + 0x8000;

// The layers' data of the image (read-only and initialised data): the
// class table, the floats K_ONE, K_VOL, K_HALF, K_ALPHA, V0 and V_INIT, the
// 80-byte default quad with the 16-byte default position block after it,
// the file-name format (three texts: the prefix, the kind's name, the movie
// directory), the prefix word and the per-kind name table.
inline constexpr uint32_t kMovieLayerClassTable = kSceneImageData + 0x800;
inline constexpr uint32_t kMovieOne = kSceneImageData + 0x840;
inline constexpr uint32_t kMovieVolumeScale = kSceneImageData + 0x844;
inline constexpr uint32_t kMovieHalf = kSceneImageData + 0x848;
inline constexpr uint32_t kMovieAlphaScale = kSceneImageData + 0x84C;
inline constexpr uint32_t kMovieVolumeOffset = kSceneImageData + 0x850;   // V0
inline constexpr uint32_t kMovieInitialVolume = kSceneImageData + 0x854;  // V_INIT
inline constexpr uint32_t kMovieDefaultQuad = kSceneImageData + 0x860;
inline constexpr uint32_t kMovieDefaultPosition = kMovieDefaultQuad + 80;
inline constexpr uint32_t kMovieNameFormat = kSceneImageData + 0x8C0;
inline constexpr uint32_t kMovieNamePrefix = kSceneImageData + 0x8D0;  // a text pointer
inline constexpr uint32_t kMovieKindCount = 8;                          // kinds 0 to 7
inline constexpr uint32_t kMovieKindNames = kSceneImageData + 0x8D4;   // 8 text pointers
inline constexpr uint32_t kMovieTexts = kSceneImageData + 0x900;
inline constexpr uint32_t kMovieLayerImageDataEnd = kSceneImageData + 0xA00;
// The name buffer of OpenMovieLayer.
inline constexpr uint32_t kMovieNameCapacity = 288;

void WriteMovieLayerClassTable();
// Stands in for the constants, default quad and names above.
void WriteMovieLayerImageData();
void RegisterMovieLayerRoutines(rex::FunctionTableBuilder& builder);

// --- Main-loop entry points --------------------------------------------------
// Empties the table, sets the global volume to V_INIT and starts the movie
// player (which ignores the device).
void StartUiMovie(uint32_t table, uint32_t device);
// Close pass (a closing layer that reports idle or finished counts down; at
// 0 it is deleted), service pass (update, draw when open and drawn), then the
// movie server.
void UpdateUiMovie(uint32_t table);
void PollUiMovie(uint32_t table);
void StopUiMovie(uint32_t table);

// --- Layer operations --------------------------------------------------------
// A new layer of `kind` (0 movie with sound, 1 subtitles, 2 to 5 text rolls,
// 6 and 7 silent movie) in the first free slot; 0 when the table is full
// (the layer made is destroyed), the kind has no name or the file name does
// not fit its 288 bytes (logged).
uint32_t OpenMovieLayer(uint32_t table, uint32_t kind);
void CloseMovieLayer(uint32_t table, uint32_t layer);
void RemoveMovieLayer(uint32_t table, uint32_t layer);
uint32_t PollMovieLayer(uint32_t layer);
uint32_t EndMovieLayerStream(uint32_t layer);
void PlayMovieLayer(uint32_t layer);
void StopMovieLayer(uint32_t layer);
void PauseMovieLayer(uint32_t layer, uint32_t flag);
void SetMovieLayerLoop(uint32_t layer, uint32_t flag);
void UpdateMovieLayer(uint32_t layer);
uint32_t GetMovieLayerFrameTexture(uint32_t layer, uint32_t index);
void SetMovieLayerVolume(uint32_t layer, float offset);
uint32_t ConstructMovieLayer(uint32_t layer, uint32_t name, uint32_t sound);
void DestructMovieLayer(uint32_t layer);

// --- Virtual operations of the base class ------------------------------------
uint32_t DeleteMovieLayer(uint32_t layer, uint32_t flags);
void DrawMovieLayer(uint32_t layer);
uint32_t IsMovieLayerIdle(uint32_t layer);
uint32_t IsMovieLayerWaiting(uint32_t layer);
uint32_t HasMovieLayerPicture(uint32_t layer);
uint32_t IsMovieLayerPaused(uint32_t layer);
uint32_t IsMovieLayerFinished(uint32_t layer);

}  // namespace game
