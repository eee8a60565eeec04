// The stream side of a movie handle: the work-size terms, the named-block
// ring's creation and binding, the scan for a named block and its hand-over
// to the decoder hook instance; and the forwarders to the sound player's
// reader.
#include "game/movie_stream/named_blocks.h"

#include <cstdio>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "game/movie/movie_control.h"
#include "game/movie/movie_handle.h"
#include "game/movie_sound/file_readers.h"
#include "game/movie_sound/sound_player.h"
#include "game/movie_sound/stream_buffers.h"
#include "game/movie_stream/decoder_glue.h"
#include "game/movie_stream/reader_glue.h"
#include "stream_test.h"

namespace {

using namespace streamtest;
using movie_test::kParams;

constexpr uint32_t kRingArea = 0x40700000;
constexpr uint32_t kHookArea = 0x40730000;
constexpr uint32_t kCopy = 0x40740000;
constexpr uint32_t kRingTable = kScratch + 0x900;  // the ring's operations with a counted reset

// An entry is an 8-character tag, the data's size as 8 hexadecimal digits, then the data: "OTHER
// " with "xx" becomes "OTHER   00000002xx", 18 bytes. The tag must have its full 8 characters,
// padded with spaces, because exactly 8 are copied.
std::string Entry(const char* tag, const std::string& data) {
  char size[9];
  std::snprintf(size, sizeof(size), "%08X", unsigned(data.size()));
  return std::string(tag, 8) + size + data;
}

class NamedBlocks : public StreamLayer {
 protected:
  void SetUp() override {
    StreamLayer::SetUp();
    Claim(kRingArea, kNamedBlockRingSize + 64);
    Claim(kHookArea, 0x3000);
    Claim(kCopy, 0x1000);
    StartLibrary();
    // A handle record with a stream handle, a hook instance and a ring whose
    // reset is counted.
    handle_ = MovieHandleAddress(0);
    MovieHandle& h = HandleAt(handle_);
    h.state = 1;
    h.params.kind = 1;
    h.streamObject = BuildStream({0x1000, 0x1000}, 2048, StageList({0, 1, 8}));
    RouteStages(kStream, ParamsOf(kStream).stageHandlerList);
    h.infoObject = CreateDecoderHook(kHookArea, kDecoderHookAreaSize);
    ASSERT_NE(h.infoObject, 0u);
    h.extraTrackBuffer = kRingArea;
    h.extraTrackBufferSize = kNamedBlockRingSize;
    h.extraTrackReader = CreateRingStreamBuffer(kRingArea, kNamedBlockRingSize, 0);
    ASSERT_NE(h.extraTrackReader, 0u);
    // The ring's operation table is copied slot by slot, so that one slot can be replaced without
    // touching the table other rings use.
    for (uint32_t slot = 0; slot < kStreamBufferSlotCount; ++slot) {
      Store<uint32_t>(kRingTable + 4 * slot, Load<uint32_t>(kRingStreamBufferTable + 4 * slot));
    }
    // The replacement counts the call and then does the real reset, so the ring still empties.
    // Resets made by calling RingReset directly bypass the table and are not counted.
    Store<uint32_t>(kRingTable + 4 * kStreamBufferResetSlot, fakes_.AddAnywhere([this](rex::PPCContext& ctx, uint8_t*) {
      ++resets_;
      RingReset(ctx.r3.u32);
    }));
    GuestRef<RingStreamBuffer>(h.extraTrackReader)->classTable = kRingTable;
    ResetPictureBookkeeping(handle_);
  }
  void TearDown() override {
    HandleAt(handle_).state = 0;
    MovieLibFinalize();
    StreamLayer::TearDown();
  }
  // Puts bytes into the ring as its data.
  void Fill(const std::string& bytes) {
    const uint32_t ring = HandleAt(handle_).extraTrackReader;
    const uint32_t span = kScratch + 0x40;
    // Side 0 hands out free space to write into, and giving the span back on side 1 makes the
    // bytes readable. The copy uses the first span alone, so the check that it covers all the
    // bytes has to come before it.
    TakeRegion(ring, 0, int32_t(bytes.size()), span);
    ASSERT_EQ(Load<int32_t>(span + 4), int32_t(bytes.size()));
    std::memcpy(rex::GuestToHost(Load<uint32_t>(span)), bytes.data(), bytes.size());
    PutRegion(ring, 1, span);
  }
  MovieHandle& H() { return HandleAt(handle_); }
  const DecoderHookInstance& Hook() { return *GuestRef<DecoderHookInstance>(H().infoObject); }
  uint32_t handle_ = 0;
  int resets_ = 0;
};

TEST_F(NamedBlocks, ABlockFoundInPlaceStaysAndTheRingIsUnbound) {
  // The wanted header entry lies inside the outer block behind another entry, so both levels have
  // to be searched past entries that do not match.
  const std::string header = Entry("VKHEADR ", "header bytes");
  const std::string block = Entry("OTHER   ", "xx") + header;
  Fill(Entry("PADDING ", "0123") + Entry("VKBLOCK ", block) + "tail");
  // Bound as information entry 2 first.
  MovieSetTrackSink(kStream, 2, H().extraTrackReader, 0);
  ExtraTrackStep(handle_);
  // The block's data begins 36 bytes into the ring: 16 for the padding entry's tag and size, 4 for
  // its data, and 16 for the outer entry's own tag and size.
  const uint32_t at = kRingArea + 16 + 4 + 16;
  EXPECT_EQ(H().namedBlockDone, 1);
  EXPECT_EQ(H().namedBlockAddress, at);
  EXPECT_EQ(H().namedBlockLength, int32_t(block.size()));
  EXPECT_EQ(TrackOf(kStream, 7).block.info.entries[2][0], 0u) << "unbound: nothing more is written over it";
  // All 86 bytes are still readable, 16 + 4 + 16 + 46 + 4. The handle's address points into the
  // ring itself, so consuming or resetting the data would leave it pointing at space that can be
  // overwritten.
  EXPECT_EQ(GetAvailable(H().extraTrackReader, 1), int32_t(16 + 4 + 16 + block.size() + 4));
  EXPECT_EQ(resets_, 0);
  // The hook has the header entry's data.
  EXPECT_EQ(Hook().headerBlock, at + 18 + 16);
  EXPECT_EQ(Hook().headerBlockSize, 12);
  EXPECT_EQ(Hook().headerAttached, 1);
}

TEST_F(NamedBlocks, ABlockCopiedOutEmptiesTheRing) {
  // Setting a copy buffer is what selects copying. The block must then fit the size given with it.
  H().namedBlockCopy = kCopy;
  H().namedBlockCopySize = 0x100;
  const std::string block = Entry("VKHEADR ", "hh");
  Fill(Entry("VKBLOCK ", block));
  MovieSetTrackSink(kStream, 2, H().extraTrackReader, 0);
  ExtraTrackStep(handle_);
  EXPECT_EQ(H().namedBlockAddress, kCopy);
  EXPECT_EQ(H().namedBlockLength, int32_t(block.size()));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(rex::GuestToHost(kCopy)), block.size()), block);
  // The reset drops the outer entry's tag and size along with the block. The ring can stay bound
  // after that, because the handle now points at the copy and later data cannot overwrite the
  // block.
  EXPECT_EQ(GetAvailable(H().extraTrackReader, 1), 0);
  EXPECT_EQ(resets_, 1);
  EXPECT_EQ(TrackOf(kStream, 7).block.info.entries[2][0], H().extraTrackReader) << "still bound";
  EXPECT_EQ(Hook().headerBlock, kCopy + 16);
  EXPECT_EQ(Hook().headerBlockSize, 2);
}

