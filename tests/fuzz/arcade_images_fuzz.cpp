// The arcade machine's four compressed graphics images, as the console image
// holds them, unpacked into the image object: the decoder reads tokens only
// inside each image's span (the input; zeros past its end within the spans)
// and writes only inside each region of the object, whatever the tokens.
// Input: the bytes of the four spans from 0x8201CDE0 to 0x8201E010.
#include <cstring>

#include "fuzz_support.h"
#include "game/arcade_machine/arcade_video.h"
#include "rex/memory.h"

namespace {

constexpr uint32_t kImages = 0x41000000;
constexpr uint32_t kSpans = game::kArcadeImageSourcesEnd - game::kArcadeImageSources[0];

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  vk8fuzz::Guest();
  const std::size_t used = std::min<std::size_t>(size, kSpans);
  vk8fuzz::ZeroGuest(game::kArcadeImageSources[0], kSpans);
  vk8fuzz::GuardedRange spans(game::kArcadeImageSources[0], data, used, kSpans);
  vk8fuzz::ZeroGuest(kImages, game::kArcadeImagesBytes);
  vk8fuzz::GuardedRange images(kImages, nullptr, 0, game::kArcadeImagesBytes);
  VK8_FUZZ_CHECK(game::ConstructArcadeImages(kImages) == kImages);
  vk8fuzz::ZeroGuest(kImages, game::kArcadeImagesBytes);
  vk8fuzz::ZeroGuest(game::kArcadeImageSources[0], kSpans);
  return 0;
}
