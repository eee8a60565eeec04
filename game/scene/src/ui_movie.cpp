/*
 * Plays movies as layers kept in a small table in guest memory. OpenMovieLayer builds the layer
 * that suits the movie kind and puts it in a free slot; UpdateUiMovie then advances and draws it
 * on each call. Closing is deferred: CloseMovieLayer ends the stream and starts a countdown, and a
 * later update deletes the layer through its class table. The layers share the table's volume, to
 * which each adds its own offset. Numbers, names and the default quad are read from guest memory,
 * so WriteMovieLayerImageData and WriteMovieLayerClassTable have to run before a layer is opened.
 */
#include "game/scene/ui_movie.h"

#include <array>
#include <cstring>
#include <string>

#include <spdlog/spdlog.h>

#include "console/format.h"
#include "console/heap.h"
#include "game/main_loop/game_run.h"
#include "game/main_loop/main_loop_data.h"
#include "game/movie/movie_library.h"
#include "game/movie/movie_player.h"
#include "game/render_queue/packet_writers.h"
#include "game/render_queue/primitive_writers.h"
#include "game/scene/movie_text_layers.h"
#include "game/sound/movie_level.h"
#include "game/support/class_table.h"
#include "game/support/log.h"
#include "game/support/stack_frame.h"
#include "movie_layer_internal.h"
#include "rex/memory.h"

