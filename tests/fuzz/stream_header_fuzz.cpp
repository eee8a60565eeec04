// A stream file: the input's first 2048 bytes (fewer make a short header
// read) walked for a PCM and for an XMA channel; then the whole input as a
// file that a PCM and an XMA channel open through the control pass: the
// header read and walk, the format checks and the first data read. The walk
// looks only inside the sector, ends, and leaves a loop start that is -1 or
// inside the data; the opening ends with the channel idle (the audio library
// is not started, so no voice is made), its first read within the ring.
// Input: the stream file.
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "console/files.h"
#include "console/handles.h"
#include "fuzz_support.h"
#include "game/sound/sound_data.h"
#include "game/sound/stream_engine.h"
#include "rex/ppc/function_table.h"

namespace {

namespace fs = std::filesystem;

constexpr uint32_t kHeader = 0x41000000;
constexpr uint32_t kName = 0x41100000;
// A ring of four 0x400-byte slots: inputs longer than it take a whole first
// read, shorter ones a read of their data.
constexpr uint32_t kRing = 0x1000;
constexpr uint32_t kSlot = 0x400;

fs::path g_root;
void RemoveRoot() {
  std::error_code ignored;
  fs::remove_all(g_root, ignored);
}

// Opens the stream file on `channel` and runs the control pass until the
// opening is over.
void OpenOnChannel(int32_t channel) {
  game::StreamChannel& c = game::StreamChannelRecord(channel);
  VK8_FUZZ_CHECK(game::StreamPlay(channel, kName, 0) == 0);
  for (int pass = 0; pass < 3; ++pass) game::StreamControlPass();
  VK8_FUZZ_CHECK(c.phase == game::kStreamIdle);
  VK8_FUZZ_CHECK(c.voice == 0u);
  VK8_FUZZ_CHECK(c.readPosition <= kRing);
  const int32_t loop = c.loopStart;
  VK8_FUZZ_CHECK(loop == -1 || (loop >= 0 && int64_t(loop) + 1 < int64_t(uint32_t(c.dataSize))));
  if (c.file != 0) console::CloseHandle(c.file);
  c.file = 0;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  vk8fuzz::Guest();
  char pattern[] = "/tmp/vk8_stream_fuzz.XXXXXX";
  if (!mkdtemp(pattern)) std::abort();
  g_root = pattern;
  std::atexit(RemoveRoot);
  console::ResetFileSystemForTesting();
  if (!console::MountFileDevice("game", g_root)) std::abort();
  game::WriteSoundImageData();
  rex::FunctionTableBuilder builder;
  game::RegisterStreamEngineRoutines(builder);
  if (!rex::InstallFunctionTable(builder.Build().data())) std::abort();
  // The passes are run here, not by the engine's threads.
  if (game::InitStreamEngine(2) != 0) std::abort();
  game::StopStreamEngine();
  if (game::SetupStreamChannel(0, kRing, kSlot, 2, 0, 3) != 0) std::abort();
  if (game::SetupStreamChannel(1, kRing, kSlot, 2, 1, 3) != 0) std::abort();
  game::AllocateStreamBuffers();
  std::memcpy(rex::GuestToHost(kName), "s.str", 6);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::size_t bytes = std::min<std::size_t>(size, game::kStreamHeaderSize);
  {
    const vk8fuzz::GuardedRange header(kHeader, data, bytes, game::kStreamHeaderSize);
    for (int32_t kind : {0, 1}) {
      game::StreamChannel& channel = game::StreamChannelRecord(kind);
      const int32_t found = game::WalkStreamHeader(kind, kHeader, uint32_t(bytes));
      VK8_FUZZ_CHECK(found == 0 || found == 1);
      const int32_t loop = channel.loopStart;
      VK8_FUZZ_CHECK(loop == -1 || (found == 1 && loop >= 0 && int64_t(loop) + 1 < int64_t(uint32_t(channel.dataSize))));
    }
  }
  std::ofstream(g_root / "s.str", std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), std::streamsize(size));
  OpenOnChannel(0);
  OpenOnChannel(1);
  return 0;
}
