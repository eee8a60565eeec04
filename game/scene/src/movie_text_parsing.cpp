// The texts of the subtitle and text roll layers: lines that start with a
// keyword, values read with the runtime library's sscanf. Kept apart from
// the layers' drawing so that the fuzz target builds with little around it.
#include <cstddef>
#include <cstring>

#include "console/format.h"
#include "game/scene/movie_text_layers.h"
#include "rex/memory.h"

namespace game {

namespace {

constexpr uint32_t kSubtitleTextBytesAt = offsetof(SubtitleLayer, textBytes);
constexpr uint32_t kSubtitleTextAt = offsetof(SubtitleLayer, text);
static_assert(offsetof(TextRollLayer, textBytes) == kSubtitleTextBytesAt && offsetof(TextRollLayer, text) == kSubtitleTextAt);

// Walks the lines of the layer's text (lines end with the byte 10; the text
// ends at its size): `line` gets each line's address and the bytes left from
// there, and returns true to end the walk.
template <typename Line> void WalkTextLines(uint32_t layer, Line line) {
  const uint32_t text = Load<uint32_t>(layer + kSubtitleTextAt);
  if (text == 0) return;
  const uint64_t end = uint64_t(text) + Load<uint32_t>(layer + kSubtitleTextBytesAt);
  uint64_t cursor = text;
  for (;;) {
    if (line(uint32_t(cursor), uint32_t(end - cursor))) return;
    while (cursor < end && Load<uint8_t>(uint32_t(cursor)) != 10) ++cursor;
    if (cursor >= end) return;
    ++cursor;
  }
}

// The keyword (a text pointer of the image data) over its exact length.
bool KeywordAt(uint32_t at, uint32_t left, uint32_t keyword, uint32_t length) {
  if (left < length) return false;
  const uint32_t text = Load<uint32_t>(keyword);
  for (uint32_t i = 0; i < length; ++i) {
    if (Load<uint8_t>(at + i) != Load<uint8_t>(text + i)) return false;
  }
  return true;
}

// Reads the line's values from `offset` with the conversion (a text pointer
// of the image data); a line too short for the offset has none. The text's
// zero after its last byte ends every scan.
template <typename... Destinations>
void ScanValues(uint32_t at, uint32_t left, uint32_t offset, uint32_t conversion, Destinations... destinations) {
  if (offset > left) return;
  console::sscanf(at + offset, Load<uint32_t>(conversion), destinations...);
}

int32_t PlacementOf(uint8_t letter) {
  switch (letter) {
    case 'L': return kRollLeft;
    case 'R': return kRollRight;
    case 'U': return kRollUnderlined;
    case 'X': return kRollFromEdge;
    default: return kRollCentred;
  }
}

}  // namespace

void WriteMovieTextLayerImageData() {
  Store<float>(kMovieTextZero, 0.0f);
  Store<float>(kSubtitleSizeScale, 0.01f);
  Store<float>(kRollScrollScale, 0.1f);
  Store<float>(kRollPercentScale, 0.0001f);
  Store<float>(kRollExtentScale, -32.0f);
  uint32_t at = kMovieTextTexts;
  auto put_text = [&at](uint32_t pointer, const char* text) {
    rex::WriteGuestString(at, text);
    Store<uint32_t>(pointer, at);
    at += uint32_t(std::strlen(text) + 1);
  };
  put_text(kKeywordSize, "SIZE:");
  put_text(kKeywordShadow, "SHADE:");
  put_text(kKeywordBase, "LEVEL:");
  put_text(kKeywordSubtitle, "ST:");
  put_text(kKeywordEnd, "END");
  put_text(kKeywordSpeed, "RATE:");
  put_text(kKeywordItem, "TXT:");
  put_text(kScanOneValue, "%d");
  put_text(kScanTwoValues, "%d %d");
  put_text(kScanThreeValues, "%d %d %d");
  put_text(kScanFourValues, "%d %d %d %d");
  put_text(kSubtitlePackageName, kMovieTextPackageText);
  put_text(kSubtitleMemberName, kSubtitleMemberText);
  put_text(kRollPackageName, kMovieTextPackageText);
  put_text(kRollMemberNames, kRollMemberTexts[0]);
  put_text(kRollMemberNames + 4, kRollMemberTexts[1]);
}

void ParseSubtitleText(uint32_t layer) {
  auto l = GuestRef<SubtitleLayer>(layer);
  auto field = [layer](std::size_t offset) { return layer + uint32_t(offset); };
  WalkTextLines(layer, [&](uint32_t at, uint32_t left) {
    if (KeywordAt(at, left, kKeywordSize, 5)) {
      ScanValues(at, left, 6, kScanOneValue, field(offsetof(SubtitleLayer, sizePercent)));
    } else if (KeywordAt(at, left, kKeywordShadow, 6)) {
      ScanValues(at, left, 7, kScanTwoValues, field(offsetof(SubtitleLayer, shadowX)),
                 field(offsetof(SubtitleLayer, shadowY)));
    } else if (KeywordAt(at, left, kKeywordBase, 6)) {
      ScanValues(at, left, 7, kScanOneValue, field(offsetof(SubtitleLayer, lineDistance)));
    } else if (KeywordAt(at, left, kKeywordSubtitle, 3)) {
      // Room for 16 entries: further entry lines are ignored.
      const int32_t n = l->entryCount;
      if (n >= 0 && uint32_t(n) < kSubtitleEntryLimit) {
        const uint32_t entry = field(offsetof(SubtitleLayer, entries) + sizeof(SubtitleEntry) * uint32_t(n));
        ScanValues(at, left, 4, kScanThreeValues, entry, entry + 4, entry + 8);
        l->entryCount = n + 1;
      }
    } else if (KeywordAt(at, left, kKeywordEnd, 3)) {
      return true;
    }
    return false;
  });
}

void ParseTextRollText(uint32_t layer) {
  auto l = GuestRef<TextRollLayer>(layer);
  auto field = [layer](std::size_t offset) { return layer + uint32_t(offset); };
  WalkTextLines(layer, [&](uint32_t at, uint32_t left) {
    if (KeywordAt(at, left, kKeywordSpeed, 5)) {
      ScanValues(at, left, 6, kScanOneValue, field(offsetof(TextRollLayer, speed)));
    } else if (KeywordAt(at, left, kKeywordSize, 5)) {
      ScanValues(at, left, 6, kScanOneValue, field(offsetof(TextRollLayer, sizePercent)));
    } else if (KeywordAt(at, left, kKeywordShadow, 6)) {
      ScanValues(at, left, 7, kScanTwoValues, field(offsetof(TextRollLayer, shadowX)),
                 field(offsetof(TextRollLayer, shadowY)));
    } else if (KeywordAt(at, left, kKeywordItem, 4)) {
      // Room for 512 entries: further item lines are ignored.
      const int32_t n = l->entryCount;
      if (n >= 0 && uint32_t(n) < kTextRollEntryLimit) {
        const uint32_t entry = field(offsetof(TextRollLayer, entries) + sizeof(TextRollEntry) * uint32_t(n));
        Store<int32_t>(entry, PlacementOf(left > 4 ? Load<uint8_t>(at + 4) : 0));
        ScanValues(at, left, 5, kScanFourValues, entry + 4, entry + 8, entry + 12, entry + 16);
        l->entryCount = n + 1;
      }
    } else if (KeywordAt(at, left, kKeywordEnd, 3)) {
      return true;
    }
    return false;
  });
}

}  // namespace game
