/*
 * Keeps a fixed set of numbered bit streams in one shared pool of equal blocks, each stream a
 * chain of blocks joined through the store's link table. InitStreamStore has to run before a
 * stream can be opened, since it sets the pool address and fills the free stack. Writing goes from
 * WriteCodeBits to PutStreamBits, which takes further blocks as bytes fill; reading goes through
 * TakeStreamBits, which moves the stored cursor by AdvanceStreamCursor. Export hands out a header
 * and the stream's data byte by byte, and ImportStreams rebuilds chains from that layout. The
 * streams share the free stack and the overflow flag, so freeing one affects what the others can
 * still record.
 */
#include "game/hud/coded_streams.h"

#include <algorithm>

#include <spdlog/spdlog.h>

#include "game/support/log.h"
#include "stream_store_internal.h"

namespace game {

namespace {

auto Store_(uint32_t store) { return GuestRef<CodedStreamStore>(store); }
auto Stream(uint32_t record) { return GuestRef<CodedStream>(record); }

// The guest address of a byte of the pool, or 0 for a block outside it (no
// block taken, or no data area).
uint32_t PoolByte(uint32_t store, uint32_t block, uint32_t offset) {
  const uint32_t data = Store_(store)->data;
  if (data == 0 || block >= kMaxStreamBlocks || offset >= kStreamBlockBytes) return 0;
  return data + kStreamBlockBytes * block + offset;
}
// Outside the pool reads give 0 and writes are dropped, so callers may follow a cursor whose block
// is kNoStreamBlock without checking it.
uint8_t ReadPoolByte(uint32_t store, uint32_t block, uint32_t offset) {
  const uint32_t at = PoolByte(store, block, offset);
  return at != 0 ? Load<uint8_t>(at) : 0;
}
void WritePoolByte(uint32_t store, uint32_t block, uint32_t offset, uint8_t value) {
  if (const uint32_t at = PoolByte(store, block, offset); at != 0) Store<uint8_t>(at, value);
}
// A block's link is written only when its successor is taken, so the last block's link may be left
// from an earlier chain. The end of a chain is known by writeBlock, not by a link value.
uint32_t NextBlock(uint32_t store, uint32_t block) {
  return block < kMaxStreamBlocks ? uint32_t(Store_(store)->links[block]) : kNoStreamBlock;
}

// Takes a free block; kNoStreamBlock when none is free.
uint32_t TakeBlock(uint32_t store) {
  auto s = Store_(store);
  const uint32_t count = s->freeCount;
  // A count beyond the pool is treated like an empty stack, which keeps the index below within
  // freeStack.
  if (count == 0 || count > kMaxStreamBlocks) return kNoStreamBlock;
  s->freeCount = count - 1;
  return s->freeStack[count - 1];
}
void PushFreeBlock(uint32_t store, uint32_t block) {
  auto s = Store_(store);
  const uint32_t count = s->freeCount;
  if (block >= kMaxStreamBlocks || count >= kMaxStreamBlocks) return;
  s->freeStack[count] = uint16_t(block);
  s->freeCount = count + 1;
}

void ClearStreamRecord(uint32_t record) {
  std::fill_n(GuestToHost(record), sizeof(CodedStream), uint8_t(0));
  // The byte being filled counts from the start, so a stream without any bits still has a
  // byteCount of 1.
  Stream(record)->byteCount = 1;
}

// Assembles the value byte by byte because the header is little-endian whatever the guest's word
// order: 34 12 00 00 gives 0x1234.
uint32_t ReadLittle32(uint32_t at) {
  uint32_t v = 0;
  for (uint32_t i = 0; i < 4; ++i) v |= uint32_t(Load<uint8_t>(at + i)) << (8 * i);
  return v;
}

void RefuseImport(uint32_t bytes, uint32_t entry, const char* what) {
  if (auto* log = CoreLogger()) {
    log->warn("[streams] stream import stopped at the entry at +{}: {}; the streams before it are kept", entry - bytes,
              what);
  }
}

}  // namespace

uint32_t ConstructStreamStore(uint32_t store) {
  for (uint32_t n = 0; n < kStreamCount; ++n) ClearStreamRecord(StreamRecord(store, n));
  ConstructStreamCoder(store + uint32_t(offsetof(CodedStreamStore, coder)));
  return store;
}

int32_t InitStreamStore(uint32_t store, uint32_t data, uint32_t count) {
  // Refused before anything is changed, so a failed call leaves the store as it was.
  if (count > kMaxStreamBlocks) return -1;
  auto s = Store_(store);
  for (uint32_t i = 0; i < count; ++i) {
    s->links[i] = 0;
    // Filled in descending order so that blocks are handed out from 0 upwards: with 4 blocks the
    // stack is 3, 2, 1, 0 and the first take pops 0.
    s->freeStack[i] = uint16_t(count - 1 - i);
  }
  s->freeCount = count;
  s->data = data;
  // The records can be cleared without freeing their chains, since the free stack has just been
  // rebuilt with all the blocks.
  for (uint32_t n = 0; n < kStreamCount; ++n) ClearStreamRecord(StreamRecord(store, n));
  s->overflow = 0;
  return 0;
}

int32_t OpenWriteStream(uint32_t store, uint32_t n, uint32_t mode) {
  if (n >= kStreamCount) return -1;
  auto r = Stream(StreamRecord(store, n));
  // A mode other than 0 marks a stream as open. Opening it again is refused, as overwriting
  // firstBlock would lose the blocks it holds.
  if (r->mode != 0 || mode == 0) return -1;
  // No block, no stream: it stays closed rather than point outside the pool.
  const uint32_t b = TakeBlock(store);
  if (b == kNoStreamBlock) return -1;
  r->unflushed = 0;
  r->pendingZeros = 0;
  // A reopened stream counts its own bytes only.
  r->writtenCount = 0;
  r->readCount = 0;
  r->writeBlock = b;
  r->writeOffset = 0;
  r->writeBit = 0;
  r->readBlock = b;
  r->readOffset = 0;
  r->readBit = 0;
  r->windowHigh = 0;
  r->window = 0;
  r->openByte = 0;
  r->byteCount = 1;
  r->mode = mode;
  r->firstBlock = b;
  // A reused block still has its old bytes, and PutStreamBits ORs into the current byte, so that
  // byte must start at 0.
  WritePoolByte(store, b, 0, 0);
  return 0;
}

void FreeStream(uint32_t store, uint32_t n) {
  if (n >= kStreamCount) return;
  auto r = Stream(StreamRecord(store, n));
  if (r->mode == 0) return;
  r->mode = 0;
  const uint32_t last = r->writeBlock;
  uint32_t block = r->firstBlock;
  // A chain holds at most the whole pool.
  for (uint32_t steps = 0; block != last && block < kMaxStreamBlocks && steps < kMaxStreamBlocks; ++steps) {
    PushFreeBlock(store, block);
    block = NextBlock(store, block);
  }
  // The last block is pushed apart from the loop because its link is not to be followed; a stream
  // of one block skips the loop altogether.
  PushFreeBlock(store, last);
  r->unflushed = 0;
  // The flag belongs to the whole store: the returned blocks let every open stream write again,
  // not just this one.
  Store_(store)->overflow = 0;
}

void RewindStream(uint32_t store, uint32_t n) {
  if (n >= kStreamCount) return;
  const uint32_t record = StreamRecord(store, n);
  auto r = Stream(record);
  // A closed stream reads from no block (its first block would be another
  // stream's): zeros.
  r->readBlock = r->mode != 0 ? uint32_t(r->firstBlock) : kNoStreamBlock;
  r->readOffset = 0;
  r->readBit = 0;
  r->readCount = 0;
  r->pendingZeros = 0;
  // Loads the first 16 bits into the window, which leaves the read cursor two bytes past the start
  // of the data.
  const uint32_t window = TakeStreamBits(store, record, 16);
  r->windowHigh = 0;
  r->window = uint16_t(window);
}

void BeginStreamExport(uint32_t store, uint32_t n) {
  if (n >= kStreamCount) return;
  auto r = Stream(StreamRecord(store, n));
  r->readBlock = r->mode != 0 ? uint32_t(r->firstBlock) : kNoStreamBlock;
  r->readOffset = 0;
  r->readBit = 0;
  // The state counts down: 12 to 2 are the eleven header bytes, 1 repeats for the data bytes and 0
  // means finished. Export borrows the stream's own read cursor, so decoding can't go on from its
  // old place meanwhile.
  r->exportState = 12;
}

uint32_t GetStreamExportSize(uint32_t store, uint32_t n) {
  if (n >= kStreamCount) return 0;
  return Stream(StreamRecord(store, n))->byteCount + kStreamExportHeaderBytes;
}

uint32_t ReadStreamExportByte(uint32_t store, uint32_t n) {
  if (n >= kStreamCount) return 0;
  auto r = Stream(StreamRecord(store, n));
  const uint32_t s = r->exportState;
  if (s == 0 || s > 12) return 0;
  uint32_t result = 0;
  if (s == 12) {
    result = n;
  } else if (s == 11) {
    result = r->mode & 0xFF;
  } else if (s == 10) {
    result = r->writeBit & 0xFF;
  } else if (s >= 6) {
    // Low byte first, as ReadLittle32 expects: state 9 shifts by 0, state 6 by 24. The written
    // count below does the same over states 5 to 2.
    result = (uint32_t(r->byteCount) >> (8 * (9 - s))) & 0xFF;
  } else if (s >= 2) {
    result = (uint32_t(r->writtenCount) >> (8 * (5 - s))) & 0xFF;
  } else {
    result = ReadPoolByte(store, r->readBlock, r->readOffset);
    // The byte at the write position is sent too, even if partly filled, which matches byteCount
    // including the open byte. The rewind then gives the read cursor back to decoding.
    if (r->readBlock == r->writeBlock && r->readOffset == r->writeOffset) {
      RewindStream(store, n);
      r->exportState = 0;
    } else if (r->readOffset == kStreamBlockBytes - 1) {
      r->readOffset = 0;
      r->readBlock = NextBlock(store, r->readBlock);
    } else {
      r->readOffset = r->readOffset + 1;
    }
    return result;
  }
  r->exportState = s - 1;
  return result;
}

// Returns how many open streams were restored; entries with mode 0 close their stream but are not
// counted. Each entry is checked before its data are copied.
int32_t ImportStreams(uint32_t store, uint32_t bytes, uint32_t length) {
  int32_t count = 0;
  // 64 bits wide so that adding a byte count from the data can't wrap; the checks below keep it
  // from passing length.
  uint64_t at = 0;
  while (at != length) {
    const uint32_t entry = bytes + uint32_t(at);
    if (length - at < kStreamExportHeaderBytes) {
      RefuseImport(bytes, entry, "the header is cut off");
      return count;
    }
    const uint32_t n = Load<uint8_t>(entry);
    const uint32_t mode = Load<uint8_t>(entry + 1);
    const uint32_t bit = Load<uint8_t>(entry + 2);
    const uint32_t byte_count = ReadLittle32(entry + 3);
    const uint32_t written = ReadLittle32(entry + 7);
    at += kStreamExportHeaderBytes;
    if (n >= kStreamCount) {
      RefuseImport(bytes, entry, "the stream number is above 15");
      return count;
    }
    if (byte_count > length - at) {
      RefuseImport(bytes, entry, "the data run past the end");
      return count;
    }
    if (bit > 7) {
      RefuseImport(bytes, entry, "the write bit position is above 7");
      return count;
    }
    // The last write offset is derived as the remaining bytes less 1, which would wrap for an
    // empty stream.
    if (mode != 0 && byte_count == 0) {
      RefuseImport(bytes, entry, "an open stream of 0 bytes");
      return count;
    }
    const uint32_t record = StreamRecord(store, n);
    // Done before the space check so that the stream's old blocks count as free. If the check then
    // fails, the old content is already gone.
    FreeStream(store, n);
    auto r = Stream(record);
    const uint64_t blocks = (uint64_t(byte_count) + kStreamBlockBytes - 1) / kStreamBlockBytes;
    // Checking the whole need at once, rounded up to full blocks, means the takes below can't run
    // out halfway through a chain.
    if (mode != 0 && blocks > Store_(store)->freeCount) {
      RefuseImport(bytes, entry, "more bytes than the free blocks hold");
      return count;
    }
    r->mode = mode;
    r->writeBit = bit;
    r->byteCount = byte_count;
    r->writtenCount = written;
    if (mode == 0) {
      at += byte_count;
      continue;
    }
    uint32_t block = TakeBlock(store);
    r->firstBlock = block;
    r->readOffset = 0;
    r->readBit = 0;
    uint32_t remaining = byte_count;
    uint32_t from = bytes + uint32_t(at);
    auto copy = [&](uint32_t size) {
      const uint32_t to = PoolByte(store, block, 0);
      if (to != 0) std::copy_n(GuestToHost(from), size, GuestToHost(to));
      from += size;
    };
    // Strictly greater, so data that exactly fill a block stay in it as the last block, with the
    // write offset on its final byte, and no empty block is chained.
    while (remaining > kStreamBlockBytes) {
      copy(kStreamBlockBytes);
      const uint32_t next = TakeBlock(store);
      Store_(store)->links[block] = uint16_t(next);
      block = next;
      remaining -= kStreamBlockBytes;
    }
    r->writeOffset = remaining - 1;
    copy(remaining);
    r->writeBlock = block;
    r->readBlock = block;
    r->unflushed = 0;
    at += byte_count;
    // Must follow the mode, first block and links, which it reads to return the cursor to the
    // start and refill the window.
    RewindStream(store, n);
    ++count;
  }
  return count;
}

// The byte comes already shifted into place, and bits is the fill level after the write, not the
// number of bits added: 8 completes the byte, less leaves it open at that position.
void PutStreamBits(uint32_t store, uint32_t n, uint32_t byte, uint32_t bits) {
  auto s = Store_(store);
  // A full pool keeps what was recorded: no later bit lands.
  if (n >= kStreamCount || s->overflow != 0) return;
  auto r = Stream(StreamRecord(store, n));
  const uint32_t block = r->writeBlock, offset = r->writeOffset;
  WritePoolByte(store, block, offset, uint8_t(ReadPoolByte(store, block, offset) | byte));
  if (bits < 8) {
    r->writeBit = bits;
    return;
  }
  r->writeBit = 0;
  if (offset != kStreamBlockBytes - 1) {
    r->writeOffset = offset + 1;
  } else {
    const uint32_t next = TakeBlock(store);
    if (next == kNoStreamBlock) {
      // The byte just completed is kept, but no new one is opened or counted.
      s->overflow = 1;
      return;
    }
    s->links[block] = uint16_t(next);
    r->writeBlock = next;
    r->writeOffset = 0;
  }
  WritePoolByte(store, r->writeBlock, r->writeOffset, 0);
  r->byteCount = r->byteCount + 1;
}

// Code bits are left-aligned in 16 bits, and those beyond the length must be 0 because they would
// be ORed into later positions. Example: ten 1 bits (0xFFC0) at bit position 3 give v = 0x1FF800
// and a total of 13, so 0x1F completes the current byte and 0xF8 leaves the next at position 5.
void WriteCodeBits(uint32_t store, uint32_t n, StreamCode code) {
  if (n >= kStreamCount) return;
  const uint32_t p = Stream(StreamRecord(store, n))->writeBit & 7;
  const uint32_t length = std::min<uint32_t>(code.length, 16);
  const uint32_t v = uint32_t(uint16_t(code.bits)) << (8 - p);
  uint32_t total = length + p;
  for (int shift = 16; total != 0 && shift >= 0; shift -= 8) {
    const uint32_t k = std::min<uint32_t>(total, 8);
    PutStreamBits(store, n, (v >> shift) & 0xFF, k);
    total -= k;
  }
}

uint32_t TakeStreamBits(uint32_t store, uint32_t stream, uint32_t bits) {
  auto r = Stream(stream);
  uint32_t block = r->readBlock, offset = r->readOffset;
  uint32_t w = 0;
  // Three bytes are needed since 16 bits starting at position 7 reach 23 bits in. This walk uses
  // local copies; the stored cursor moves only in the call below.
  for (int i = 0; i < 3; ++i) {
    w = w << 8 | ReadPoolByte(store, block, offset);
    if (offset == kStreamBlockBytes - 1) {
      offset = 0;
      block = NextBlock(store, block);
    } else {
      ++offset;
    }
  }
  bits = std::clamp<uint32_t>(bits, 1, 16);
  // Drops the bits already read and keeps the next 16. With readBit 3 and 5 bits asked for, w is
  // shifted right by 5, and the final shift by 11 leaves the value right-aligned.
  const uint32_t window = (w >> (8 - (r->readBit & 7))) & 0xFFFF;
  AdvanceStreamCursor(store, stream + kStreamCursorOffset, bits);
  return window >> (16 - bits);
}

uint32_t PeekStreamBits(uint32_t out, uint32_t store, uint32_t stream, uint32_t bits) {
  bits = std::clamp<uint32_t>(bits, 1, 16);
  // This consumes the bits: the cursor has moved on when the call returns. The value stored is
  // right-aligned, unlike the left-aligned codes WriteCodeBits takes.
  const uint32_t value = TakeStreamBits(store, stream, bits);
  auto o = GuestRef<StreamCode>(out);
  o->bits = uint16_t(value);
  o->unused = 0;
  o->length = bits;
  return out;
}

void AdvanceStreamCursor(uint32_t store, uint32_t cursor, uint32_t bits) {
  // The cursor's words: block, byte offset, bit position.
  uint32_t block = Load<uint32_t>(cursor), offset = Load<uint32_t>(cursor + 4), bit = Load<uint32_t>(cursor + 8);
  bit += bits;
  // Whole bytes are carried one at a time so that a block end is noticed: from bit 6, 13 more bits
  // make 19, which is two bytes on at bit 3.
  while (bit >= 8) {
    bit -= 8;
    if (offset == kStreamBlockBytes - 1) {
      offset = 0;
      block = NextBlock(store, block);
    } else {
      ++offset;
    }
  }
  Store<uint32_t>(cursor, block);
  Store<uint32_t>(cursor + 4, offset);
  Store<uint32_t>(cursor + 8, bit);
}

}  // namespace game
