// The coded stream store (blocks, streams, export and import, refused
// imports, a full pool) and the stream byte coder (the image's canonical
// code, zero runs, literal bytes, a small test code with unmatched windows).
#include <numeric>
#include <random>
#include <string>

#include "streams_test.h"

namespace {

using namespace game;

// Stores the bits as given, cut to 16. The image's table holds codes right-aligned while
// WriteCodeBits takes them from the top bit down, so the caller does the shifting.
StreamCode MakeCode(uint32_t bits, uint32_t length) {
  StreamCode c{};
  c.bits = uint16_t(bits);
  c.length = length;
  return c;
}
// Describes all codes of one length: how many there are, the position of the first in the symbol
// order, and its value. (2, 1, 1, 2) is a single 2-bit code, binary 10, at position 1.
StreamLengthRecord MakeLengths(uint32_t length, uint32_t count, uint32_t position, uint32_t first) {
  StreamLengthRecord l{};
  l.length = uint16_t(length);
  l.count = uint16_t(count);
  l.firstPosition = uint16_t(position);
  l.firstCode = uint16_t(first);
  return l;
}

class StreamStoreTest : public vk8test::StreamFixture<vk8test::GuestMemoryTest> {
 protected:
  // The code of a symbol in the image's table: bits right-aligned, length.
  static std::pair<uint32_t, uint32_t> Code(uint32_t symbol) {
    // Entries are 8 bytes apart. Symbols 0 to 255 are zero runs, each one longer than its number,
    // and symbols from 256 up are the literal byte symbol - 256, so 263 is the byte 7.
    auto e = rex::GuestRef<StreamCode>(kStreamCodeTable + 8 * symbol);
    return {uint32_t(e->bits), uint32_t(e->length)};
  }
  // The bytes of the symbols' codes one after the other, first bit on top.
  static std::vector<uint8_t> Packed(const std::vector<uint32_t>& symbols) {
    std::vector<uint8_t> out(1, 0);
    uint32_t used = 0;
    for (uint32_t s : symbols) {
      const auto [bits, length] = Code(s);
      // Goes from the code's highest bit to its lowest. The test comes before the decrement, so
      // the unsigned index ends the loop at 0 and does not wrap.
      for (uint32_t i = length; i-- > 0;) {
        if (used == 8) {
          out.push_back(0);
          used = 0;
        }
        // Bits fill a byte from the top: symbol 0, the 5-bit code 01000, gives 0x40 when it stands
        // alone.
        out.back() |= uint8_t(((bits >> i) & 1) << (7 - used));
        ++used;
      }
    }
    // The loop opens a byte only when a bit needs it, but a stream opens the next byte as soon as
    // one is full and exports it as 0.
    if (used == 8) out.push_back(0);  // the write position: the next byte
    return out;
  }
};

TEST_F(StreamStoreTest, BlocksAreTakenInOrderAndAPoolAbove512IsRefused) {
  for (uint32_t n = 0; n < 3; ++n) {
    // Opening takes a block at once, before anything is written, so in a new store stream n gets
    // block n and already counts one byte.
    ASSERT_EQ(OpenWriteStream(kStore, n, 1), 0);
    EXPECT_EQ(uint32_t(StreamOf(n)->firstBlock), n);
    EXPECT_EQ(uint32_t(StreamOf(n)->byteCount), 1u);
  }
  // The size is checked before the store is touched: the three open streams keep their blocks,
  // which leaves 512 - 3 = 509 free.
  EXPECT_EQ(InitStreamStore(kStore, kData, 513), -1);
  EXPECT_EQ(uint32_t(Store()->freeCount), 509u) << "nothing changed";
  EXPECT_EQ(uint32_t(StreamOf(2)->mode), 1u);
  // Freed blocks are taken again first, the write block last pushed.
  FreeStream(kStore, 1);
  ASSERT_EQ(OpenWriteStream(kStore, 5, 1), 0);
  // Block 1 came back with stream 1 and is handed out ahead of block 3, which was never used.
  EXPECT_EQ(uint32_t(StreamOf(5)->firstBlock), 1u);
}

TEST_F(StreamStoreTest, OpeningIsRefusedForAnOpenStreamModeZeroAndAnEmptyPool) {
  ASSERT_EQ(OpenWriteStream(kStore, 0, 1), 0);
  EXPECT_EQ(OpenWriteStream(kStore, 0, 2), -1);
  EXPECT_EQ(uint32_t(StreamOf(0)->mode), 1u);
  // Mode 0 is how a closed stream is marked, so a stream cannot be opened with it.
  EXPECT_EQ(OpenWriteStream(kStore, 1, 0), -1);
  EXPECT_EQ(OpenWriteStream(kStore, 16, 1), -1);
  // One block: the second stream gets none and stays closed.
  ASSERT_EQ(InitStreamStore(kStore, kData, 1), 0);
  ASSERT_EQ(OpenWriteStream(kStore, 0, 1), 0);
  EXPECT_EQ(OpenWriteStream(kStore, 1, 1), -1);
  // The mode must stay 0 when no block could be had, or the stream would pass for open without a
  // block to write to.
  EXPECT_EQ(uint32_t(StreamOf(1)->mode), 0u);
  EXPECT_EQ(uint32_t(Store()->freeCount), 0u);
}

TEST_F(StreamStoreTest, AnEmptyStreamExportsItsHeaderAndOneByteThenZeros) {
  ASSERT_EQ(OpenWriteStream(kStore, 3, 5), 0);
  EXPECT_EQ(GetStreamExportSize(kStore, 3), 12u);
  // The 11-byte header is the stream number, the mode, the write bit position, then the byte count
  // and the count of values written, each in four bytes with the lowest first. The one data byte
  // is the open, still empty write position.
  EXPECT_EQ(Export(3), (std::vector<uint8_t>{3, 5, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0}));
  // Reads after the last byte give 0 and do not start the export again, which would return 3, the
  // stream number.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(ReadStreamExportByte(kStore, 3), 0u) << "state 0 stays";
}

TEST_F(StreamStoreTest, TheTwoHundredFiftySeventhByteTakesALinkedBlock) {
  ASSERT_EQ(OpenWriteStream(kStore, 0, 1), 0);
  for (uint32_t i = 0; i < 255; ++i) PutStreamBits(kStore, 0, (i * 3 + 1) & 0xFF, 8);
  EXPECT_EQ(uint32_t(StreamOf(0)->writeBlock), 0u);
  // The byte count includes the byte now being filled: 255 full bytes and the open one at offset
  // 255 make 256.
  EXPECT_EQ(uint32_t(StreamOf(0)->writeOffset), 255u);
  EXPECT_EQ(uint32_t(StreamOf(0)->byteCount), 256u);
  PutStreamBits(kStore, 0, 0xA0, 3);  // three bits of the 256th byte
  EXPECT_EQ(uint32_t(StreamOf(0)->writeBit), 3u);
  // The last argument is the bit position the byte is filled up to, not a number of bits to
  // append. The value is laid over the open byte as it stands: 0xA0 | 0x15 = 0xB5, as checked
  // below.
  PutStreamBits(kStore, 0, 0x15, 8);  // completes it
  EXPECT_EQ(uint32_t(StreamOf(0)->writeBlock), 1u);
  // links[b] names the block that follows block b. The new block is taken when the 256th byte is
  // completed, before any bit of the 257th arrives.
  EXPECT_EQ(uint32_t(Store()->links[0]), 1u);
  EXPECT_EQ(uint32_t(StreamOf(0)->writeOffset), 0u);
  EXPECT_EQ(uint32_t(StreamOf(0)->byteCount), 257u);
  const std::vector<uint8_t> data = Data(Export(0));
  ASSERT_EQ(data.size(), 257u);
  EXPECT_EQ(data[0], 1);
  // The last byte written by the loop: 763 cut to 8 bits is 251.
  EXPECT_EQ(data[254], (254 * 3 + 1) & 0xFF);
  EXPECT_EQ(data[255], 0xB5);
  EXPECT_EQ(data[256], 0);
}

TEST_F(StreamStoreTest, ExportedStreamsImportWholeAndReadBack) {
  // The fixed seed gives the same bytes in every run.
  std::mt19937 random(7);
  std::vector<uint8_t> a(900), b(40);
  // About three quarters of the bytes are zeros, so the coded stream mixes runs with literals.
  for (uint8_t& v : a) v = random() % 4 == 0 ? uint8_t(random()) : 0;
  for (uint8_t& v : b) v = uint8_t(random());
  ASSERT_EQ(OpenWriteStream(kStore, 2, 3), 0);
  ASSERT_EQ(OpenWriteStream(kStore, 7, 1), 0);
  Write(2, a);
  Write(7, b);
  std::vector<uint8_t> both = Export(2), second = Export(7);
  // 11 header bytes and one full block. Beyond that, the import has to link blocks as well as fill
  // them.
  ASSERT_GT(both.size(), 11u + 256u) << "more than one block";
  both.insert(both.end(), second.begin(), second.end());

  // Empties the store, so both numbers are closed again and the import can open them.
  ASSERT_EQ(InitStreamStore(kStore, kData, kMaxStreamBlocks), 0);
  EXPECT_EQ(Import(both), 2);
  EXPECT_EQ(uint32_t(StreamOf(2)->mode), 3u);
  EXPECT_EQ(uint32_t(StreamOf(2)->writtenCount), 900u);
  std::vector<uint8_t> again = Export(2), again7 = Export(7);
  again.insert(again.end(), again7.begin(), again7.end());
  EXPECT_EQ(again, both);
  // No rewind is called here: the import leaves each stream ready to be read from its start.
  EXPECT_EQ(Read(2, a.size()), a);
  EXPECT_EQ(Read(7, b.size()), b);
  EXPECT_EQ(uint32_t(StreamOf(2)->readCount), 900u);
}

TEST_F(StreamStoreTest, AnImportEntryOfModeZeroIsSteppedOver) {
  // A closed entry that still declares three data bytes. They must be skipped too, or the next
  // header would be read from 0xAA on.
  std::vector<uint8_t> bytes = {4, 0, 0, 3, 0, 0, 0, 3, 0, 0, 0, 0xAA, 0xBB, 0xCC};
  const std::vector<uint8_t> good = {6, 1, 2, 1, 0, 0, 0, 0, 0, 0, 0, 0x80};
  bytes.insert(bytes.end(), good.begin(), good.end());
  EXPECT_EQ(Import(bytes), 1);
  EXPECT_EQ(uint32_t(StreamOf(4)->mode), 0u);
  EXPECT_EQ(Export(6), good);
}

TEST_F(StreamStoreTest, RefusedImportEntriesLeaveTheStreamsBeforeThemWhole) {
  // 13 bytes long, hence the +13 in the expected message, and it holds one block of the pool.
  const std::vector<uint8_t> good = {1, 1, 3, 2, 0, 0, 0, 9, 0, 0, 0, 0x12, 0x60};
  struct Case {
    const char* name;
    std::vector<uint8_t> entry;
    uint32_t number;  // the entry's stream, closed after the refusal
    const char* logged;
  };
  // 600 bytes need three blocks (256 + 256 + 88), and the good stream leaves only two of the
  // pool's three.
  std::vector<uint8_t> big = {5, 1, 0, 0x58, 0x02, 0, 0, 0, 0, 0, 0};  // 600 bytes: three blocks
  big.resize(big.size() + 600, 0x11);
  const Case cases[] = {
      {"stream 16", {16, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0}, 0, "the stream number is above 15"},
      {"cut header", {5, 1, 0, 1, 0}, 5, "the header is cut off"},
      {"cut data", {5, 1, 0, 10, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 4}, 5, "the data run past the end"},
      {"too many blocks", big, 5, "more bytes than the free blocks hold"},
      {"bit position 8", {5, 1, 8, 1, 0, 0, 0, 0, 0, 0, 0, 0}, 5, "the write bit position is above 7"},
      {"open stream of 0 bytes", {5, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 5, "an open stream of 0 bytes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    vk8test::LogCapture log;
    ASSERT_EQ(InitStreamStore(kStore, kData, 3), 0);
    std::vector<uint8_t> bytes = good;
    bytes.insert(bytes.end(), c.entry.begin(), c.entry.end());
    // The count covers the streams imported before the refusal; the refused entry adds nothing and
    // ends the import.
    EXPECT_EQ(Import(bytes), 1);
    EXPECT_TRUE(log.Contains("stream import stopped at the entry at +13: " + std::string(c.logged)));
    EXPECT_EQ(Export(1), good);
    EXPECT_EQ(uint32_t(StreamOf(c.number)->mode), 0u);
    // 3 - 1 = 2: a refused entry must not keep any block.
    EXPECT_EQ(uint32_t(Store()->freeCount), 2u) << "only the good stream holds a block";
  }
}

TEST_F(StreamStoreTest, AFullPoolKeepsTheRecordedBytes) {
  std::vector<uint8_t> bytes(700);
  // Almost all of these are literals (the first zero is at i = 73), so the coded data stay long
  // enough to outgrow two blocks.
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = uint8_t(i * 7 + 1);
  // The reference: the same bytes with room to spare.
  ASSERT_EQ(OpenWriteStream(kStore, 0, 1), 0);
  Write(0, bytes);
  const std::vector<uint8_t> reference = Data(Export(0));
  // Without more than 512 coded bytes the two-block pool below would never overflow, and the test
  // would prove nothing.
  ASSERT_GT(reference.size(), 512u);

  ASSERT_EQ(InitStreamStore(kStore, kData, 2), 0);
  ASSERT_EQ(OpenWriteStream(kStore, 0, 1), 0);
  int32_t refused = 0;
  for (uint8_t b : bytes) refused += WriteStreamByte(kStore, 0, b) == -1 ? 1 : 0;
  EXPECT_EQ(uint32_t(Store()->overflow), 1u);
  EXPECT_GT(refused, 0);
  // Exported before the flush, so that a flush which still changed a block, the count or the bit
  // position would show.
  const std::vector<uint8_t> kept = Export(0);
  FlushStreamRun(kStore, 0);
  EXPECT_EQ(Export(0), kept) << "the flush lands nothing";
  const std::vector<uint8_t> data = Data(kept);
  ASSERT_EQ(data.size(), 512u);
  // Compared up to the last byte: what fits must equal the unrestricted recording, and later
  // writes must not reach back into it.
  EXPECT_EQ(data, std::vector<uint8_t>(reference.begin(), reference.begin() + 512));
  // Freeing the stream clears the flag.
  FreeStream(kStore, 0);
  EXPECT_EQ(uint32_t(Store()->overflow), 0u);
  EXPECT_EQ(uint32_t(Store()->freeCount), 2u);
}

TEST_F(StreamStoreTest, TheImageCodeIsCanonicalCompleteAndDecodesEverySymbol) {
  // Known answers: a run of 256 is "00"; runs of 1 to 15 and the bytes 1 and
  // 255 are the 5-bit codes from 01000; the 9-bit codes start at 110010000.
  EXPECT_EQ(Code(255), std::make_pair(0u, 2u));
  // Canonical codes continue from one length to the next: after 00 the next value is 1, and three
  // more bits make it 01000, or 0x08.
  EXPECT_EQ(Code(0), std::make_pair(0x08u, 5u));
  EXPECT_EQ(Code(14), std::make_pair(0x16u, 5u));
  EXPECT_EQ(Code(257), std::make_pair(0x17u, 5u));
  EXPECT_EQ(Code(511), std::make_pair(0x18u, 5u));
  // 0x18 is the last 5-bit code. One more is 0x19, and four more bits make it 0x190.
  EXPECT_EQ(Code(15), std::make_pair(0x190u, 9u));
  uint64_t kraft = 0;
  // The same memory serves both ways: the 16-bit window is written here, and DecodeSymbol puts the
  // decoded symbol over it. Each round therefore has to write the window again.
  const uint32_t record = kInput;
  for (uint32_t s = 0; s < kStreamSymbolCount; ++s) {
    const auto [bits, length] = Code(s);
    ASSERT_GE(length, 1u);
    ASSERT_LE(length, 16u);
    // Each code counts the 16-bit windows it heads: 16384 for a 2-bit code, 2048 for a 5-bit one.
    // A total of 65536 leaves no window without a symbol.
    kraft += uint64_t(1) << (16 - length);
    // Its code heading a window of ones decodes as the symbol.
    WriteBE<uint16_t>(record, uint16_t(bits << (16 - length) | ((1u << (16 - length)) - 1)));
    // The result is the code's own length, so the ones that fill up the window are not counted as
    // used.
    EXPECT_EQ(DecodeSymbol(kStore + 3080, record), length) << s;
    const auto decoded = rex::GuestRef<StreamSymbol>(record);
    if (s < 256) {
      EXPECT_EQ(uint32_t(decoded->runCount), s);
      EXPECT_EQ(uint32_t(decoded->literal), 0u);
    } else {
      EXPECT_EQ(uint32_t(decoded->literal), s - 256);
      EXPECT_EQ(uint32_t(decoded->runCount), 0u);
    }
  }
  EXPECT_EQ(kraft, uint64_t(1) << 16) << "every window decodes";
}

TEST_F(StreamStoreTest, ZeroRunsAndLiteralsCodeAsTheirSymbols) {
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    std::vector<uint32_t> symbols;
    // Zeros counted but not yet coded. A run goes out by itself when it reaches 256, otherwise
    // when another byte or a flush ends it. Of 300 zeros, 256 leave as symbol 255 and the other 44
    // as symbol 43 once the 7 arrives.
    uint32_t pending_before_flush;
  };
  std::vector<uint8_t> zeros_then_seven(300, 0);
  zeros_then_seven.push_back(7);
  const Case cases[] = {
      {"300 zeros then 7", zeros_then_seven, {255, 43, 263}, 0},
      {"256 zeros then a flush", std::vector<uint8_t>(256, 0), {255}, 0},
      {"3 zeros then a flush", {0, 0, 0}, {2}, 3},
      {"1, 255, 0, 2", {1, 255, 0, 2}, {257, 511, 0, 258}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The stream is still open from the case before, and opening an open stream is refused.
    FreeStream(kStore, 0);
    ASSERT_EQ(OpenWriteStream(kStore, 0, 1), 0);
    for (uint8_t b : c.bytes) ASSERT_EQ(WriteStreamByte(kStore, 0, b), 0);
    EXPECT_EQ(uint32_t(StreamOf(0)->pendingZeros), c.pending_before_flush);
    // Set by writing, whether or not zeros are pending: it is 1 even after 256 zeros, whose run
    // has already gone out.
    EXPECT_EQ(uint32_t(StreamOf(0)->unflushed), 1u);
    FlushStreamRun(kStore, 0);
    EXPECT_EQ(uint32_t(StreamOf(0)->unflushed), 0u);
    // Counts the bytes handed in, not the coded ones: 256 zeros count as 256 though they take only
    // two bits.
    EXPECT_EQ(uint32_t(StreamOf(0)->writtenCount), c.bytes.size());
    EXPECT_EQ(Data(Export(0)), Packed(c.symbols));
    RewindStream(kStore, 0);
    EXPECT_EQ(Read(0, c.bytes.size()), c.bytes);
  }
}

TEST_F(StreamStoreTest, ARunSymbolReadsAsOneMoreZerosThanItsNumber) {
  for (uint32_t r : {0u, 43u, 200u, 255u}) {
    SCOPED_TRACE(r);
    FreeStream(kStore, 1);
    ASSERT_EQ(OpenWriteStream(kStore, 1, 1), 0);
    // The literal 9 after the run marks where it ends; a run one too long or too short would move
    // it.
    for (uint32_t s : {r, 256u + 9u}) {
      const auto [bits, length] = Code(s);
      // Moves the code to the top of the 16 bits: symbol 0, 0x08 with 5 bits, becomes 0x4000.
      WriteCodeBits(kStore, 1, MakeCode(bits << (16 - length), length));
    }
    RewindStream(kStore, 1);
    std::vector<uint8_t> expected(r + 1, 0);
    expected.push_back(9);
    EXPECT_EQ(Read(1, expected.size()), expected);
  }
}

TEST_F(StreamStoreTest, ASmallTestCodeDecodesUnmatchedWindowsAsTwoZeros) {
  // Two codes: "0" a single zero (symbol 0), "10" the byte 7; "11" matches
  // nothing. A third record would place codes past the tables: not used.
  for (uint32_t s = 0; s < kStreamSymbolCount; ++s) *rex::GuestRef<StreamCode>(kStreamCodeTable + 8 * s) = MakeCode(0, 0);
  *rex::GuestRef<StreamCode>(kStreamCodeTable) = MakeCode(0, 1);
  *rex::GuestRef<StreamCode>(kStreamCodeTable + 8 * 263) = MakeCode(2, 2);
  // Positions count through the symbol order, so the single 1-bit code sits at 0 and the 2-bit
  // code at 1. Five codes from 510 would end at 515, past the 512 symbols.
  const StreamLengthRecord lengths[] = {MakeLengths(1, 1, 0, 0), MakeLengths(2, 1, 1, 2), MakeLengths(3, 5, 510, 6),
                                       MakeLengths(0, 0, 0, 0)};
  for (uint32_t i = 0; i < 4; ++i) *rex::GuestRef<StreamLengthRecord>(kStreamCodeLengths + 8 * i) = lengths[i];
  vk8test::LogCapture log;
  // The store is built anew only after both tables are replaced and the log capture is open, so
  // what it takes from them and what it reports both belong to the test code.
  ConstructStreamStore(kStore);
  InitStreamStore(kStore, kData, kMaxStreamBlocks);
  ASSERT_EQ(OpenWriteStream(kStore, 0, 1), 0);
  // 10 0 then sixteen ones, then 0.
  PutStreamBits(kStore, 0, 0x80, 3);
  WriteCodeBits(kStore, 0, MakeCode(0xFFFF, 16));
  RewindStream(kStore, 0);
  // 10 gives the 7 and the next 0 a single zero. The ones that follow match no code, yet reading
  // goes on and yields zeros without stopping.
  EXPECT_EQ(Read(0, 5), (std::vector<uint8_t>{7, 0, 0, 0, 0}));
  EXPECT_EQ(uint32_t(StreamOf(0)->readCount), 5u);
  EXPECT_TRUE(log.Contains("code length record 2 (length 3, 5 codes from position 510) leaves the code tables"));
}

}  // namespace
