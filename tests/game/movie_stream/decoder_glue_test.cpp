// The decoder side of the movie library: the decoder module's start count
// behind the decoder's forwarders, the hook module's start and finish, hook
// instances over handle work memory with their settings records and decoder
// entries, the movie header's settings block handed to an instance, and the
// two scanners of movie bytes.
#include "game/movie_stream/decoder_glue.h"

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game/movie/movie_handle.h"
#include "game/movie_stream/stream_layer.h"
#include "game/mpeg_video/decode_tables.h"
#include "movie_test.h"

namespace {

using namespace game;

// One area for each of the eight pool records. The stride is larger than the 8,223 bytes a hook
// needs, so the areas never overlap, even when one starts a byte late.
constexpr uint32_t kHookWork = 0x40600000;  // eight work areas of 16 KiB
constexpr uint32_t kHookWorkStride = 0x4000;
constexpr uint32_t kBytes = 0x40700000;     // scanned bytes and header blocks

class DecoderGlue_ : public movie_test::MovieTest {
 protected:
  void SetUp() override {
    MovieTest::SetUp();
    Claim(kMpegVideoDataBlock, kOwnDataBlockSize);
    Claim(kHookWork, 8 * kHookWorkStride);
    Claim(kBytes, 0x10000);
    WriteDecoderGlueImageData();
    vk8test::InstallRoutines(&RegisterDecoderGlueRoutines);
    // Collects each reported text with the user word given at registration: the word arrives in
    // r3, the text's address in r4.
    texts_callback_ = fakes_.AddAnywhere([this](rex::PPCContext& ctx, uint8_t*) {
      texts_.emplace_back(ctx.r3.u32, ReadText(ctx.r4.u32));
    });
  }
  std::string ReadText(uint32_t address) const {
    std::string s;
    for (char c; (c = char(ReadBE<uint8_t>(address))) != 0; ++address) s.push_back(c);
    return s;
  }
  // Copies no terminator and clears nothing behind the bytes, so what an earlier call left further
  // on stays in memory.
  void PutBytes(uint32_t address, const std::string& bytes) {
    std::memcpy(rex::GuestToHost(address), bytes.data(), bytes.size());
  }
  // One named entry: 8 name characters, the data size in 8 hex digits, data.
  static std::string Entry(const std::string& name, const std::string& data) {
    // Eight hex digits and the terminator. Entry("OTHERXX", "xyz") gives "OTHERXX ", "00000003"
    // and "xyz", 19 bytes in all. A name may have at most 8 characters, since the padding length 8
    // - name.size() is unsigned.
    char size[9];
    std::snprintf(size, sizeof(size), "%08zX", data.size());
    return (name + std::string(8 - name.size(), ' ')).substr(0, 8) + size + data;
  }
  // The references point into guest memory, so a test that keeps one sees later changes through it
  // without fetching it again.
  DecoderHookInstance& Hook(uint32_t instance) { return *rex::GuestRef<DecoderHookInstance>(instance); }
  DecoderHookSettings& Settings(uint32_t settings) { return *rex::GuestRef<DecoderHookSettings>(settings); }
  int32_t SlotsInUse() { return rex::GuestRef<DecoderSlotTableRecord>(DecoderSlotTable)->slotsInUse; }

