/*
 * Runs saves, loads, slot listings, searches and online transfers as a state machine spread over
 * repeated calls. PrepareSaveDataBuffers picks the first state from a mode and an operation;
 * ProcessSaveData then does one step per call and returns a progress code until an end step sets
 * state 0 and gives the result. A typical operation builds a stream of records, describes it to
 * the one shared storage task, submits a task kind and polls it in the next state. Driver, task,
 * add-on list and transfer block live in guest memory and carry the state between calls.
 */
#include "game/save_data/save_driver.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <spdlog/spdlog.h>

#include "console/format.h"
#include "console/heap.h"
#include "game/achievements/achievement_table.h"
#include "game/controllers/controller_record.h"
#include "game/data_tables/language.h"
#include "game/draw2d/font_system.h"
#include "game/game_flow/game_state.h"
#include "game/main_loop/game_run.h"
#include "game/main_loop/main_loop_data.h"
#include "game/packages/package_objects.h"
#include "game/save_data/add_on_content_list.h"
#include "game/save_data/online_transfer.h"
#include "game/save_data/progress_block.h"
#include "game/save_data/progress_record.h"
#include "game/save_data/save_slot_stand_ins.h"
#include "game/save_data/save_stream.h"
#include "game/save_data/storage_task.h"
#include "game/support/log.h"
#include "game/support/stack_frame.h"

