// The interleaved track container that carries a movie's sound: a 6,144-byte
// header chunk ("MUVF") that describes the tracks and ends with the library's
// six signature bytes, then data chunks ("MUVP"), each a piece of one track,
// and an end chunk ("MUVE"). Numbers are big-endian. The data come from movie
// files: the header reader reads nothing past the bytes it is given.
// tools/make_game_folder and the tests write containers with these values.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/support/guest.h"

namespace game {

inline constexpr uint32_t kContainerHeaderTag = 0x4D555646;  // "MUVF"
inline constexpr uint32_t kContainerDataTag = 0x4D555650;    // "MUVP"
inline constexpr uint32_t kContainerEndTag = 0x4D555645;     // "MUVE"
// The only header length the player takes.
inline constexpr int32_t kContainerHeaderLength = 6144;
inline constexpr int32_t kChunkHeaderLength = 16;
// What a chunk's L counts beyond it: the tag and L.
inline constexpr int32_t kChunkLengthBias = 8;

// The signature: the header's last six bytes equal these, at their image
// address (ours where no image gives them).
inline constexpr uint32_t kContainerSignatureAddress = 0x8209FB58;
inline constexpr uint32_t kContainerSignatureLength = 6;
inline constexpr uint8_t kContainerSignature[kContainerSignatureLength] = {'M', 'U', 'V', 'S', 'G', '1'};

// The in-memory tables' room.
inline constexpr int32_t kContainerTrackCapacity = 32;
inline constexpr int32_t kContainerRegionCapacity = 360;
inline constexpr int32_t kContainerExtraCapacity = 4;

// Header layout: the fixed fields, then the tables from offset 32.
inline constexpr uint32_t kHeaderInfoByte1Offset = 8;
inline constexpr uint32_t kHeaderInfoByte2Offset = 9;
inline constexpr uint32_t kHeaderInfoValueOffset = 10;
inline constexpr uint32_t kHeaderInfoWordOffset = 12;
inline constexpr uint32_t kHeaderRegionCountOffset = 24;
inline constexpr uint32_t kHeaderTablesOffset = 32;
inline constexpr uint32_t kHeaderRegionEntrySize = 16;
inline constexpr uint32_t kHeaderEntrySize = 8;     // an extra or a track entry
inline constexpr uint32_t kHeaderCountFieldSize = 8;  // a count byte and its seven unread bytes

// ParseContainerHeader's refusal of a header it cannot read whole: a declared
// length past the bytes given, counts above the tables' room, tables that run
// into the signature. The demultiplexer takes it as a header of another
// length.
inline constexpr int32_t kContainerHeaderRefused = -4;

struct ContainerTrack {
  uint8_t channelCount;   // 0
  uint8_t reserved[3];    // 1
  be<int32_t> sampleRate; // 4
  uint8_t unused[8];      // 8
};
static_assert(sizeof(ContainerTrack) == 16);

struct ContainerRegion {
  be<int32_t> offset;  // 0
  be<int32_t> size;    // 4
  be<int32_t> third;   // 8
  be<int32_t> fourth;  // 12
};
static_assert(sizeof(ContainerRegion) == 16);

struct ContainerExtra {
  be<int16_t> values[4];
};
static_assert(sizeof(ContainerExtra) == 8);

struct ContainerHeader {
  uint8_t infoByte1;                                 // 0
  uint8_t infoByte2;                                 // 1
  uint8_t reserved[2];                               // 2
  be<int32_t> infoWord;                              // 4
  be<float> infoValue;                               // 8
  int8_t trackCount;                                 // 12
  uint8_t reserved2[3];                              // 13
  ContainerTrack tracks[kContainerTrackCapacity];    // 16
  be<int32_t> regionCount;                           // 528
  ContainerRegion regions[kContainerRegionCapacity]; // 532
  be<int32_t> extraCount;                            // 6292
  ContainerExtra extras[kContainerExtraCapacity];    // 6296
};
static_assert(offsetof(ContainerHeader, tracks) == 16);
static_assert(offsetof(ContainerHeader, regionCount) == 528);
static_assert(offsetof(ContainerHeader, extraCount) == 6292);
static_assert(sizeof(ContainerHeader) == 6328);

struct ChunkHeader {
  be<uint32_t> tag;            // 0
  be<uint32_t> length;         // 4: L, the chunk's bytes after the first 8
  uint8_t track;               // 8
  uint8_t second;              // 9
  be<int16_t> payloadLength;   // 10: P, the track's bytes at the payload's start
  be<int32_t> tailValue;       // 12
};
static_assert(sizeof(ChunkHeader) == 16);

// -1: fewer than 6,144 bytes, or a signature that does not match (nothing
// written); 0: no header tag, the headerless defaults written; else the
// header read and its length (L + 8), or kContainerHeaderRefused.
int32_t ParseContainerHeader(uint32_t address, int32_t length, uint32_t header);
// 16 with the five fields read; 0 when fewer than 16 bytes are given.
int32_t ParseChunkHeader(uint32_t address, int32_t length, uint32_t chunk_header);
// True when the four bytes at the address are one of the three tags.
bool IsContainerTag(uint32_t address);

// The signature at its image address.
void WriteContainerSignature();

}  // namespace game