TEST_F(NamedBlocks, ScansThatFindNothingOrCannotCopy) {
  struct Case {
    const char* what;
    std::string data;
    int32_t copy_size;  // 0: no copy buffer
  };
  // The stop tag ends the scan even though a valid block follows it. The oversized entry claims
  // 0x100 bytes where 3 are present, and the copy case is one byte short, 40 bytes of data for a
  // buffer of 39.
  const Case cases[] = {
      {"no outer tag", Entry("OTHER   ", "abc"), 0},
      {"the stop tag before it", Entry("VKBLEND ", "") + Entry("VKBLOCK ", "abc"), 0},
      {"a size past the data", std::string("VKBLOCK 00000100abc"), 0},
      {"larger than the copy buffer", Entry("VKBLOCK ", std::string(40, 'b')), 39},
      {"an empty ring", "", 0},
  };
  for (const Case& c : cases) {
    RingReset(H().extraTrackReader);
    resets_ = 0;
    log_.Clear();
    H().namedBlockCopy = c.copy_size != 0 ? kCopy : 0;
    H().namedBlockCopySize = c.copy_size;
    // The address and length start with leftover values, so a scan that fails has to clear them
    // and not just leave them alone.
    H().namedBlockAddress = 0x1234;
    H().namedBlockLength = 7;
    if (!c.data.empty()) Fill(c.data);
    ScanNamedBlockRing(handle_);
    // The done flag means that the scan has run, not that it found something. Whether there is a
    // block shows in the address, which is 0 here.
    EXPECT_EQ(H().namedBlockDone, 1) << c.what;
    EXPECT_EQ(H().namedBlockAddress, 0u) << c.what;
    EXPECT_EQ(H().namedBlockLength, 0) << c.what;
    EXPECT_EQ(GetAvailable(H().extraTrackReader, 1), int32_t(c.data.size())) << c.what << ": the data stays";
    EXPECT_EQ(resets_, 0) << c.what;
    // The line is logged when the copy buffer is too small. The other failures do not log it.
    EXPECT_EQ(DebugLinesContaining("does not fit its copy buffer of 39"), c.copy_size != 0 ? 1 : 0) << c.what;
  }
  // No block: the hook gets no header.
  PassNamedBlockToDecoderHook(handle_);
  EXPECT_EQ(Hook().headerBlock, 0u);
  EXPECT_EQ(Hook().headerBlockSize, 0);
}

