// The subtitle and text roll texts as a package member gives them, zero
// after their last byte (the layer writes it there or into a copy), parsed
// by a subtitle layer and a text roll layer. The parsers read no byte past
// that zero (the guard band after it), store at most 16 and 512 entries and
// write nothing after the entries. Input: the text.
#include <cstddef>
#include <cstdint>

#include "fuzz_support.h"
#include "game/scene/movie_text_layers.h"

namespace {

constexpr uint32_t kSubtitles = 0x41000000;
constexpr uint32_t kRoll = 0x41010000;
constexpr uint32_t kText = 0x42000000;
constexpr uint32_t kMark = 0x5A5A5A5A;

template <typename Layer> game::GuestRef<Layer> Prepare(uint32_t address, uint32_t text, uint32_t size) {
  vk8fuzz::ZeroGuest(address, sizeof(Layer));
  auto l = game::GuestRef<Layer>(address);
  l->text = text;
  l->textBytes = size;
  l->textCopy = kMark;
  return l;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  vk8fuzz::Guest();
  static const bool written = [] {
    game::WriteMovieTextLayerImageData();
    return true;
  }();
  (void)written;
  if (size > 0x40000) return 0;
  const vk8fuzz::GuardedRange text(kText, data, size, size + 1);

  auto subtitles = Prepare<game::SubtitleLayer>(kSubtitles, text.address(), text.size());
  game::ParseSubtitleText(kSubtitles);
  VK8_FUZZ_CHECK(subtitles->entryCount >= 0 && subtitles->entryCount <= int32_t(game::kSubtitleEntryLimit));
  VK8_FUZZ_CHECK(subtitles->textCopy == kMark);

  auto roll = Prepare<game::TextRollLayer>(kRoll, text.address(), text.size());
  game::ParseTextRollText(kRoll);
  VK8_FUZZ_CHECK(roll->entryCount >= 0 && roll->entryCount <= int32_t(game::kTextRollEntryLimit));
  VK8_FUZZ_CHECK(roll->layoutBuffer == 0);
  for (int32_t i = 0; i < roll->entryCount; ++i) {
    const int32_t placement = roll->entries[i].placement;
    VK8_FUZZ_CHECK(placement >= game::kRollCentred && placement <= game::kRollFromEdge);
  }
  return 0;
}
