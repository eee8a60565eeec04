/*
 * Joins the movie stream code to the video decoder library: it starts and stops the library, keeps
 * fixed pools of hook instances and hook settings in guest memory, and looks for user data blocks
 * and marked names. DecoderLibraryInit must prepare the pools before CreateDecoderHook can find a
 * record; a hook then ties together one instance, one settings record and one decoder slot. A
 * header block attached to a hook is searched by name down to two sub-blocks. The names, texts and
 * signature are read from guest memory, so WriteDecoderGlueImageData has to run first.
 */
#include "game/movie_stream/decoder_glue.h"

#include <cstring>
#include <string>

#include "console/crt.h"
#include "game/movie/byte_spans.h"
#include "game/movie_stream/stream_layer.h"
#include "game/mpeg_video/decode_tables.h"
#include "game/support/class_table.h"
#include "game/support/stack_frame.h"

namespace game {

// Ties the two addresses to the movie stream data block, so a change to one layout constant alone
// stops the build.
static_assert(kDecoderGlueStateAddress == kMovieStreamDataBlock + 0x800);
static_assert(kDecoderGlueImageData == kMovieStreamDataBlock + 0x8000);

namespace {

constexpr ClassSlot kDecoderGlueRoutines[] = {MakeClassSlot<&PrintDecoderMessage>(), MakeClassSlot<&NoOperationA>(),
                                              MakeClassSlot<&NoOperationB>()};

void StoreGlueText(uint32_t address, const char* text) {
  const size_t n = std::strlen(text);
  // The bound is inclusive so that the closing zero is copied too.
  for (size_t i = 0; i <= n; ++i) Store<uint8_t>(address + uint32_t(i), uint8_t(text[i]));
}

// Looks a 7-character name up among the named entries of {block, size}
// (with the stop name) and stores what it finds in the sub-block.
void LookUpSubBlock(uint32_t block, int32_t size, uint32_t name, HookSubBlock& out) {
  GuestStackFrame frame;
  const uint32_t span = frame.Allocate(8);
  const uint32_t result = frame.Allocate(8);
  // The lookup takes address and size as a pair in guest memory and answers with another pair. The
  // flag of the sub-block is left to ParseHookSettingsBlock.
  Store<uint32_t>(span, block);
  Store<int32_t>(span + 4, size);
  LookupNamedEntry(span, name, kHookStopName, result);
  out.address = Load<uint32_t>(result);
  out.size = Load<int32_t>(result + 4);
}

}  // namespace

// --- Decoder module start count ----------------------------------------------------

void StartDecoderModule() {
  DecoderModuleStart& m = DecoderGlue()->module;
  // The count works as a switch between 0 and 1: a second start returns at once, so a single stop
  // undoes any number of starts.
  if (m.startCount > 0) return;
  m.idText = GetDecoderModuleIdText();
  m.startCount = m.startCount + 1;
}

void StopDecoderModule() {
  DecoderModuleStart& m = DecoderGlue()->module;
  if (m.startCount > 0) m.startCount = m.startCount - 1;
}

uint32_t GetDecoderModuleIdText() { return kDecoderModuleIdText; }

// --- Glue and scanners ---------------------------------------------------------------

void StartDecoderGlue() {
  DecoderLibraryInit();
  SetDecoderHookErrorCallback(rex::HostRoutineAddress<&PrintDecoderMessage>(), 0);
}

void StopDecoderGlue() { DecoderLibraryFinalize(); }

void PrintDecoderMessage(uint32_t, uint32_t text) {
  // The text is the module's own, but read it bounded all the same.
  std::string message;
  // Text without a closing zero stops at kMovieDebugLength characters, and a null address prints
  // an empty message.
  for (uint32_t i = 0; text != 0 && i < kMovieDebugLength; ++i) {
    const char c = char(Load<uint8_t>(text + i));
    if (c == 0) break;
    message.push_back(c);
  }
  // The text is passed as an argument, not as the format, so braces in it print as they are.
  MovieDebugPrint("{}", message);
}

void FindUserDataBlock(uint32_t bytes, int32_t length, uint32_t position_out, uint32_t size_out) {
  Store<uint32_t>(position_out, 0);
  Store<int32_t>(size_out, 0);
  if (bytes == 0 || length <= 0) return;
  const uint8_t lead = Load<uint8_t>(kUserDataLeadText);
  // The caller reads the whole block: only blocks that lie inside the data
  // count (a signature nearer the end than the block's size is no block).
  for (int32_t i = 0; i + kUserDataBlockSize <= length; ++i) {
    const uint32_t at = bytes + uint32_t(i);
    if (Load<uint8_t>(at) != lead) continue;
    bool same = true;
    for (uint32_t k = 0; k < 8 && same; ++k) same = Load<uint8_t>(at + k) == Load<uint8_t>(kUserDataSignature + k);
    if (!same) continue;
    Store<uint32_t>(position_out, at);
    // The scan goes on after a match, so with several blocks the last one is reported.
    Store<int32_t>(size_out, UserDataBlockSize(at));
  }
}

int32_t UserDataBlockSize(uint32_t address) { return address != 0 ? kUserDataBlockSize : 0; }

int32_t HasNameMarker(uint32_t name, int32_t length) {
  // The 19th character is read only when the name holds it.
  if (name == 0 || length <= kNameMarkerIndex) return 0;
  return Load<uint8_t>(name + kNameMarkerIndex) == Load<uint8_t>(kNameMarkerText) ? 1 : 0;
}

void NoOperationA() {}
void NoOperationB() {}

// --- Hook module ----------------------------------------------------------------------

void DecoderLibraryInit() {
  DecoderGlueState& g = *DecoderGlue();
  // Guards the pools: a second pass would clear the records of hooks still in use.
  if (g.hookStartCount > 0) return;
  InitHookInstancePool();
  DecoderStartForward();
  InitHookSettingsPool();
  // The decoder's hook entry pool (its ResetDecoderHookPool).
  ResetDecoderSlotTable();
  g.hookStartCount = g.hookStartCount + 1;
}

void DecoderLibraryFinalize() {
  DecoderGlueState& g = *DecoderGlue();
  if (g.hookStartCount <= 0) return;
  DecoderStopForward();
  g.hookStartCount = g.hookStartCount - 1;
}

void InitHookInstancePool() {
  HookInstancePool& p = DecoderGlue()->instances;
  console::memset(rex::HostToGuest(&p), 0, sizeof(p));
  // The capacity has to follow the memset, which would wipe it; with 0 here FindFreeHookInstance
  // would find nothing.
  p.capacity = int32_t(kHookPoolCapacity);
  // The decoder's constant table block (its GetDecoderTables).
  GetAuxDecoderTable();
}

void InitHookSettingsPool() {
  HookSettingsPool& p = DecoderGlue()->settings;
  console::memset(rex::HostToGuest(&p), 0, sizeof(p));
  p.capacity = int32_t(kHookPoolCapacity);
}

void SetDecoderHookErrorCallback(uint32_t function, uint32_t argument) {
  DecoderGlue()->errorCallback = function;
  DecoderGlue()->errorCallbackArg = argument;
}

void ReportDecoderHookError(uint32_t text) {
  const uint32_t callback = DecoderGlue()->errorCallback;
  // With no callback installed the message is dropped. The callback gets its own argument first,
  // then the text.
  if (callback != 0) CallGuest(callback, uint32_t(DecoderGlue()->errorCallbackArg), text);
}

// A size of 8,222 is refused and 8,223 is the smallest that passes.
int32_t IsHookWorkSizeEnough(int32_t size) { return size > 8222 ? 1 : 0; }

uint32_t FindFreeHookInstance() {
  HookInstancePool& p = DecoderGlue()->instances;
  // The second bound keeps the search inside the array whatever the capacity says. The record
  // found is not claimed until InitHookInstance marks it.
  for (int32_t i = 0; i < p.capacity && i < int32_t(kHookPoolCapacity); ++i) {
    if (p.records[i].inUse == 0) return rex::HostToGuest(&p.records[i]);
  }
  return 0;
}

uint32_t FindFreeHookSettings() {
  HookSettingsPool& p = DecoderGlue()->settings;
  for (int32_t i = 0; i < p.capacity && i < int32_t(kHookPoolCapacity); ++i) {
    if (p.records[i].inUse == 0) return rex::HostToGuest(&p.records[i]);
  }
  return 0;
}

uint32_t AllocHookSettings() {
  const uint32_t settings = FindFreeHookSettings();
  if (settings == 0) return 0;
  DecoderHookSettings& s = *GuestRef<DecoderHookSettings>(settings);
  s.reserved2 = 0;
  const float scale = Load<float>(kHookDefaultScale);
  s.scaleA = scale;
  s.scaleB = scale;
  s.reserved18[0] = 0;
  s.reserved18[1] = 0;
  s.inUse = 1;
  return settings;
}

void FreeHookSettings(uint32_t settings) {
  if (settings != 0) GuestRef<DecoderHookSettings>(settings)->inUse = 0;
}

void InitHookInstance(uint32_t instance, uint32_t work_memory, int32_t work_size) {
  // Clearing first leaves settings at 0, so a hook torn down before it has settings gives
  // FreeHookSettings a 0, which it ignores.
  console::memset(instance, 0, sizeof(DecoderHookInstance));
  DecoderHookInstance& h = *GuestRef<DecoderHookInstance>(instance);
  h.inUse = 1;
  h.reserved11 = 1;
  // Rounds up to a multiple of kHookWorkAlign, which must be a power of two for the mask to work;
  // with 32, for instance, 0x1001 would become 0x1020. The address as given is kept in workMemory.
  const uint32_t base = (work_memory + kHookWorkAlign - 1) & ~(kHookWorkAlign - 1);
  for (uint32_t i = 0; i < 4; ++i) h.workAreas[i] = base + i * kHookWorkAreaStride;
  h.workMemory = work_memory;
  h.workSize = work_size;
  h.reserved23 = -1;
}

uint32_t CreateDecoderHook(uint32_t work_memory, int32_t work_size) {
  const uint32_t instance = FindFreeHookInstance();
  if (instance == 0) return 0;
  // Tested before the record is marked in use, so this failure needs no clean-up; the two later
  // ones go through DestroyDecoderHook.
  if (IsHookWorkSizeEnough(work_size) == 0) {
    ReportDecoderHookError(kHookErrorTooSmall);
    return 0;
  }
  InitHookInstance(instance, work_memory, work_size);
  DecoderHookInstance& h = *GuestRef<DecoderHookInstance>(instance);
  const uint32_t settings = AllocHookSettings();
  if (settings == 0) {
    ReportDecoderHookError(kHookErrorNoSettings);
    DestroyDecoderHook(instance);
    return 0;
  }
  h.settings = settings;
  // The decoder's hook entry (its DecoderRegisterHook).
  const uint32_t entry = AllocDecoderSlot();
  if (entry == 0) {
    ReportDecoderHookError(kHookErrorNoEntry);
    DestroyDecoderHook(instance);
    return 0;
  }
  h.decoderEntry = entry;
  return instance;
}

void DestroyDecoderHook(uint32_t instance) {
  // Null is accepted. The work memory came from the caller and is not released here.
  if (instance == 0) return;
  DecoderHookInstance& h = *GuestRef<DecoderHookInstance>(instance);
  h.inUse = 0;
  FreeHookSettings(h.settings);
  // The decoder's ClearDecoderHook.
  FreeDecoderSlot(h.decoderEntry);
}

void SetSecondWord(uint32_t record, uint32_t value) { Store<uint32_t>(record + 4, value); }

void AttachHookHeaderBlock(uint32_t instance, uint32_t block, int32_t size) {
  DecoderHookInstance& h = *GuestRef<DecoderHookInstance>(instance);
  // The block is kept by address, not copied, so it must stay in place while the hook uses it.
  h.headerBlock = block;
  h.headerBlockSize = size;
  HookSubBlock found{};
  LookUpSubBlock(block, size, kHookSettingsBlockName, found);
  if (found.address != 0) {
    AttachHookSettingsBlock(h.settings, found.address, found.size);
  } else {
    // Attaching an empty block clears the sub-block results of an earlier header.
    AttachHookSettingsBlock(h.settings, 0, 0);
  }
  h.headerAttached = 1;
}

void AttachHookSettingsBlock(uint32_t settings, uint32_t block, int32_t size) {
  DecoderHookSettings& s = *GuestRef<DecoderHookSettings>(settings);
  s.settingsBlock = block;
  s.settingsSize = size;
  s.settingsFlag = 1;
  ParseHookSettingsBlock(settings);
}

void ParseHookSettingsBlock(uint32_t settings) {
  DecoderHookSettings& s = *GuestRef<DecoderHookSettings>(settings);
  const uint32_t block = s.settingsBlock;
  if (block != 0) {
    LookUpSubBlock(block, s.settingsSize, kHookFirstSubBlockName, s.first);
    LookUpSubBlock(block, s.settingsSize, kHookSecondSubBlockName, s.second);
  } else {
    s.first.address = 0;
    s.first.size = 0;
    s.second.address = 0;
    s.second.size = 0;
  }
  // Set whether or not a name was found, so the flags tell just that the parse has run.
  s.first.flag = 1;
  s.second.flag = 1;
}

// --- Constants and routines ----------------------------------------------------------------

void WriteDecoderGlueImageData() {
  // Eight bytes with no closing zero, the same length that FindUserDataBlock compares.
  for (uint32_t i = 0; i < 8; ++i) Store<uint8_t>(kUserDataSignature + i, uint8_t(kUserDataSignatureBytes[i]));
  // The lead text is built from the signature's own first byte, so the quick test in
  // FindUserDataBlock cannot disagree with the full comparison.
  const char lead[2] = {kUserDataSignatureBytes[0], 0};
  StoreGlueText(kUserDataLeadText, lead);
  const char marker[2] = {kNameMarker, 0};
  StoreGlueText(kNameMarkerText, marker);
  StoreGlueText(kDecoderModuleIdText, kDecoderModuleId);
  StoreGlueText(kHookSettingsBlockName, kHookSettingsName);
  StoreGlueText(kHookFirstSubBlockName, kHookFirstSubName);
  StoreGlueText(kHookSecondSubBlockName, kHookSecondSubName);
  StoreGlueText(kHookStopName, kHookStopNameText);
  StoreGlueText(kHookErrorTooSmall, kHookTooSmallText);
  StoreGlueText(kHookErrorNoSettings, kHookNoSettingsText);
  StoreGlueText(kHookErrorNoEntry, kHookNoEntryText);
  Store<float>(kHookDefaultScale, kHookDefaultScaleValue);
}

void RegisterDecoderGlueRoutines(rex::FunctionTableBuilder& builder) {
  RegisterClassTable(builder, kDecoderGlueRoutines);
}

}  // namespace game
