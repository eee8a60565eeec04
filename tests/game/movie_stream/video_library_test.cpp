// The decoder library's set-up, its pool of instances and their operations,
// and the error records.
#include <gtest/gtest.h>

#include "game/mpeg_video/block_decoders.h"
#include "game/mpeg_video/missing_macroblocks.h"
#include "game/mpeg_video/reconstruction.h"
#include "video_test.h"

namespace {

using game::DecoderLibraryState;

// Runs the library's calls on guest memory and checks their return codes and the words they leave
// there. The fixture's set-up has already initialised the library, so each test starts with no
// instance taken. Library() and Instance() are views onto guest memory, so a view taken once shows
// what later calls change. Two tests run the set-up again: one in an area of its own, one to show
// that it resets parameters.
class VideoLibraryTest : public videotest::VideoLayerTest {
 protected:
  rex::GuestRef<DecoderLibraryState> Library() { return Record<DecoderLibraryState>(game::kDecoderLibraryState); }
  // The word holds the address of the table's entry for value 0, not of its first byte, so
  // negative values index below it.
  uint32_t ClipPointer() { return ReadBE<uint32_t>(game::kClipPointerWord); }
};

TEST_F(VideoLibraryTest, WorkAreaIsLaidOutFromTheNext128ByteBoundary) {
  constexpr uint32_t kWork = 0x48000000;
  Claim(kWork, 0x20000);
  // The pattern makes both checks meaningful: a zero found later was written by the set-up, and a
  // surviving pattern word was left alone.
  for (uint32_t i = 0; i < 0x20000; i += 4) WriteBE<uint32_t>(kWork + i, 0xA5A5A5A5);
  // The address is deliberately misaligned: 0x48000003 rounds up to 0x48000080, which is kWork +
  // 128.
  ASSERT_EQ(game::InitVideoDecoderLibrary(8, kWork + 3), 0);
  const uint32_t base = kWork + 128;
  EXPECT_EQ(ReadBE<uint32_t>(kWork + 124), 0xA5A5A5A5u);  // nothing before the base
  auto library = Library();
  EXPECT_EQ(uint32_t(library->instances), base);
  EXPECT_EQ(int32_t(library->instanceCount), 8);
  // The regions follow one another without gaps: 8 x 5632 = 45056 bytes of instances, then 1056
  // bytes of shared block, then the context.
  EXPECT_EQ(uint32_t(library->sharedBlock), base + 8 * 5632);
  EXPECT_EQ(uint32_t(library->decoderContext), base + 8 * 5632 + 1056);
  // Every instance is free, every other instance byte 0.
  int nonzero = 0;
  for (uint32_t i = 0; i < 8; ++i) {
    const uint32_t instance = base + 5632 * i;
    EXPECT_EQ(ReadBE<int32_t>(instance + 392), 1) << i;
    // Word 392 is left out because it holds the 1 checked above. Counting into one total gives a
    // single failure instead of up to 11264.
    for (uint32_t o = 0; o < 5632; o += 4) nonzero += (o != 392 && ReadBE<uint32_t>(instance + o) != 0) ? 1 : 0;
  }
  EXPECT_EQ(nonzero, 0);
  // The clip table lies in the context at +6112 and clamps -384..639.
  EXPECT_EQ(ClipPointer(), base + 8 * 5632 + 1056 + 6112 + 384);
  struct Case {
    int32_t v;
    uint8_t clipped;
  };
  for (const Case& c : {Case{-384, 0}, Case{-1, 0}, Case{0, 0}, Case{100, 100}, Case{255, 255}, Case{256, 255},
                        Case{639, 255}}) {
    // The cast wraps a negative value modulo 2^32, so the 32-bit addition still steps backwards:
    // -1 reads the byte just below the pointer.
    EXPECT_EQ(ReadBE<uint8_t>(ClipPointer() + uint32_t(c.v)), c.clipped) << c.v;
  }
  // The decoder's relocated tables end where the clip table begins.
  EXPECT_EQ(game::kWorkRelocation + game::kRelocationAreaSize, game::kClipTableContextOffset);
}

TEST_F(VideoLibraryTest, KernelTableHoldsTheFrameRoutinesOnly) {
  auto library = Library();
  const uint32_t intra = rex::HostRoutineAddress<&game::ReconstructIntraMacroblock>();
  for (uint32_t i = 0; i < 60; ++i) {
    // A slot that none of the conditions below picks must hold 0, so a routine entered in the
    // wrong slot fails as surely as one left out.
    uint32_t want = 0;
    if (i < 20 && ((i >= 1 && i <= 4) || (i >= 11 && i <= 14))) want = intra;
    if (i == 22 || i == 23) want = rex::HostRoutineAddress<&game::ReconstructForwardMacroblock>();
    if (i == 33) want = rex::HostRoutineAddress<&game::ReconstructBackwardMacroblock>();
    if (i == 41 || i == 42) want = rex::HostRoutineAddress<&game::CopySkippedMacroblocks>();
    if (i == 43) want = rex::HostRoutineAddress<&game::RepeatSkippedMacroblocks>();
    if (i == 53) want = rex::HostRoutineAddress<&game::ReconstructBidirectionalMacroblock>();
    EXPECT_EQ(uint32_t(library->kernelTable[i]), want) << i;
  }
}

TEST_F(VideoLibraryTest, PoolIsTakenInOrderAndReleasedOnce) {
  std::vector<uint32_t> taken;
  for (int i = 0; i < 8; ++i) taken.push_back(game::CreateDecoderInstance());
  // The expected addresses start at the work area itself, with no rounding, which relies on that
  // constant being a multiple of 128.
  for (int i = 0; i < 8; ++i) EXPECT_EQ(taken[size_t(i)], game::kVideoDecoderWorkArea + 5632 * uint32_t(i));
  // An exhausted pool answers with address 0, so callers must test for it before using the result.
  EXPECT_EQ(game::CreateDecoderInstance(), 0u);
  EXPECT_EQ(game::ReleaseDecoderInstance(taken[3]), 0);
  // With the other seven still taken, the slot just released is the one that can be handed out.
  EXPECT_EQ(game::CreateDecoderInstance(), taken[3]);
  EXPECT_EQ(game::ReleaseDecoderInstance(taken[5]), 0);
  EXPECT_EQ(game::ReleaseDecoderInstance(taken[5]), game::kErrRelease);
  // The refused release is recorded in the library's record, since the instance is no longer
  // active; the instance's own record stays at 0.
  EXPECT_EQ(ReadBE<int32_t>(game::kDecoderLibraryErrorRecord + 8), game::kErrRelease);
  EXPECT_EQ(int32_t(Instance(taken[5])->errorRecord.firstError), 0);
}

TEST_F(VideoLibraryTest, NewInstanceIsBoundToTheLibrary) {
  const uint32_t instance = game::CreateDecoderInstance();
  auto d = Instance(instance);
  EXPECT_EQ(int32_t(d->state), 2);
  EXPECT_EQ(int32_t(d->parameters[6]), 3);
  EXPECT_EQ(int32_t(d->hookInterval), 0x7FFFFFFF);
  EXPECT_EQ(int32_t(d->hookCountdown), 0x7FFFFFFF);
  EXPECT_EQ(uint32_t(d->clipPointer), ClipPointer());
  EXPECT_EQ(uint32_t(d->sources[0]), ClipPointer());
  EXPECT_EQ(uint32_t(d->sources[1]), instance + 1024);
  // The order is not ascending: four blocks from 1280, then 1024 and 1152. They lie 128 bytes
  // apart, room for 64 16-bit samples, and the fifth shares its address with sources[1].
  const uint32_t outputs[6] = {1280, 1408, 1536, 1664, 1024, 1152};
  for (uint32_t k = 0; k < 6; ++k) EXPECT_EQ(uint32_t(d->outputPointers[k]), instance + outputs[k]);
  EXPECT_EQ(uint32_t(d->reconstruct.dcOnlyRoutine), rex::HostRoutineAddress<&game::FillDcBlock>());
  EXPECT_EQ(uint32_t(d->reconstruct.coefficientBlocks), instance + 1792);
  EXPECT_EQ(uint32_t(d->reconstruct.destinations), instance + 904);
  // The table lies in the decoder context, so its address follows the work area given to the
  // set-up.
  EXPECT_EQ(uint32_t(d->dcMaskTable), uint32_t(Library()->decoderContext) + 4352);
  // VideoStreamInfo defaults.
  EXPECT_EQ(int32_t(d->streamInfo.reserved56[0]), 3);
  EXPECT_EQ(int32_t(d->streamInfo.reserved56[3]), 1);
  EXPECT_EQ(int32_t(d->streamInfo.reserved80[1]), -1);
  EXPECT_EQ(d->streamInfo.reserved84[1], 0xFF);
  EXPECT_EQ(d->streamInfo.aspectRatio, 1);
  EXPECT_EQ(d->streamInfo.reserved91[9], 0xFF);
  // A finite hook interval without a callback keeps the hook off.
  game::SetMacroblockHook(instance, 3, 0, 5);
  EXPECT_EQ(int32_t(d->hookInterval), 0x7FFFFFFF);
  // The address 0x1234 is merely non-zero; nothing here decodes a macroblock, so it is not called.
  game::SetMacroblockHook(instance, 3, 0x1234, 5);
  EXPECT_EQ(int32_t(d->hookInterval), 3);
}

TEST_F(VideoLibraryTest, ParametersWithoutAnInstanceReachActiveAndLaterInstances) {
  const uint32_t active = game::CreateDecoderInstance();
  const uint32_t freed = game::CreateDecoderInstance();
  game::ReleaseDecoderInstance(freed);
  // Zeroed after the release, so a write to the free instance by the next call would show as 9.
  Instance(freed)->parameters[6] = 0;
  ASSERT_EQ(game::SetDecoderParameter(0, 6, 9), 0);
  EXPECT_EQ(int32_t(Instance(active)->parameters[6]), 9);
  EXPECT_EQ(int32_t(Instance(freed)->parameters[6]), 0);
  // The new instance reuses the freed slot and takes its 9 from the library's stored parameters,
  // replacing the 0 planted above.
  EXPECT_EQ(game::CreateDecoderInstance(), freed);
  EXPECT_EQ(int32_t(Instance(freed)->parameters[6]), 9);
  ASSERT_EQ(game::GetDecoderParameter(0, 6, kOut), 0);
  EXPECT_EQ(ReadBE<int32_t>(kOut), 9);
  ASSERT_EQ(game::SetDecoderParameter(active, 1, 1), 0);
  ASSERT_EQ(game::GetDecoderParameter(active, 1, kOut), 0);
  EXPECT_EQ(ReadBE<int32_t>(kOut), 1);
  // A marker value: the failing read below must leave the caller's word untouched.
  WriteBE<int32_t>(kOut, 55);
  game::ReleaseDecoderInstance(active);
  EXPECT_EQ(game::GetDecoderParameter(active, 1, kOut), game::kErrGetParameter);
  EXPECT_EQ(ReadBE<int32_t>(kOut), 55);
  EXPECT_EQ(game::SetDecoderParameter(active, 1, 1), game::kErrSetParameter);
  // A second set-up brings the constant defaults back.
  game::InitVideoDecoderLibrary(8, game::kVideoDecoderWorkArea);
  ASSERT_EQ(game::GetDecoderParameter(0, 6, kOut), 0);
  EXPECT_EQ(ReadBE<int32_t>(kOut), 3);
}

TEST_F(VideoLibraryTest, ErrorsOfInvalidInstancesReachTheLibraryCallback) {
  // Declared before the callback, which captures it by reference and appends the argument in r3
  // and the code in r4.
  std::vector<std::pair<uint32_t, int32_t>> calls;
  const uint32_t callback = fakes_.AddAnywhere(
      [&](rex::PPCContext& ctx, uint8_t*) { calls.push_back({ctx.r3.u32, int32_t(ctx.r4.u32)}); });
  // Instance 0 selects the library's own callback, and 0x77 must come back as its first argument.
  ASSERT_EQ(game::SetDecoderErrorCallback(0, callback, 0x77), 0);
  struct Case {
    int32_t result, code;
  };
  // The calls run while the array is initialised, and a braced list is evaluated left to right, so
  // calls[i] belongs to cases[i]. The last case passes a real slot address, but that slot is still
  // free and is refused like 0.
  const Case cases[] = {
      {game::DecodeVideoPicture(0, 0, kRequest), game::kErrDecodePicture},
      {game::GetVideoStreamInfo(0, kOut), game::kErrStreamInfo},
      {game::ParseVideoHeaders(0, 0), game::kErrStreamInfo},
      {game::GetVideoBitRate(0, kOut), game::kErrBitRate},
      {game::GetGopFlags(0, kOut, kOut), game::kErrGopFlags},
      {game::GetVideoVbvInfo(0, kOut, kOut, kOut), game::kErrVbvInfo},
      {game::AbortVideoDecode(0), game::kErrAbort},
      {game::SetDecoderErrorCallback(game::kVideoDecoderWorkArea, 0, 0), game::kErrSetCallback},
  };
  // Asserted rather than expected, because the loop indexes calls by case number and would run
  // past its end if a report were missing.
  ASSERT_EQ(calls.size(), std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(cases[i].result, cases[i].code) << i;
    EXPECT_EQ(calls[i].first, 0x77u);
    EXPECT_EQ(calls[i].second, cases[i].code) << i;
  }
  // A report of 0 clears the last code without a call.
  game::ReportDecoderError(0, 0);
  EXPECT_EQ(calls.size(), std::size(cases));
  EXPECT_EQ(ReadBE<int32_t>(game::kDecoderLibraryErrorRecord + 8), 0);
}

}  // namespace
