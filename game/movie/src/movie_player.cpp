#include "game/movie/movie_player.h"

#include "movie_internal.h"

#include "game/movie_stream/system_stream.h"

#include <cmath>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include "console/audio.h"
#include "game/movie_sound/file_queues.h"
#include "game/movie_sound/file_readers.h"
#include "console/crt.h"
#include "console/heap.h"
#include "game/media_platform/device_layer.h"
#include "game/media_platform/file_root.h"
#include "game/media_platform/media_core.h"
#include "game/media_platform/server_callbacks.h"
#include "game/movie/movie_control.h"
#include "game/movie/movie_globals.h"
#include "game/movie/movie_handle.h"
#include "game/movie/movie_library.h"
#include "game/movie/video_decode_context.h"
#include "game/movie/movie_picture.h"
#include "game/movie/movie_playback.h"
#include "game/movie_stream/least_stream_object.h"
#include "game/movie_stream/playback_end.h"
#include "game/movie_stream/reader_glue.h"
#include "game/movie_stream/stream_glue_calls.h"
#include "game/movie/movie_stages.h"
#include "game/movie_stream/stream_layer.h"
#include "game/scene/texture_registry.h"
#include "game/sound/sound_system.h"
#include "game/support/class_table.h"
#include "game/support/log.h"
#include "game/support/stack_frame.h"
#include "rex/memory.h"

