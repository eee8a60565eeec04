// The scene movie: one global player that owns the movie layer of the
// loaded scene (opened at load, stepped every frame, reset when layer pair 0
// restarts, closed at unload) and hands the movie's three current frame
// textures to the render side every frame while it plays; and the type 36
// scene objects, movie triggers that let the movie play while a layer holds
// their record and pause it when none does. Game thread, apart from the
// triggers' activation counts (see placed_models.h).
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/scene/ui_movie.h"
#include "game/scene_objects/scene_definitions.h"
#include "game/scene_objects/stamped_positions.h"
#include "game/support/guest.h"
#include "rex/ppc/function_table.h"

namespace game {

enum SceneMovieState : int32_t {
  kSceneMovieStopped = 0,
  kSceneMoviePlaying = 1,
  kSceneMoviePaused = -1,
};

struct SceneMoviePlayer {
  be<int32_t> state;     // SceneMovieState
  uint8_t pauseHold;     // 1 while the player holds the movie paused for a paused update
  uint8_t pad0[3];
  be<uint32_t> layer;    // the movie layer; 0 when opening it failed
};
static_assert(offsetof(SceneMoviePlayer, layer) == 8);
static_assert(sizeof(SceneMoviePlayer) == 12);

// The global player (our own data area) and the owner of the movie layers
// it opens its layer from; the scene movie is the owner's movie 6.
inline constexpr uint32_t kSceneMoviePlayer = kSceneObjectDataBlock + 0x1400;
inline constexpr uint32_t SceneMovieLayerOwner = kMovieLayerTable;
inline constexpr uint32_t kSceneMovieNumber = 6;

// A failed open leaves the player without a layer (logged); every other
// operation then does nothing.
void OpenSceneMovie(uint32_t player);
// Closes the player's layer (the layer table deletes it once it is idle or
// finished); the player keeps it until LetGoOfSceneMovie.
void CloseSceneMovie(uint32_t player);
// The end of the scene's unload, after its instances were released (and
// their release stopped the movie): the player no longer names the layer,
// which the layer table deletes within two frames.
void LetGoOfSceneMovie(uint32_t player);
void ResetSceneMovie(uint32_t player);
void UpdateSceneMovie(uint32_t player, uint32_t frame_counter, uint32_t paused);
void StopSceneMovie(uint32_t player);
void PauseSceneMovie(uint32_t player, uint32_t pause);
void PlaySceneMovie(uint32_t player);

// The movie layer operations the player uses, through the function table.
void ReleaseMovieLayer(uint32_t owner, uint32_t layer);
void LoopMovieLayer(uint32_t layer, uint32_t loop);
uint32_t GetMovieLayerTexture(uint32_t layer, uint32_t index);

// Type 36.
struct MovieTriggerInstance {
  SceneInstance base;
  be<int32_t> shown;    // 1 while this trigger has the movie running
  be<int32_t> started;  // 1 once this trigger has started the movie
};
static_assert(sizeof(MovieTriggerInstance) == 20);

struct MovieTriggerDefinition {
  SceneDefinition base;
};

uint32_t ConstructMovieTriggerInstance(uint32_t instance);
void DestroyMovieTriggerInstance(uint32_t instance);
void InitMovieTriggerInstance(uint32_t instance, uint32_t record, uint32_t environment);
void ResetMovieTriggerInstance(uint32_t instance, uint32_t environment);
void UpdateMovieTriggerInstance(uint32_t instance, uint32_t environment, float time_step);
void ReleaseMovieTriggerInstance(uint32_t instance, uint32_t environment);
uint32_t ConstructMovieTriggerDefinition(uint32_t definition, uint32_t record, uint32_t link);
void StopMovieTriggerDefinition(uint32_t definition);
uint32_t MovieTriggerInstanceClassTable();
uint32_t MovieTriggerDefinitionClassTable();

void WriteSceneMovieClassTables();
void RegisterSceneMovieRoutines(rex::FunctionTableBuilder& builder);

}  // namespace game
