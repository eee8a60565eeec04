// The file readers' and file queues' fixture: the media layer's services on
// a temporary game folder (the game device), the sound player library
// started, and ring buffers over guest memory whose data side the test
// drains as a consumer would.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "console/files.h"
#include "game/media_platform/device_layer.h"
#include "game/media_platform/media_core.h"
#include "game/movie_sound/file_queues.h"
#include "game/movie_sound/file_readers.h"
#include "game/movie_sound/sound_player.h"
#include "game/movie_sound/stream_buffers.h"
#include "game/movie_sound/stream_decoder.h"
#include "guest_test.h"
#include "host_test.h"
#include "recording_voices.h"

namespace file_reader_test {

inline constexpr uint32_t kTexts = 0x40000000;
inline constexpr uint32_t kWords = 0x40010000;
inline constexpr uint32_t kRings = 0x40100000;  // ring memory, sector-aligned
inline constexpr uint32_t kRingBytes = 0x200000;

class FileReaderFixture : public vk8test::GuestMemoryTest {
 protected:
  void SetUp() override {
    GuestMemoryTest::SetUp();
    vk8test::InstallRoutines(&game::RegisterMediaPlatformRoutines);
    vk8test::InstallRoutines(&game::RegisterMovieSoundRoutines);
    for (uint32_t block : {game::kMediaPlatformDataBlock, game::kMovieSoundDataBlock, game::kMovieSoundTablesBlock,
                           game::kStreamBufferDataBlock}) {
      Claim(block, game::kOwnDataBlockSize);
    }
    Claim(kTexts, kWords - kTexts);
    Claim(kWords, kRings - kWords);
    Claim(kRings, kRingBytes);
    game::WriteMediaPlatformData();
    game::WriteMovieSoundData();
    console::ResetFileSystemForTesting();
    ASSERT_TRUE(console::MountFileDevice("game", dir_.path()));
    const uint32_t config = Text("");
    rex::WriteGuestString(config + 4, "game:\\");
    WriteBE<uint32_t>(config, config + 4);
    next_text_ = config + 64;
    game::MwStartServices(config);
    audio_.emplace();
    game::SoundPlayerInit();
    game::InitRingStreamBuffers();
  }
  void TearDown() override {
    console::HoldFileTransfers(false);
    console::CompleteHeldFileTransfers();
    game::FinalizeRingStreamBuffers();
    game::SoundPlayerFinalize();
    audio_.reset();
    game::MwStopServices();
    console::ResetFileSystemForTesting();
    GuestMemoryTest::TearDown();
  }

  uint32_t Text(std::string_view text) {
    const uint32_t at = next_text_;
    rex::WriteGuestString(at, text);
    next_text_ += (uint32_t(text.size()) + 16) & ~15u;
    return at;
  }
  // A file of `size` bytes of a pattern that differs in every sector.
  std::string MakeFile(std::string_view name, std::size_t size) {
    std::string bytes(size, 0);
    for (std::size_t i = 0; i < size; ++i) bytes[i] = char((i * 7 + i / 2048 * 13 + 1) & 0xFF);
    dir_.Write(name, bytes);
    return bytes;
  }
  // A ring of `size` bytes at the next free place of the ring memory.
  uint32_t Ring(int32_t size) {
    const uint32_t ring = game::CreateRingStreamBuffer(next_ring_, size, 0);
    next_ring_ += (uint32_t(size) + 0xFFF) & ~0xFFFu;
    return ring;
  }
  // Takes everything on the ring's data side and gives it back free.
  std::string Drain(uint32_t ring) {
    std::string read;
    const uint32_t span = kWords + 0x8000;
    while (game::GetAvailable(ring, 1) > 0) {
      game::TakeRegion(ring, 1, game::GetAvailable(ring, 1), span);
      const uint32_t at = ReadBE<uint32_t>(span);
      const int32_t length = ReadBE<int32_t>(span + 4);
      read.append(reinterpret_cast<const char*>(rex::GuestToHost(at)), std::size_t(length));
      game::PutRegion(ring, 0, span);
    }
    return read;
  }
  game::FileReader& R(uint32_t reader) { return *rex::GuestRef<game::FileReader>(reader); }
  game::FileQueue& Q(uint32_t queue) { return *rex::GuestRef<game::FileQueue>(queue); }
  int Count(std::string_view fragment) const {
    int n = 0;
    for (const std::string& line : log_.Lines()) n += line.find(fragment) != std::string::npos ? 1 : 0;
    return n;
  }

  vk8test::TempDir dir_;
  vk8test::LogCapture log_;
  std::optional<vk8test::ManualAudio> audio_;

 private:
  uint32_t next_text_ = kTexts;
  uint32_t next_ring_ = kRings;
};

}  // namespace file_reader_test