namespace game {

namespace {

GuestRef<SaveDriver> Driver(uint32_t driver) { return GuestRef<SaveDriver>(driver); }
GuestRef<StorageTask> Task() { return GuestRef<StorageTask>(StorageTaskObject()); }

constexpr uint32_t kDisplayNameScratchUnits = 256;
constexpr uint32_t kGlyphScratchSize = 1024;
constexpr uint32_t kGlyphHeaderSize = 32;
constexpr uint32_t kGlyphRecordSize = 16;
constexpr uint32_t kGlyphCodeOffset = 12;
constexpr uint32_t kTaskNameUnits = 128;
constexpr int32_t kShownFigureLimit = 100000000;
constexpr int32_t kShownFigureCap = 99999999;
constexpr uint32_t kSlotLoadBytes = kSaveStreamCapacity;

// The user of the active controller (mapped through the claim table while
// player 1's record follows claims); with no active controller the one
// player 1 last used, else user 0, so that a save never goes to no user.
int32_t ActiveControllerUser() {
  const int32_t user = SlotController(0);
  if (user >= 0) return user;
  const int32_t remembered = GuestRef<ControllerRecord>(ControllerRecordAddress(0))->channel.rememberedPad;
  return remembered >= 0 ? remembered : 0;
}

// Ends the operation and passes the code through, so that a step can finish in one return. With
// state 0 the next ProcessSaveData call gives kSaveNoResult, so the caller sees the result code
// once and has to keep it.
uint32_t Idle(GuestRef<SaveDriver> d, uint32_t code) {
  d->state = 0;
  return code;
}

// The retired streams: earlier operations' streams that the driver no
// longer uses; one is freed once the storage task does not hold its buffer.
constexpr int kRetiredStreamCount = 4;
GuestRef<be<uint32_t>> Retired() { return GuestRef<be<uint32_t>>(kRetiredSaveStreams); }

bool TaskHoldsStream(uint32_t stream) {
  // The data address counts only while a task kind is set; without that test a leftover address
  // from a finished task could keep a stream from being freed.
  auto t = Task();
  return t->kind != 0 && t->data == GuestRef<SaveStream>(stream)->buffer;
}

void FreeStream(uint32_t stream) {
  if (stream == 0) return;
  DeleteReaderObject(stream, 1);
}

void Retire(uint32_t stream) {
  if (stream == 0) return;
  for (int k = 0; k < kRetiredStreamCount; ++k) {
    if (Retired()[k] == 0) {
      Retired()[k] = stream;
      return;
    }
  }
  // No room: the oldest is dropped from the list (the task holds at most
  // one buffer, so the others are free).
  FreeStream(Retired()[0]);
  for (int k = 1; k < kRetiredStreamCount; ++k) Retired()[k - 1] = uint32_t(Retired()[k]);
  Retired()[kRetiredStreamCount - 1] = stream;
}

// New stream: 512 KiB of zeros, no records; false (logged) when the heap
// has no room.
bool NewStream(GuestRef<SaveDriver> d) {
  // The old stream is put away and the pointer cleared before the allocation. If the heap has no
  // room, the driver is then left without a stream, not with one that is also in the retired list
  // and could be freed twice.
  Retire(d->stream);
  d->stream = 0;
  const uint32_t stream = console::OperatorNew(kSaveStreamSize);
  // The buffer is asked for only when the stream object was allocated, so a zero buffer covers
  // both failures and at most the object has to be given back.
  const uint32_t buffer = stream != 0 ? console::OperatorNewArray(kSaveStreamCapacity) : 0;
  if (buffer == 0) {
    if (stream != 0) console::OperatorDelete(stream);
    if (auto* log = CoreLogger()) log->error("[save] no memory for a save stream: the operation ends");
    return false;
  }
  std::memset(GuestToHost(buffer), 0, kSaveStreamCapacity);
  InitSaveStream(stream, buffer, kSaveStreamCapacity);
  d->stream = stream;
  return true;
}

// Hands over the address of the stream's own buffer, not a copy. The stream must therefore outlive
// the task, and TaskHoldsStream recognises it by this same address. A thumbnail of 0 is passed
// where there is no picture to store, as in the loads.
void TaskSetUp(GuestRef<SaveDriver> d, uint32_t size, uint32_t thumbnail) {
  auto t = Task();
  t->data = GuestRef<SaveStream>(d->stream)->buffer;
  t->dataSize = size;
  t->thumbnail = thumbnail;
  t->thumbnailSize = d->thumbnailSize;
}

uint32_t StreamSize(GuestRef<SaveDriver> d) { return SaveRecordListC(d->stream); }

void HandOverSummary(GuestRef<SaveDriver> d) { std::memcpy(&Task()->toWrite, &d->summary, sizeof(SaveSummary)); }

// The flag ladder's first two rungs: 1 without a device, 11 when the task
// failed on it, else 0.
uint32_t DeviceLadder() {
  const uint32_t task = StorageTaskObject();
  if (StorageTaskGet301(task) != 0) return kSaveNoDevice;
  if (StorageTaskGet302(task) != 0) return kSaveDeviceFailed;
  return 0;
}

void StoreSpaceFigures(GuestRef<SaveDriver> d) {
  d->freeKB = GetDeviceFreeKB();
  d->sizeKB = GetSaveSizeKB(StorageTaskObject());
}

uint32_t FoundHeader() { return StorageTaskObject() + offsetof(StorageTask, found); }

void ReadHeaderBack(GuestRef<SaveDriver> d) {
  // The header is an address inside the storage task and follows whatever the task puts there
  // later; the fields filled below are copies that stay.
  d->header = FoundHeader();
  const SaveSummary& h = Task()->found;
  d->year = uint32_t(h.year);
  d->month = h.month;
  d->day = h.day;
  d->headerFigure = int32_t(uint32_t(h.second));
  for (int k = 0; k < 4; ++k) {
    uint32_t word = 0;
    std::memcpy(&word, h.text + 4 * k, 4);
    // The first character ends up in the top byte: "ABCD" loads as 0x44434241 on a little-endian
    // host, and the swap makes it 0x41424344.
    d->headerText[k] = __builtin_bswap32(word);
  }
  std::memcpy(d->headerPacks, h.packs, sizeof(d->headerPacks));
}

void SetName(uint32_t text) { SetStorageTaskDisplayName(StorageTaskObject(), text); }

uint32_t ProgressTitle() {
  const int32_t language = GetGameLanguage();
  // A language outside the table falls back to entry 1, the English title, so that no address
  // beyond the table is formed.
  return kProgressTitles + kProgressTitleRoom * uint32_t(language >= 0 && language < kSaveLanguageCount ? language : 1);
}

// The plain form: the progress title and the figure twice.
void PlainProgressName(GuestRef<SaveDriver> d) {
  // Both name forms share this scratch buffer. That works because SetName copies the text into the
  // task before the function returns.
  console::swprintf(kDisplayNameScratch, kDisplayNameScratchUnits, kProgressPlainFormat, ProgressTitle(),
                    int32_t(d->progressFigure), int32_t(d->progressFigure));
  SetName(kDisplayNameScratch);
}

void FiguresProgressName(GuestRef<SaveDriver> d) {
  const int32_t v = d->progressFigure;
  const ProgressNameFigures shown = ProgressFigureParts(v);
  // Digits are cut, not rounded. A figure of 12345 splits into 12 and 3; multiplied by 0.621371 it
  // becomes 7670, which splits into 7 and 6. In English the name reads "Progress 12.3 km / 7.6
  // mi".
  const ProgressNameFigures converted = ProgressFigureParts(ConvertedProgressFigure(v));
  const int32_t language = GetGameLanguage();
  const uint32_t format =
      kProgressFiguresFormats + kProgressFormatRoom * uint32_t(language >= 0 && language < kSaveLanguageCount ? language : 1);
  console::swprintf(kDisplayNameScratch, kDisplayNameScratchUnits, format, ProgressTitle(), shown.thousands,
                    shown.hundreds, converted.thousands, converted.hundreds);
  SetName(kDisplayNameScratch);
}

uint32_t SlotSetTitle(int set) { return set == 1 ? kSlotSet1Title : kSlotSet2Title; }

void SlotPlainName(int set) { SetName(SlotSetTitle(set)); }

// The new slot entry (or a search's entry) from the slot inputs.
void BuildSlotEntry(GuestRef<SaveDriver> d) {
  SaveSlotEntry& e = Task()->preparedSlot;
  // values[0] has no input and stays 0 from this memset. The inputs below are narrowed to one byte
  // each, and the last text byte is forced to 0 because the copied name may fill the whole field.
  std::memset(&e, 0, sizeof(e));
  e.values[1] = uint8_t(d->slotInputs[0]);
  e.values[2] = uint8_t(d->slotInputs[1]);
  e.values[3] = uint8_t(d->slotInputs[2]);
  e.packedValue = uint8_t(d->slotInputs[3]);
  e.word = d->slotTime;
  std::memcpy(e.text, d->playerName, sizeof(e.text));
  e.text[sizeof(e.text) - 1] = 0;
}

// A summary index the list holds.
bool ListedSummary(GuestRef<SaveDriver> d, int32_t index) {
  return index >= 0 && index < kSaveSlotSummaryCount && index < d->slotSummaryCount;
}

// The task's slot index for a slot save: a new slot (none selected) needs a
// free one; over a slot, the selected summary's index (its table entry),
// which the list must hold. False when neither can be.
bool ChooseSlot(GuestRef<SaveDriver> d) {
  if (d->selectedSummary < 0) {
    // The search only proves that a free slot exists. Its index is not kept: the task is given
    // kNewSlotPosition.
    if (FindFreeSaveSlot(StorageTaskObject()) < 0) return false;
    Task()->slotPosition = kNewSlotPosition;
  } else {
    if (!ListedSummary(d, d->selectedSummary)) return false;
    Task()->slotPosition = d->selectedSummary;
  }
  return true;
}

void StoreSlotListing(GuestRef<SaveDriver> d) {
  d->slotTable = StorageTaskObject() + offsetof(StorageTask, slots);
  StoreSpaceFigures(d);
  d->slotSummaryCount = Task()->slotCount;
  d->firstFreeSlot = FindFreeSaveSlot(StorageTaskObject());
}

// The next state has to be one that runs the task, such as 2, 7, 15 or 18, since the submission
// alone does not carry the work through.
uint32_t Submit(GuestRef<SaveDriver> d, uint32_t kind, uint32_t next, uint32_t code) {
  SubmitStorageTask(StorageTaskObject(), kind);
  d->state = next;
  return code;
}

// A load's end: the task's failure, else the records read back (a failed
// read ends the operation: a repeat would read on from where it stopped).
uint32_t FinishLoad(GuestRef<SaveDriver> d, bool progress) {
  if (RunStorageTask(StorageTaskObject()) != 1) return kSaveLoading;
  // The failure is judged before the records are read, so a buffer that the task did not fill
  // properly is not parsed. Flag 305 separates a damaged save from other failures.
  if (Task()->failed != 0) return Idle(d, StorageTaskGet305(StorageTaskObject()) != 0 ? kSaveDamaged : kSaveLoadFailed);
  // Slot loads pass false and leave the player name and the size figures as they are; these come
  // from the progress save's header alone.
  if (progress) {
    d->header = FoundHeader();
    std::memcpy(d->playerName, Task()->found.text, sizeof(d->playerName));
    d->freeKB = GetDeviceFreeKB();
    // The step through uint16_t keeps a size above 32767 positive: 40000 stays 40000.
    d->sizeKB = int32_t(uint16_t(Task()->found.sizeKB));
  }
  if (SaveRecordListB(d->stream) != 0) {
    if (auto* log = CoreLogger()) log->warn("[save] the loaded save's records could not be read back");
    return Idle(d, kSaveDamaged);
  }
  return Idle(d, kSaveLoaded);
}

uint32_t FinishSave(GuestRef<SaveDriver> d) {
  if (RunStorageTask(StorageTaskObject()) != 1) return kSaveSaving;
  return Idle(d, Task()->failed == 0 ? kSaveSaved : kSaveSaveFailed);
}

// States 1 and 8: the check's start.
uint32_t StartCheck(GuestRef<SaveDriver> d, uint32_t next) {
  d->summary.first = d->timeStamp;
  if (!NewStream(d)) return Idle(d, kSaveDeviceFailed);
  // The record is added but not written into the stream: the check needs a size from StreamSize,
  // not the record's bytes.
  AddSaveRecord(d->stream, kProgressRecord);
  PlainProgressName(d);
  TaskSetUp(d, StreamSize(d), d->thumbnail);
  HandOverSummary(d);
  return Submit(d, 3, next, kSaveChecking);
}

void StartAddOnTest(GuestRef<SaveDriver> d) {
  // The order matters: ResetSaveRecordB refuses to start while the list's state is not 0, so
  // ResetSaveRecordA has to clear it first. SaveDataFileStep then finds state 1 and starts the
  // listing.
  ResetSaveRecordA(kAddOnContentList, ActiveControllerUser());
  ResetSaveRecordB(kAddOnContentList);
  d->state = 12;
}

uint32_t AddOnTest(GuestRef<SaveDriver> d) {
  if (SaveDataFileStep(kAddOnContentList) != 1) return kSaveChecking;
  ReadHeaderBack(d);
  d->freeKB = GetDeviceFreeKB();
  d->sizeKB = int32_t(uint16_t(Task()->found.sizeKB));
  const AddOnContentList& list = *GuestRef<AddOnContentList>(kAddOnContentList);
  // The test stops at the lowest missing pack. If the header marks packs 2 and 5 and neither is
  // present, missingPack becomes 2 and 5 is not reported. The index is one less than the number in
  // the package's name, so 2 belongs to "03".
  for (int i = 0; i < kAddOnPackCount; ++i) {
    if (d->headerPacks[i] == 1 && list.packPresent[i] == 0) {
      d->missingPack = i;
      return Idle(d, kSaveAddOnMissing);
    }
  }
  return Idle(d, kSaveChecked);
}

void FillProgressSummary(GuestRef<SaveDriver> d) {
  SaveSummary& s = d->summary;
  s.first = d->timeStamp;
  s.second = uint32_t(int32_t(d->progressFigure));
  std::memcpy(s.text, d->playerName, sizeof(s.text));
  s.text[sizeof(s.text) - 1] = 0;
  // No listing is started for a save: the flags are copied as the last add-on listing or reset
  // left them.
  std::memcpy(s.packs, GuestRef<AddOnContentList>(kAddOnContentList)->packPresent, sizeof(s.packs));
}

// The transfer's request: the user, the item's value and name, the stream's
// buffer and the byte count (to send, or the buffer's capacity).
void FillTransfer(GuestRef<SaveDriver> d, uint32_t count) {
  auto t = GuestRef<OnlineTransfer>(kOnlineTransferAddress);
  t->user = uint32_t(d->transferUser);
  t->itemValue = uint32_t(d->transferId);
  std::memset(t->itemName, 0, sizeof(t->itemName));
  // The loop stops one unit short of the room, and the memset before it leaves that last unit 0,
  // so the name is terminated even when it is cut.
  for (uint32_t i = 0; i < kOnlineTransferItemNameRoom / 2 - 1; ++i) {
    const uint16_t unit = Load<uint16_t>(kOnlineTransferItemName + 2 * i);
    if (unit == 0) break;
    t->itemName[i] = unit;
  }
  t->buffer = GuestRef<SaveStream>(d->stream)->buffer;
  t->count = count;
}

// A record stream and its one record, written.
bool WrittenRaceDataStream(GuestRef<SaveDriver> d) {
  if (!NewStream(d)) return false;
  AddSaveRecord(d->stream, kRaceDataRecordAddress);
  SaveRecordListA(d->stream);
  return true;
}

}  // namespace

ProgressNameFigures ProgressFigureParts(int32_t value) {
  // A value of 123456789 is shown as 99999999, which gives the parts 99999 and 9.
  const int32_t shown = value >= kShownFigureLimit ? kShownFigureCap : value;
  return {shown / 1000, (shown % 1000) / 100};
}

int32_t ConvertedProgressFigure(int32_t value) {
  const float product = float(value) * Load<float>(kProgressConversionFactor);
  // A float outside the int32_t range must not be cast, as the result is undefined in C++, so the
  // limits are tested first. NaN fails both comparisons and needs its own test. The upper limit is
  // 2147483648.0f because INT32_MAX itself has no exact float form.
  if (std::isnan(product)) return 0;
  if (product >= 2147483648.0f) return INT32_MAX;
  if (product < -2147483648.0f) return INT32_MIN;
  return int32_t(product);
}

void PrepareSaveDataBuffers(uint32_t driver, uint32_t mode, uint32_t operation, uint32_t flavour) {
  auto d = Driver(driver);
  d->mode = mode;
  d->flavour = flavour;
  d->operation = operation;
  d->state = 0;
  // Comes before the mode test, so a mode above 3 also puts the old stream away and leaves the
  // driver idle.
  Retire(d->stream);
  d->stream = 0;
  if (mode > 3) return;
  const uint32_t name = kThumbnailNames + kThumbnailNameRoom * std::min<uint32_t>(mode, 2);
  d->thumbnail = GetPackageMember(FindLoadedPackage(kGameStateObjectAddress, kSavePackageName), name);
  d->thumbnailSize = GetPackageMemberSize(FindLoadedPackage(kGameStateObjectAddress, kSavePackageName), name);
  // Rows are the modes 0 to 3, columns the operations 0 to 6. A 0 means that the mode has no such
  // operation and the driver stays idle. Mode 1 with operation 2 gives state 16, which writes a
  // race data stream and submits task kind 6.
  static constexpr uint8_t kFirstStates[4][7] = {
      {0, 5, 1, 13, 8, 0, 0},
      {0, 20, 16, 23, 17, 40, 42},
      {26, 30, 26, 37, 33, 40, 42},
      {33, 30, 26, 37, 33, 40, 42},
  };
  if (operation < 7) d->state = kFirstStates[mode][operation];
}

void UpdateSaveDataFlags(uint32_t, uint32_t device) {
  SetStorageDevice(StorageTaskObject(), device);
  SetStorageUser(StorageTaskObject(), uint32_t(ActiveControllerUser()));
}

void SetStorageTaskDisplayName(uint32_t task, uint32_t text) {
  auto t = GuestRef<StorageTask>(task);
  std::memset(t->displayName, 0, sizeof(t->displayName));
  const auto* units = GuestRef<be<uint16_t>>(text).get();
  uint32_t n = 0;
  while (n < kTaskNameUnits - 1 && units[n] != 0) {
    t->displayName[n] = uint16_t(units[n]);
    ++n;
  }
  // A unit other than 0 here means that the loop stopped at its limit. A name of exactly 127 units
  // has its terminator at this place and passes silently; one of 128 loses its last unit and is
  // logged.
  if (units[n] != 0) {
    if (auto* log = CoreLogger()) log->warn("[save] a display name longer than 127 characters was cut");
  }
}

// Lets the font system lay the text out in a scratch buffer and picks one 16-bit code from each
// glyph record. The records follow a 32-byte header and take 16 bytes each: with 64 bytes used
// there are two, whose codes are read at offsets 44 and 60. If the used size is out of range, the
// output is left untouched. No terminator is added.
void TextToGlyphCodes(uint32_t text, uint32_t codes) {
  GuestStackFrame frame;
  const uint32_t scratch = frame.Allocate(kGlyphScratchSize);
  std::memset(GuestToHost(scratch), 0, kGlyphScratchSize);
  const int32_t used = LayoutTextById(GetFontSystem(), int32_t(text), 0, scratch, kGlyphScratchSize);
  if (used <= int32_t(kGlyphHeaderSize) || used > int32_t(kGlyphScratchSize)) return;
  uint32_t n = 0;
  for (uint32_t at = kGlyphHeaderSize; at < uint32_t(used); at += kGlyphRecordSize, ++n) {
    Store<uint16_t>(codes + 2 * n, Load<uint16_t>(scratch + at + kGlyphCodeOffset));
  }
}

// ProcessSaveData calls this before its step, so retired streams are looked at again on each call.
// The driver's current stream is not covered; the idle case at the end of ProcessSaveData frees
// that one.
void ReleaseIdleSaveStreams(uint32_t) {
  for (int k = 0; k < kRetiredStreamCount; ++k) {
    const uint32_t stream = Retired()[k];
    if (stream != 0 && !TaskHoldsStream(stream)) {
      FreeStream(stream);
      Retired()[k] = 0;
    }
  }
}

// The states form runs: 1 to 4 and 8 to 12 check the progress save, 5 to 7 write it, 13 to 15 load
// it, 16 to 39 handle the race data slots and their search, and 40 to 43 transfer race data
// online. A step sets the state for the next call, so one call never passes through two steps.
uint32_t ProcessSaveData(uint32_t driver) {
  auto d = Driver(driver);
  ReleaseIdleSaveStreams(driver);
  const uint32_t task = StorageTaskObject();
  auto t = Task();
  switch (uint32_t(d->state)) {
    case 1:
      return StartCheck(d, 2);
    case 8:
      return StartCheck(d, 9);
    case 2:
    case 9:
      if (RunStorageTask(task) == 1) {
        const bool first = d->state == 2;
        // The flavour chooses the step that judges the check: state 2 goes on to 3 or, with
        // flavour 0, to 4; state 9 goes to 10 or 11. The old state has to be read before it is
        // overwritten.
        d->state = d->flavour != 0 ? (first ? 3 : 10) : (first ? 4 : 11);
      }
      return kSaveChecking;
    case 3: {
      // The device flags are judged first, as the figures and save flags below mean nothing
      // without a usable device.
      if (const uint32_t code = DeviceLadder()) return Idle(d, code);
      StoreSpaceFigures(d);
      if (StorageTaskGet308(task) != 0) {
        // Not the end yet: state 4 reads the same task flags on the next call and decides between
        // kSaveNoRoom and kSaveNone.
        d->state = 4;
        return kSaveChecking;
      }
      if (StorageTaskGet309(task) != 0 && StorageTaskGet304(task) != 0) {
        d->timeStamp = 0;
        return Idle(d, kSaveDeviceChanged);
      }
      if (StorageTaskGet305(task) != 0) return Idle(d, kSaveDamaged);
      d->header = FoundHeader();
      return Idle(d, kSaveChecked);
    }
    case 4: {
      if (const uint32_t code = DeviceLadder()) return Idle(d, code);
      StoreSpaceFigures(d);
      if (StorageTaskGet308(task) != 0) return Idle(d, StorageTaskGet307(task) != 0 ? kSaveNoRoom : kSaveNone);
      if (StorageTaskGet305(task) != 0) return Idle(d, kSaveDamaged);
      ReadHeaderBack(d);
      return Idle(d, kSaveChecked);
    }
    case 10:
    case 11: {
      if (const uint32_t code = DeviceLadder()) return Idle(d, code);
      // The space figures come before a no-save code here as in states 3
      // and 4, so that the caller can report the lack of room.
      StoreSpaceFigures(d);
      if (StorageTaskGet308(task) != 0) {
        // The code is worked out while the state is still 10 or 11; Idle sets it to 0 afterwards.
        return Idle(d, d->state == 10 && StorageTaskGet307(task) != 0 ? kSaveNoRoom : kSaveNone);
      }
      if (StorageTaskGet305(task) != 0) return Idle(d, kSaveDamaged);
      // The add-on test waits until a save was found and is not damaged, because it compares the
      // packs named in that save's header.
      StartAddOnTest(d);
      return kSaveChecking;
    }
    case 12:
      return AddOnTest(d);
    case 5: {
      if (!NewStream(d)) return Idle(d, kSaveSaveFailed);
      AddSaveRecord(d->stream, kProgressRecord);
      SaveRecordListA(d->stream);
      const uint32_t game = Load<uint32_t>(kGameObjectPointer);
      d->timeStamp = game != 0 ? uint32_t(GuestRef<GameObject>(game)->frameStartTicks) : 0;
      // The figure is taken in the same call that writes the record, so the summary and the name
      // built in state 6 agree with the stored record even if the game moves on between the calls.
      d->progressFigure = Load<int32_t>(kProgressBlock + kProgressFigureOffset);
      d->state = 6;
      return kSaveSaving;
    }
    case 6:
      // A record that did not fit the stream would be saved cut short.
      if (SaveStreamOverflowed(d->stream)) {
        if (auto* log = CoreLogger()) log->error("[save] the progress record did not fit its stream: not saved");
        return Idle(d, kSaveSaveFailed);
      }
      FillProgressSummary(d);
      FiguresProgressName(d);
      TaskSetUp(d, StreamSize(d), d->thumbnail);
      HandOverSummary(d);
      return Submit(d, 4, 7, kSaveSaving);
    case 7:
    case 22:
    case 32:
      return FinishSave(d);
    case 13:
      if (!NewStream(d)) return Idle(d, kSaveLoadFailed);
      AddSaveRecord(d->stream, kProgressRecord);
      d->state = 14;
      return kSaveLoading;
    case 14:
      PlainProgressName(d);
      TaskSetUp(d, StreamSize(d), 0);
      HandOverSummary(d);
      return Submit(d, 5, 15, kSaveLoading);
    case 15:
      return FinishLoad(d, true);
    case 16:
      if (!WrittenRaceDataStream(d)) return Idle(d, kSaveDeviceFailed);
      TaskSetUp(d, StreamSize(d), 0);
      SlotPlainName(1);
      return Submit(d, 6, 18, kSaveChecking);
    case 17:
      // Lists the slots without building a stream first; from state 18 on the path is the same as
      // after state 16.
      t->thumbnail = 0;
      t->thumbnailSize = d->thumbnailSize;
      return Submit(d, 6, 18, kSaveChecking);
    case 18:
    case 28:
    case 35:
      // Relies on the numbering: 18, 28 and 35 must be followed by the states that read their
      // results, 19, 29 and 36.
      if (RunStorageTask(task) == 1) d->state = d->state + 1;
      return kSaveChecking;
    case 19:
    case 29: {
      if (const uint32_t code = DeviceLadder()) return Idle(d, code);
      StoreSlotListing(d);
      BuildSlotSummaries(driver, d->state == 19 ? 2 : 3);
      return Idle(d, kSaveChecked);
    }
    case 20:
    case 30:
      if (!WrittenRaceDataStream(d)) return Idle(d, kSaveSaveFailed);
      BuildSlotEntry(d);
      d->state = d->state + 1;
      return kSaveSaving;
    case 21:
    case 31: {
      const int set = d->state == 21 ? 1 : 2;
      SlotPlainName(set);
      // Chosen before TaskSetUp, so a save that has no slot to go to ends without its stream being
      // handed to the task.
      if (!ChooseSlot(d)) return Idle(d, kSaveSaveFailed);
      TaskSetUp(d, StreamSize(d), d->thumbnail);
      // The task kind follows the slot set, 7 for set 1 and 10 for set 2, and the next state is 22
      // or 32, where FinishSave polls it.
      return Submit(d, set == 1 ? 7 : 10, d->state + 1, kSaveSaving);
    }
    case 23:
    case 37:
      if (!NewStream(d)) return Idle(d, kSaveLoadFailed);
      AddSaveRecord(d->stream, kRaceDataRecordAddress);
      d->state = d->state + 1;
      return kSaveLoading;
    case 24:
    case 38: {
      const int set = d->state == 24 ? 1 : 2;
      // A summary the list does not hold names no slot: the load fails
      // before any storage work.
      const int32_t position = !ListedSummary(d, d->selectedSummary) ? -1
                               : set == 1                           ? int32_t(d->selectedSummary)
                                                                    : SlotEntryIndexOfSummary(driver, d->selectedSummary);
      if (position < 0) return Idle(d, kSaveLoadFailed);
      // The size given is the whole capacity of the stream's buffer, as room for what is read, and
      // not the size of the records added so far.
      TaskSetUp(d, kSlotLoadBytes, 0);
      SlotPlainName(set);
      t->slotPosition = position;
      return Submit(d, set == 1 ? 8 : 11, d->state + 1, kSaveLoading);
    }
    case 25:
      return FinishLoad(d, false);
    case 39: {
      const uint32_t code = FinishLoad(d, false);
      // FinishLoad has already set state 0 when it returns kSaveLoaded, so this return needs no
      // Idle. While the task runs the code is kSaveLoading, and the slot is not applied.
      if (code == kSaveLoaded && !ApplyLoadedSlot(driver, false)) return kSaveDamaged;
      return code;
    }
    case 26:
      if (!WrittenRaceDataStream(d)) return Idle(d, kSaveDeviceFailed);
      TaskSetUp(d, StreamSize(d), 0);
      SlotPlainName(2);
      return Submit(d, 9, 28, kSaveChecking);
    case 33:
      BuildSlotEntry(d);
      // With the count at 0 ListedSummary turns down every index, so a selection from the earlier
      // list cannot be used while the search runs.
      d->slotSummaryCount = 0;
      t->thumbnail = 0;
      t->thumbnailSize = d->thumbnailSize;
      return Submit(d, 12, 35, kSaveChecking);
    case 36: {
      if (const uint32_t code = DeviceLadder()) return Idle(d, code);
      d->slotTable = task + offsetof(StorageTask, slots);
      d->freeKB = GetDeviceFreeKB();
      BuildSearchSummaries(driver);
      return Idle(d, kSaveChecked);
    }
    case 40:
      if (!WrittenRaceDataStream(d)) return Idle(d, kSaveUploadFailed);
      FillTransfer(d, StreamSize(d));
      StartOnlineUpload(kOnlineTransferAddress);
      d->state = 41;
      return kSaveUploading;
    case 41:
      if (PollOnlineTransfer(kOnlineTransferAddress) != 1) return kSaveUploading;
      return Idle(d, FinishOnlineTransfer(kOnlineTransferAddress) == 0 ? kSaveUploaded : kSaveUploadFailed);
    case 42:
      if (!NewStream(d)) return Idle(d, kSaveDownloadFailed);
      AddSaveRecord(d->stream, kRaceDataRecordAddress);
      FillTransfer(d, kSlotLoadBytes);
      // Set before the start, because StartOnlineDownload builds its path from the owner id; an
      // upload's path uses the user that FillTransfer sets.
      GuestRef<OnlineTransfer>(kOnlineTransferAddress)->ownerId = uint64_t(d->ownerId);
      StartOnlineDownload(kOnlineTransferAddress);
      d->state = 43;
      return kSaveDownloading;
    case 43:
      if (PollOnlineTransfer(kOnlineTransferAddress) != 1) return kSaveDownloading;
      // The records are read back only after a transfer result of 0, so the buffer of a failed
      // download is not parsed.
      if (FinishOnlineTransfer(kOnlineTransferAddress) != 0 || SaveRecordListB(d->stream) != 0) {
        return Idle(d, kSaveDownloadFailed);
      }
      if (!ApplyLoadedSlot(driver, true)) return Idle(d, kSaveDownloadFailed);
      return Idle(d, kSaveDownloaded);
    default:
      // Idle (and the two states nothing enters): no result code. The last
      // operation's stream goes once the task lets it go.
      if (d->state == 0 && d->stream != 0 && !TaskHoldsStream(d->stream)) {
        FreeStream(d->stream);
        d->stream = 0;
      }
      return kSaveNoResult;
  }
}

void RegisterSaveDriverRoutines(rex::FunctionTableBuilder& builder) { RegisterSaveSlotStandIns(builder); }

}  // namespace game
