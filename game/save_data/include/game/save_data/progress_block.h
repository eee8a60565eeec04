// The saved progress and settings block (ProgressBlock): one global of at
// least 7,816 bytes in the save layer's data area. The fields the game run
// uses are named here; the save layer lays out the rest.
#pragma once

#include <cstdint>

#include "game/save_data/add_on_content_list.h"
#include "game/support/data_area.h"

namespace game {

inline constexpr uint32_t kProgressBlock = kSaveDataBlock + 0x5000;
inline constexpr uint32_t kProgressBlockSize = 0x2000;
static_assert(kProgressBlock >= kAddOnContentList + sizeof(AddOnContentList));
static_assert(kProgressBlock + kProgressBlockSize <= kSaveDataBlock + kOwnDataBlockSize);

// The race type (0 to 5) that the front end turns into a flow mode.
inline constexpr uint32_t kProgressRaceTypeOffset = 36;
// Seconds of play: one more every 60 updates (UpdateFrame).
inline constexpr uint32_t kPlayTimeSecondsOffset = 1212;
inline constexpr uint32_t kPlayTimeSeconds = kProgressBlock + kPlayTimeSecondsOffset;

// The car unlock words: a car record's unlock index selects one (0: the car
// is locked).
inline constexpr uint32_t kCarUnlockWordsOffset = 7616;
inline constexpr uint32_t kCarUnlockWordCount = 50;
inline constexpr uint32_t kCarUnlockWords = kProgressBlock + kCarUnlockWordsOffset;
static_assert(kCarUnlockWordsOffset + 4 * kCarUnlockWordCount <= kProgressBlockSize);

// The progress word that makes the music track of group 3 with the second
// word 6 playable (when positive).
inline constexpr uint32_t kMusicProgressWordOffset = 6112;
inline constexpr uint32_t kMusicProgressWord = kProgressBlock + kMusicProgressWordOffset;

// The global save record (GlobalSaveRecord; the save layer lays out the
// rest): from its byte 48 on, the availability bytes of the group-4 music
// tracks, indexed by a track's availability index (0 leaves it out).
inline constexpr uint32_t kGlobalSaveRecord = kSaveDataBlock + 0x8000;
inline constexpr uint32_t kGlobalSaveRecordSize = 0x1000;
inline constexpr uint32_t kMusicAvailabilityBytesOffset = 48;

}  // namespace game
