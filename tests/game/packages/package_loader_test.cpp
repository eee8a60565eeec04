/*
 * Runs the package loader against archive files in a temporary directory mounted as the guest's
 * "game" device. A read request goes into the loader's queue; UpdatePackageLoader starts one
 * archive read at a time, the file layer's worker carries it out, and a later update either sets
 * the member pointers or hands a compressed package to the decompression queue. The pointers stay
 * zero until the data is complete, which the tests use to tell the stages apart. Tests of single
 * steps call the update themselves, the others let a waiting read drive the loader.
 */
#include <atomic>
#include <cstdint>
#include <future>
#include <functional>
#include <string>
#include <vector>

#include "console/files.h"
#include "game/file_io/file_io.h"
#include "game/packages/package_globals.h"
#include "host_test.h"
#include "package_encoder.h"
#include "package_test.h"

namespace {

using game::DecompressionQueue;
using game::LoadRequest;
using game::MemberHandle;
using game::PackageLoader;
using game::PackageObject;
using pkgtest::kScratchArea;
using pkgtest::PackageTest;
using pkgtest::TestArchives;
using pkgtest::TestPackage;
using rex::GuestRef;

constexpr uint32_t kObjectA = kScratchArea;
constexpr uint32_t kObjectB = kScratchArea + 0x1000;
constexpr uint32_t kHandle = kScratchArea + 0x2000;
constexpr uint32_t kArena = kScratchArea + 0x3000;
constexpr uint32_t kLoader = game::kPackageLoaderAddress;

// Guest paths of the files that Open and Rewrite put under data/ in the temporary directory; the
// names must agree on both sides.
const std::array<std::string, game::kArchiveCount> kPaths = {"game:\\data\\archive0.bin", "game:\\data\\archive1.bin",
                                                             "game:\\data\\archive2.bin"};

class PackageLoaderTest : public PackageTest {
 protected:
  void SetUp() override {
    PackageTest::SetUp();
    Claim(kScratchArea, 0x4000);
    vk8test::InstallRoutines(&game::RegisterFileIoRoutines);
    vk8test::InstallRoutines(&game::RegisterPackageLoaderRoutines);
    console::ResetFileSystemForTesting();
    ASSERT_TRUE(console::MountFileDevice("game", dir_.path()));
    game::WriteFileIoData();
    ASSERT_EQ(game::StartFileIo(), 0);
  }
  // The order matters: the loader has to be idle before the archives it reads from are closed, and
  // the file layer stops only after that. The device and the base fixture go last, since the
  // earlier steps still use them.
  void TearDown() override {
    game::WaitForPackageLoader(kLoader);
    game::CloseArchiveFiles();
    game::StopFileIo();
    console::ResetFileSystemForTesting();
    PackageTest::TearDown();
  }

  // Writes the directory and the archive files (all but `missing`) and opens
  // the archives; returns the files' contents.
  std::array<std::string, game::kArchiveCount> Open(const TestArchives& archives, int missing = -1) {
    // A missing archive is still listed in the directory; just its file is absent when the
    // archives are opened.
    auto files = WriteDirectory(archives, kPaths);
    for (uint32_t a = 0; a < game::kArchiveCount; ++a) {
      if (int(a) != missing) dir_.Write("data/archive" + std::to_string(a) + ".bin", files[a]);
    }
    game::OpenArchiveFiles();
    return files;
  }
  // Changes the file after Open, so the directory keeps describing the old content while later
  // reads get the new one.
  void Rewrite(uint32_t archive, const std::string& content) {
    dir_.Write("data/archive" + std::to_string(archive) + ".bin", content);
  }

