#include "race_voice_data.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <vector>

#include "course_fixture.h"
#include "game/audio_control/cue_slots.h"
#include "game/audio_control/phrase_table.h"
#include "game/audio_control/voice_system.h"
#include "game/data_tables/record_block.h"
#include "game/hud/race_commentary.h"
#include "table_blocks.h"

namespace gamefolder {

std::string CommentaryTable() {
  vk8test::TableBlockBuilder table(game::kCommentaryTableType, 1, sizeof(game::CommentaryRecord));
  std::vector<vk8test::TableValue> record;
  for (int32_t n = 0; n < game::kCommentaryCueCount; ++n) {
    table.Column("rearm" + std::to_string(n), game::kColumnInt32, 4 * uint32_t(n));
    record.emplace_back(n == 82 || n == 86 || n == 87 ? 1800 : -1);
  }
  for (uint32_t set = 0; set < 4; ++set) {
    table.Column("weight" + std::to_string(set), game::kColumnInt32, 636 + 4 * set);
    record.emplace_back(1);
  }
  table.Column("lower", game::kColumnInt32, 652).Column("upper", game::kColumnInt32, 656);
  record.emplace_back(std::bit_cast<int32_t>(0.25f));
  record.emplace_back(std::bit_cast<int32_t>(0.75f));
  table.Record(std::move(record));
  const std::vector<uint8_t> block = table.Build();
  return std::string(block.begin(), block.end());
}

std::string VoicePhraseData() {
  constexpr uint16_t kSets = 3;
  // The event matrix has a column for every event the race posts (0..158).
  constexpr uint16_t kRow = 159;
  // The intro's two (general and the course's), the countdown sets' words
  // (20..35), the first lap, two laps and one lap to go, the places' cues,
  // the best lap, a lost and a gained place, and the finish by place.
  constexpr int16_t kEvents[] = {0,  1,  2,  3,  4,  5,  20, 21, 22, 23, 24,  25,  26,  27,  28,  29,
                                 30, 31, 32, 33, 34, 35, 37, 42, 44, 45, 46,  47,  48,  49,  50,  51,
                                 52, 53, 54, 55, 56, 71, 83, 84, 115, 116, 117, 118, 119, 120, 121, 158};
  constexpr uint16_t kPhrases = uint16_t(std::size(kEvents));
  // Events' priorities (smaller is more important): announcements first.
  constexpr uint8_t kAnnouncementPriority = 1;
  constexpr uint8_t kCommentPriority = 3;
  vk8test::BigEndianBytes b;
  // Header: voice sets at 4, phrase identifiers at 6, the matrix row at 22,
  // history and queue capacities at 24 and 26; the directory from 32.
  b.U32(0).U16(kSets).U16(kSets * kPhrases).U32(0).U32(0).U16(0).U16(0).U16(0).U16(kRow).U16(20).U16(8).U32(0);
  const uint32_t records = 32 + kSets * 8 + kSets * kRow * 2;
  for (uint16_t set = 0; set < kSets; ++set) {
    b.U16(set).U16(kPhrases).U32(records + set * kPhrases * game::kPhraseRecordSize);
  }
  // Each event's priority byte and flags byte (none).
  for (uint16_t set = 0; set < kSets; ++set) {
    for (uint16_t e = 0; e < kRow; ++e) b.U8(e >= 115 ? kAnnouncementPriority : kCommentPriority).U8(0);
  }
  for (uint16_t set = 0; set < kSets; ++set) {
    for (uint16_t p = 0; p < kPhrases; ++p) {
      const bool announcement = kEvents[p] >= 115 && kEvents[p] <= 132;
      b.U16(set).U16(p).U16(uint16_t(set * kPhrases + p)).U16(uint16_t(kEvents[p])).U16(0);
      b.U8(1).U8(announcement ? 1 : 0);
      b.U16(uint16_t(int16_t(-1))).U16(uint16_t(announcement ? 5 : -1));
      b.U8(0).U8(1).U8(100).U8(0);
      b.U32(500).U32(0).U32(0).U16(0);
      for (int k = 0; k < 6; ++k) b.U8(0xFF);
      b.U16(uint16_t(100 * set + p)).U16(0).U16(0).U16(0);
    }
  }
  return std::string(b.bytes.begin(), b.bytes.end());
}

std::string VoiceSectionData(std::span<const char* const> courses) {
  constexpr uint16_t kSections = 2;
  constexpr int32_t kBounds[kSections][2] = {{2, 5}, {9, 12}};
  std::vector<uint8_t> block(game::kSectionBlockMinimum, 0);
  vk8test::BigEndianBytes records;
  for (std::size_t c = 0; c < courses.size() && c < std::size_t(game::kSectionCourses); ++c) {
    const std::size_t entry = game::kSectionCourseEntries + c * game::kSectionCourseEntrySize;
    std::strncpy(reinterpret_cast<char*>(&block[entry]), courses[c], 15);
    vk8test::PutBE32(block, entry + 16, uint32_t(block.size() + records.size()));
    vk8test::PutBE16(block, entry + 20, kSections);
    for (const auto& bounds : kBounds) {
      records.U32(uint32_t(bounds[0])).U32(uint32_t(bounds[1])).U32(0).U32(0);
      // Level k: value A (a fast pass) and B (a good one), milliseconds.
      for (uint32_t k = 1; k <= 5; ++k) records.U32(12000 - 1000 * k).U32(20000 - 1000 * k).U32(0).U32(0);
    }
  }
  block.insert(block.end(), records.bytes.begin(), records.bytes.end());
  return std::string(block.begin(), block.end());
}

double MenuLayerTone(int32_t k) {
  constexpr int kSteps[5] = {0, 2, 4, 7, 9};
  const int semitones = 12 * (k / 5) + kSteps[k % 5];
  // A whole number of hertz: the layer's one-second loop then holds whole
  // cycles and joins its start without a jump (a note half a cycle off
  // would flip its phase at every loop, a click once a second, and cancel
  // itself in any stretch that holds a loop's joint).
  return std::round(110.0 * std::pow(2.0, semitones / 12.0));
}

std::string GameCueMixTable() {
  vk8test::TableBlockBuilder table(uint8_t(game::kGameCueMixTableType), 1, game::kCueMixSourceBytes);
  table.Column("id", game::kColumnInt32, 0);
  for (int32_t r = 0; r < game::kCueMixCount; ++r) table.Record({r});
  std::vector<uint8_t> block = table.Build();
  const uint32_t first = table.FirstRecordOffset();
  for (int32_t r = 0; r < game::kCueMixCount; ++r) {
    const int32_t group = r / game::kCueMixVariants, variant = r % game::kCueMixVariants;
    const std::size_t at = first + std::size_t(r) * game::kCueMixSourceBytes;
    for (int32_t k = 0; k < game::kCueSlotCount && group != 9; ++k) {
      const std::size_t layer = at + game::kCueMixSourceShift + 8 * std::size_t(k);
      // Every layer's fade: a layer this mix leaves off fades out over it
      // when the mix is selected (a fade of 0 would ramp nothing: the layer
      // would stay as loud as the last mix left it).
      vk8test::PutBE16(block, layer + 2, 250);
      if (!MenuMixLayerOn(group, variant, k)) continue;
      block[layer] = 1;
      vk8test::PutBE32(block, layer + 4, std::bit_cast<uint32_t>(0.5f + float(variant) / 10.0f));
    }
    vk8test::PutBE16(block, at + 260, uint16_t(group == 0 ? 0 : -1));
    vk8test::PutBE16(block, at + 262, uint16_t(group == 0 ? 120 : 0));
  }
  return std::string(block.begin(), block.end());
}

}  // namespace gamefolder
