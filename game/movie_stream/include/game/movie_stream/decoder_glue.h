// The decoder side of the movie library: the glue that starts and stops the
// decoder hook module with the library, the decoder module's start count,
// two scanners of movie bytes (the user-data signature and the name marker),
// and the decoder hook module itself: one hook instance per movie handle over
// work memory the handle carves out, with a settings record that takes the
// movie header's settings block.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/support/data_area.h"
#include "game/support/guest.h"
#include "rex/ppc/function_table.h"

namespace game {

// --- Decoder module start count ------------------------------------------------

struct DecoderModuleStart {
  be<int32_t> startCount;  // 0 at load
  be<uint32_t> idText;     // the module's identification text once started
};
static_assert(sizeof(DecoderModuleStart) == 8);

// The stream layer's reference-counted start of its shared decoder state (the
// decoder's DecoderStartForward reaches it; the decoder's texts call it
// AcquireStreamLayer and ReleaseStreamLayer): a second start leaves the count
// at 1.
void StartDecoderModule();
void StopDecoderModule();
uint32_t GetDecoderModuleIdText();

// --- Glue and scanners --------------------------------------------------------

void StartDecoderGlue();
void StopDecoderGlue();
// The hook module's error callback: (argument, text) to the debug print.
void PrintDecoderMessage(uint32_t argument, uint32_t text);
// position and size out: the last 35-byte block that starts with the
// signature and lies whole inside the data; 0 and 0 when there is none.
void FindUserDataBlock(uint32_t bytes, int32_t length, uint32_t position_out, uint32_t size_out);
int32_t UserDataBlockSize(uint32_t address);
// 1 when the name's 19th character is the marker (the name must hold it).
int32_t HasNameMarker(uint32_t name, int32_t length);
void NoOperationA();
void NoOperationB();

inline constexpr int32_t kUserDataBlockSize = 35;
inline constexpr int32_t kNameMarkerIndex = 18;

// --- Hook instances -------------------------------------------------------------

inline constexpr uint32_t kHookPoolCapacity = 8;
inline constexpr int32_t kDecoderHookWorkSize = 8223;
inline constexpr uint32_t kHookWorkAlign = 32;
inline constexpr uint32_t kHookWorkAreaStride = 1024;

struct DecoderHookInstance {
  be<int32_t> inUse;             // 1
  be<uint32_t> ownerWord;        // 2: the handle's create kind
  be<uint32_t> reserved3[3];     // 3-5
  be<int32_t> headerAttached;    // 6
  be<uint32_t> headerBlock;      // 7
  be<int32_t> headerBlockSize;   // 8
  be<uint32_t> reserved9;        // 9
  be<uint32_t> settings;         // 10: its DecoderHookSettings
  be<int32_t> reserved11;        // 11: 1 at creation
  be<uint32_t> reserved12;       // 12
  be<uint32_t> decoderEntry;     // 13: its DecoderSlot
  be<uint32_t> reserved14;       // 14
  be<uint32_t> workAreas[4];     // 15-18: 1,024 bytes apart from the aligned base
  be<uint32_t> reserved19[2];    // 19-20
  be<uint32_t> workMemory;       // 21
  be<int32_t> workSize;          // 22
  be<int32_t> reserved23;        // 23: -1 at creation
  be<uint32_t> reserved24[16];   // 24-39
};
static_assert(offsetof(DecoderHookInstance, headerAttached) == 20);
static_assert(offsetof(DecoderHookInstance, settings) == 36);
static_assert(offsetof(DecoderHookInstance, decoderEntry) == 48);
static_assert(offsetof(DecoderHookInstance, workAreas) == 56);
static_assert(offsetof(DecoderHookInstance, workMemory) == 80);
static_assert(offsetof(DecoderHookInstance, reserved23) == 88);
static_assert(sizeof(DecoderHookInstance) == 39 * 4);

struct HookSubBlock {
  be<int32_t> flag;
  be<uint32_t> address;
  be<int32_t> size;
};

struct DecoderHookSettings {
  be<int32_t> inUse;            // 1
  be<uint32_t> reserved2;       // 2
  be<int32_t> settingsFlag;     // 3: 1 once a block was attached (also none)
  be<uint32_t> settingsBlock;   // 4
  be<int32_t> settingsSize;     // 5
  be<uint32_t> reserved6;       // 6
  HookSubBlock first;           // 7-9
  be<uint32_t> reserved10;      // 10
  HookSubBlock second;          // 11-13
  be<uint32_t> reserved14[2];   // 14-15
  be<float> scaleA;             // 16
  be<float> scaleB;             // 17
  be<uint32_t> reserved18[2];   // 18-19
};
static_assert(offsetof(DecoderHookSettings, first) == 24);
static_assert(offsetof(DecoderHookSettings, second) == 40);
static_assert(offsetof(DecoderHookSettings, scaleA) == 60);
static_assert(sizeof(DecoderHookSettings) == 19 * 4);

struct HookInstancePool {
  be<int32_t> capacity;
  DecoderHookInstance records[kHookPoolCapacity];
};
struct HookSettingsPool {
  be<int32_t> capacity;
  DecoderHookSettings records[kHookPoolCapacity];
};

// The module's static words (the stream layer's block).
struct DecoderGlueState {
  DecoderModuleStart module;
  be<int32_t> hookStartCount;
  be<uint32_t> errorCallback;  // routine (argument, text), 0 = none
  be<uint32_t> errorCallbackArg;
  HookInstancePool instances;
  HookSettingsPool settings;
};
inline constexpr uint32_t kDecoderGlueStateAddress = OwnDataBlock(41) + 0x800;
static_assert(sizeof(DecoderGlueState) <= 0x800);
inline GuestRef<DecoderGlueState> DecoderGlue() { return GuestRef<DecoderGlueState>(kDecoderGlueStateAddress); }

void DecoderLibraryInit();
void DecoderLibraryFinalize();
void InitHookInstancePool();
void InitHookSettingsPool();
void SetDecoderHookErrorCallback(uint32_t function, uint32_t argument);
void ReportDecoderHookError(uint32_t text);
uint32_t CreateDecoderHook(uint32_t work_memory, int32_t work_size);
void DestroyDecoderHook(uint32_t instance);
void SetSecondWord(uint32_t record, uint32_t value);
void AttachHookHeaderBlock(uint32_t instance, uint32_t block, int32_t size);
void AttachHookSettingsBlock(uint32_t settings, uint32_t block, int32_t size);
void ParseHookSettingsBlock(uint32_t settings);
uint32_t FindFreeHookInstance();
uint32_t FindFreeHookSettings();
uint32_t AllocHookSettings();
void FreeHookSettings(uint32_t settings);
int32_t IsHookWorkSizeEnough(int32_t size);
void InitHookInstance(uint32_t instance, uint32_t work_memory, int32_t work_size);

// --- Constants (image data of ours, in the second half of the block) ---------------

inline constexpr uint32_t kDecoderGlueImageData = OwnDataBlock(41) + 0x8000;
inline constexpr uint32_t kUserDataSignature = kDecoderGlueImageData + 0x000;   // 8 bytes
inline constexpr uint32_t kUserDataLeadText = kDecoderGlueImageData + 0x008;    // one byte and 0
inline constexpr uint32_t kNameMarkerText = kDecoderGlueImageData + 0x00C;      // one character and 0
inline constexpr uint32_t kDecoderModuleIdText = kDecoderGlueImageData + 0x010;  // 48 bytes
inline constexpr uint32_t kHookSettingsBlockName = kDecoderGlueImageData + 0x040;
inline constexpr uint32_t kHookFirstSubBlockName = kDecoderGlueImageData + 0x048;
inline constexpr uint32_t kHookSecondSubBlockName = kDecoderGlueImageData + 0x050;
inline constexpr uint32_t kHookStopName = kDecoderGlueImageData + 0x058;
inline constexpr uint32_t kHookErrorTooSmall = kDecoderGlueImageData + 0x060;     // 64 bytes each
inline constexpr uint32_t kHookErrorNoSettings = kDecoderGlueImageData + 0x0A0;
inline constexpr uint32_t kHookErrorNoEntry = kDecoderGlueImageData + 0x0E0;
inline constexpr uint32_t kHookDefaultScale = kDecoderGlueImageData + 0x120;      // float
inline constexpr uint32_t kDecoderGlueImageDataEnd = kDecoderGlueImageData + 0x124;

// The values as our movies and the movie glue use them.
inline constexpr char kUserDataSignatureBytes[9] = "ZMOVDAT1";
inline constexpr char kNameMarker = '#';
inline constexpr char kDecoderModuleId[] = "movie video decoder module";
inline constexpr char kHookSettingsName[] = "HKSETUP";
inline constexpr char kHookFirstSubName[] = "HKSCALA";
inline constexpr char kHookSecondSubName[] = "HKSCALB";
inline constexpr char kHookStopNameText[] = "HKEND__";
inline constexpr char kHookTooSmallText[] = "decoder hook: the work area is too small";
inline constexpr char kHookNoSettingsText[] = "decoder hook: no free settings record";
inline constexpr char kHookNoEntryText[] = "decoder hook: no free decoder entry";
inline constexpr float kHookDefaultScaleValue = 1.0f;
void WriteDecoderGlueImageData();

void RegisterDecoderGlueRoutines(rex::FunctionTableBuilder& builder);

}  // namespace game