namespace game {

namespace {

// The library's routines reached through guest addresses (error callback,
// message hook, packet callback).
constexpr ClassSlot kMovieRoutines[] = {MakeClassSlot<&MovieLibErrorCallback>(),
                                        MakeClassSlot<&MovieMessageForwarder>(),
                                        MakeClassSlot<&MoviePacketCallback>()};

// The sound-track configuration's words other than the two work buffers:
// channels, sample rate, buffer A's size, bits per sample, buffer B's size.
// The sound track's configuration: a 20,480-byte reader ring with 2,048
// bytes of overhang in sound buffer A, a two-channel output over sound
// buffer B of 33,216 bytes (the buffers' addresses are set per handle).
constexpr int32_t kSoundConfigWords[7] = {20480, 2048, 0, 2, 0, 33216, 0};
constexpr int32_t kOpenWidth = 1280;
constexpr int32_t kOpenHeight = 720;
constexpr int32_t kLoopThreshold = 2000;  // milliseconds into a pass

// The start, the stop and the server run are kept apart: the stop also
// runs on the thread that closes the audio output at the program's exit.
std::mutex g_player_mutex;
bool g_player_started = false;

VideoPlayback& Block(uint32_t block) { return *GuestRef<VideoPlayback>(block); }

// The block operations reach the library only while it runs: at the
// program's exit the library stops on the thread that closes the audio
// output while the game thread may still update its movies.
// The glue's lock, then the movie library's: the background service steps
// the handles under the library lock, so the block operations that read or
// change a handle hold it too.
struct PlayerLocks {
  explicit PlayerLocks(bool& running) : player(g_player_mutex) { running = MovieGlobals()->initialized == 1; }
  std::lock_guard<std::mutex> player;
  LibraryLock library;
};
PlayerLocks LibraryRunning(bool& running) { return PlayerLocks(running); }
// MovieSlotFlags: one byte per movie slot, 1 = in use.
uint8_t* MovieSlotFlags() { return rex::GuestToHost(kMovieSlotFlags); }

std::string NameOf(const VideoPlayback& b) { return std::string(rex::GuestStringView(rex::HostToGuest(b.fileName), 63)); }

// The glue's refusals: state 6 for good, one log line.
void Refuse(VideoPlayback& b, std::string_view name, std::string_view why) {
  b.state = kVideoFailed;
  b.refused = 1;
  if (auto* log = CoreLogger()) log->warn("[movie] {}: {}; not opened", name, why);
}

// Truncation toward zero with saturation, in single precision.
int32_t TruncFloat(float value) { return SaturatingTruncate(double(value)); }

int32_t PlaneExtent(int32_t size, uint32_t plane) {
  return TruncFloat(float(size) * Load<float>(kMoviePlaneScales + 4 * plane));
}

// The six plane buffers and textures at the first picture; false (block in
// state 6, one log line) when one cannot be had.
bool CreatePlanes(VideoPlayback& b) {
  for (uint32_t set = 0; set < 2; ++set) {
    for (uint32_t plane = 0; plane < 3; ++plane) {
      const int32_t w = PlaneExtent(b.pictureWidth, plane), h = PlaneExtent(b.pictureHeight, plane);
      const uint32_t bytes = uint32_t(std::max(0, w)) * uint32_t(std::max(0, h));
      const uint32_t buffer = console::malloc(bytes);
      if (buffer == 0) {
        Refuse(b, NameOf(b), fmt::format("no memory for a plane of {} bytes", bytes));
        return false;
      }
      console::memset(buffer, 0, bytes);
      b.planeBuffers[set][plane] = buffer;
      const uint32_t texture = CreateDynamicTextureByKey(MoviePlaneKey(b.slot, set, plane), uint32_t(w),
                                                         uint32_t(h), kMoviePlaneFormat);
      if (texture == 0) {
        Refuse(b, NameOf(b), fmt::format("plane texture {:08X} could not be created", MoviePlaneKey(b.slot, set, plane)));
        return false;
      }
      b.planeTextures[set][plane] = texture;
    }
  }
  return true;
}

// Copies the picture's planes into the back set, row by row, and queues
// their pixel updates.
void CopyPlanes(VideoPlayback& b, uint32_t frame_address) {
  GuestStackFrame frame;
  const uint32_t planes = frame.Allocate(sizeof(MoviePlanes));
  MovieGetPicturePlanes(frame_address, b.pictureWidth, b.pictureHeight, planes);
  const MoviePlanes& p = *GuestRef<MoviePlanes>(planes);
  const uint32_t set = uint32_t(int32_t(b.backBuffer)) & 1u;
  for (uint32_t plane = 0; plane < 3; ++plane) {
    const int32_t w = PlaneExtent(b.pictureWidth, plane), h = PlaneExtent(b.pictureHeight, plane);
    const uint32_t buffer = b.planeBuffers[set][plane];
    for (int32_t row = 0; row < h; ++row) {
      console::memcpy(buffer + uint32_t(row) * uint32_t(w), p.base[plane] + uint32_t(row) * uint32_t(int32_t(p.pitch[plane])),
                      uint32_t(w));
    }
    QueueTexturePixelUpdate(uint32_t(w), uint32_t(h), b.planeTextures[set][plane], buffer);
  }
}

// `VideoPlayback::endLogged`'s bits: the play's end, and its stream's
// pictures running out.
constexpr int32_t kPlayEndSaid = 1, kStreamEndSaid = 2;

// How far a valid stream's clock has come, in seconds (0 before it runs).
double ClockSeconds(uint32_t stream) {
  GuestStackFrame frame;
  const uint32_t reading = frame.Allocate(8);
  GetAdjustedClockReading(stream, reading, reading + 4);
  const int32_t time = Load<int32_t>(reading), scale = Load<int32_t>(reading + 4);
  return time > 0 && scale > 0 ? double(time) / double(scale) : 0.0;
}

}  // namespace

// The keys follow MovieTextureKeyBase, six per slot.
uint32_t MoviePlaneKey(int32_t slot, uint32_t set, uint32_t plane) {
  return kMovieTextureKeyBase + (uint32_t(slot) * 2 + set) * 3 + plane;
}

void WriteMovieImageData() {
  Store<uint32_t>(kMovieDirectoryText, 0);
  Store<uint32_t>(kMovieServicesConfig, kMovieFileServicePath);
  rex::WriteGuestString(kMovieFileServicePath, kMovieFileServicePathText);
  for (uint32_t i = 0; i < 6; ++i) Store<int32_t>(kMovieWorkerSettings + 4 * i, kMwGameWorkerSettings[i]);
  // The game's library parameters: the refresh rate, 1, 1, then 0.
  Store<float>(kMovieLibInitParamsAddress, kMovieFrameClockRate);
  Store<int32_t>(kMovieLibInitParamsAddress + 4, 1);
  Store<int32_t>(kMovieLibInitParamsAddress + 8, 1);
  for (uint32_t i = 3; i < 8; ++i) Store<int32_t>(kMovieLibInitParamsAddress + 4 * i, 0);
  Store<double>(kMovieRateScale, kMovieRateScaleValue);
  Store<double>(kMovieRateAddend, kMovieRateAddendValue);
  Store<double>(kMovieBufferLevelFactor, kMovieBufferLevelFactorValue);
  // The three create-record templates: the library's stage handler list
  // and no extra track buffers; the set-up writes the rest.
  console::memset(kMovieStreamTemplatesAddress, 0, sizeof(MovieStreamTemplates));
  MovieStreamTemplates& templates = *StreamTemplates();
  for (MovieStreamCreateRecord* record : {&templates.templateKind1, &templates.templateKind2, &templates.templateKind3}) {
    record->words[0] = int32_t(kMovieStageHandlerList);
  }
  for (uint32_t i = 0; i < 7; ++i) templates.soundConfig[i] = kSoundConfigWords[i];
  templates.readHeaderBytesDefault = kMovieReadHeaderBytesDefault;
  // The stream layer's interfaces: the demultiplexer pool.
  console::memset(kMovieStreamInterfaceTable, 0, 15 * 4);
  Store<uint32_t>(kMovieStreamInterfaceTable, kDemuxInterfaceEntry);
  rex::WriteGuestString(kMovieLibraryName, "movie library");
  rex::WriteGuestString(kMovieIdleCallbackName, "movie stream tick");
  rex::WriteGuestString(kMovieControlCallbackName, "movie frame step");
  rex::WriteGuestString(kMovieDecodeCallbackName, "movie background step");
  for (uint32_t plane = 0; plane < 3; ++plane) Store<float>(kMoviePlaneScales + 4 * plane, kMoviePlaneScaleValues[plane]);
  Store<float>(kMovieTimeScale, kMovieTimeScaleValue);
  Store<float>(kMovieRateUnit, kMovieRateUnitValue);
  Store<float>(kMovieGlueVolumeScale, kMovieGlueVolumeScaleValue);
}

void RegisterMovieRoutines(rex::FunctionTableBuilder& builder) {
  RegisterClassTable(builder, kMovieRoutines);
  RegisterMovieStageRoutines(builder);
  RegisterMovieOutputRoutines(builder);
  RegisterVideoContextRoutines(builder);
}

// --- Start, stop, server run ---------------------------------------------------

void StartMoviePlayer(uint32_t) {
  {
    std::lock_guard lock(g_player_mutex);
    if (g_player_started) return;
    MwStartServices(kMovieServicesConfig);
    MwForwardA();
    MwInitializeEntry(0, kMovieWorkerSettings);
    MovieLibInitialize(kMovieLibInitParamsAddress);
    for (uint32_t slot = 0; slot < kMovieSlotCount; ++slot) MovieSlotFlags()[slot] = 0;
    g_player_started = true;
    const std::string_view root = rex::GuestStringView(rex::HostToGuest(FileRoot()->root), kMediaPathLength);
    MwLogMessage(fmt::format("core started: {} workers, {} devices, file root {}{}", MwRunningWorkerCount(),
                             MwRegisteredDeviceCount(), root,
                             root.starts_with("D:") ? " (the game folder)" : ""));
    // The groups whose callback the library's registration kept.
    std::string groups;
    const StreamLayerLocks& locks = *StreamLocks();
    for (const auto& [group, slot] : {std::pair{2, int32_t(locks.idleSlot)}, std::pair{5, int32_t(locks.controlSlot)},
                                      std::pair{6, int32_t(locks.decodeSlot)}}) {
      if (slot >= 0) groups += fmt::format("{}{}", groups.empty() ? "" : ", ", group);
    }
    CoreLogger()->info("[movie] library started: {} handles, callbacks in groups {}", kMovieHandleCount,
                       groups.empty() ? "none" : groups);
  }
  console::AddAudioClosingHandler(&StopMoviePlayer);
}

void StopMoviePlayer() {
  std::lock_guard lock(g_player_mutex);
  if (!g_player_started) return;
  g_player_started = false;
  MovieLibFinalize();
  CoreLogger()->info("[movie] library stopped");
  MwFinalizeEntry();
  MwForwardB();
  MwStopServices();
  MwLogMessage("core stopped");
}

void RunMovieServer() {
  std::lock_guard lock(g_player_mutex);
  if (g_player_started) MwExecuteServer();
}

// --- Block operations -------------------------------------------------------------

void OpenMovieWithSound(uint32_t block, uint32_t file_name) { OpenMovie(block, file_name, 1); }
void OpenMovieSilent(uint32_t block, uint32_t file_name) { OpenMovie(block, file_name, 0); }

void OpenMovie(uint32_t block, uint32_t file_name, uint32_t with_sound) {
  // The new handle's options are set while the service may run.
  LibraryLock lock;
  console::memset(block, 0, sizeof(VideoPlayback));
  VideoPlayback& b = Block(block);
  const std::string_view name =
      file_name != 0 ? rex::GuestStringView(file_name, kMovieFileNameCapacity) : std::string_view();
  if (name.size() >= kMovieFileNameCapacity) {
    Refuse(b, name, "the file name is longer than 63 characters");
    return;
  }
  rex::WriteGuestString(rex::HostToGuest(b.fileName), name);
  b.state = kVideoStarting;
  b.pictureWidth = kOpenWidth;
  b.pictureHeight = kOpenHeight;
  int32_t slot = -1;
  for (uint32_t i = 0; i < kMovieSlotCount && slot < 0; ++i) {
    if (MovieSlotFlags()[i] == 0) slot = int32_t(i);
  }
  if (slot < 0) {
    Refuse(b, name, "all eight movie slots are in use");
    return;
  }
  b.slot = slot;
  MovieSlotFlags()[slot] = 1;
  MovieCreateParams& p = b.createParams;
  p.kind = 1;
  p.maxBitRate = 24'000'000;
  p.width = kOpenWidth;
  p.height = kOpenHeight;
  p.extraPictureBuffers = 2;
  p.readBufferSeconds = 1;
  p.extraTrackMode = 0;
  p.pictureFormat = 0;
  const uint32_t params = rex::HostToGuest(&p);
  p.workMemorySize = MovieCalcWorkSize(params);
  p.workMemory = console::malloc(uint32_t(int32_t(p.workMemorySize)));
  if (p.workMemory == 0) {
    Refuse(b, name, fmt::format("no work memory of {} bytes", int32_t(p.workMemorySize)));
    MovieSlotFlags()[slot] = 0;
    return;
  }
  MwForwardC(1);
  b.handle = MovieCreateHandle(params);
  b.soundOutputMemory = 0;
  if (b.handle == 0) {
    MwForwardC(0);
    Refuse(b, name, "no movie handle");
    console::free(p.workMemory);
    p.workMemory = 0;
    MovieSlotFlags()[slot] = 0;
    return;
  }
  const uint32_t handle = b.handle;
  if (with_sound == 1 && SndGetOutputMode() == 2) {
    const int32_t size = MovieCalcSoundOutputSize();
    b.soundOutputMemory = console::malloc(uint32_t(size));
    if (b.soundOutputMemory != 0) MovieAttachSoundOutput(handle, b.soundOutputMemory, size);
  }
  MovieSetStreamParam(handle, 0);
  MovieEnqueueFile(handle, rex::HostToGuest(b.fileName));
  MovieSetPause(handle, 1);
  MovieStartHandle(handle);
  MovieClearStartFlag(handle);
  MovieSetNoFrameDrop(handle, 1);
  MwForwardC(0);
  if (auto* log = CoreLogger()) {
    log->info("[movie] {}: slot {}, {} bytes of work memory", name, slot,
              Thousands(int32_t(p.workMemorySize)));
  }
}

void CloseMovie(uint32_t block) {
  VideoPlayback& b = Block(block);
  if (b.handle == 0) return;
  bool running = false;
  const auto lock = LibraryRunning(running);
  const uint32_t handle = b.handle;
  if (running && b.soundOutputMemory != 0) MovieDetachSoundOutput(handle);
  console::free(b.soundOutputMemory);
  b.soundOutputMemory = 0;
  if (running) MovieDestroyHandle(handle);
  for (uint32_t set = 0; set < 2; ++set) {
    for (uint32_t plane = 0; plane < 3; ++plane) {
      if (b.planeBuffers[set][plane] == 0) continue;
      ReleaseTextureByKey(MoviePlaneKey(b.slot, set, plane));
      console::free(b.planeBuffers[set][plane]);
      b.planeBuffers[set][plane] = 0;
    }
  }
  console::free(b.createParams.workMemory);
  b.createParams.workMemory = 0;
  MovieSlotFlags()[uint32_t(int32_t(b.slot)) % kMovieSlotCount] = 0;
  b.handle = 0;
  if (auto* log = CoreLogger()) log->info("[movie] {}: closed", NameOf(b));
}

namespace {

// Whether the loop may still queue the file again in this play.
bool LoopMayQueueAgain(const VideoPlayback& b) { return b.loopCount == -1 || b.playCount < b.loopCount; }

// The handle's start flag says more files follow the ones queued: while it
// is set the input does not end once the reader has read what it holds.
// A looping movie keeps it set while its loop may still queue the file (a
// file the reader reads whole long before the pictures reach the loop
// point would otherwise end the input, and the movie would play once); it
// is cleared once the last pass is queued, or the loop is turned off.
void FollowTheLoop(const VideoPlayback& b) {
  if (LoopMayQueueAgain(b)) {
    MovieSetStartFlag(b.handle, 1);
  } else {
    MovieClearStartFlag(b.handle);
  }
}

}  // namespace

void PlayMovie(uint32_t block) {
  bool running = false;
  const auto lock = LibraryRunning(running);
  if (!running) return;
  VideoPlayback& b = Block(block);
  const uint32_t handle = b.handle;
  switch (int32_t(b.state)) {
    case kVideoStarting:
    case kVideoStartedPaused:
      MovieSetPause(handle, 0);
      break;
    case kVideoIdle:
    case kVideoFinished:
      // A queue that ran (it waits, or failed) is stopped first: the start
      // below stops a queue that is not stopped, which drops what it holds,
      // and the file queued for this play would go with it.
      if (handle != 0 && GetHandleState(handle) == 1) {
        if (const uint32_t queue = HandleAt(handle).fileReader; queue != 0 && GetFileQueueState(queue) > 0) {
          StopFileQueue(queue);
        }
      }
      MovieEnqueueFile(handle, rex::HostToGuest(b.fileName));
      MovieStartHandle(handle);
      b.playCount = 0;
      FollowTheLoop(b);
      MovieSetPause(handle, 0);
      b.endLogged = 0;
      b.state = kVideoStarting;
      break;
    default:
      break;
  }
}

void StopMovie(uint32_t block) {
  bool running = false;
  const auto lock = LibraryRunning(running);
  if (!running) return;
  VideoPlayback& b = Block(block);
  MovieStopHandle(b.handle);
  if (b.refused == 0) b.state = kVideoFinished;
}

void PauseMovie(uint32_t block, uint32_t pause) {
  bool running = false;
  const auto lock = LibraryRunning(running);
  if (!running) return;
  const VideoPlayback& b = Block(block);
  const int32_t on = (pause & 0xFF) == 1 ? 1 : 0;
  // A pause or resume while the stream plays stops or restarts its clock:
  // logged with the clock's seconds, so that a reader of the log can place
  // the pictures on the clock across it.
  const uint32_t stream = b.handle != 0 ? HandleAt(b.handle).streamObject : 0;
  if (auto* log = CoreLogger(); log != nullptr && stream != 0 && ValidateStreamHandle(stream) == 0 &&
                                StreamAt(stream).streamState == 4 && MovieIsPaused(b.handle) != on) {
    log->info("[movie] {} {} after {:.2f} s of clock", NameOf(b), on == 1 ? "paused" : "resumed", ClockSeconds(stream));
  }
  MovieSetPause(b.handle, on);
}

void SetMovieLoop(uint32_t block, uint32_t loop) {
  VideoPlayback& b = Block(block);
  b.loopCount = (loop & 0xFF) == 1 ? -1 : 0;
  bool running = false;
  const auto lock = LibraryRunning(running);
  // A started play follows the new loop at once (a stopped one at its
  // next play).
  const bool started = b.state >= kVideoStarting && b.state <= kVideoPausedPicture;
  if (running && b.handle != 0 && b.refused == 0 && started && GetHandleState(b.handle) == 1) FollowTheLoop(b);
}

void SetMovieVolume(uint32_t block, float volume) {
  bool running = false;
  const auto lock = LibraryRunning(running);
  if (running) MovieSetVolume(Block(block).handle, TruncFloat(volume * Load<float>(kMovieGlueVolumeScale)));
}

uint32_t GetMovieFrameTexture(uint32_t block, uint32_t plane) {
  const VideoPlayback& b = Block(block);
  if (plane > 2) return 0;
  return b.planeTextures[1 - (uint32_t(int32_t(b.backBuffer)) & 1u)][plane];
}

uint32_t GetMovieDirectory() { return kMovieDirectoryText; }

// --- Per-frame update -------------------------------------------------------------

namespace {

// How far the stream's clock came, the pictures handed out and the stalls:
// said at the end of a play ("finished") and when a looping movie's file is
// queued again ("queued again"), which a looping movie's log has instead.
void LogMovieClock(const VideoPlayback& b, uint32_t stream, std::string_view what) {
  auto* log = CoreLogger();
  if (log == nullptr || stream == 0 || ValidateStreamHandle(stream) != 0) return;
  const StreamStatistics& st = StatisticsOf(stream);
  log->info("[movie] {} {} after {:.2f} s of clock: {} pictures, {} stalls", NameOf(b), what, ClockSeconds(stream),
            int32_t(st.framesOut), int32_t(st.stallCount));
}
void LogMovieEnd(const VideoPlayback& b, uint32_t stream) { LogMovieClock(b, stream, "finished"); }

// What failed a handle, from what stays recorded: its stream's failure
// (the first error it recorded is kept whatever its state has become
// since: the media core's worker may have moved it on), or its file
// readers' failure.
bool StreamFailed(uint32_t handle) {
  const uint32_t stream = HandleAt(handle).streamObject;
  if (stream == 0) return false;
  return StreamAt(stream).errors.firstError != 0 || (ValidateStreamHandle(stream) == 0 && StreamAt(stream).streamState < 0);
}
bool FileReadFailed(uint32_t handle) {
  const MovieHandle& h = HandleAt(handle);
  return MovieIsReaderFailed(h.fileReader) == 1 || (h.readerOutput != 0 && GetReaderStatus(h.readerOutput) == kReaderFailed);
}

// The end of a play, said once: why, when something failed, else how far
// it came.
void LogPlayEnd(const VideoPlayback& b, uint32_t handle) {
  auto* log = CoreLogger();
  const uint32_t stream = HandleAt(handle).streamObject;
  if (StreamFailed(handle)) {
    if (log != nullptr) {
      log->warn("[movie] {}: its stream failed (error {:08X}): the movie ends", NameOf(b),
                uint32_t(int32_t(StreamAt(stream).errors.firstError)));
    }
  } else if (FileReadFailed(handle)) {
    if (log != nullptr) log->warn("[movie] {}: its file cannot be read: the movie ends", NameOf(b));
  } else {
    LogMovieEnd(b, stream);
  }
}

}  // namespace

void UpdateMovie(uint32_t block) {
  VideoPlayback& b = Block(block);
  const uint32_t handle = b.handle;
  if (handle == 0) return;
  bool running = false;
  const auto lock = LibraryRunning(running);
  if (!running) return;
  GuestStackFrame frame;
  const uint32_t info_address = frame.Allocate(sizeof(MoviePictureInfo));
  console::memset(info_address, 0, sizeof(MoviePictureInfo));
  MovieUpdateHandle(handle, info_address);
  const MoviePictureInfo& info = *GuestRef<MoviePictureInfo>(info_address);
  const bool arrived = info.frameAddress != 0;
  if (arrived) {
    bool copy = b.refused == 0;
    if (copy && b.planeBuffers[0][0] == 0) {
      // The plane sizes come from the first picture, within what the
      // handle was created for.
      if (info.width < 1 || info.height < 1 || info.width > b.createParams.width ||
          info.height > b.createParams.height) {
        Refuse(b, NameOf(b), fmt::format("a picture of {} x {} does not fit {} x {}", int32_t(info.width),
                                          int32_t(info.height), int32_t(b.createParams.width),
                                          int32_t(b.createParams.height)));
        copy = false;
      } else {
        b.pictureWidth = info.width;
        b.pictureHeight = info.height;
        copy = CreatePlanes(b);
      }
    } else if (copy && (info.width != b.pictureWidth || info.height != b.pictureHeight)) {
      if (b.sizeReported == 0) {
        b.sizeReported = 1;
        if (auto* log = CoreLogger()) {
          log->warn("[movie] {}: a picture of {} x {} after pictures of {} x {} is not copied", NameOf(b),
                    int32_t(info.width), int32_t(info.height), int32_t(b.pictureWidth), int32_t(b.pictureHeight));
        }
      }
      copy = false;
    }
    b.frameNumber = info.frameNumber;
    b.position = TruncFloat(float(float(int32_t(info.timeValue)) * Load<float>(kMovieTimeScale)) /
                            float(int32_t(info.timeUnit)));
    if (copy) {
      CopyPlanes(b, info.frameAddress);
      b.backBuffer = 1 - b.backBuffer;
    }
    MovieReturnPicture(handle);
  }
  const int32_t old_state = b.state;
  const int32_t status = MovieGetUserStatus(handle);
  int32_t state = old_state;
  if (b.refused != 0) {
    state = kVideoFailed;
  } else if (status == 0) {
    state = kVideoIdle;
  } else if (status == 1) {
    state = kVideoStarting;
  } else if (status == 2) {
    b.lengthValue = MovieGetLengthValue(handle);
    if (arrived) {
      b.period = TruncFloat(float(float(int32_t(b.lengthValue)) * Load<float>(kMovieTimeScale)) /
                            float(Load<float>(kMovieRateUnit) * float(int32_t(info.rate))));
    }
    const int32_t length = b.lengthValue, period = b.period;
    if (length != 0 && period != 0 && int64_t(b.position) % period >= kLoopThreshold &&
        int64_t(b.previousPosition) % period < kLoopThreshold) {
      if (b.loopCount == -1 || b.playCount < b.loopCount) {
        MovieEnqueueFile(handle, rex::HostToGuest(b.fileName));
        b.playCount += 1;
        LogMovieClock(b, HandleAt(handle).streamObject, "queued again");
        // The last pass is queued: the input ends once it is read.
        if (!LoopMayQueueAgain(b)) MovieClearStartFlag(handle);
      }
    }
    // The stream's pictures have run out (its clock stands from here): said
    // once a play, as the movie's end is reported only when the handle's
    // service next runs, which a pause can hold off.
    const uint32_t stream = HandleAt(handle).streamObject;
    if ((b.endLogged & kStreamEndSaid) == 0 && stream != 0 && ValidateStreamHandle(stream) == 0 &&
        StreamAt(stream).streamState == 6) {
      b.endLogged = b.endLogged | kStreamEndSaid;
      if (auto* log = CoreLogger()) {
        log->info("[movie] {} pictures ended after {:.2f} s of clock", NameOf(b), ClockSeconds(stream));
      }
    }
    if ((old_state == kVideoStarting || old_state == kVideoStartedPaused) && MovieIsPaused(handle) == 1) {
      state = kVideoStartedPaused;
    } else {
      state = MovieIsPaused(handle) == 1 ? kVideoPausedPicture : kVideoPlaying;
    }
  } else if (status == 3) {
    state = MovieIsPaused(handle) == 1 ? kVideoPausedPicture : kVideoFinished;
  } else if (StreamFailed(handle) || FileReadFailed(handle)) {
    // The handle failed by its stream (a picture it cannot decode) or its
    // file (it could not be opened or read): the movie ends at once (a
    // failed movie answers no end query, so its player would wait for it
    // for ever).
    state = kVideoFinished;
  } else {
    state = kVideoFailed;
  }
  if (state == kVideoFinished && (b.endLogged & kPlayEndSaid) == 0) {
    b.endLogged = b.endLogged | kPlayEndSaid;
    LogPlayEnd(b, handle);
  }
  b.state = state;
  b.previousPosition = b.position;
  b.bufferedCount = MovieGetBufferedCount(handle);
}

}  // namespace game
