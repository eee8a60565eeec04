// The movie header block at the start of a movie file: 2,048 bytes carried
// by a private stream 2 packet of the first pack. Its fields are
// little-endian; the identification text and the version marker are the
// file format's constants, shared by the movie files we write and by the
// stream layer that checks them.
//
// Before a block is queried it is registered in the process-wide
// HeaderRegistry (32 HeaderSlots) and checked: long enough, the
// identification text at offset 32 and a version number. Every query takes
// the slot and answers only for a usable header (checked, version 1.07 or
// 1.10 and later).
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/support/data_area.h"
#include "game/support/guest.h"

namespace game {

inline constexpr uint32_t kMovieHeaderBlockSize = 2048;
// The 24 bytes at offset 32 (zero-padded).
inline constexpr char kMovieHeaderIdText[24] = "vk8 movie header block";
// The marker in the title text (offset 96) that a version text follows.
inline constexpr char kMovieHeaderVersionMarker[5] = "ver ";

// Byte offsets within the block.
inline constexpr uint32_t kMovieHeaderIdOffset = 32;
inline constexpr uint32_t kMovieHeaderMajorOffset = 56;
inline constexpr uint32_t kMovieHeaderMinorOffset = 57;
inline constexpr uint32_t kMovieHeaderTitleOffset = 96;
inline constexpr uint32_t kMovieHeaderTitleSize = 32;
inline constexpr uint32_t kMovieHeaderStreamTable = 384;
inline constexpr uint32_t kMovieHeaderStreamCount = 26;
inline constexpr uint32_t kMovieStreamDescriptorSize = 64;
// Within a stream descriptor.
inline constexpr uint32_t kStreamDescriptorId = 24;
inline constexpr uint32_t kStreamDescriptorPictureSize = 28;  // 12-bit width, 12-bit height
inline constexpr uint32_t kStreamDescriptorFrameRateCode = 31;
inline constexpr uint32_t kStreamDescriptorExtension = 32;


// --- The block as the queries read it --------------------------------------------------

struct StreamDescriptor {
  uint8_t unread0[24];   // 0
  uint8_t streamId;      // 24
  uint8_t byte25;        // 25: audio coding type / video field
  uint8_t byte26;        // 26: audio field (when byte 25 is 1) / video 16-bit field with 27
  uint8_t byte27;        // 27
  uint8_t bytes28[4];    // 28: audio 32-bit field / video picture size (28-30) and frame_rate_code (31)
  uint8_t extension;     // 32: 1 = bytes 33 on are valid
  uint8_t ext33;         // 33
  uint8_t ext34;         // 34
  uint8_t flags35;       // 35: bits 0 and 4
  uint8_t ext36;         // 36
  uint8_t ext37;         // 37: 0..63
  uint8_t ext38;         // 38: 0..63
  uint8_t ext39;         // 39: from version 2.10
  uint8_t unread40[24];  // 40
};
static_assert(offsetof(StreamDescriptor, streamId) == kStreamDescriptorId);
static_assert(offsetof(StreamDescriptor, bytes28) == kStreamDescriptorPictureSize);
static_assert(offsetof(StreamDescriptor, extension) == kStreamDescriptorExtension);
static_assert(sizeof(StreamDescriptor) == kMovieStreamDescriptorSize);

struct MovieHeaderBlock {
  uint8_t packetHeaders[32];    // 0: the pack header and the private stream 2 packet header
  char idText[24];              // 32
  uint8_t versionMajor;         // 56
  uint8_t versionMinor;         // 57
  uint8_t unread58[38];         // 58
  char title[32];               // 96: carries the version marker and a version text
  uint8_t field128[4];          // 128: little-endian
  uint8_t field132;             // 132
  uint8_t unread133[3];         // 133
  uint8_t field136[2];          // 136: little-endian, signed
  uint8_t unread138[2];         // 138
  uint8_t field140[4];          // 140
  uint8_t unread144[32];        // 144
  uint8_t fields176[4];         // 176: four bytes
  uint8_t field180[4];          // 180: from version 1.10
  uint8_t field184[4];          // 184
  uint8_t field188[4];          // 188
  uint8_t field192[4];          // 192
  uint8_t unread196[188];       // 196
  StreamDescriptor streams[kMovieHeaderStreamCount];  // 384
};
static_assert(offsetof(MovieHeaderBlock, idText) == kMovieHeaderIdOffset);
static_assert(offsetof(MovieHeaderBlock, versionMajor) == kMovieHeaderMajorOffset);
static_assert(offsetof(MovieHeaderBlock, title) == kMovieHeaderTitleOffset);
static_assert(offsetof(MovieHeaderBlock, field180) == 180);
static_assert(offsetof(MovieHeaderBlock, field192) == 192);
static_assert(offsetof(MovieHeaderBlock, streams) == kMovieHeaderStreamTable);
static_assert(sizeof(MovieHeaderBlock) == kMovieHeaderBlockSize);

// --- Registry ------------------------------------------------------------------------

inline constexpr int32_t kHeaderSlotFree = 0;
inline constexpr int32_t kHeaderSlotRegistered = 1;
inline constexpr int32_t kHeaderSlotChecked = 2;
inline constexpr int32_t kHeaderSlotRejected = -1;

struct HeaderSlot {
  be<int32_t> state;    // 0: HeaderSlot* states
  be<uint32_t> block;   // 4
  be<uint32_t> size;    // 8: bytes available at block
  be<int32_t> version;  // 12: major x 100 + minor, 0 until checked
};
static_assert(sizeof(HeaderSlot) == 16);

inline constexpr uint32_t kHeaderRegistrySlots = 32;

struct HeaderRegistry {
  be<uint32_t> identification;  // 0: the module's identification text
  be<int32_t> startCount;       // 4
  be<int32_t> capacity;         // 8
  be<int32_t> used;             // 12
  be<uint32_t> slots;           // 16
  HeaderSlot slotStorage[kHeaderRegistrySlots];  // 20
};
static_assert(offsetof(HeaderRegistry, capacity) == 8);
static_assert(offsetof(HeaderRegistry, slotStorage) == 20);

inline constexpr uint32_t kHeaderRegistryAddress = OwnDataBlock(41) + 0x6900;
static_assert(kHeaderRegistryAddress + sizeof(HeaderRegistry) <= OwnDataBlock(41) + 0x6C00);
inline GuestRef<HeaderRegistry> Headers() { return GuestRef<HeaderRegistry>(kHeaderRegistryAddress); }

// The format's constants in our data area (image data, no address given):
// the identification text (24 bytes), the version marker (4 characters and
// a terminator) and the registry module's own identification text.
inline constexpr uint32_t kMovieHeaderImageData = OwnDataBlock(41) + 0x8200;
inline constexpr uint32_t kMovieHeaderIdTextAddress = kMovieHeaderImageData + 0x00;
inline constexpr uint32_t kMovieHeaderVersionMarkerAddress = kMovieHeaderImageData + 0x18;
inline constexpr uint32_t kHeaderModuleIdTextAddress = kMovieHeaderImageData + 0x20;
inline constexpr uint32_t kMovieHeaderImageDataEnd = kMovieHeaderImageData + 0x60;
inline constexpr char kHeaderModuleIdText[] = "movie header registry 1.10";
static_assert(sizeof(kHeaderModuleIdText) <= 0x40);

void WriteMovieHeaderImageData();

void HeaderRegistryInit(int32_t capacity, uint32_t slots);
uint32_t RegisterHeader(uint32_t block, uint32_t size);
void UnregisterHeader(uint32_t slot);
int32_t CheckMovieHeader(uint32_t slot, uint32_t result);
int32_t IsHeaderChecked(uint32_t slot);
int32_t CopyHeaderTitle(uint32_t slot, uint32_t buffer);
int32_t GetHeaderVersionPair(uint32_t slot, uint32_t major, uint32_t minor);
int32_t ParseVersionText(uint32_t text, uint32_t major, uint32_t minor);
uint32_t ParseDecimalField(uint32_t cursor, uint32_t result);
void ClearHeaderSlots(int32_t count, uint32_t first);
void ClearHeaderSlot(uint32_t slot);
void FillHeaderSlot(uint32_t slot, uint32_t block, uint32_t size);
void InitRegistryDescriptor(int32_t capacity, uint32_t slots);
void ClearThreeWords(uint32_t words);
int32_t IsWordZero(uint32_t word);
uint32_t GetModuleIdText();

// --- Queries ------------------------------------------------------------------------

inline constexpr uint8_t kStreamClassAudio = 0xC0;
inline constexpr uint8_t kStreamClassVideo = 0xE0;
inline constexpr uint8_t kStreamClassPrivate = 0xBD;

int32_t IsHeaderUsable(uint32_t slot);
uint32_t FindStreamDescriptor(uint32_t block, uint32_t stream_id);
uint32_t LookupStreamDescriptor(uint32_t slot, uint32_t stream_id);
int32_t HasStream(uint32_t slot, uint32_t stream_id, uint32_t result);
uint32_t ClassifyStreamId(uint32_t stream_id);
int32_t FrameRateFromCode(int32_t code);
int32_t GetAudioExtFlag(uint32_t stream_id, uint32_t descriptor);
int32_t GetVideoExtFlag(uint32_t stream_id, uint32_t descriptor);

// Header fields: (slot, result word) -> 1 answered, 0 refused.
int32_t GetHeaderField128(uint32_t slot, uint32_t result);
int32_t GetHeaderField132(uint32_t slot, uint32_t result);
int32_t GetHeaderField136(uint32_t slot, uint32_t result);
int32_t GetHeaderField140(uint32_t slot, uint32_t result);
int32_t GetHeaderField176(uint32_t slot, uint32_t result);
int32_t GetHeaderField177(uint32_t slot, uint32_t result);
int32_t GetHeaderField178(uint32_t slot, uint32_t result);
int32_t GetHeaderField179(uint32_t slot, uint32_t result);
int32_t GetHeaderField180(uint32_t slot, uint32_t result);
int32_t GetHeaderField184(uint32_t slot, uint32_t result);
int32_t GetHeaderField188(uint32_t slot, uint32_t result);
int32_t GetHeaderField192(uint32_t slot, uint32_t result);

// Stream fields: (slot, stream id, result word) -> 1 / 0.
int32_t GetAudioField25(uint32_t slot, uint32_t stream_id, uint32_t result);
int32_t GetAudioField26(uint32_t slot, uint32_t stream_id, uint32_t result);
int32_t GetAudioField27(uint32_t slot, uint32_t stream_id, uint32_t result);
int32_t GetAudioField28(uint32_t slot, uint32_t stream_id, uint32_t result);
int32_t GetVideoField25(uint32_t slot, uint32_t stream_id, uint32_t result);
int32_t GetVideoField26(uint32_t slot, uint32_t stream_id, uint32_t result);
int32_t GetVideoPictureSize(uint32_t slot, uint32_t stream_id, uint32_t width, uint32_t height);
int32_t GetVideoFrameRate(uint32_t slot, uint32_t stream_id, uint32_t result);
int32_t GetVideoField33(uint32_t slot, uint32_t stream_id, uint32_t result);
int32_t GetVideoField34(uint32_t slot, uint32_t stream_id, uint32_t result);
int32_t GetVideoField35Bit0(uint32_t slot, uint32_t stream_id, uint32_t result);
int32_t GetVideoField35Bit4(uint32_t slot, uint32_t stream_id, uint32_t result);
int32_t GetVideoField36(uint32_t slot, uint32_t stream_id, uint32_t result);
int32_t GetVideoField37(uint32_t slot, uint32_t stream_id, uint32_t result);
int32_t GetVideoField38(uint32_t slot, uint32_t stream_id, uint32_t result);
int32_t GetVideoField39(uint32_t slot, uint32_t stream_id, uint32_t result);
int32_t GetStreamExtFlag(uint32_t slot, uint32_t stream_id, uint32_t result);

}  // namespace game