namespace game {

namespace {

using movie_layer::CallSlot;
using movie_layer::GameRenderer;
using movie_layer::SaturatingInt;
using movie_layer::SlotSays;
using movie_layer::Video;
using movie_layer::VideoWord;

// The order is the layout of the class table. CallSlot and SlotSays pick an operation by its
// index, so an entry moved here must move in the kMovieSlot constants too.
constexpr std::array<ClassSlot, 7> kMovieLayerSlotsTable = {
    MakeClassSlot<&DeleteMovieLayer>(),    MakeClassSlot<&DrawMovieLayer>(),       MakeClassSlot<&IsMovieLayerIdle>(),
    MakeClassSlot<&IsMovieLayerWaiting>(), MakeClassSlot<&HasMovieLayerPicture>(), MakeClassSlot<&IsMovieLayerPaused>(),
    MakeClassSlot<&IsMovieLayerFinished>()};

constexpr uint32_t kLayerSize = sizeof(MovieLayer);

GuestRef<MovieLayerTable> Table(uint32_t table) { return GuestRef<MovieLayerTable>(table); }
GuestRef<MovieLayer> Layer(uint32_t layer) { return GuestRef<MovieLayer>(layer); }

// The movie file name of `kind` into `buffer` (288 bytes); false when the
// kind has no name or the name does not fit.
bool FormatMovieName(uint32_t kind, uint32_t buffer) {
  // The kind is tested before the name table is read, because that table holds just
  // kMovieKindCount pointers.
  if (kind >= kMovieKindCount) {
    if (auto* log = CoreLogger()) log->warn("OpenMovieLayer: movie kind {} has no movie name", kind);
    return false;
  }
  const std::array<console::PrintfArg, 3> args{console::PrintfArg(Load<uint32_t>(kMovieNamePrefix)),
                                               console::PrintfArg(Load<uint32_t>(kMovieKindNames + 4 * kind)),
                                               console::PrintfArg(GetMovieDirectory())};
  const std::string name = console::FormatPrintf(rex::ReadGuestString(kMovieNameFormat), args);
  // A name as long as the capacity is refused as well, since the terminating zero needs a byte:
  // 287 characters is the longest that fits in 288.
  if (name.size() >= kMovieNameCapacity) {
    if (auto* log = CoreLogger()) {
      log->warn("OpenMovieLayer: the movie name of kind {} is {} bytes long, more than {}", kind, name.size(),
                kMovieNameCapacity - 1);
    }
    return false;
  }
  rex::WriteGuestString(buffer, name);
  return true;
}

}  // namespace

void WriteMovieLayerClassTable() { WriteClassTable(kMovieLayerClassTable, kMovieLayerSlotsTable); }

void WriteMovieLayerImageData() {
  Store<float>(kMovieOne, 1.0f);
  Store<float>(kMovieVolumeScale, 1.0f);
  Store<float>(kMovieHalf, 0.5f);
  Store<float>(kMovieAlphaScale, 255.0f);
  Store<float>(kMovieVolumeOffset, 0.0f);
  Store<float>(kMovieInitialVolume, 0.0f);
  // The quad's corners and texels start at 0; the layer sits at the centre
  // of a 1280 x 720 screen.
  for (uint32_t i = 0; i < 80; i += 4) Store<uint32_t>(kMovieDefaultQuad + i, 0);
  const float position[4] = {640.0f, 360.0f, 0.0f, 0.0f};
  for (uint32_t i = 0; i < 4; ++i) Store<float>(kMovieDefaultPosition + 4 * i, position[i]);
  // Returns the address just past the terminator, so that texts written one after another lie
  // packed without gaps.
  auto put_text = [](uint32_t at, const char* text) {
    rex::WriteGuestString(at, text);
    return at + uint32_t(std::strlen(text) + 1);
  };
  put_text(kMovieNameFormat, "%s%s%s");
  // The prefix comes first and the kind names follow it. "movies/" takes 8 bytes with its
  // terminator, so the first name lies at kMovieTexts + 8, and "menu.mpg" with its 9 bytes puts
  // the second at + 17.
  uint32_t at = kMovieTexts;
  Store<uint32_t>(kMovieNamePrefix, at);
  at = put_text(at, "movies/");
  static constexpr const char* kNames[kMovieKindCount] = {"menu.mpg",   "subtitled.mpg", "roll_a.mpg",
                                                          "roll_b.mpg", "roll_c.mpg",    "roll_d.mpg",
                                                          "scene_a.mpg", "scene_b.mpg"};
  for (uint32_t kind = 0; kind < kMovieKindCount; ++kind) {
    Store<uint32_t>(kMovieKindNames + 4 * kind, at);
    at = put_text(at, kNames[kind]);
  }
}

// Puts the routines of the class table into the function table, where calls by guest address look
// them up, and then those of the text layers.
void RegisterMovieLayerRoutines(rex::FunctionTableBuilder& builder) {
  RegisterClassTable(builder, kMovieLayerSlotsTable);
  RegisterMovieTextLayerRoutines(builder);
}

// --- Main-loop entry points --------------------------------------------------

void StartUiMovie(uint32_t table, uint32_t device) {
  auto t = Table(table);
  for (uint32_t i = 0; i < kMovieLayerSlots; ++i) {
    t->layers[i] = 0;
    t->countdowns[i] = 0;
  }
  t->volume = Load<float>(kMovieInitialVolume);
  StartMoviePlayer(device);
}

void UpdateUiMovie(uint32_t table) {
  auto t = Table(table);
  for (uint32_t i = 0; i < kMovieLayerSlots; ++i) {
    const uint32_t layer = t->layers[i];
    if (layer == 0 || t->countdowns[i] <= 0) continue;
    // The countdown moves only while the layer is idle or finished, so a movie that is still
    // winding down is not deleted under the player. From 2, the first such update leaves 1 and the
    // second reaches 0 and deletes the layer.
    if (SlotSays(layer, kMovieSlotIdle) || SlotSays(layer, kMovieSlotFinished)) t->countdowns[i] = t->countdowns[i] - 1;
    if (t->countdowns[i] <= 0) {
      // Flag 1 makes the delete operation free the memory too, so the layer must not be touched
      // after this call.
      CallSlot(layer, kMovieSlotDelete, 1u);
      t->layers[i] = 0;
      t->countdowns[i] = 0;
    }
  }
  for (uint32_t i = 0; i < kMovieLayerSlots; ++i) {
    const uint32_t layer = t->layers[i];
    if (layer == 0) continue;
    UpdateMovieLayer(layer);
    // A layer being closed is still updated, which lets it reach the state the countdown waits
    // for, but is no longer drawn. A drawFlag other than 1 also keeps an open layer off the
    // screen.
    if (t->countdowns[i] == 0 && Layer(layer)->drawFlag == 1) CallSlot(layer, kMovieSlotDraw);
  }
  // The server runs once per update, after the layers have been advanced, and not once per layer.
  RunMovieServer();
}

void PollUiMovie(uint32_t table) {
  auto t = Table(table);
  for (uint32_t i = 0; i < kMovieLayerSlots; ++i) {
    if (t->layers[i] != 0) PollMovieLayer(t->layers[i]);
  }
}

void StopUiMovie(uint32_t) { StopMoviePlayer(); }

// --- Layer operations --------------------------------------------------------

uint32_t OpenMovieLayer(uint32_t table, uint32_t kind) {
  auto t = Table(table);
  const float one = Load<float>(kMovieOne);
  const float level = SndGetGroupLevelForMovie();
  // The movie volume falls as the group level rises: with a scale of 1 and a level of 0.25 it is
  // 0.75. It is stored before the layer is built because the constructors and SetMovieLayerVolume
  // read it from the table.
  t->volume = Load<float>(kMovieVolumeScale) * float(one - level);
  GuestStackFrame frame;
  const uint32_t name = frame.Allocate(kMovieNameCapacity);
  if (!FormatMovieName(kind, name)) return 0;
  // Kinds 0 and 1 play with sound; the text rolls and 6 and above are silent.
  uint32_t layer = 0;
  if (kind == 1) {
    layer = console::OperatorNew(sizeof(SubtitleLayer));
    if (layer != 0) ConstructSubtitleLayer(layer, name, 1);
  } else if (kind >= 2 && kind <= 5) {
    // The subtraction turns kinds 2 to 5 into roll numbers 0 to 3.
    layer = console::OperatorNew(sizeof(TextRollLayer));
    if (layer != 0) ConstructTextRollLayer(layer, name, kind - 2, 0);
  } else {
    layer = console::OperatorNew(kLayerSize);
    if (layer != 0) ConstructMovieLayer(layer, name, kind == 0 ? 1 : 0);
  }
  if (layer == 0) return 0;
  // The offset depends on the kind: 0 for kinds 0 and 1, and 1 for the text rolls. Kinds from 6 up
  // keep the one their constructor set.
  if (kind <= 1) {
    SetMovieLayerVolume(layer, Load<float>(kMovieVolumeOffset));
  } else if (kind <= 5) {
    SetMovieLayerVolume(layer, one);
  }
  for (uint32_t i = 0; i < kMovieLayerSlots; ++i) {
    if (t->layers[i] == 0) {
      t->layers[i] = layer;
      return layer;
    }
  }
  // No free slot: nothing would ever service or delete the layer.
  CallSlot(layer, kMovieSlotDelete, 1u);
  return 0;
}

// Only marks the layer for deletion. It keeps its slot and its memory until UpdateUiMovie has
// counted down from 2, and a layer that is not in the table is ignored.
void CloseMovieLayer(uint32_t table, uint32_t layer) {
  auto t = Table(table);
  for (uint32_t i = 0; i < kMovieLayerSlots; ++i) {
    if (t->layers[i] == layer) {
      EndMovieLayerStream(layer);
      t->countdowns[i] = 2;
      return;
    }
  }
}

// Empties the slot without deleting the layer. The destructor calls it, so that the table does not
// keep the address of a layer that is gone.
void RemoveMovieLayer(uint32_t table, uint32_t layer) {
  auto t = Table(table);
  for (uint32_t i = 0; i < kMovieLayerSlots; ++i) {
    if (t->layers[i] == layer) {
      t->layers[i] = 0;
      return;
    }
  }
}

uint32_t PollMovieLayer(uint32_t layer) {
  // The library works on the player handle stored inside the video block, while the play, stop and
  // pause wrappers below pass the address of the block itself.
  MovieLibPoll(Load<uint32_t>(Video(layer) + kVideoHandleOffset));
  return 0;
}
uint32_t EndMovieLayerStream(uint32_t layer) {
  MovieEndStream(Load<uint32_t>(Video(layer) + kVideoHandleOffset));
  return 0;
}
void PlayMovieLayer(uint32_t layer) { PlayMovie(Video(layer)); }
void StopMovieLayer(uint32_t layer) { StopMovie(Video(layer)); }
void PauseMovieLayer(uint32_t layer, uint32_t flag) { PauseMovie(Video(layer), flag); }
void SetMovieLayerLoop(uint32_t layer, uint32_t flag) { SetMovieLoop(Video(layer), flag); }
void UpdateMovieLayer(uint32_t layer) { UpdateMovie(Video(layer)); }
uint32_t GetMovieLayerFrameTexture(uint32_t layer, uint32_t index) { return GetMovieFrameTexture(Video(layer), index); }

// The offset is kept in the layer and added to the shared volume: 0.75 with an offset of 0 sets
// 0.75. A later change of the shared volume reaches this layer only when this is called again.
void SetMovieLayerVolume(uint32_t layer, float offset) {
  Layer(layer)->volumeOffset = offset;
  SetMovieVolume(Video(layer), float(Table(kMovieLayerTable)->volume) + offset);
}

uint32_t ConstructMovieLayer(uint32_t layer, uint32_t name, uint32_t sound) {
  auto l = Layer(layer);
  l->classTable = kMovieLayerClassTable;
  l->drawFlag = 1;
  l->opacity = Load<float>(kMovieOne);
  // Copies the default corners and texels in one run. DrawMovieLayer later writes only the values
  // that depend on the picture, so the zeros copied here remain in the rest.
  for (uint32_t i = 0; i < 80; i += 4) Store<uint32_t>(layer + 288 + i, Load<uint32_t>(kMovieDefaultQuad + i));
  for (uint32_t i = 0; i < 16; i += 4) Store<uint32_t>(layer + 16 + i, Load<uint32_t>(kMovieDefaultPosition + i));
  l->renderer = GameRenderer();
  if (sound == 1) {
    OpenMovieWithSound(Video(layer), name);
  } else {
    OpenMovieSilent(Video(layer), name);
  }
  l->volumeOffset = Load<float>(kMovieInitialVolume);
  SetMovieVolume(Video(layer), Table(kMovieLayerTable)->volume);
  return layer;
}

void DestructMovieLayer(uint32_t layer) {
  // Puts the base class table back first, as a C++ destructor does, so that calls through the
  // table during teardown reach the base operations even for a derived layer.
  Layer(layer)->classTable = kMovieLayerClassTable;
  CloseMovie(Video(layer));
  RemoveMovieLayer(kMovieLayerTable, layer);
}

// --- Virtual operations ------------------------------------------------------

uint32_t DeleteMovieLayer(uint32_t layer, uint32_t flags) {
  DestructMovieLayer(layer);
  if (flags & 1) console::OperatorDelete(layer);
  return layer;
}

void DrawMovieLayer(uint32_t layer) {
  const int32_t state = VideoWord(layer, kVideoStateOffset);
  // Without a picture there is nothing to draw, and these are the two states for which
  // HasMovieLayerPicture answers 1.
  if (state != kVideoPlaying && state != kVideoPausedPicture) return;
  auto l = Layer(layer);
  GuestStackFrame frame;
  const uint32_t matrix = frame.Allocate(64);
  // Builds an identity matrix: the multiples of 5 are the diagonal elements 0, 5, 10 and 15.
  for (uint32_t i = 0; i < 16; ++i) Store<float>(matrix + 4 * i, i % 5 == 0 ? 1.0f : 0.0f);
  QueueDrawVerticesRecord(GameRenderer(), matrix, movie_layer::kMatrixLayerCode);
  const int32_t width = VideoWord(layer, kVideoWidthOffset), height = VideoWord(layer, kVideoHeightOffset);
  const float w = float(width), h = float(height), half = Load<float>(kMovieHalf);
  const float x = l->x, y = l->y;
  // The layer's position is the centre of the picture. At 640, 360 a picture of 1280 x 720 runs
  // from 0, 0 to 1280, 720.
  const float x0 = x - w * half, y0 = y - h * half, x1 = x + w - w * half, y1 = y + h - h * half;
  const float corners[4][2] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
  // Corners are 16 bytes apart and only the first two floats of each are written. They go around
  // the quad, and the texels below follow the same order.
  for (uint32_t i = 0; i < 4; ++i) {
    Store<float>(layer + 288 + 16 * i, corners[i][0]);
    Store<float>(layer + 292 + 16 * i, corners[i][1]);
  }
  // Texels are counted in pixels, not from 0 to 1, with u at 2 * corner and v right after it. The
  // u of corners 0 and 3 and the v of corners 0 and 1 stay 0.
  l->texels[2] = uint16_t(width);   // u of corner 1
  l->texels[4] = uint16_t(width);   // u of corner 2
  l->texels[5] = uint16_t(height);  // v of corner 2
  l->texels[7] = uint16_t(height);  // v of corner 3
  const uint32_t texture2 = GetMovieLayerFrameTexture(layer, 2);
  const uint32_t texture1 = GetMovieLayerFrameTexture(layer, 1);
  const uint32_t texture0 = GetMovieLayerFrameTexture(layer, 0);
  const int32_t alpha = SaturatingInt(float(l->opacity) * Load<float>(kMovieAlphaScale));
  // Alpha goes in the top byte over white: opacity 1 gives 255 and the colour FFFFFFFF, opacity 0
  // gives 00FFFFFF. The mask keeps the low byte and does not clamp, so an opacity of 2 would give
  // 510 and an alpha of FE.
  const uint32_t colour = (uint32_t(alpha) & 0xFF) << 24 | 0x00FFFFFF;
  // Through the function table, where the host counts the command.
  CallGuest(QueueOp11QuadsAddress(), uint32_t(l->renderer), layer + 288, layer + 352, colour, texture0, texture1,
            texture2);
}

// This and the tests below compare the state word of the video block at the moment of the call,
// and UpdateUiMovie reaches this one through the class table.
uint32_t IsMovieLayerIdle(uint32_t layer) { return VideoWord(layer, kVideoStateOffset) == kVideoIdle; }
uint32_t IsMovieLayerWaiting(uint32_t layer) { return VideoWord(layer, kVideoStateOffset) == kVideoStartedPaused; }
uint32_t HasMovieLayerPicture(uint32_t layer) {
  const int32_t state = VideoWord(layer, kVideoStateOffset);
  return state == kVideoPlaying || state == kVideoPausedPicture;
}
uint32_t IsMovieLayerPaused(uint32_t layer) { return VideoWord(layer, kVideoStateOffset) == kVideoPausedPicture; }
uint32_t IsMovieLayerFinished(uint32_t layer) { return VideoWord(layer, kVideoStateOffset) == kVideoFinished; }

}  // namespace game