  uint32_t texts_callback_ = 0;
  std::vector<std::pair<uint32_t, std::string>> texts_;
};

// --- Start counts ------------------------------------------------------------------

TEST_F(DecoderGlue_, TheModuleCountStaysAtOneOnASecondStart) {
  DecoderModuleStart& m = DecoderGlue()->module;
  // Reached through the decoder's forwarders, as the hook module does.
  DecoderStartForward();
  EXPECT_EQ(m.startCount, 1);
  EXPECT_EQ(m.idText, GetDecoderModuleIdText());
  EXPECT_EQ(ReadText(m.idText), kDecoderModuleId);
  DecoderStartForward();
  EXPECT_EQ(m.startCount, 1) << "a positive count is left alone";
  DecoderStopForward();
  EXPECT_EQ(m.startCount, 0);
  DecoderStopForward();
  EXPECT_EQ(m.startCount, 0) << "the count never goes below 0";
  // A count that went negative (not through these calls) starts at once.
  m.startCount = -3;
  StartDecoderModule();
  // A start adds 1 to a count that is not positive; it does not set the count to 1. From -3 it
  // therefore takes several starts to get above 0.
  EXPECT_EQ(m.startCount, -2);
}

TEST_F(DecoderGlue_, TheHookModuleStartsOnceAndPreparesThePools) {
  // Stale pools and a used decoder table, as a previous run would leave.
  DecoderGlue()->instances.records[3].inUse = 1;
  DecoderGlue()->settings.records[5].inUse = 1;
  rex::GuestRef<DecoderSlotTableRecord>(DecoderSlotTable)->slots[2].inUse = 1;
  DecoderLibraryInit();
  EXPECT_EQ(DecoderGlue()->hookStartCount, 1);
  EXPECT_EQ(DecoderGlue()->module.startCount, 1);
  EXPECT_EQ(DecoderGlue()->instances.capacity, 8);
  EXPECT_EQ(DecoderGlue()->settings.capacity, 8);
  EXPECT_EQ(DecoderGlue()->instances.records[3].inUse, 0);
  EXPECT_EQ(DecoderGlue()->settings.records[5].inUse, 0);
  EXPECT_EQ(rex::GuestRef<DecoderSlotTableRecord>(DecoderSlotTable)->capacity, 8);
  EXPECT_EQ(rex::GuestRef<DecoderSlotTableRecord>(DecoderSlotTable)->slots[2].inUse, 0);
  // A second start clears nothing while an instance lives.
  const uint32_t hook = CreateDecoderHook(kHookWork, kDecoderHookWorkSize);
  ASSERT_NE(hook, 0u);
  // The pools are prepared only when the count leaves 0. Clearing them on a repeated start would
  // free the records of a live hook and let the next creation hand them out again.
  DecoderLibraryInit();
  EXPECT_EQ(DecoderGlue()->hookStartCount, 1);
  EXPECT_EQ(Hook(hook).inUse, 1);
  EXPECT_EQ(SlotsInUse(), 1);
  // Starts are not counted up, so one finish is enough after two starts, and a further one leaves
  // the count at 0.
  DecoderLibraryFinalize();
  EXPECT_EQ(DecoderGlue()->hookStartCount, 0);
  EXPECT_EQ(DecoderGlue()->module.startCount, 0);
  DecoderLibraryFinalize();
  EXPECT_EQ(DecoderGlue()->hookStartCount, 0);
}

TEST_F(DecoderGlue_, TheLibraryStartRunsTheGlueWithTheDebugPrint) {
  StartLibrary();
  EXPECT_EQ(DecoderGlue()->hookStartCount, 1);
  EXPECT_EQ(DecoderGlue()->module.startCount, 1);
  EXPECT_EQ(DecoderGlue()->errorCallback, rex::HostRoutineAddress<&PrintDecoderMessage>());
  // A creation failure's text reaches the library's debug print.
  EXPECT_EQ(CreateDecoderHook(kHookWork, 100), 0u);
  EXPECT_EQ(DebugLinesContaining(kHookTooSmallText), 1);
  MovieLibFinalize();
  EXPECT_EQ(DecoderGlue()->hookStartCount, 0);
  EXPECT_EQ(DecoderGlue()->module.startCount, 0);
}

// --- Hook instances -------------------------------------------------------------------

TEST_F(DecoderGlue_, WorkSizesAndAlignmentOfTheWorkAreas) {
  DecoderLibraryInit();
  SetDecoderHookErrorCallback(texts_callback_, 0x77);
  // One byte less than the smallest size accepted, which is 8,223 in the loop below.
  EXPECT_EQ(CreateDecoderHook(kHookWork, 8222), 0u);
  ASSERT_EQ(texts_.size(), 1u);
  EXPECT_EQ(texts_[0], std::make_pair(0x77u, std::string(kHookTooSmallText)));
  EXPECT_EQ(FindFreeHookInstance(), rex::HostToGuest(&DecoderGlue()->instances.records[0])) << "nothing taken";

  struct Case {
    uint32_t memory;
    uint32_t area0;
  };
  // The second address is one past a multiple of 32, so its first area moves up by 31 bytes, the
  // largest loss the alignment can cause. That leaves 8,192 of the 8,223 bytes.
  const Case cases[] = {{kHookWork, kHookWork}, {kHookWork + kHookWorkStride + 1, kHookWork + kHookWorkStride + 32}};
  for (const Case& c : cases) {
    const uint32_t hook = CreateDecoderHook(c.memory, 8223);
    ASSERT_NE(hook, 0u);
    const DecoderHookInstance& h = Hook(hook);
    EXPECT_EQ(h.inUse, 1);
    EXPECT_EQ(h.reserved11, 1);
    EXPECT_EQ(h.reserved23, -1);
    // The record keeps the address as it was given; the rounding shows in the work areas alone,
    // which follow each other at 1,024 bytes.
    EXPECT_EQ(h.workMemory, c.memory);
    EXPECT_EQ(h.workSize, 8223);
    for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(h.workAreas[i], c.area0 + 1024 * i);
    EXPECT_EQ(h.headerAttached, 0);
    // Its settings record and decoder entry, fresh.
    const DecoderHookSettings& s = Settings(h.settings);
    EXPECT_EQ(s.inUse, 1);
    EXPECT_EQ(s.scaleA, kHookDefaultScaleValue);
    EXPECT_EQ(s.scaleB, kHookDefaultScaleValue);
    const DecoderSlot& e = *rex::GuestRef<DecoderSlot>(h.decoderEntry);
    EXPECT_EQ(e.inUse, 1);
    EXPECT_EQ(e.word4, 1);
    EXPECT_EQ(e.word12, 31);
    EXPECT_EQ(e.word16, 100);
    EXPECT_EQ(e.byte21, 127);
    EXPECT_EQ(e.byte22, 255);
  }
  EXPECT_EQ(SlotsInUse(), 2);
  EXPECT_EQ(texts_.size(), 1u);
}

TEST_F(DecoderGlue_, ANinthCreationFailsSilentlyAndADestroyFreesAll) {
  DecoderLibraryInit();
  SetDecoderHookErrorCallback(texts_callback_, 0);
  uint32_t hooks[8];
  for (uint32_t i = 0; i < 8; ++i) {
    hooks[i] = CreateDecoderHook(kHookWork + i * kHookWorkStride, kDecoderHookWorkSize);
    ASSERT_NE(hooks[i], 0u);
  }
  // The memory and its size are good enough, so the refusal comes from the full pool. Unlike a
  // work area that is too small, it is not reported to the callback.
  EXPECT_EQ(CreateDecoderHook(kHookWork, kDecoderHookWorkSize), 0u);
  EXPECT_TRUE(texts_.empty()) << "a full pool reports nothing";
  EXPECT_EQ(SlotsInUse(), 8);
  // Destroying one frees its instance, settings record and decoder entry,
  // and the next creation takes them again.
  const uint32_t settings = Hook(hooks[5]).settings;
  DestroyDecoderHook(hooks[5]);
  // Destroying address 0 does nothing: seven slots stay in use, not six.
  DestroyDecoderHook(0);
  EXPECT_EQ(Hook(hooks[5]).inUse, 0);
  EXPECT_EQ(Settings(settings).inUse, 0);
  EXPECT_EQ(SlotsInUse(), 7);
  // Record 5 is the one free record of the pool, so the new hook must get the same address, and
  // with it the same settings record.
  EXPECT_EQ(CreateDecoderHook(kHookWork, kDecoderHookWorkSize), hooks[5]);
  EXPECT_EQ(Hook(hooks[5]).settings, settings);
}

TEST_F(DecoderGlue_, NoDecoderEntryLeavesNoRecordInUse) {
  DecoderLibraryInit();
  SetDecoderHookErrorCallback(texts_callback_, 0);
  // Takes all eight decoder entries directly, while the instance and settings pools are still
  // empty. A creation then passes the size check and fails at the decoder entry.
  for (int i = 0; i < 8; ++i) ASSERT_NE(AllocDecoderSlot(), 0u);
  EXPECT_EQ(CreateDecoderHook(kHookWork, kDecoderHookWorkSize), 0u);
  ASSERT_EQ(texts_.size(), 1u);
  EXPECT_EQ(texts_[0].second, kHookNoEntryText);
  // A failed creation has to give back what it took. A record left in use here would be lost to
  // the pool, and eight such failures would fill it.
  for (const auto& r : DecoderGlue()->instances.records) EXPECT_EQ(r.inUse, 0);
  for (const auto& r : DecoderGlue()->settings.records) EXPECT_EQ(r.inUse, 0);
  EXPECT_EQ(SlotsInUse(), 8) << "the entries taken before stay taken";
}

TEST_F(DecoderGlue_, TheHeadersSettingsBlockAndItsSubBlocks) {
  DecoderLibraryInit();
  const uint32_t hook = CreateDecoderHook(kHookWork, kDecoderHookWorkSize);
  ASSERT_NE(hook, 0u);
  SetSecondWord(hook, 0x101);
  EXPECT_EQ(Hook(hook).ownerWord, 0x101u);
  const DecoderHookSettings& s = Settings(Hook(hook).settings);

  // Header: an unrelated entry, then the settings block holding the second
  // sub-block before the first.
  const std::string settings = Entry(kHookSecondSubName, "bb") + Entry(kHookFirstSubName, "aaaa");
  const std::string header = Entry("OTHERXX", "xyz") + Entry(kHookSettingsName, settings);
  PutBytes(kBytes, header);
  AttachHookHeaderBlock(hook, kBytes, int32_t(header.size()));
  EXPECT_EQ(Hook(hook).headerAttached, 1);
  EXPECT_EQ(Hook(hook).headerBlock, kBytes);
  EXPECT_EQ(Hook(hook).headerBlockSize, int32_t(header.size()));
  // Addresses point at an entry's data, behind its 16 bytes of name and size: 16 + 3 for the
  // unrelated entry, then 16 for the settings entry's own head.
  const uint32_t block = kBytes + 16 + 3 + 16;
  EXPECT_EQ(s.settingsFlag, 1);
  EXPECT_EQ(s.settingsBlock, block);
  EXPECT_EQ(s.settingsSize, int32_t(settings.size()));
  EXPECT_EQ(s.first.flag, 1);
  // Within the settings block the second sub-block comes first: 16 bytes of head and 2 of data,
  // then the 16-byte head of this one.
  EXPECT_EQ(s.first.address, block + 16 + 2 + 16);
  EXPECT_EQ(s.first.size, 4);
  EXPECT_EQ(s.second.flag, 1);
  EXPECT_EQ(s.second.address, block + 16);
  EXPECT_EQ(s.second.size, 2);

  // A header without the settings block: all three flags, nothing found.
  const std::string bare = Entry("OTHERXX", "xyz") + Entry(kHookStopNameText, "") + Entry(kHookSettingsName, settings);
  PutBytes(kBytes + 0x1000, bare);
  // Attached to the same hook again, so the results of the first header must be replaced. The
  // flags tell that a header was searched, the zeros that nothing was found; a stale address would
  // point into the old header.
  AttachHookHeaderBlock(hook, kBytes + 0x1000, int32_t(bare.size()));
  EXPECT_EQ(s.settingsFlag, 1);
  EXPECT_EQ(s.settingsBlock, 0u) << "the stop name ends the search";
  EXPECT_EQ(s.settingsSize, 0);
  EXPECT_EQ(s.first.flag, 1);
  EXPECT_EQ(s.first.address, 0u);
  EXPECT_EQ(s.first.size, 0);
  EXPECT_EQ(s.second.flag, 1);
  EXPECT_EQ(s.second.address, 0u);
  EXPECT_EQ(s.second.size, 0);
}

TEST_F(DecoderGlue_, EachMovieHandleHasItsHookInstance) {
  StartLibrary();
  GameParams();
  GiveWorkMemory(0);
  const uint32_t first = MovieCreateHandle(movie_test::kParams);
  ASSERT_NE(first, 0u);
  GiveWorkMemory(1);
  const uint32_t second = MovieCreateHandle(movie_test::kParams);
  ASSERT_NE(second, 0u);
  for (const uint32_t handle : {first, second}) {
    const MovieHandle& m = H(handle);
    ASSERT_NE(m.infoObject, 0u);
    // The handle's infoObject is the hook instance itself, built over the handle's infoBuffer.
    const DecoderHookInstance& h = Hook(m.infoObject);
    EXPECT_EQ(h.inUse, 1);
    EXPECT_EQ(h.workMemory, m.infoBuffer) << "over the handle's 8,223-byte area";
    EXPECT_EQ(h.workSize, 8223);
    EXPECT_EQ(Settings(h.settings).inUse, 1);
  }
  EXPECT_NE(H(first).infoObject, H(second).infoObject);
  EXPECT_EQ(SlotsInUse(), 2);
  MovieDestroyHandle(first);
  EXPECT_EQ(SlotsInUse(), 1) << "the destroyed handle's decoder entry is free";
  MovieLibFinalize();
}

// --- Scanners ----------------------------------------------------------------------------

TEST_F(DecoderGlue_, TheLastWholeUserDataBlockIsFound) {
  const std::string signature(kUserDataSignatureBytes, 8);
  // The two result words lie 0x8000 past the scanned bytes, out of reach of the test data.
  const uint32_t position = kBytes + 0x8000;
  const uint32_t size = position + 4;
  struct Case {
    const char* what;
    std::string data;
    int32_t found;  // offset of the block, -1 none
  };
  // A whole block is 35 bytes: the signature's 8 and 27 more.
  const std::string block = signature + std::string(27, 'b');
  // In the first case the second copy starts after "xx", one block of 35 and "y", at offset 38.
  // The last two cases differ by one byte: 5 + 35 fits exactly, 5 + 34 does not.
  const Case cases[] = {
      {"two copies: the second", "xx" + block + "y" + block, 2 + 35 + 1},
      {"a lead byte without the signature", std::string(1, signature[0]) + "ABCDEFG" + std::string(40, 'c'), -1},
      {"the signature 7 bytes before the end", std::string(10, 'c') + signature.substr(0, 7), -1},
      {"a block that ends at the end", std::string(5, 'c') + block, 5},
      {"a block one byte short of the end", std::string(5, 'c') + block.substr(0, 34), -1},
  };
  for (const Case& c : cases) {
    // Bytes of the previous case remain behind shorter data. In the last case the missing 35th
    // byte is still in memory from the case before, so only the size passed in can rule the block
    // out.
    PutBytes(kBytes, c.data);
    // A value other than 0, so that the 0 for "not found" has to be written by the scan.
    Store<uint32_t>(position, 0xDEAD);
    FindUserDataBlock(kBytes, int32_t(c.data.size()), position, size);
    if (c.found < 0) {
      EXPECT_EQ(Load<uint32_t>(position), 0u) << c.what;
      EXPECT_EQ(Load<int32_t>(size), 0) << c.what;
    } else {
      EXPECT_EQ(Load<uint32_t>(position), kBytes + uint32_t(c.found)) << c.what;
      EXPECT_EQ(Load<int32_t>(size), 35) << c.what;
    }
  }
  PutBytes(kBytes, block);
  FindUserDataBlock(0, 35, position, size);
  EXPECT_EQ(Load<uint32_t>(position), 0u);
  FindUserDataBlock(kBytes, 0, position, size);
  EXPECT_EQ(Load<uint32_t>(position), 0u);
  EXPECT_EQ(UserDataBlockSize(0), 0);
}

TEST_F(DecoderGlue_, TheNameMarkerIsTheNineteenthCharacter) {
  std::string name(24, 'n');
  // Index 18 is the 19th character, so 19 is the shortest length that reaches it and 18 gives 0
  // although the marker is in memory.
  name[18] = kNameMarker;
  PutBytes(kBytes, name);
  EXPECT_EQ(HasNameMarker(kBytes, 24), 1);
  EXPECT_EQ(HasNameMarker(kBytes, 19), 1);
  EXPECT_EQ(HasNameMarker(kBytes, 18), 0) << "a name of 18 characters has no 19th";
  EXPECT_EQ(HasNameMarker(0, 24), 0);
  EXPECT_EQ(HasNameMarker(kBytes, -1), 0);
  name[18] = 'n';
  PutBytes(kBytes, name);
  EXPECT_EQ(HasNameMarker(kBytes, 24), 0);
}

}  // namespace