TEST_F(NamedBlocks, WithoutARingOrInKindTwoNothingIsBoundOrScanned) {
  // Kind 2: the ring is left unbound.
  H().params.kind = 2;
  // Kind 2 answers 0 like a binding that worked, so the result does not tell whether the ring was
  // bound. The track's entry does, as the next calls check.
  EXPECT_EQ(AttachExtraTrack(handle_), 0);
  EXPECT_EQ(UnbindNamedBlockRing(handle_), 0);
  H().params.kind = 1;
  EXPECT_EQ(AttachExtraTrack(handle_), 0);
  EXPECT_EQ(TrackOf(kStream, 7).block.info.entries[2][0], H().extraTrackReader);
  EXPECT_EQ(UnbindNamedBlockRing(handle_), 0);
  EXPECT_EQ(TrackOf(kStream, 7).block.info.entries[2][0], 0u);
  // A binding to a handle that is not valid fails.
  StreamAt(kStream).streamState = 0;
  EXPECT_EQ(AttachExtraTrack(handle_), -1);
  EXPECT_EQ(UnbindNamedBlockRing(handle_), -1);
  // The stream's state is put back before the remaining steps, which use the same handle.
  StreamAt(kStream).streamState = 1;
  // The restart's reset of the ring is its slot 5.
  ResetNamedBlockRing(handle_);
  EXPECT_EQ(resets_, 1);
  // No ring: every ring operation does nothing.
  Fill(Entry("VKBLOCK ", "abc"));
  // The block is filled in while the handle still names the ring, since Fill goes through that
  // field. With the field at 0 the step then leaves the done flag at 0 although a complete block
  // is waiting.
  const uint32_t ring = H().extraTrackReader;
  H().extraTrackReader = 0;
  ResetNamedBlockRing(handle_);
  ExtraTrackStep(handle_);
  EXPECT_EQ(AttachExtraTrack(handle_), 0);
  EXPECT_EQ(UnbindNamedBlockRing(handle_), 0);
  EXPECT_EQ(resets_, 1);
  EXPECT_EQ(H().namedBlockDone, 0);
  EXPECT_EQ(H().highestPicture, -1);
  H().extraTrackReader = ring;
}

