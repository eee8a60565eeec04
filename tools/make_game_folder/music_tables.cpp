/*
 * Builds two of the game's tables in memory and returns each as the bytes of a finished block.
 * Both functions declare the columns with their byte offsets, add one record per key with its
 * values in column order, and build last.
 */
#include "music_tables.h"

#include <vector>

#include "game/audio_control/language_bank.h"
#include "game/audio_control/race_music.h"
#include "game/data_tables/record_block.h"
#include "table_blocks.h"

namespace gamefolder {

std::string MusicTrackTable() {
  vk8test::TableBlockBuilder table(uint8_t(game::kMusicTrackTableType), 1, game::kMusicTrackRecordBytes);
  table.Column("entry", game::kColumnInt32, 0)
      .Column("group", game::kColumnInt32, game::kMusicTrackGroup)
      .Column("kind", game::kColumnInt32, game::kMusicTrackKind)
      .Column("stream", game::kColumnInt32, game::kMusicTrackStream)
      .Column("title", game::kColumnInt32, game::kMusicTrackTitle)
      .Column("unlock", game::kColumnInt32, game::kMusicTrackUnlock);
  for (int32_t stream = 0; stream < kFolderMusicTracks; ++stream) {
    // Stream 3, for example, gives entry 3, group 1 + 3 % 2 = 2, kind 1 + 3 / 2 = 2 and title 903.
    table.Record({stream, 1 + stream % kFolderMusicGroups, 1 + stream / kFolderMusicGroups, stream, 900 + stream, int32_t(0)});
  }
  const std::vector<uint8_t> block = table.Build();
  return std::string(block.begin(), block.end());
}

std::string RaceStreamTable() {
  // The selector fills one byte, but the record extends four bytes from its offset.
  vk8test::TableBlockBuilder table(uint8_t(game::kRaceStreamTableType), 1, game::kRaceStreamSelectorOffset + 4);
  table.Column("race", game::kColumnInt32, 0).Column("stream", game::kColumnInt8, game::kRaceStreamSelectorOffset);
  for (int32_t key = 1; key <= 4; ++key) table.Record({key, key - 1});
  const std::vector<uint8_t> block = table.Build();
  return std::string(block.begin(), block.end());
}

}  // namespace gamefolder
