// The media platform's test fixture: the layer's state block zeroed around
// each test, its constants written, its routines installed, log capture,
// guest texts and callback recorders.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "console/files.h"
#include "console/threads.h"
#include "game/media_platform/media_globals.h"
#include "guest_test.h"

namespace media_test {

// Guest room of the tests: texts, buffers and records.
inline constexpr uint32_t kTexts = 0x40100000;
inline constexpr uint32_t kWords = 0x40180000;
inline constexpr uint32_t kBuffers = 0x40200000;  // sector-aligned
inline constexpr uint32_t kBufferBytes = 0x200000;

class MediaTest : public vk8test::GuestMemoryTest {
 protected:
  void SetUp() override {
    GuestMemoryTest::SetUp();
    vk8test::InstallRoutines(&game::RegisterMediaPlatformRoutines);
    Claim(game::kMediaPlatformDataBlock, game::kOwnDataBlockSize);
    game::WriteMediaPlatformData();
    console::ResetThreadCallsForTesting();
    console::ResetFileSystemForTesting();
    next_text_ = kTexts;
    Claim(kTexts, kWords - kTexts);
    Claim(kWords, kBuffers - kWords);
    Claim(kBuffers, kBufferBytes);
  }
  void TearDown() override {
    console::ResetThreadCallsForTesting();
    console::ResetFileSystemForTesting();
    GuestMemoryTest::TearDown();
  }

  // A zero-terminated text in guest memory (each call a fresh one).
  uint32_t Text(std::string_view text) {
    const uint32_t at = next_text_;
    rex::WriteGuestString(at, text);
    next_text_ += (uint32_t(text.size()) + 16) & ~15u;
    return at;
  }
  std::string GuestText(uint32_t address) const { return rex::ReadGuestString(address, 1024); }
  // The "[media] " lines logged since the capture began, without the tag.
  std::vector<std::string> MediaLines() const {
    std::vector<std::string> lines;
    for (const std::string& line : log_.Lines()) {
      const std::size_t at = line.find("|[media] ");
      if (at != std::string::npos) lines.push_back(line.substr(at + 9));
    }
    return lines;
  }
  int MediaLinesContaining(std::string_view fragment) const {
    int count = 0;
    for (const std::string& line : MediaLines()) count += line.find(fragment) != std::string::npos ? 1 : 0;
    return count;
  }
  // A guest routine (argument) -> result that counts its calls.
  uint32_t Counter(std::atomic<int>& calls, std::function<int32_t(int)> result = nullptr) {
    return fakes_.AddAnywhere([&calls, result](rex::PPCContext& ctx, uint8_t*) {
      const int call = ++calls;
      ctx.r3.s64 = result ? result(call) : 0;
    });
  }

  vk8test::LogCapture log_;

 private:
  uint32_t next_text_ = kTexts;
};

}  // namespace media_test