// Kinds 0 and 0x101 take the 131,072-byte ring from the work memory.
TEST_F(NamedBlocks, WorkSizesAndTheHandlesRing) {
  EXPECT_EQ(GetInfoBufferSize(0, 0), 8223);
  GameParams();
  Store<int32_t>(kParams + 32, 0x100);
  // Kind 0x100 takes no ring and serves as the baseline, so the differences below are the ring's
  // share alone.
  const int32_t without = MovieCalcWorkSize(kParams);
  // The kind is matched as a whole and not by single bits: 0x101 takes the ring, while 1 and
  // 0x100, which make it up, do not.
  for (const int32_t kind : {0, 0x101, 1, 0x100}) {
    Store<int32_t>(kParams + 32, kind);
    const bool ring = kind == 0 || kind == 0x101;
    EXPECT_EQ(ExtraTrackEnabled(kParams), ring ? 1 : 0) << kind;
    EXPECT_EQ(MovieCalcWorkSize(kParams) - without, ring ? 131072 : 0) << kind;
  }
}

TEST_F(NamedBlocks, TheReaderForwarders) {
  const uint32_t reader = CreateReaderPlayer(H().extraTrackReader);
  ASSERT_NE(reader, 0u);
  EXPECT_EQ(GetReaderStatus(reader), 1);
  EXPECT_EQ(GetReaderPendingState(reader), 0);
  StartReaderRead(reader, 0x1000, 7, 0, 12);
  EXPECT_EQ(GetReaderPendingState(reader), 1) << "the open is requested";
  EXPECT_EQ(ResetReaderStatus(reader), 1);
  EXPECT_EQ(GetReaderStatus(reader), 2);
  // The sector count of 12 comes from the read started above, and the reader still holds it after
  // the negative request.
  SetPlayerCurrentRequest(reader, -1);
  EXPECT_EQ(GuestRef<FileReader>(reader)->sizeSectors, 12) << "a negative request keeps the previous";
  // With zero sectors there is nothing to wait for, so the status goes straight to 3, where the
  // 12-sector read stood at 2.
  StartReaderRead(reader, 0x1000, 7, 0, 0);
  EXPECT_EQ(ResetReaderStatus(reader), 1);
  EXPECT_EQ(GetReaderStatus(reader), 3) << "an empty stretch is read at once";
  EXPECT_EQ(IsReaderFailed(reader), 0);
  // The status is set by hand to 4, the value that IsReaderFailed reports. Status 3 just before is
  // not a failure.
  GuestRef<FileReader>(reader)->status = 4;
  EXPECT_EQ(IsReaderFailed(reader), 1);
  EXPECT_EQ(SetReaderWords(0, 1, 2), 0);
  // The first number is the largest read and the second the refill threshold, in the order of
  // their words at offsets 24 and 28. Without a reader the call answers 0 and not 1.
  EXPECT_EQ(SetReaderWords(reader, 4096, 512), 1);
  EXPECT_EQ(GuestRef<FileReader>(reader)->refillThreshold, 512);
  EXPECT_EQ(Load<int32_t>(reader + 28), 512) << "the eighth word: the refill threshold";
  EXPECT_EQ(GuestRef<FileReader>(reader)->maxRegionBytes, 4096);
  EXPECT_EQ(Load<int32_t>(reader + 24), 4096) << "the seventh word: the largest read";
  ReleaseReaderPlayer(reader);
  EXPECT_EQ(GuestRef<FileReader>(reader)->inUse, 0);
  // The sound player proper: its flag and its busy word.
  log_.Clear();
  // Both calls accept 0 for the player: the flag is dropped with a log line, and the busy word
  // reads as 0.
  SetPlayerFlagByte(0, 1);
  EXPECT_EQ(DebugLinesContaining("no player for the flag"), 1);
  EXPECT_EQ(GetPlayerBusyWord(0), 0);
}

}  // namespace
