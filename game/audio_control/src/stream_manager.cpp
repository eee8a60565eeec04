/*
 * Plays one music track at a time on a single stream slot, either an entry of the slot's stream
 * file or, from kFirstContentTrack on, a file inside a content package. Packages open and close
 * asynchronously, so UpdateStreamManager has to run regularly: it steps the fade, then the package
 * request, then starts a queued track. RequestStreamTrack and StopManagedStream mostly leave marks
 * in the record that a later update acts on. The overlapped record serves both opening and
 * closing, and contentState tells which of them is running.
 */
#include "game/audio_control/stream_manager.h"

#include <spdlog/logger.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "console/content.h"
#include "console/files.h"
#include "console/handles.h"
#include "console/heap.h"
#include "console/crt.h"
#include "game/audio_control/game_audio.h"
#include "game/support/class_table.h"
#include "game/sound/sound_system.h"
#include "game/support/log.h"
#include "game/support/stack_frame.h"
#include "rex/ppc/function_table.h"
#include "rex/ppc/guest_call.h"

namespace game {

namespace {

GuestRef<StreamManagerRecord> Manager(uint32_t manager) { return GuestRef<StreamManagerRecord>(manager); }
uint32_t SlotOf(uint32_t manager) { return manager + uint32_t(offsetof(StreamManagerRecord, slot)); }
uint32_t OverlappedOf(uint32_t manager) { return manager + uint32_t(offsetof(StreamManagerRecord, overlapped)); }
uint32_t FileNameOf(uint32_t manager) { return manager + uint32_t(offsetof(StreamManagerRecord, fileName)); }
// Valid only for tracks from kFirstContentTrack up to, but not including, kTrackLimit;
// OpenStreamContent checks both ends before it comes here.
uint32_t ContentEntry(int32_t track) { return kContentTrackTable + kContentDataSize * uint32_t(track - kFirstContentTrack); }
uint32_t RootNameOf(uint32_t content_record) { return content_record + kContentFileNameOffset; }

// Leaves pendingTrack alone, so a queued track survives the end of the current one and can open in
// the same update. The callers deal with contentRecord themselves.
void ResetTrack(StreamManagerRecord& m) {
  m.paused = 0;
  m.stopWhileOpening = 0;
  m.fadeRemaining = 0;
  m.fadeTotal = 0;
  m.track = -1;
  m.contentState = kContentIdle;
}

// A package's file name that stays inside the package's root: no separator,
// no device colon, no parent step.
bool PlainFileName(std::string_view name) {
  // Two dots are refused anywhere in the name, so a harmless "a..b" is passed over as well.
  return !name.empty() && name.find_first_of("\\/:") == std::string_view::npos && name.find("..") == std::string_view::npos;
}

// Counted without the terminating zero, which is copied in addition.
constexpr uint32_t kMaxContentPath = 255;

}  // namespace

namespace {
constexpr ClassSlot kStreamManagerSlots[] = {MakeClassSlot<&DeleteStreamManager>()};
constexpr ClassSlot kStreamManagerRoutines[] = {MakeClassSlot<&StreamManagerInitialiser>(),
                                                MakeClassSlot<&StreamManagerExitRoutine>()};
}  // namespace

void ConstructStreamManager(uint32_t manager) {
  // The clearing comes first, since it would wipe the -1 marks and the class table address written
  // below.
  std::memset(GuestToHost(manager), 0, sizeof(StreamManagerRecord));
  ResetStreamSlotRecord(SlotOf(manager));
  WriteClassTable(kStreamManagerClass, kStreamManagerSlots);
  Manager(manager)->classTable = kStreamManagerClass;
  Manager(manager)->track = -1;
  Manager(manager)->pendingTrack = -1;
}

void DestroyStreamManager(uint32_t manager) {
  Manager(manager)->classTable = kStreamManagerClass;
  // The slot's destructor does nothing.
}

uint32_t DeleteStreamManager(uint32_t manager, uint32_t flags) {
  DestroyStreamManager(manager);
  // Bit 0 of flags asks for the memory to be released too; the returned address is then no longer
  // usable.
  if ((flags & 1) != 0) console::OperatorDelete(manager);
  return manager;
}

void StreamManagerInitialiser() {
  const uint32_t manager = StreamManager();
  ConstructStreamManager(manager);
  InitStreamManager(manager);
  console::atexit(rex::HostRoutineAddress<&StreamManagerExitRoutine>());
}

// Frees no memory: it calls the destroy step directly, not DeleteStreamManager.
void StreamManagerExitRoutine() { DestroyStreamManager(StreamManager()); }

void RegisterStreamManagerRoutines(rex::FunctionTableBuilder& builder) {
  RegisterClassTable(builder, kStreamManagerSlots);
  RegisterClassTable(builder, kStreamManagerRoutines);
}

void InitStreamManager(uint32_t manager) {
  auto m = Manager(manager);
  m->track = -1;
  m->pendingTrack = -1;
  m->paused = 0;
  m->fadeRemaining = 0;
  m->fadeTotal = 0;
  m->contentState = kContentIdle;
  m->contentRecord = 0;
  m->level = kStreamFullLevel;
  std::memset(m->fileName, 0, sizeof(m->fileName));
  // Needs the tables of WriteStreamFileTables, from which the slot takes its file name.
  SetStreamSlotName(SlotOf(manager), 0, 0);
  if (auto* log = CoreLogger()) log->info("[sound] stream manager started: channel 0, stream file 0");
}

void UpdateStreamManager(uint32_t manager) {
  auto m = Manager(manager);
  // The fade: one frame of it per update.
  if (const int32_t before = m->fadeRemaining; before > 0) {
    m->fadeRemaining = before - kFadeStepMs;
    if (before <= kFadeStepMs) {
      // For a content track the stop leaves the fade fields as they are, so the remainder, which
      // may have gone below zero, is cleared separately.
      StopManagedStream(manager);
      m->fadeRemaining = 0;
    } else {
      const float ratio = float(int32_t(m->fadeRemaining)) / float(int32_t(m->fadeTotal));
      // The level is worked out from the unchanged m->level at each step, so the reductions do not
      // add up. With 750 of 1000 ms left the ratio is 0.75, and the volume is m->level less
      // (kStreamFullLevel - 0.75), but not under the floor.
      const float level = std::max(float(m->level) - (kStreamFullLevel - ratio), kStreamFadeFloor);
      SetStreamSlotVolume(SlotOf(manager), level);
    }
  }
  if (m->track >= kFirstContentTrack) {
    const uint32_t overlapped = OverlappedOf(manager);
    switch (int32_t(m->contentState)) {
      case kContentOpening:
        // Returning here keeps the update from blocking; the result is fetched only once the
        // request is complete. A nonzero result means that the package did not open.
        if (m->overlapped.status == kRequestPending) return;
        if (CallGuest<uint32_t>(console::kXGetOverlappedResultAddress, overlapped, 0u, 1u) != 0) {
          m->contentRecord = 0;
          ResetTrack(*m);
          if (auto* log = CoreLogger()) log->warn("[sound] stream manager: a content track does not open");
        } else if (m->stopWhileOpening == 1) {
          m->stopWhileOpening = 0;
          // The stop came before the package was open, so nothing is played; the next update
          // starts the close.
          m->contentState = kContentCloseRequested;
        } else {
          EnumerateContentFiles(manager, RootNameOf(m->contentRecord), FileNameOf(manager));
          SndStreamPlay(m->slot.channel, FileNameOf(manager), 0);
          // A pause asked for during opening had no stream to act on, so it is applied now.
          if (m->paused == 1) PauseStreamSlotStream(SlotOf(manager));
          // Idle means that no package request is running. The package itself stays open while its
          // file plays, and contentRecord remembers it for the close.
          m->contentState = kContentIdle;
        }
        break;
      case kContentCloseRequested:
        // The stream reads a file of the package, so the package is closed only after the slot has
        // gone idle.
        if (IsStreamSlotIdle(SlotOf(manager)) == 0) return;
        if (m->contentRecord != 0) {
          CallGuest<uint32_t>(console::kXContentCloseAddress, RootNameOf(m->contentRecord), overlapped);
          m->contentState = kContentClosing;
        } else {
          ResetTrack(*m);
        }
        break;
      case kContentClosing:
        if (m->overlapped.status == kRequestPending) return;
        // The result is ignored: the track ends even if the close failed.
        CallGuest<uint32_t>(console::kXGetOverlappedResultAddress, overlapped, 0u, 1u);
        m->contentRecord = 0;
        ResetTrack(*m);
        // EnumerateContentFiles leaves the name untouched when it finds no file, so the old path
        // must not remain for the next package.
        m->fileName[0] = '\0';
        break;
      default:
        break;
    }
  }
  // A close that finished above has set the state to idle, so the queued track opens in this same
  // update.
  if (m->pendingTrack != -1 && m->contentState == kContentIdle) OpenStreamContent(manager, m->pendingTrack);
}

// A track below kFirstContentTrack, or none at all (-1), is finished at once. A content track ends
// over later updates: during opening only a mark is set, otherwise the close is requested. The
// queued track is not dropped.
void StopManagedStream(uint32_t manager) {
  auto m = Manager(manager);
  SndStreamStopAndClose(m->slot.channel);
  if (m->track < kFirstContentTrack) {
    m->paused = 0;
    m->stopWhileOpening = 0;
    m->track = -1;
    m->fadeRemaining = 0;
    m->fadeTotal = 0;
    return;
  }
  const int32_t state = m->contentState;
  if (state == kContentOpening) {
    m->stopWhileOpening = 1;
  } else if (state == kContentIdle || state == kContentCloseRequested) {
    m->contentState = kContentCloseRequested;
  }
  // While closing, the running close ends the track and resets the manager.
}

// A duration of zero or less starts no fade and therefore stops nothing, because the update acts
// only on a remainder above zero.
int32_t StartStreamFadeOut(uint32_t manager, int32_t duration_ms) {
  auto m = Manager(manager);
  m->fadeTotal = duration_ms;
  m->fadeRemaining = duration_ms;
  return 0;
}

int32_t ResumeManagedStream(uint32_t manager) {
  Manager(manager)->paused = 0;
  return ResumeStreamSlotStream(SlotOf(manager));
}

int32_t RequestStreamTrack(uint32_t manager, uint32_t track) {
  // The unsigned comparison also catches -1, which arrives as 0xFFFFFFFF and so works as a stop.
  if (track >= uint32_t(kTrackLimit)) {
    StopManagedStream(manager);
    return -1;
  }
  auto m = Manager(manager);
  if (m->track == -1) return OpenStreamContent(manager, int32_t(track));
  // One track can wait; a later request replaces it. The 0 returned says that it is queued, not
  // that it will open.
  m->pendingTrack = int32_t(track);
  return 0;
}

int32_t OpenStreamContent(uint32_t manager, int32_t track) {
  auto m = Manager(manager);
  m->pendingTrack = -1;
  m->fadeRemaining = 0;
  m->fadeTotal = 0;
  m->track = track;
  // A fade may have left the channel quiet, so the full level is set before the new track starts.
  SetStreamSlotVolume(SlotOf(manager), m->level);
  m->paused = 0;
  m->stopWhileOpening = 0;
  if (track < kFirstContentTrack) return PlayStreamSlot(SlotOf(manager), track);
  if (track >= kTrackLimit) return -1;
  const uint32_t entry = ContentEntry(track);
  if (Load<uint8_t>(RootNameOf(entry)) == 0) return -1;
  m->contentRecord = entry;
  const uint32_t status =
      CallGuest<uint32_t>(console::kXContentCreateAddress, kContentUserNone, RootNameOf(entry),
                          entry, kContentOpenExistingFlags, 0u, 0u, OverlappedOf(manager));
  // A call refused at once leaves the request record as it was: the track
  // is dropped as after a failed open, never polled on an old record.
  if (status != kRequestPending && status != 0) {
    m->contentRecord = 0;
    ResetTrack(*m);
    if (auto* log = CoreLogger()) log->warn("[sound] stream manager: content track {} is refused ({})", track, status);
    return -1;
  }
  m->contentState = kContentOpening;
  return 0;
}

// Writes the path of the first plain file in the package's root to file_name. For root "abc" the
// search pattern is abc:\* and a file x gives abc:\x.
void EnumerateContentFiles(uint32_t, uint32_t root_name, uint32_t file_name) {
  const char* root_text = reinterpret_cast<const char*>(GuestToHost(root_name));
  const std::string root(root_text, strnlen(root_text, console::kMaxContentRootName + 1));
  GuestStackFrame frame;
  const uint32_t pattern = frame.Allocate(uint32_t(root.size()) + 8);
  const std::string wildcard = root + ":\\*";
  std::memcpy(GuestToHost(pattern), wildcard.c_str(), wildcard.size() + 1);
  const uint32_t find = frame.Allocate(sizeof(console::FindData));
  const uint32_t search = console::FindFirstFile(pattern, find);
  if (search == console::kInvalidHandleValue) return;
  const auto data = GuestRef<console::FindData>(find);
  do {
    const std::string_view name(data->fileName, strnlen(data->fileName, console::kMaxPath));
    // In a do-while loop, continue goes to the FindNextFile condition, so skipped names still
    // advance the search.
    if ((uint32_t(data->info.attributes) & console::kFileAttributeDirectory) != 0 || !PlainFileName(name)) continue;
    const std::string full = (root + ":\\" + std::string(name)).substr(0, kMaxContentPath);
    std::memcpy(GuestToHost(file_name), full.c_str(), full.size() + 1);
    break;
  } while (console::FindNextFile(search, find) != 0);
  console::CloseHandle(search);
}

void PauseStreamSlot(uint32_t manager) {
  auto m = Manager(manager);
  m->paused = 1;
  // While a package is opening or closing only the mark is kept.
  if (m->contentState == kContentIdle) PauseStreamSlotStream(SlotOf(manager));
}

uint8_t IsManagedStreamStopped(uint32_t manager) {
  auto m = Manager(manager);
  const int32_t idle = IsStreamSlotIdle(SlotOf(manager));
  // The slot is also idle while a package is still opening or closing, so a content track counts
  // as stopped only when no request is running.
  if (m->track >= kFirstContentTrack) return idle == 1 && m->contentState == kContentIdle ? 1 : 0;
  return uint8_t(idle);
}

}  // namespace game
