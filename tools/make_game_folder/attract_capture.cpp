#include "attract_capture.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "console/heap.h"
#include "game/game_flow/flow_stand_ins.h"
#include "game/game_flow/front_end_flow.h"
#include "game/game_flow/game_state.h"
#include "game/game_flow/race_capture.h"
#include "game/hud/coded_streams.h"
#include "game/race/entry_record.h"
#include "game/race/race_records.h"
#include "game_folder.h"
#include "rex/memory.h"

namespace gamefolder {

namespace {

// Guest bytes kept aside and put back when it goes.
class SavedRange {
 public:
  SavedRange(uint32_t address, uint32_t size)
      : address_(address), bytes_(rex::GuestToHost(address), rex::GuestToHost(address) + size) {}
  ~SavedRange() { std::memcpy(rex::GuestToHost(address_), bytes_.data(), bytes_.size()); }
  SavedRange(const SavedRange&) = delete;
  SavedRange& operator=(const SavedRange&) = delete;

 private:
  uint32_t address_;
  std::vector<uint8_t> bytes_;
};

constexpr int32_t kAttractEvent = 1;
constexpr int32_t kAttractCourseKey = 0;
// The player's chase camera after the race's opening.
constexpr int32_t kChaseCamera = 1;
// The set-up word a preset run (the front end's race of a capture) takes
// its length from, in race-mode frames, and the length of event 1's race:
// the race mode's frame at which the race flow's run of it is over.
constexpr uint32_t kSetupPresetLength = 20;
constexpr int32_t kAttractRaceFrames = 1720;

}  // namespace

std::string AttractRaceCapture() {
  rex::InitializeGuestMemory();
  const SavedRange state(game::kGameStateObjectAddress, sizeof(game::GameStateObject));
  const SavedRange codes(game::kStreamCodeTable, game::kStreamCodeTablesEnd - game::kStreamCodeTable);
  const SavedRange order(game::kStreamSymbolOrder, 2 * game::kStreamSymbolCount);
  const SavedRange coder(game::kStreamCoderClassTable, 4);
  game::WriteStreamCodeImageData();
  game::WriteStreamCoderClassTable();

  std::memset(rex::GuestToHost(game::kGameStateObjectAddress), 0, sizeof(game::GameStateObject));
  game::RaceSetup& setup = *rex::GuestRef<game::RaceSetup>(game::kGameStateRaceSetupAddress);
  setup.event.raceKind = 0;
  setup.event.eventKey = kAttractEvent;
  setup.laps = EventLaps(kAttractEvent);
  setup.course.courseKey = kAttractCourseKey;
  rex::Store<int32_t>(game::kGameStateRaceSetupAddress + uint32_t(offsetof(game::RaceSetup, players[0])) + game::kEntryCarKey,
                      game::kFrontEndCarKey);
  setup.cameraView = kChaseCamera;
  rex::Store<int32_t>(game::kGameStateRaceSetupAddress + kSetupPresetLength, kAttractRaceFrames);

  std::string bytes;
  const uint32_t buffer = console::OperatorNewArray(game::kCaptureBufferBytes);
  const uint32_t size_word = console::OperatorNewArray(4);
  if (buffer != 0 && size_word != 0) {
    rex::Store<uint32_t>(size_word, game::kCaptureBufferBytes);
    if (game::WriteRaceCapture(buffer, size_word) == game::kCaptureAccepted) {
      const uint8_t* at = rex::GuestToHost(buffer);
      bytes.assign(reinterpret_cast<const char*>(at), rex::Load<uint32_t>(size_word));
    }
  }
  if (size_word != 0) console::OperatorDeleteArray(size_word);
  if (buffer != 0) console::OperatorDeleteArray(buffer);
  return bytes;
}

}  // namespace gamefolder
