// An environment description block as the sound set-up package gives it, in
// a heap block of the input's size: the 3D sound environment is made from it
// and every preset places sources near, between the zones and far away,
// still and moving. Presets are read only when the block holds them all;
// any zone data gives a block of finite or not-a-number words, a Doppler
// ratio within its bounds, and the update either succeeds or refuses.
// Input: the description.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "console/heap.h"
#include "fuzz_support.h"
#include "game/math/math_data.h"
#include "game/render_handlers/mesh_data.h"
#include "game/sound/sound_data.h"
#include "game/sound/sound_environment.h"
#include "game/sound/sound_system.h"

namespace {

constexpr uint32_t kListener = 0x41000000;
constexpr uint32_t kSource = 0x41000040;
constexpr uint32_t kBlock = 0x41000080;

void PutFloat(uint32_t at, float value) { rex::Store<float>(at, value); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  vk8fuzz::Guest();
  static const bool written = [] {
    game::WriteSoundImageData();
    game::WriteMathImageData();
    game::WriteMeshImageData();
    return true;
  }();
  (void)written;
  if (size == 0 || size > 0x20000) return 0;
  const uint32_t description = console::malloc(uint32_t(size));
  if (description == 0) return 0;
  std::memcpy(rex::GuestToHost(description), data, size);
  VK8_FUZZ_CHECK(game::InitSoundEnvironment(description) == 0);
  VK8_FUZZ_CHECK(rex::Load<uint32_t>(game::kSoundEnvironmentPointer) != 0);
  // The listener at the origin faces -z, moving along it.
  const float listener[12] = {0, 0, 0, 0, 0, -3, 0, 0, -1, 0, 1, 0};
  for (uint32_t i = 0; i < 12; ++i) PutFloat(kListener + 4 * i, listener[i]);
  const float distances[] = {0.0f, 3.0f, 17.5f, 140.0f, 5000.0f};
  const float speeds[] = {0.0f, 40.0f, -900.0f};
  for (int32_t preset = 0; preset < 16; ++preset) {
    for (float d : distances) {
      for (float v : speeds) {
        const float source[6] = {d * 0.6f, 1.0f, -d * 0.8f, 0, 0, v};
        for (uint32_t i = 0; i < 6; ++i) PutFloat(kSource + 4 * i, source[i]);
        rex::Store<int32_t>(kSource + 24, preset);
        const int32_t status = game::UpdateSoundEnvironment(kListener, kSource, kBlock);
        VK8_FUZZ_CHECK(status == 0 || status == game::kSndFailure);
        if (status != 0) continue;
        for (uint32_t w : {0u, 1u, 2u, 4u, 5u}) {
          const float level = rex::Load<float>(kBlock + 4 * w);
          VK8_FUZZ_CHECK(std::isnan(level) || (level >= 0.0f && level <= 1.0f));
        }
        const float ratio = rex::Load<float>(kBlock + 4 * game::k3DDopplerWord);
        VK8_FUZZ_CHECK(std::isnan(ratio) || (ratio >= 0.5f && ratio <= 2.0f));
      }
    }
  }
  VK8_FUZZ_CHECK(game::ShutdownSoundEnvironment() == 0);
  console::free(description);
  return 0;
}