  static std::string Bytes(uint32_t address, std::size_t size) {
    return std::string(reinterpret_cast<const char*>(rex::GuestToHost(address)), size);
  }
  // Every member of the package object holds its data.
  void ExpectMembers(uint32_t object, const TestPackage& package) {
    for (const auto& member : package.members) {
      SCOPED_TRACE(member.name);
      const uint32_t data = game::GetPackageMember(object, Text(member.name));
      // A failed ASSERT leaves this helper only; the calling test goes on.
      ASSERT_NE(data, 0u);
      EXPECT_TRUE(Bytes(data, member.data.size()) == member.data);
    }
  }
  bool NoMemberSet(uint32_t object, std::size_t count) {
    const PackageObject& o = *GuestRef<PackageObject>(object);
    return std::all_of(o.members, o.members + count, [](uint32_t p) { return p == 0; });
  }

  const PackageLoader& Loader() { return *GuestRef<PackageLoader>(kLoader); }
  const game::ArchiveReadChain& Chain() { return *GuestRef<game::ArchiveReadChain>(game::kArchiveReadChainAddress); }
  const DecompressionQueue& Queue() { return *GuestRef<DecompressionQueue>(game::kDecompressionQueueAddress); }
  // Waits for the worker alone. The loader does not take the result until its next update.
  void AwaitRead() {
    vk8test::AwaitTrue([] { return !game::IsArchiveReadBusy(); });
  }

