/*
 * Brings up a real file layer with its worker over a temporary folder and gives tests the means to
 * drive it. Texts and status words are handed out from guest regions that only grow during a test.
 * The worker runs completion callbacks on its own thread, so what they share with the test is
 * guarded by a mutex or held in atomics.
 */
#include "file_io_test.h"

#include "console/content.h"
#include "console/files.h"
#include "game/support/guest.h"

namespace file_io_test {

void FileIoTest::SetUp() {
  GuestMemoryTest::SetUp();
  vk8test::InstallRoutines(&game::RegisterFileIoRoutines);
  // The content calls the requests make through the function table.
  vk8test::InstallRoutines(&console::RegisterContentRoutines);
  // Leftover file system state goes before the device is mounted, and the layer's data is written
  // before its worker starts.
  console::ResetFileSystemForTesting();
  ASSERT_TRUE(console::MountFileDevice("game", dir_.path()));
  game::WriteFileIoData();
  ASSERT_EQ(game::StartFileIo(), 0);
}

void FileIoTest::TearDown() {
  // A held worker is waiting on a member of this fixture, so it is let go before the layer is
  // stopped and the fixture goes away.
  ReleaseWorker();
  console::ResetFileSystemForTesting();
  game::StopFileIo();
  GuestMemoryTest::TearDown();
}

uint32_t FileIoTest::Text(std::string_view text) {
  const uint32_t address = next_text_;
  WriteString(address, text);
  // The step keeps addresses at multiples of 4 and leaves at least 12 spare bytes after the
  // terminator: 5 characters advance by 21 & ~3 = 20. Space is not reclaimed, and the words region
  // begins 64 KiB after the texts.
  next_text_ += uint32_t(text.size() + 16) & ~3u;
  return address;
}

uint32_t FileIoTest::ResultWord() {
  const uint32_t address = next_word_;
  next_word_ += 4;
  WriteBE<int32_t>(address, 0x5A5A5A5A);
  return address;
}

void FileIoTest::AwaitDone(int32_t id) {
  ASSERT_GT(id, 0) << "the request was not queued";
  vk8test::AwaitTrue([&] { return game::IsIoRequestPending(id) == 0; });
}

int32_t FileIoTest::AwaitResult(int32_t id, uint32_t word) {
  EXPECT_GT(id, 0) << "the request was not queued";
  // ASSERT cannot be used in a function that returns a value, so a refused request is returned as
  // its own code here instead of waiting on an id that does not exist.
  if (id <= 0) return id;
  vk8test::AwaitTrue([&] { return game::IsIoRequestPending(id) == 0; });
  return ReadBE<int32_t>(word);
}

void FileIoTest::AwaitWorkerIdle() { game::WaitForIoWorkerIdle(); }

void FileIoTest::ExpectPathBuffersFree() {
  const auto& pool = game::GuestRef<game::FileLayerGlobals>(game::kFileLayerGlobals)->pathBuffers;
  for (uint32_t i = 0; i < game::kPathBufferCount; ++i) EXPECT_EQ(pool.entries[i].inUse, 0u) << "path buffer " << i;
}

uint32_t FileIoTest::Recorder(uint32_t answer) {
  // The callback finds the id, status and user value in r3 to r5 and answers in r3.
  return fakes_.AddAnywhere([this, answer](rex::PPCContext& ctx, uint8_t*) {
    {
      std::lock_guard lock(mutex_);
      completions_.push_back({ctx.r3.s32, ctx.r4.s32, ctx.r5.u32});
    }
    ctx.r3.u64 = answer;
  });
}

std::vector<Completion> FileIoTest::Completions() {
  // A copy is returned, so the caller can walk it while the worker adds more.
  std::lock_guard lock(mutex_);
  return completions_;
}

int32_t FileIoTest::Queue(uint8_t type, int32_t priority, uint32_t callback, uint32_t user) {
  const uint32_t request = game::AllocIoRequest(type);
  EXPECT_NE(request, 0u);
  game::GuestRef<game::FileRequest>(request)->priority = int16_t(priority);
  return game::QueueIoRequest(request, callback, user);
}

void FileIoTest::HoldWorker() {
  holding_ = true;
  // Both flags are set before queuing, since the worker may enter the callback at once. The
  // function returns only when held_ shows that the worker is inside, so requests queued
  // afterwards pile up behind it.
  held_ = false;
  const uint32_t hold = fakes_.AddAnywhere([this](rex::PPCContext& ctx, uint8_t*) {
    held_ = true;
    vk8test::AwaitTrue([this] { return !holding_.load(); });
    ctx.r3.u64 = 0;
  });
  Queue(game::kIoRequestNoOp, -100, hold, 0);
  vk8test::AwaitTrue([this] { return held_.load(); });
}

void FileIoTest::ReleaseWorker() { holding_ = false; }

std::string FileIoTest::MakeFile(std::string_view name, std::size_t size) {
  std::string content(size, '\0');
  uint32_t state = 12345;
  for (char& c : content) {
    state = state * 1103515245 + 12345;
    // The seed is fixed, so equal sizes give equal contents. The low bits of such a generator
    // repeat quickly; bits 16 to 23 repeat only after 16 MiB, which keeps sectors distinguishable.
    c = char(state >> 16);
  }
  dir_.Write(name, content);
  return content;
}

std::string FileIoTest::GuestBytes(uint32_t address, std::size_t size) {
  return std::string(reinterpret_cast<const char*>(rex::GuestToHost(address)), size);
}

}  // namespace file_io_test
