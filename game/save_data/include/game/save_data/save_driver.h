// The save driver: the one place through which the front end saves, checks,
// loads and lists save data. A caller prepares an operation
// (PrepareSaveDataBuffers) and then calls ProcessSaveData once per frame; each
// call does one state's work, starts or polls a storage task, the add-on
// listing or the online transfer, and returns a result code.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/save_data/save_data_area.h"
#include "game/save_data/save_file_names.h"
#include "game/support/guest.h"
#include "rex/ppc/function_table.h"

namespace game {

inline constexpr int kSaveSlotSummaryCount = 100;
inline constexpr uint32_t kSaveSlotSummarySize = 64;

// What a slot list or search says of one slot: summary k describes entry k
// of the storage task's slot table.
struct SaveSlotSummary {
  be<int32_t> kind;         // 2 a slot-set-1 list, 3 a slot-set-2 list or search, -1 unusable
  be<uint32_t> entryIndex;  // the slot table entry (written by the search only)
  be<uint32_t> slotNumber;  // written by the lists only
  be<uint32_t> sizeKB;
  be<uint32_t> year;
  be<uint32_t> month;
  be<uint32_t> day;
  be<uint32_t> inputs[4];   // the entry's bytes +43 to +46
  be<uint32_t> time;        // 1/3000 s
  char playerName[16];
};
static_assert(offsetof(SaveSlotSummary, sizeKB) == 12 && offsetof(SaveSlotSummary, inputs) == 28);
static_assert(offsetof(SaveSlotSummary, time) == 44 && offsetof(SaveSlotSummary, playerName) == 48);
static_assert(sizeof(SaveSlotSummary) == kSaveSlotSummarySize);

// The front-end screens call it SaveDriverState.
struct SaveDriver {
  be<uint32_t> thumbnail;        // a package member's data
  be<uint32_t> thumbnailSize;
  be<uint32_t> mode;             // 0 progress, 1 slot set 1, 2 and 3 slot set 2
  be<uint32_t> operation;        // 0 to 6
  be<uint32_t> flavour;          // a check's: nonzero leads to states 3 and 10
  be<uint32_t> state;            // 0 idle, 1 to 43
  SaveSummary summary;           // the header handed to the storage task
  be<uint32_t> header;           // the header the storage task read back
  be<uint32_t> slotTable;        // the storage task's slot table
  be<uint32_t> stream;           // the current operation's SaveStream
  be<uint32_t> timeStamp;        // of the last progress save since the start
  be<int32_t> progressFigure;
  be<uint32_t> slotInputs[4];    // low bytes to a slot entry's +43 to +46
  be<uint32_t> slotTime;         // 1/3000 s
  be<uint32_t> gameStateWord;    // a slot-set-2 load's or a download's output
  char playerName[16];
  be<int32_t> sizeKB;            // needed, or the found save's
  be<uint32_t> freeKB;
  be<int32_t> firstFreeSlot;     // -1 when the slot table is full
  be<uint32_t> year;             // header read-back: the found save's
  be<uint32_t> month;
  be<uint32_t> day;
  be<int32_t> headerFigure;
  be<uint32_t> headerText[4];
  uint8_t headerPacks[kAddOnPackCount];
  SaveSlotSummary slotSummaries[kSaveSlotSummaryCount];
  be<int32_t> slotSummaryCount;
  be<int32_t> selectedSummary;   // -1 a new slot
  be<int32_t> missingPack;       // with code 8: pack number - 1
  be<uint32_t> transferUser;
  be<uint32_t> transferId;
  be<uint32_t> unused6716;
  be<uint64_t> ownerId;
};
static_assert(sizeof(SaveDriver) == 6728);
static_assert(offsetof(SaveDriver, mode) == 8);
static_assert(offsetof(SaveDriver, flavour) == 16);
static_assert(offsetof(SaveDriver, state) == 20);
static_assert(offsetof(SaveDriver, summary) == 24);
static_assert(offsetof(SaveDriver, header) == 156);
static_assert(offsetof(SaveDriver, slotTable) == 160);
static_assert(offsetof(SaveDriver, stream) == 164);
static_assert(offsetof(SaveDriver, timeStamp) == 168);
static_assert(offsetof(SaveDriver, progressFigure) == 172);
static_assert(offsetof(SaveDriver, slotInputs) == 176);
static_assert(offsetof(SaveDriver, slotTime) == 192);
static_assert(offsetof(SaveDriver, gameStateWord) == 196);
static_assert(offsetof(SaveDriver, playerName) == 200);
static_assert(offsetof(SaveDriver, sizeKB) == 216);
static_assert(offsetof(SaveDriver, freeKB) == 220);
static_assert(offsetof(SaveDriver, firstFreeSlot) == 224);
static_assert(offsetof(SaveDriver, year) == 228);
static_assert(offsetof(SaveDriver, headerFigure) == 240);
static_assert(offsetof(SaveDriver, headerText) == 244);
static_assert(offsetof(SaveDriver, headerPacks) == 260);
static_assert(offsetof(SaveDriver, slotSummaries) == 296);
static_assert(offsetof(SaveDriver, slotSummaryCount) == 6696);
static_assert(offsetof(SaveDriver, selectedSummary) == 6700);
static_assert(offsetof(SaveDriver, missingPack) == 6704);
static_assert(offsetof(SaveDriver, transferUser) == 6708);
static_assert(offsetof(SaveDriver, ownerId) == 6720);
static_assert(kSaveDriverAddress + sizeof(SaveDriver) <= kSaveDataAreaEnd);

// The one driver.
inline constexpr uint32_t SaveDriverObject() { return kSaveDriverAddress; }

// The result codes of ProcessSaveData.
enum SaveDriverCode : uint32_t {
  kSaveNoDevice = 1,
  kSaveDeviceChanged = 3,
  kSaveNoRoom = 4,
  kSaveDamaged = 5,
  kSaveNone = 6,
  kSaveAddOnMissing = 8,
  kSaveChecking = 9,
  kSaveChecked = 10,
  kSaveDeviceFailed = 11,
  kSaveSaving = 12,
  kSaveSaved = 13,
  kSaveSaveFailed = 14,
  kSaveLoading = 15,
  kSaveLoaded = 16,
  kSaveLoadFailed = 17,
  kSaveUploading = 18,
  kSaveUploaded = 19,
  kSaveUploadFailed = 20,
  kSaveDownloading = 21,
  kSaveDownloaded = 22,
  kSaveDownloadFailed = 23,
};
// What a call in state 0 (and in the two states nothing enters) returns: no
// result code.
inline constexpr uint32_t kSaveNoResult = 0;

// Records the mode, operation and flavour, forgets the stream (the storage
// task may still hold its buffer: it is kept until the task lets it go),
// looks the mode's thumbnail up and sets the operation's first state.
void PrepareSaveDataBuffers(uint32_t driver, uint32_t mode, uint32_t operation, uint32_t flavour);
// Records the chosen device and makes the active controller's user the
// console user of the content requests.
void UpdateSaveDataFlags(uint32_t driver, uint32_t device);
// The task's display name: 127 units and the terminator at most (a longer
// text is cut, logged).
void SetStorageTaskDisplayName(uint32_t task, uint32_t text);
// The glyph codes of the game text `text` (a text id of the font's index)
// from its layout (at most 62); nothing for a layout of 32 bytes or fewer or
// a refused one.
void TextToGlyphCodes(uint32_t text, uint32_t codes);
// One state's work; the result code (kSaveNoResult while idle).
uint32_t ProcessSaveData(uint32_t driver);

// The figures a progress save's name shows: whole thousands and a digit of
// the hundreds, capped at 99,999.9.
struct ProgressNameFigures {
  int32_t thousands;
  int32_t hundreds;
};
ProgressNameFigures ProgressFigureParts(int32_t value);
// The progress figure's converted form (times K, truncated, saturated).
int32_t ConvertedProgressFigure(int32_t value);

// Frees the streams that the driver no longer uses and the storage task
// does not hold; ReleaseReaderObject frees the current one.
void ReleaseIdleSaveStreams(uint32_t driver);

void RegisterSaveDriverRoutines(rex::FunctionTableBuilder& builder);

}  // namespace game