  vk8test::TempDir dir_;
};

// The i / 251 term makes sectors differ. 7 * 2048 is a multiple of 256, so without it byte 2048
// would equal byte 0; with seed 1 they are 21 and 13. Data read from the wrong sector therefore
// shows up in a comparison.
std::string Pattern(std::size_t size, int seed) {
  std::string s(size, '\0');
  for (std::size_t i = 0; i < size; ++i) s[i] = char((i * 7 + seed * 13 + i / 251) & 0xFF);
  return s;
}

TEST_F(PackageLoaderTest, PackagesAndMembersLoadWhole) {
  TestArchives archives;
  archives[0] = {{"plain", {{"m0", Pattern(3000, 1)}, {"m1", Pattern(100, 2)}, {"m2", Pattern(5000, 3)}}}};
  archives[1] = {{"packed", {{"c0", vk8test::MixedData(20000, 4)}, {"c1", "hello"}}, true}};
  archives[2] = {{"filler", {{"f", Pattern(4000, 5)}}}, {"single", {{"x", Pattern(2500, 7)}, {"y", Pattern(3000, 6)}}}};
  Open(archives);

  game::OpenPackage(kObjectA, Text("plain"), 0, 0);
  // A last argument of 0 waits until the package is loaded; 1 just queues the request and leaves
  // the work to later updates.
  game::ReadPackageMembers(kObjectA, 0);
  ExpectMembers(kObjectA, archives[0][0]);
  EXPECT_EQ(game::GetPackageMember(kObjectA, Text("m1")),
            GuestRef<PackageObject>(kObjectA)->buffer + game::MemberRecordAt(1)->offset);

  // A compressed package, opened into an arena.
  game::InitLoadArena(kArena, 0x20000, 0);
  game::OpenPackage(kObjectB, Text("packed"), kArena, 1);
  game::ReadPackageMembers(kObjectB, 0);
  ExpectMembers(kObjectB, archives[1][0]);
  EXPECT_TRUE(Queue().readIndex == Queue().writeIndex);

  // One member by itself: its sectors are read and the data pointer set.
  game::OpenPackageAlt(kHandle, Text("y"), 0, 0);
  game::ReadPackageMembersAlt(kHandle, 0);
  const MemberHandle& h = *GuestRef<MemberHandle>(kHandle);
  const game::MemberRecord& y = *game::MemberRecordAt(game::FindMemberByName(Text("y")));
  ASSERT_NE(h.data, 0u);
  ASSERT_GT(y.offset, 2048u) << "the member starts in its package's second sector";
  // The read starts at the sector that holds the member's first byte, so the data lies at the
  // remainder: an offset of 2500 would put it 452 bytes into the buffer.
  EXPECT_EQ(h.data, h.buffer + y.offset % 2048);
  EXPECT_EQ(game::GetFourthWord(kHandle), h.data);
  EXPECT_TRUE(Bytes(h.data, 3000) == archives[2][1].members[1].data);
  // An offset of 2 GiB or more falls in the first sector too, not below it.
  auto y_record = game::MemberRecordAt(game::FindMemberByName(Text("y")));
  const uint32_t y_offset = y_record->offset;
  // 0x80000000 is a multiple of 2048, so the unsigned remainder is 100. A signed one would be
  // -1948 and point below the buffer.
  y_record->offset = 0x80000000u + 100;
  game::SetMemberHandleData(kHandle);
  EXPECT_EQ(h.data, h.buffer + 100);
  y_record->offset = y_offset;
  game::SetMemberHandleData(kHandle);
  EXPECT_EQ(h.data, h.buffer + y_offset % 2048);

  // Loaded packages are not read again.
  game::ReadPackageMembers(kObjectA, 1);
  game::ReadPackageMembersAlt(kHandle, 1);
  // The three loads above queued one request each; the two repeated calls added none.
  EXPECT_EQ(Loader().writeIndex, 3u);
  game::ReleasePackage(kObjectA);
  game::ReleasePackage(kObjectB);
  game::ReleasePackageAlt(kHandle);
  game::ReleaseLoadArena(kArena, 0);
}

TEST_F(PackageLoaderTest, ReadsRunOneAtATimeAndTheNextStartsInTheCallThatFinishes) {
  TestArchives archives;
  archives[0] = {{"first", {{"a", Pattern(6000, 1)}}}};
  archives[2] = {{"second", {{"b", Pattern(2500, 2)}}}};
  Open(archives);
  game::OpenPackage(kObjectA, Text("first"), 0, 0);
  game::OpenPackage(kObjectB, Text("second"), 0, 0);
  game::ReadPackageMembers(kObjectA, 1);
  game::ReadPackageMembers(kObjectB, 1);
  EXPECT_EQ(Loader().busy, 0);

  game::UpdatePackageLoader(kLoader);
  EXPECT_EQ(Loader().busy, 1);
  EXPECT_EQ(Loader().current.target, kObjectA);
  EXPECT_EQ(Chain().destination, GuestRef<PackageObject>(kObjectA)->buffer);
  // The package begins in the archive's second sector, and its 6000 bytes round up to 3 sectors.
  EXPECT_EQ(Chain().position, 2048u);
  EXPECT_EQ(Chain().byteCount, 3 * 2048u);
  AwaitRead();
  EXPECT_TRUE(NoMemberSet(kObjectA, 1)) << "pointers are set by the loader's step";

  game::UpdatePackageLoader(kLoader);
  ExpectMembers(kObjectA, archives[0][0]);
  EXPECT_EQ(Loader().busy, 1);
  // readIndex passes a request when its read has finished, not when it starts: it is 1 here while
  // the second read is under way.
  EXPECT_EQ(Loader().readIndex, 1u);
  EXPECT_EQ(Loader().current.target, kObjectB);
  EXPECT_EQ(Chain().destination, GuestRef<PackageObject>(kObjectB)->buffer);
  EXPECT_EQ(Chain().handle, game::Directory()->archiveHandles[2]);
  AwaitRead();
  EXPECT_TRUE(NoMemberSet(kObjectB, 1));

  game::UpdatePackageLoader(kLoader);
  ExpectMembers(kObjectB, archives[2][0]);
  EXPECT_EQ(Loader().busy, 0);
  EXPECT_EQ(Loader().readIndex, 2u);
  EXPECT_EQ(Loader().writeIndex, 2u);
}

TEST_F(PackageLoaderTest, CompressedMembersAppearOnlyWithTheLastToken) {
  TestArchives archives;
  archives[1] = {{"packed", {{"big", vk8test::MixedData(60000, 9)}, {"tail", "end"}}, true}};
  Open(archives);
  // Encodes the package's data again to learn how many tokens the loader will have to decode, and
  // from that the number of updates.
  const std::string tokens = vk8test::EncodeTokens(PackageData(archives[1][0]));
  uint32_t token_count = 0;
  for (std::size_t i = 0; i < tokens.size(); ++token_count) {
    i += 2 + (uint8_t(tokens[i + 1]) == 0xFF ? uint8_t(tokens[i]) + 1 : 0);
  }
  const uint32_t calls = (token_count + game::kTokensPerBudgetCheck - 1) / game::kTokensPerBudgetCheck;
  ASSERT_GE(calls, 3u);

  // Every look at the clock finds the budget spent: one batch a call.
  vk8test::TestClock clock;
  // The slice is given in seconds and the clock counts ticks, so the budget is converted with the
  // test clock's frequency. One tick more per reading exceeds it at each check.
  const uint32_t budget = uint32_t(game::kDecompressionSliceSeconds * float(clock.Frequency()));
  clock.AdvanceOnEveryRead(budget + 1);
  game::OpenPackage(kObjectA, Text("packed"), 0, 0);
  game::ReadPackageMembers(kObjectA, 1);
  game::UpdatePackageLoader(kLoader);
  AwaitRead();
  game::UpdatePackageLoader(kLoader);  // the read completes: the job is queued
  EXPECT_EQ(Loader().busy, 0);
  // An update works on the decompression queue before it looks at the finished read, so the job
  // queued just now gets its first batch in the next update. With 2500 tokens in batches of 1000,
  // two updates leave the pointers at zero and the third sets them.
  for (uint32_t call = 1; call < calls; ++call) {
    game::UpdatePackageLoader(kLoader);
    ASSERT_TRUE(NoMemberSet(kObjectA, 2)) << call;
  }
  game::UpdatePackageLoader(kLoader);
  ExpectMembers(kObjectA, archives[1][0]);
  EXPECT_TRUE(Queue().readIndex == Queue().writeIndex);
}

TEST_F(PackageLoaderTest, AFullDecompressionQueueHoldsTheFinishedRead) {
  TestArchives archives;
  archives[0] = {{"packed", {{"c", vk8test::MixedData(9000, 2)}}, true}};
  Open(archives);
  vk8test::TestClock clock;
  const uint32_t budget = uint32_t(game::kDecompressionSliceSeconds * float(clock.Frequency()));
  clock.AdvanceOnEveryRead(budget + 1);

  // 31 waiting jobs of 2500 one-byte literals each (three calls apiece),
  // unpacked from one stream into a separate output.
  constexpr uint32_t kStream = kScratchArea + 0x10000;
  constexpr uint32_t kOutput = kScratchArea + 0x8000;
  std::string stream;
  // Built from a list of characters because the token's first byte is zero, which would end a
  // string literal passed as a C string.
  for (int i = 0; i < 2500; ++i) stream += std::string{'\0', '\xFF', 'x'};
  WriteBytes(kStream, stream.data(), stream.size());
  Claim(kOutput, 0x8000);
  LoadRequest job{};
  job.kind = game::kLoadPackage;
  job.target = kObjectB;  // no members
  job.compressedBytes = uint32_t(stream.size());
  job.compressedStart = kStream;
  job.unpackDestination = kOutput;
  // The queue is a ring that counts as empty when both indices are equal, so one of its 32 places
  // stays free and 31 jobs fill it. The finished archive read then has nowhere to go, and the
  // loader must stay busy with it instead of starting another.
  for (uint32_t j = 0; j < game::kDecompressionJobs - 1; ++j) {
    ASSERT_TRUE(game::QueueDecompression(game::kDecompressionQueueAddress, job));
  }

  game::OpenPackage(kObjectA, Text("packed"), 0, 0);
  game::ReadPackageMembers(kObjectA, 1);
  game::UpdatePackageLoader(kLoader);  // first job: 1000 tokens; the read starts
  AwaitRead();
  game::UpdatePackageLoader(kLoader);  // 2000 tokens; no room yet
  EXPECT_EQ(Loader().busy, 1);
  EXPECT_EQ(Loader().readIndex, 0u);
  game::UpdatePackageLoader(kLoader);  // the first job ends, the read is queued
  EXPECT_EQ(Loader().busy, 0);
  EXPECT_EQ(Loader().readIndex, 1u);
  EXPECT_EQ(Queue().readIndex, 1u);
  // The 31 jobs took places 0 to 30. The package went into place 31, and the write index wrapped
  // from there to 0, while the read index moved to 1 past the job that ended.
  EXPECT_EQ(Queue().writeIndex, 0u);
  EXPECT_EQ(Queue().jobs[31].request.target, kObjectA);
  EXPECT_EQ(Bytes(kOutput, 2500), std::string(2500, 'x'));

  // The package's job is the last in the ring, so the wait has to work through the 30 jobs before
  // it.
  game::WaitForPackageLoader(kLoader);
  ExpectMembers(kObjectA, archives[0][0]);
}

// A waiting read sleeps while the file layer's worker reads (here held in
// the read's completion) and takes the members once the worker ends it.
TEST_F(PackageLoaderTest, AWaitingReadSleepsUntilTheWorkerEndsTheArchiveRead) {
  TestArchives archives;
  archives[0] = {{"first", {{"a", Pattern(6000, 1)}}}};
  Open(archives);
  game::OpenPackage(kObjectA, Text("first"), 0, 0);
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::atomic<bool> reading{false};
  // Stands in for the read's completion routine and holds the worker there, so the read stays busy
  // for as long as the test needs. After the release it calls the real routine with the same
  // arguments and passes its result on; without that call the read would never count as done.
  fakes_.Add(rex::HostRoutineAddress<&game::OnArchiveReadDone>(), [&, released](rex::PPCContext& ctx, uint8_t*) {
    reading = true;
    released.wait();
    ctx.r3.u32 = game::OnArchiveReadDone(ctx.r3.u32, ctx.r4.s32, ctx.r5.u32);
  });
  std::atomic<int> waiter{0};
  vk8test::GuestThread wait([&] {
    waiter = vk8test::HostThreadId();
    game::ReadPackageMembers(kObjectA, 0);
    return 0u;
  });
  // Both flags are needed: the worker must be held in the completion, and the waiting thread must
  // have stored its id, before its sleep can be checked.
  vk8test::AwaitTrue([&] { return reading.load() && waiter.load() != 0; });
  EXPECT_TRUE(vk8test::HostThreadSleeps(waiter)) << "the wait sleeps while the worker reads";
  EXPECT_TRUE(game::IsArchiveReadBusy());
  EXPECT_TRUE(NoMemberSet(kObjectA, 1));
  release.set_value();
  EXPECT_EQ(wait.Join(), 0u);
  EXPECT_EQ(Loader().busy, 0);
  ExpectMembers(kObjectA, archives[0][0]);
}

TEST_F(PackageLoaderTest, AReadThatKeepsFailingIsReportedAndTheLoaderGoesOn) {
  TestArchives archives;
  archives[0] = {{"ok", {{"k", Pattern(1000, 1)}}}, {"cut", {{"c", Pattern(3000, 2)}}}};
  archives[1] = {{"absent", {{"z", "zz"}}}};
  auto files = Open(archives, 1);
  // The archive ends inside the second package.
  Rewrite(0, files[0].substr(0, 3 * 2048 + 100));
  vk8test::LogCapture log;

  game::OpenPackage(kObjectA, Text("cut"), 0, 0);
  game::OpenPackage(kObjectB, Text("ok"), 0, 0);
  game::OpenPackageAlt(kHandle, Text("z"), 0, 0);
  game::ReadPackageMembers(kObjectA, 1);
  game::ReadPackageMembersAlt(kHandle, 1);
  // Queued last and waited for, so the two failing requests ahead of it are settled as well when
  // it returns.
  game::ReadPackageMembers(kObjectB, 0);

  EXPECT_TRUE(NoMemberSet(kObjectA, 1));
  EXPECT_EQ(GuestRef<MemberHandle>(kHandle)->data, 0u);
  ExpectMembers(kObjectB, archives[0][0]);
  EXPECT_TRUE(log.Contains("package \"cut\" (slot 1) refused: the archive read of 4096 bytes at byte 4096 failed "
                           "after 4 attempts"));
  // The archive that could not be opened: its read is refused at once.
  EXPECT_TRUE(log.Contains("member \"z\" (member 2) refused: the archive read of 2048 bytes at byte 2048 failed "
                           "after 1 attempt"));
  EXPECT_EQ(Loader().busy, 0);
}

TEST_F(PackageLoaderTest, CorruptPackagesAreRefusedWithNothingSet) {
  TestArchives archives;
  archives[2] = {{"packed", {{"one", vk8test::MixedData(7000, 3)}, {"two", Pattern(500, 4)}}, true}};
  const auto files = Open(archives);
  const game::PackageSlot& slot = *game::PackageSlotAt(0);
  // The compressed bytes end where the slot's last sector ends. With first sector 1, 3 sectors and
  // 5000 compressed bytes the stream would start at 4 * 2048 - 5000 = 3192.
  const std::size_t stream_at = (slot.firstSector + slot.sectorCount) * 2048u - slot.compressedBytes;
  const std::string tokens = files[2].substr(stream_at, slot.compressedBytes);
  std::size_t last_token = 0;
  for (std::size_t i = 0; i < tokens.size(); i += 2 + (uint8_t(tokens[i + 1]) == 0xFF ? uint8_t(tokens[i]) + 1 : 0)) {
    last_token = i;
  }

  struct Case {
    const char* name;
    std::function<void(std::string&)> spoil_file;
    std::function<void()> spoil_directory;
    const char* reason;
  };
  // The first case turns the opening token into a match of distance 1, with no output to copy
  // from. The second turns the last token into a literal of 256 bytes, more than the stream still
  // holds. The third leaves the file alone and moves member 1 to 7100, where its 500 bytes would
  // end at 7600, past the 7500 bytes of the two members; that one shows only after decoding.
  const std::vector<Case> cases = {
      {"a match before any output", [&](std::string& f) { f[stream_at] = '\x1F', f[stream_at + 1] = '\0'; }, [] {},
       "a match reaches back before the start of the output"},
      {"a literal past the end", [&](std::string& f) { f[stream_at + last_token + 1] = '\xFF',
                                                         f[stream_at + last_token] = '\xFF'; },
       [] {}, "a token runs past the end of the compressed bytes"},
      {"a member beyond the unpacked data", [](std::string&) {},
       [] { game::MemberRecordAt(1)->offset = 7100; }, "member 1 lies outside its"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string file = files[2];
    c.spoil_file(file);
    Rewrite(2, file);
    // Kept so that the third case's changed offset does not carry over into the load after the
    // loop.
    const game::MemberRecord saved = *game::MemberRecordAt(1);
    c.spoil_directory();
    vk8test::LogCapture log;
    game::OpenPackage(kObjectA, Text("packed"), 0, 0);
    game::ReadPackageMembers(kObjectA, 0);
    EXPECT_TRUE(NoMemberSet(kObjectA, 2));
    EXPECT_TRUE(log.Contains(std::string("package \"packed\" (slot 0) refused: ") + c.reason));
    // A refused package must also leave the decompression queue, or the next one would wait behind
    // it.
    EXPECT_TRUE(Queue().readIndex == Queue().writeIndex);
    game::ReleasePackage(kObjectA);
    *game::MemberRecordAt(1) = saved;
  }
  // The unspoilt package loads.
  Rewrite(2, files[2]);
  game::OpenPackage(kObjectA, Text("packed"), 0, 0);
  game::ReadPackageMembers(kObjectA, 0);
  ExpectMembers(kObjectA, archives[2][0]);
}

}  // namespace
