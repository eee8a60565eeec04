// The MPEG-1 system-stream demultiplexer: a pool of DemuxObjects in memory
// the caller supplies, each fed runs of system-stream bytes with RunDemux.
// The parse method reads pack headers, system headers and packet headers,
// keeps what they say in the object's information areas and reports system
// headers and packets through the object's callbacks; it never touches a
// packet's payload (the caller takes it after the consumed bytes).
//
// Movie data is outside input: every unit parser stops at the end of the
// bytes it is given. A unit whose header passes that end is not parsed:
// nothing is consumed, its class goes into the flags together with
// `StartCodeIncomplete`, and the information areas stay as they were.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/support/data_area.h"
#include "game/support/guest.h"
#include "rex/ppc/function_table.h"

namespace game {

// --- Start-code classes of the system stream ---------------------------------------

inline constexpr uint32_t StartCodePack = 0x10000;          // 00 00 01 BA
inline constexpr uint32_t StartCodeSystemHeader = 0x20000;  // 00 00 01 BB
inline constexpr uint32_t StartCodePacket = 0x40000;        // 00 00 01 BC..FF
inline constexpr uint32_t StartCodeEnd = 0x80000;           // 00 00 01 B9
// Ours: the unit at the stop position has a start code but its header runs
// past the end of the given bytes.
inline constexpr uint32_t StartCodeIncomplete = 0x1000000;

// --- Packet kinds -------------------------------------------------------------------

inline constexpr int32_t PacketKindAudio = 0;
inline constexpr int32_t PacketKindVideo = 1;
inline constexpr int32_t PacketKindPrivate = 2;
inline constexpr int32_t PacketKindPadding = 3;
inline constexpr int32_t PacketKindOther = 4;

// --- Information areas ----------------------------------------------------------------

struct PackInfo {
  be<uint64_t> scr;       // 0: 33-bit system clock reference, 90 kHz
  be<int32_t> mpeg1Flag;  // 8: 1 when the bits after the start code are '00'
  be<int32_t> muxRate;    // 12: 50 bytes per second
};
static_assert(sizeof(PackInfo) == 16);

struct SystemHeaderInfo {
  be<int32_t> headerLength;     // 0
  be<int32_t> rateBound;        // 4
  be<int32_t> audioBound;       // 8
  be<int32_t> videoBound;       // 12
  be<int32_t> fixedFlag;        // 16
  be<int32_t> cspsFlag;         // 20
  be<int32_t> audioLockFlag;    // 24
  be<int32_t> videoLockFlag;    // 28
};
static_assert(sizeof(SystemHeaderInfo) == 32);

struct PacketInfo {
  be<int64_t> pts;            // 0: -1 = none
  be<int64_t> dts;            // 8: -1 = none
  be<int32_t> streamId;       // 16
  be<int32_t> kind;           // 20: PacketKind*
  be<int32_t> number;         // 24
  be<int32_t> packetLength;   // 28: the 16-bit packet_length
  be<int32_t> stdBufferSize;  // 32: bytes
  be<int32_t> payloadLength;  // 36: bytes after the header
};
static_assert(offsetof(PacketInfo, streamId) == 16);
static_assert(sizeof(PacketInfo) == 40);

inline constexpr uint32_t kSystemStreamBoundCount = 48;

struct SystemStreamBound {
  uint8_t streamId;            // 0
  uint8_t bufferBoundScale;    // 1: 0 or 1
  be<uint16_t> bufferSizeBound;  // 2: 13 bits
};
static_assert(sizeof(SystemStreamBound) == 4);

// What the system-header callback receives (valid during the call only).
struct SystemHeaderReport {
  be<int32_t> rateBound;                // 0
  uint8_t audioBound;                   // 4
  uint8_t fixedFlag;                    // 5
  uint8_t cspsFlag;                     // 6
  uint8_t audioLockFlag;                // 7
  uint8_t videoLockFlag;                // 8
  uint8_t videoBound;                   // 9
  uint8_t packetRateRestriction;        // 10
  uint8_t reservedBits;                 // 11
  be<int32_t> streamCount;              // 12: entries in the table (at most 48)
  SystemStreamBound streams[kSystemStreamBoundCount];  // 16
};
static_assert(offsetof(SystemHeaderReport, streams) == 16);
static_assert(sizeof(SystemHeaderReport) == 208);

// --- The object and its pool ----------------------------------------------------------------

struct DemuxCallback {
  be<uint32_t> function;  // 0 = none
  be<uint32_t> argument;
};

struct DemuxErrorRecord {
  be<uint32_t> callback;  // routine (argument, code)
  be<uint32_t> argument;
  be<int32_t> lastCode;
};
static_assert(sizeof(DemuxErrorRecord) == 12);

inline constexpr int32_t kDemuxFree = 1;
inline constexpr int32_t kDemuxActive = 2;
inline constexpr uint32_t kSystemHeaderSlotCount = 3;

struct DemuxObject {
  be<int32_t> state;                                   // 0: 1 free, 2 active
  DemuxErrorRecord errors;                             // 4
  be<int32_t> lengthLayout;                            // 16: 2, a 16-bit packet_length
  be<uint32_t> reserved20;                             // 20
  PackInfo pack;                                       // 24
  SystemHeaderInfo systemHeader;                       // 40: the last one
  SystemHeaderInfo systemHeaderSlots[kSystemHeaderSlotCount];  // 72
  PacketInfo packet;                                   // 168
  be<uint32_t> reserved208;                            // 208
  be<uint32_t> parseMethod;                            // 212: called by RunDemux
  be<uint32_t> reserved216[3];                         // 216
  DemuxCallback systemHeaderCallback;                  // 228: SystemHeaderCallback
  DemuxCallback auxCallback;                           // 236: kept for the application
  DemuxCallback packetCallback;                        // 244: PacketCallback
  be<uint32_t> reserved252;                            // 252
};
static_assert(offsetof(DemuxObject, pack) == 24);
static_assert(offsetof(DemuxObject, systemHeader) == 40);
static_assert(offsetof(DemuxObject, systemHeaderSlots) == 72);
static_assert(offsetof(DemuxObject, packet) == 168);
static_assert(offsetof(DemuxObject, parseMethod) == 212);
static_assert(offsetof(DemuxObject, systemHeaderCallback) == 228);
static_assert(offsetof(DemuxObject, packetCallback) == 244);
static_assert(sizeof(DemuxObject) == 256);

struct DemuxPoolHead {
  DemuxErrorRecord errors;  // 0: the library's record
  be<int32_t> count;        // 12
};
static_assert(sizeof(DemuxPoolHead) == 16);

inline constexpr uint32_t DemuxPoolBytes(uint32_t count) { return sizeof(DemuxPoolHead) + count * sizeof(DemuxObject); }

// The stream layer's static pool of eight (attached through the library's
// interface table) and the word that holds the pool's address.
inline constexpr uint32_t kDemuxPoolCount = 8;
inline constexpr uint32_t kDemuxPoolWord = OwnDataBlock(41) + 0x5FF0;
inline constexpr uint32_t kDemuxStaticPool = OwnDataBlock(41) + 0x6000;
static_assert(kDemuxStaticPool + DemuxPoolBytes(kDemuxPoolCount) <= OwnDataBlock(41) + 0x6900);
// The interface entry: slot 0 is the demultiplexer's module start (it sets
// up the static pool of eight), slot 1 its end (image data, after the option
// defaults).
inline constexpr uint32_t kDemuxInterfaceEntry = ImageDataBlock(17) + 0x5A0;
inline constexpr uint32_t kDemuxInterfaceEntryEnd = kDemuxInterfaceEntry + 8;

// Error codes.
inline constexpr int32_t kErrorDemuxSetCallback = int32_t(0xFF020101);
inline constexpr int32_t kErrorDemuxDestroy = int32_t(0xFF020103);
inline constexpr int32_t kErrorDemuxPackInfo = int32_t(0xFF020201);
inline constexpr int32_t kErrorDemuxSystemHeader = int32_t(0xFF020202);
inline constexpr int32_t kErrorDemuxPacketInfo = int32_t(0xFF020203);
inline constexpr int32_t kErrorDemuxRun = int32_t(0xFF020301);

// --- Pool and objects -----------------------------------------------------------------

int32_t InitDemuxLibrary(uint32_t count, uint32_t memory);
void FinalizeDemuxLibrary();
uint32_t CreateDemux();
int32_t DestroyDemux(uint32_t object);
int32_t CheckDemux(uint32_t object);
int32_t ReportDemuxError(uint32_t object, int32_t code);
int32_t SetDemuxErrorCallback(uint32_t object, uint32_t callback, uint32_t argument);
int32_t SetSystemHeaderCallback(uint32_t object, uint32_t function, uint32_t argument);
int32_t SetDemuxAuxCallback(uint32_t object, uint32_t function, uint32_t argument);
int32_t SetPacketCallback(uint32_t object, uint32_t function, uint32_t argument);
// consumed and flags are addresses of words, set to 0 first.
int32_t RunDemux(uint32_t object, uint32_t data, int32_t length, uint32_t consumed, uint32_t flags);

// --- Parsing ------------------------------------------------------------------------

// The class of the four bytes at the position (the caller guarantees them).
uint32_t ClassifySystemStartCode(uint32_t position);
// The object's parse method: adds what it consumed to *consumed and ORs the
// classes it met into *flags; 0.
int32_t ParseSystemBlock(uint32_t object, uint32_t data, int32_t length, uint32_t consumed, uint32_t flags);
// One unit of at most `length` bytes: 1 after a pack or system header (go
// on), 0 otherwise; *consumed 0 first, *cls the class at data (with
// StartCodeIncomplete when the header passes the end).
int32_t ParseSystemUnit(uint32_t object, uint32_t data, int32_t length, uint32_t consumed, uint32_t cls);
// Each parses the unit at data (start code included) and stores its size
// in *consumed; 1, or 0 with nothing consumed or stored when its header
// passes data + length.
int32_t ParsePackHeader(uint32_t object, uint32_t data, int32_t length, uint32_t consumed);
int32_t ParseSystemHeader(uint32_t object, uint32_t data, int32_t length, uint32_t consumed);
int32_t ParsePacketHeader(uint32_t object, uint32_t data, int32_t length, uint32_t consumed);

int32_t GetPackInfo(uint32_t object, uint32_t out);
int32_t GetSystemHeaderInfo(uint32_t object, uint32_t out);
int32_t GetSystemHeaderSlot(uint32_t object, int32_t slot, uint32_t out);
int32_t GetPacketInfo(uint32_t object, uint32_t out);

void WriteDemuxImageData();
void RegisterSystemStreamRoutines(rex::FunctionTableBuilder& builder);

}  // namespace game
