// Coded stream store: up to 16 bit streams in one pool of 256-byte blocks,
// each byte coded by the stream byte coder (zero runs and literal bytes as
// canonical prefix codes from the image's code tables). The input recorder
// keeps one store; the game flow exports streams to flat byte sequences
// (11-byte header, then the stream's bytes) and imports them back.
//
// Stored streams are outside input: the import checks every entry before it
// takes a block, every block number is checked against the pool, and a full
// pool sets the overflow flag instead of wrapping onto recorded bytes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/support/guest.h"

namespace rex {
class FunctionTableBuilder;
}

namespace game {

inline constexpr uint32_t kStreamCount = 16;
inline constexpr uint32_t kStreamBlockBytes = 256;
inline constexpr uint32_t kMaxStreamBlocks = 512;
inline constexpr uint32_t kNoStreamBlock = 0xFFFFFFFF;
inline constexpr uint32_t kStreamExportHeaderBytes = 11;

// One stream: the write position and the read cursor are each a block, a
// byte offset 0..255 in it and a bit position 0..7 (from the top bit).
struct CodedStream {
  be<uint32_t> mode;          // 0 closed
  be<uint32_t> firstBlock;    // kNoStreamBlock: none
  be<uint32_t> writeBlock;
  be<uint32_t> writeOffset;
  be<uint32_t> writeBit;
  be<uint32_t> readBlock;     // the read cursor (AdvanceStreamCursor's)
  be<uint32_t> readOffset;
  be<uint32_t> readBit;
  be<uint32_t> byteCount;     // chain bytes in use, the write position's included
  be<uint32_t> writtenCount;  // bytes given to WriteStreamByte
  be<uint32_t> readCount;     // bytes returned by ReadStreamByte
  be<uint32_t> unflushed;
  uint8_t openByte;
  uint8_t unused31[3];
  be<uint32_t> pendingZeros;  // the coder's zero run
  be<uint32_t> exportState;   // 12 .. 0
  be<uint16_t> windowHigh;
  be<uint16_t> window;        // the next 16 bits at the read cursor
};
static_assert(sizeof(CodedStream) == 64);
static_assert(offsetof(CodedStream, readBlock) == 20);
static_assert(offsetof(CodedStream, byteCount) == 32);
static_assert(offsetof(CodedStream, pendingZeros) == 52);
static_assert(offsetof(CodedStream, window) == 62);
inline constexpr uint32_t kStreamCursorOffset = offsetof(CodedStream, readBlock);

// The coder: its class table only; the code tables are global.
struct StreamCoder {
  be<uint32_t> classTable;
};

struct CodedStreamStore {
  be<uint16_t> freeStack[kMaxStreamBlocks];
  be<uint32_t> freeCount;
  be<uint16_t> links[kMaxStreamBlocks];
  be<uint32_t> data;  // block b at data + 256 b
  CodedStream streams[kStreamCount];
  StreamCoder coder;
  be<uint32_t> overflow;
};
static_assert(offsetof(CodedStreamStore, freeCount) == 1024);
static_assert(offsetof(CodedStreamStore, links) == 1028);
static_assert(offsetof(CodedStreamStore, data) == 2052);
static_assert(offsetof(CodedStreamStore, streams) == 2056);
static_assert(offsetof(CodedStreamStore, coder) == 3080);
static_assert(offsetof(CodedStreamStore, overflow) == 3084);
static_assert(sizeof(CodedStreamStore) == 3088);

inline constexpr uint32_t StreamRecord(uint32_t store, uint32_t n) {
  return store + uint32_t(offsetof(CodedStreamStore, streams)) + 64 * n;
}

// A code: bits (left-aligned when written, right-aligned when peeked) and
// the bit count. 8 bytes: u16 bits, u16 unused, u32 count.
struct StreamCode {
  be<uint16_t> bits;
  be<uint16_t> unused;
  be<uint32_t> length;
};
static_assert(sizeof(StreamCode) == 8);

// --- The store ---------------------------------------------------------------
uint32_t ConstructStreamStore(uint32_t store);
// 0, or -1 (nothing changed) when `count` is above 512.
int32_t InitStreamStore(uint32_t store, uint32_t data, uint32_t count);
// 0; -1 when the stream is open, the mode is 0, n is not a stream or no
// block is free.
int32_t OpenWriteStream(uint32_t store, uint32_t n, uint32_t mode);
void FreeStream(uint32_t store, uint32_t n);
void RewindStream(uint32_t store, uint32_t n);
void BeginStreamExport(uint32_t store, uint32_t n);
uint32_t GetStreamExportSize(uint32_t store, uint32_t n);
uint32_t ReadStreamExportByte(uint32_t store, uint32_t n);
// The number of whole streams rebuilt from `length` bytes of exports.
int32_t ImportStreams(uint32_t store, uint32_t bytes, uint32_t length);
void PutStreamBits(uint32_t store, uint32_t n, uint32_t byte, uint32_t bits);
void WriteCodeBits(uint32_t store, uint32_t n, StreamCode code);
// The next `bits` (1..16) bits at the stream's read cursor, right-aligned,
// into `out`; the cursor moves over them. Returns `out`.
uint32_t PeekStreamBits(uint32_t out, uint32_t store, uint32_t stream, uint32_t bits);
void AdvanceStreamCursor(uint32_t store, uint32_t cursor, uint32_t bits);

// --- The coder ---------------------------------------------------------------
// The code table (512 entries of 8 bytes, entry k for symbol k: runs of
// k + 1 zeros for k < 256, the byte k - 256 above) and the length table
// (8-byte records shortest first: length, count, first position in the
// symbol order, first code; a length of 0 ends it), image data; the symbol
// order the coder builds from them.
inline constexpr uint32_t kStreamCodeTable = 0x823415C0;
inline constexpr uint32_t kStreamCodeLengths = 0x823425C0;
inline constexpr uint32_t kStreamCodeLengthRecords = 17;  // 16 lengths and the end
inline constexpr uint32_t kStreamCodeTablesEnd = kStreamCodeLengths + 8 * kStreamCodeLengthRecords;
inline constexpr uint32_t kStreamSymbolOrder = 0x823AFD48;
inline constexpr uint32_t kStreamSymbolCount = 512;
inline constexpr uint32_t kStreamCoderClassTable = 0x8200372C;
inline constexpr uint32_t kDeleteStreamCoderAddress = 0x82109860;

struct StreamLengthRecord {
  be<uint16_t> length;
  be<uint16_t> count;
  be<uint16_t> firstPosition;
  be<uint16_t> firstCode;
};
static_assert(sizeof(StreamLengthRecord) == 8);

// The decode result: the literal byte (0 for a run) and the zeros that
// follow the one returned now.
struct StreamSymbol {
  be<uint16_t> literal;
  be<uint16_t> unused;
  be<uint32_t> runCount;
};
static_assert(sizeof(StreamSymbol) == 8);

uint32_t ConstructStreamCoder(uint32_t coder);
void DestroyStreamCoder(uint32_t coder);
uint32_t DeleteStreamCoder(uint32_t coder, uint32_t flags);
void BuildDecodeOrder();
void LookupByteCode(uint32_t out, uint32_t coder, uint32_t byte, uint32_t run);
// Decodes the symbol at the head of the 16-bit window in `record`'s first
// half into it; returns the code length taken.
uint32_t DecodeSymbol(uint32_t coder, uint32_t record);
uint32_t EncodeStreamByte(uint32_t store, uint32_t n, uint32_t byte);
uint32_t FlushZeroRun(uint32_t store, uint32_t n);
uint32_t DecodeStreamByte(uint32_t store, uint32_t stream);
// 0; -1 (nothing coded) while the store's overflow flag is set.
int32_t WriteStreamByte(uint32_t store, uint32_t n, uint32_t byte);
int32_t FlushStreamRun(uint32_t store, uint32_t n);
uint32_t ReadStreamByte(uint32_t store, uint32_t n);

// The image's code tables: a canonical code by role (short codes for short
// zero runs, a run of 256 and the bytes 1 and 255).
void WriteStreamCodeImageData();
void WriteStreamCoderClassTable();
void RegisterStreamCoderRoutines(rex::FunctionTableBuilder& builder);

}  // namespace game
