#include <atomic>
#include <cstdlib>

#include <gtest/gtest.h>

#include "guest_test.h"
#include "rex/audio/audio_system.h"

namespace {

// Counts what it is asked for and writes a constant, so that the frames the
// output takes can be recognised.
class CountingSource final : public rex::audio::AudioSource {
 public:
  void Render(float* frames, uint32_t frame_count) override {
    for (uint32_t i = 0; i < frame_count * rex::audio::kOutputChannels; ++i) frames[i] = 0.25f;
    calls.fetch_add(1);
    pulled.fetch_add(frame_count);
  }
  void OutputClosing() override { closing.store(true); }
  std::atomic<int> calls{0};
  std::atomic<uint64_t> pulled{0};
  std::atomic<bool> closing{false};
};

TEST(SdlAudioSystem, TheDummyDriverPullsBlocksFromTheSource) {
  // The tests run with SDL's dummy audio driver (ctest sets it too).
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  auto system = rex::audio::sdl::SDLAudioSystem::Create(nullptr);
  ASSERT_NE(system, nullptr);
  EXPECT_EQ(static_cast<rex::audio::sdl::SDLAudioSystem&>(*system).device_name(), "dummy");
  CountingSource source;
  system->SetSource(&source);
  vk8test::AwaitTrue([&] { return source.calls.load() >= 3; });
  system->SetSource(nullptr);
  const int calls = source.calls.load();
  EXPECT_GE(system->frames_pulled(), source.pulled.load());
  EXPECT_GT(source.pulled.load(), 0u);
  // Once let go, the source is not called again; the output pulls silence.
  const uint64_t pulled = system->frames_pulled();
  vk8test::AwaitTrue([&] { return system->frames_pulled() > pulled; });
  EXPECT_EQ(source.calls.load(), calls);

  system->SetSource(&source);
  system->Close();
  EXPECT_TRUE(source.closing.load());
  const int closed_calls = source.calls.load();
  system->SetSource(&source);  // a closed output takes no source
  const uint64_t after = system->frames_pulled();
  vk8test::AwaitTrue([&] { return system->frames_pulled() > after; });
  EXPECT_EQ(source.calls.load(), closed_calls);
}

}  // namespace
