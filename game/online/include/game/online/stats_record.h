// The online services' ranking rows: the 64-byte statistics row
// (StatsRecord: the eight-column form) and the 48-byte rating row
// (RatingRecord: the three-column form), as the statistics reads copy them
// into arrays the screens own, and the screens' downloaded pages hold them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/support/guest.h"

namespace game {

inline constexpr uint32_t kRankNameSize = 16;

struct StatsRecord {
  be<uint64_t> userId;
  char gamerName[kRankNameSize];  // copied as it is: not always terminated
  be<int32_t> rank;
  be<int32_t> column8;
  be<int32_t> column9;            // the item value of the row
  be<int32_t> column2;            // first time (1/3000 s)
  be<int32_t> column5;
  be<int32_t> column3;            // second time
  be<int32_t> column6;
  be<int32_t> column4;            // third time
  be<int32_t> column7;            // bits 0 to 29 of column 7
  uint8_t friendFlag;
  uint8_t column7Bit31;
  uint8_t column7Bit30;
  uint8_t unused63;
};
static_assert(offsetof(StatsRecord, gamerName) == 8);
static_assert(offsetof(StatsRecord, rank) == 24);
static_assert(offsetof(StatsRecord, column8) == 28);
static_assert(offsetof(StatsRecord, column9) == 32);
static_assert(offsetof(StatsRecord, column2) == 36);
static_assert(offsetof(StatsRecord, column5) == 40);
static_assert(offsetof(StatsRecord, column3) == 44);
static_assert(offsetof(StatsRecord, column6) == 48);
static_assert(offsetof(StatsRecord, column4) == 52);
static_assert(offsetof(StatsRecord, column7) == 56);
static_assert(offsetof(StatsRecord, friendFlag) == 60);
static_assert(offsetof(StatsRecord, column7Bit31) == 61);
static_assert(offsetof(StatsRecord, column7Bit30) == 62);
static_assert(sizeof(StatsRecord) == 64);
inline constexpr uint32_t kStatsRecordBytes = sizeof(StatsRecord);

struct RatingRecord {
  be<uint64_t> userId;
  be<int32_t> rank;
  char gamerName[kRankNameSize];
  be<int32_t> rating;             // the low 32 bits of the row's rating: its score
  be<int32_t> column1;
  be<int32_t> column2;            // bit 31 cleared
  be<int32_t> column3;
  uint8_t friendFlag;
  uint8_t column2Bit31;
  uint8_t unused46[2];
};
static_assert(offsetof(RatingRecord, rank) == 8);
static_assert(offsetof(RatingRecord, gamerName) == 12);
static_assert(offsetof(RatingRecord, rating) == 28);
static_assert(offsetof(RatingRecord, column1) == 32);
static_assert(offsetof(RatingRecord, column2) == 36);
static_assert(offsetof(RatingRecord, column3) == 40);
static_assert(offsetof(RatingRecord, friendFlag) == 44);
static_assert(offsetof(RatingRecord, column2Bit31) == 45);
static_assert(sizeof(RatingRecord) == 48);
inline constexpr uint32_t kRatingRecordBytes = sizeof(RatingRecord);

// One user's row of the rating view as the stats view writes it for the
// status screen: a presence word (1 the user has a ranked row, 0 none) and
// the row's rating and its second and third columns.
struct StatsRow {
  be<uint32_t> presence;
  be<int32_t> values[3];
};
static_assert(sizeof(StatsRow) == 16);

// A fresh statistics record: all 64 bytes 0 (the statistics views that fill
// it are not in this build).
void InitStatsRecord(uint32_t record);

}  // namespace game
