/*
 * Plays the scene movie through one movie layer and hands its current frame to the renderer as
 * three textures. A single player record holds the layer, a stopped, playing or paused state and a
 * separate hold for the game's pause. Movie trigger instances watch their activation count and
 * start, resume or pause that shared player when the count leaves or returns to 0. The order of
 * calls matters at the end of a scene: close the movie, release the instances, then let go of the
 * layer. When the movie doesn't open the layer stays 0, and the player's operations then return
 * without calling the layer.
 */
#include "game/scene_objects/scene_movie.h"

#include <spdlog/spdlog.h>

#include "game/main_loop/game_run.h"
#include "game/main_loop/main_loop_data.h"
#include "game/render_queue/packet_writers.h"
#include "game/support/class_table.h"
#include "game/support/log.h"
#include "rex/memory/guest_heap.h"
#include "scene_objects_internal.h"

namespace game {

using namespace scene_objects_internal;

namespace {

auto Player(uint32_t player) { return GuestRef<SceneMoviePlayer>(player); }
auto Trigger(uint32_t instance) { return GuestRef<MovieTriggerInstance>(instance); }

// The movie layer operations go through the function table, as the movie
// layers' own calls of the render queue do.
template <auto Fn, typename R = void, typename... Args> R CallTable(Args... args) {
  // The call finds its target by address, so a function used with CallTable also needs its own
  // entry in RegisterSceneMovieRoutines.
  return CallGuest<R>(rex::HostRoutineAddress<Fn>(), args...);
}

// Read afresh for each use; the result is 0 while there is no game object.
uint32_t Renderer() {
  const uint32_t game_object = Load<uint32_t>(kGameObjectPointer);
  return game_object != 0 ? uint32_t(GuestRef<GameObject>(game_object)->renderer) : 0;
}

// Position in the array is the slot number. The guest table is sized from the same
// kInstanceSlotCount, so a new slot means changing the count as well.
constexpr ClassSlot kTriggerInstanceSlots[kInstanceSlotCount] = {
    MakeClassSlot<&UpdateMovieTriggerInstance>(), MakeClassSlot<&InitMovieTriggerInstance>(),
    MakeClassSlot<&ReleaseMovieTriggerInstance>()};
constexpr ClassSlot kTriggerDefinitionSlots[kDefinitionSlotCount] = {
    MakeClassSlot<&RaiseInstanceActivation>(), MakeClassSlot<&BaseDefinitionValue>(),
    MakeClassSlot<&DeleteSceneDefinition>(), MakeClassSlot<&PassThroughMethod>(),
    MakeClassSlot<&StopMovieTriggerDefinition>()};

}  // namespace

void ReleaseMovieLayer(uint32_t owner, uint32_t layer) { CallTable<&CloseMovieLayer>(owner, layer); }
void LoopMovieLayer(uint32_t layer, uint32_t loop) { CallTable<&SetMovieLayerLoop>(layer, loop); }
uint32_t GetMovieLayerTexture(uint32_t layer, uint32_t index) {
  return CallTable<&GetMovieLayerFrameTexture, uint32_t>(layer, index);
}

// Leaves the movie open, looping and stopped, so that nothing plays until a trigger calls
// PlaySceneMovie. A failed open still writes the player's fields, which clears what an earlier
// scene left there.
void OpenSceneMovie(uint32_t player) {
  auto p = Player(player);
  const uint32_t layer = CallTable<&OpenMovieLayer, uint32_t>(SceneMovieLayerOwner, kSceneMovieNumber);
  p->layer = layer;
  p->state = kSceneMovieStopped;
  p->pauseHold = 0;
  if (layer == 0) {
    if (auto* log = CoreLogger()) log->warn("[scene] the scene movie did not open; the scene plays without it");
    return;
  }
  LoopMovieLayer(layer, 1);
  // The scene shows the movie as textures: the layer table does not draw it.
  GuestRef<MovieLayer>(layer)->drawFlag = 0;
  // Brings the layer in line with the stopped state recorded above; PlaySceneMovie relies on that
  // state to choose a start rather than a resume.
  CallTable<&StopMovieLayer>(layer);
}

void CloseSceneMovie(uint32_t player) {
  auto p = Player(player);
  if (p->layer == 0) return;
  // The layer stays the player's until the unload's instance release has
  // stopped it: the layer table deletes a closed layer only once it is idle
  // or finished, which a movie paused at the race's end never is.
  ReleaseMovieLayer(SceneMovieLayerOwner, p->layer);
}

// Only forgets the layer and makes no call on it. It therefore has to come after CloseSceneMovie
// and the instance release, both of which still need the layer number.
void LetGoOfSceneMovie(uint32_t player) {
  auto p = Player(player);
  p->layer = 0;
  p->state = kSceneMovieStopped;
  p->pauseHold = 0;
}

// Unlike StopSceneMovie, this also drops the game pause hold, so the next paused frame takes a new
// one.
void ResetSceneMovie(uint32_t player) {
  auto p = Player(player);
  if (p->layer == 0) return;
  CallTable<&StopMovieLayer>(uint32_t(p->layer));
  p->state = kSceneMovieStopped;
  p->pauseHold = 0;
}

// pauseHold is kept on purpose of order: a hold taken before the stop is still lifted by
// UpdateSceneMovie, which then sends no resume because the state is stopped.
void StopSceneMovie(uint32_t player) {
  auto p = Player(player);
  if (p->layer == 0) return;
  CallTable<&StopMovieLayer>(uint32_t(p->layer));
  p->state = kSceneMovieStopped;
}

// The new state follows the low byte of pause alone, while the layer receives the whole word.
void PauseSceneMovie(uint32_t player, uint32_t pause) {
  auto p = Player(player);
  if (p->layer == 0) return;
  CallTable<&PauseMovieLayer>(uint32_t(p->layer), pause);
  p->state = uint8_t(pause) != 0 ? kSceneMoviePaused : kSceneMoviePlaying;
}

// A stopped movie is started, a paused one is resumed where it stands, and for a playing one the
// call does nothing.
void PlaySceneMovie(uint32_t player) {
  auto p = Player(player);
  if (p->layer == 0) return;
  if (p->state == kSceneMovieStopped) {
    p->state = kSceneMoviePlaying;
    CallTable<&PlayMovieLayer>(uint32_t(p->layer));
  } else if (p->state == kSceneMoviePaused) {
    PauseSceneMovie(player, 0);
  }
}

// The game's pause is kept apart from the movie's state. With a playing movie and paused set for
// ten frames, the first frame sends one pause and sets pauseHold, the next nine send nothing, and
// the first unpaused frame sends one resume.
void UpdateSceneMovie(uint32_t player, uint32_t, uint32_t paused) {
  auto p = Player(player);
  const uint32_t layer = p->layer;
  if (layer == 0) return;
  if (uint8_t(paused) != 0) {
    if (p->pauseHold == 0) {
      p->pauseHold = 1;
      CallTable<&PauseMovieLayer>(layer, 1u);
    }
  } else if (p->pauseHold == 1) {
    p->pauseHold = 0;
    if (p->state != kSceneMovieStopped) CallTable<&PauseMovieLayer>(layer, 0u);
  }
  // The hold doesn't change the state, so a playing movie keeps queueing its textures while the
  // game is paused and its picture stays on screen. The textures have to be queued again on each
  // update.
  if (p->state == kSceneMoviePlaying) {
    const uint32_t t2 = GetMovieLayerTexture(layer, 2);
    const uint32_t t1 = GetMovieLayerTexture(layer, 1);
    const uint32_t t0 = GetMovieLayerTexture(layer, 0);
    CallTable<&QueueMovieTextures>(Renderer(), t0, t1, t2);
  }
}

// --- Type 36 ----------------------------------------------------------------------------

uint32_t MovieTriggerInstanceClassTable() {
  // Allocated on the first call and the same address ever after, with 4 bytes for each slot. The
  // slots are filled by WriteSceneMovieClassTables, which must run before an instance is called
  // through its table.
  static const uint32_t table = rex::memory::AllocateGuestData(4 * kInstanceSlotCount);
  return table;
}
uint32_t MovieTriggerDefinitionClassTable() {
  static const uint32_t table = rex::memory::AllocateGuestData(4 * kDefinitionSlotCount);
  return table;
}

uint32_t ConstructMovieTriggerInstance(uint32_t instance) {
  auto t = Trigger(instance);
  t->base.classTable = MovieTriggerInstanceClassTable();
  t->base.record = 0;
  t->base.activationCount = 0;
  t->shown = 0;
  t->started = 0;
  return instance;
}
// Only puts the class table back; it frees nothing and leaves the movie as it is.
void DestroyMovieTriggerInstance(uint32_t instance) { Trigger(instance)->base.classTable = MovieTriggerInstanceClassTable(); }

void InitMovieTriggerInstance(uint32_t instance, uint32_t record, uint32_t environment) {
  Trigger(instance)->base.record = record;
  ResetMovieTriggerInstance(instance, environment);
}

void ResetMovieTriggerInstance(uint32_t instance, uint32_t) {
  auto t = Trigger(instance);
  // The count is shared between threads, so it is written atomically like its other accesses.
  // Relaxed order is enough, as no other data is published with it.
  StoreGuestWord(instance + offsetof(SceneInstance, activationCount), 0, std::memory_order_relaxed);
  t->shown = 0;
  t->started = 0;
}

// Acts on changes between zero and nonzero, not on the count itself. For counts 0, 2, 1, 0 the
// movie starts at 2, is left alone at 1 and pauses at the last 0.
void UpdateMovieTriggerInstance(uint32_t instance, uint32_t, float) {
  auto t = Trigger(instance);
  const int32_t active = LoadActivationCount(instance);
  if (active != 0 && t->shown == 0) {
    // started survives a pause, so a later activation resumes the movie; only a reset or a new
    // construction clears it.
    if (t->started != 0) {
      PauseSceneMovie(kSceneMoviePlayer, 0);
    } else {
      PlaySceneMovie(kSceneMoviePlayer);
      t->started = 1;
    }
    t->shown = 1;
  } else if (active == 0 && t->shown != 0) {
    PauseSceneMovie(kSceneMoviePlayer, 1);
    t->shown = 0;
  }
}

// The player is shared, so releasing one instance stops the movie for the whole scene. The stop
// reaches the layer only while the player still holds it.
void ReleaseMovieTriggerInstance(uint32_t instance, uint32_t) {
  StopSceneMovie(kSceneMoviePlayer);
  Trigger(instance)->base.record = 0;
}

uint32_t ConstructMovieTriggerDefinition(uint32_t definition, uint32_t record, uint32_t link) {
  return ConstructDerivedDefinition(definition, record, link, MovieTriggerDefinitionClassTable());
}

// Doesn't touch the movie itself: the pause comes from the next instance update that reads a count
// of 0.
void StopMovieTriggerDefinition(uint32_t definition) { LowerInstanceActivation(definition); }

void WriteSceneMovieClassTables() {
  WriteClassTable(MovieTriggerInstanceClassTable(), kTriggerInstanceSlots);
  WriteClassTable(MovieTriggerDefinitionClassTable(), kTriggerDefinitionSlots);
}

// Adds both class tables' methods and the functions behind CallTable, whose calls depend on these
// entries.
void RegisterSceneMovieRoutines(rex::FunctionTableBuilder& builder) {
  RegisterClassTable(builder, kTriggerInstanceSlots);
  RegisterClassTable(builder, kTriggerDefinitionSlots);
  builder.Add(rex::HostRoutineAddress<&OpenMovieLayer>(), &rex::GuestAdapter<&OpenMovieLayer>);
  builder.Add(rex::HostRoutineAddress<&CloseMovieLayer>(), &rex::GuestAdapter<&CloseMovieLayer>);
  builder.Add(rex::HostRoutineAddress<&PlayMovieLayer>(), &rex::GuestAdapter<&PlayMovieLayer>);
  builder.Add(rex::HostRoutineAddress<&StopMovieLayer>(), &rex::GuestAdapter<&StopMovieLayer>);
  builder.Add(rex::HostRoutineAddress<&PauseMovieLayer>(), &rex::GuestAdapter<&PauseMovieLayer>);
  builder.Add(rex::HostRoutineAddress<&SetMovieLayerLoop>(), &rex::GuestAdapter<&SetMovieLayerLoop>);
  builder.Add(rex::HostRoutineAddress<&GetMovieLayerFrameTexture>(), &rex::GuestAdapter<&GetMovieLayerFrameTexture>);
  builder.Add(rex::HostRoutineAddress<&QueueMovieTextures>(), &rex::GuestAdapter<&QueueMovieTextures>);
}

}  // namespace game
