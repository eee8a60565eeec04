// The sound configuration text as the sound set-up package gives it, in a
// heap block of the input's size: parsed into the SoundConfig, the sound
// groups built from it and every group chain walked. The text is read only
// inside its block; a parse either fails with its status or gives groups
// whose chains end. Input: the text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "console/heap.h"
#include "fuzz_support.h"
#include "game/sound/sound_config.h"
#include "game/sound/sound_data.h"
#include "game/sound/sound_groups.h"

namespace {

constexpr uint32_t kSums = 0x41000000;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  vk8fuzz::Guest();
  static const bool written = [] {
    game::WriteSoundImageData();
    return true;
  }();
  (void)written;
  if (size == 0 || size > 0x20000) return 0;
  const uint32_t text = console::malloc(uint32_t(size));
  if (text == 0) return 0;
  std::memcpy(rex::GuestToHost(text), data, size);
  const int32_t status = game::ParseSoundConfig(text);
  if (status != 0 && status != game::kSndConfigMalformed && status != game::kSndGroupRootExpected) std::abort();
  if (status == 0) {
    game::InitSoundGroups();
    for (uint32_t g = 0; g < game::kSoundGroupCount; ++g) game::WalkGroupChain(g, kSums);
    for (int32_t c = 0; c < 32; ++c) game::GetCategoryEffectPreset(c);
  }
  console::free(text);
  return 0;
}
