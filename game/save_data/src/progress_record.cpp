/*
 * Turns the player's progress block and progress table into a byte stream and back, with one
 * ordered walk over the fields for both directions. Writing puts a version byte and reading checks
 * it; then both run WalkProgressFields, so their order cannot differ. The stream holds no field
 * names or lengths: a value is known by its place alone, and a change of order, count or width
 * changes the stored layout. The size, write and read routines are reached through a class table
 * that WriteProgressRecordTables puts into guest memory.
 */
#include "game/save_data/progress_record.h"

#include <array>
#include <cstring>
#include <string_view>

#include "game/front_end/settings_defaults.h"
#include "game/online/online_data.h"
#include "game/save_data/save_stream.h"
#include "game/support/log.h"
#include "game/support/class_table.h"

namespace game {

namespace {

// One walk of the stored form, in either direction.
class ProgressWalk {
 public:
  ProgressWalk(uint32_t stream, bool write) : stream_(stream), write_(write) {}

  // `count` words from `address`, the low byte of each.
  void LowBytes(uint32_t address, uint32_t count) {
    // The upper 24 bits are lost on the way: a word of 300 (0x12C) is stored as 44 and comes back
    // as 44, and -1 comes back as 255. A field that can leave the range 0 to 255 belongs in Words.
    for (uint32_t i = 0; i < count; ++i) {
      const uint32_t word = address + 4 * i;
      if (write_) {
        PutStreamByte(stream_, uint8_t(Load<uint32_t>(word)));
      } else {
        Store<uint32_t>(word, TakeStreamByte(stream_));
      }
    }
  }
  // `count` whole words from `address`, least significant byte first.
  void Words(uint32_t address, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) {
      const uint32_t word = address + 4 * i;
      if (write_) {
        PutStreamWord(stream_, Load<uint32_t>(word));
      } else {
        Store<uint32_t>(word, TakeStreamWord(stream_));
      }
    }
  }
  void Bytes(uint32_t address, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) {
      if (write_) {
        PutStreamByte(stream_, Load<uint8_t>(address + i));
      } else {
        Store<uint8_t>(address + i, TakeStreamByte(stream_));
      }
    }
  }

 private:
  uint32_t stream_;
  bool write_;
};

// The fields after the version byte, in stored order.
void WalkProgressFields(ProgressWalk& w) {
  constexpr uint32_t t = kProgressTable;
  auto at = [](std::size_t offset) { return kProgressBlock + uint32_t(offset); };
  w.Bytes(at(offsetof(ProgressBlock, playerName)), kPlayerNameSize);
  // Counts such as 39 here and 254, 22 and 21 below run across several neighbouring members. They
  // hold only while ProgressBlock keeps its order, so a member added inside a run moves the fields
  // after it.
  w.LowBytes(at(offsetof(ProgressBlock, raceType)), 39);  // raceType to arcadeAvailable
  w.Words(at(offsetof(ProgressBlock, arcadeScore)), 1);
  w.LowBytes(at(offsetof(ProgressBlock, regionFlag)), 254);  // regionFlag to the cleared area's end
  w.Words(at(offsetof(ProgressBlock, playTimeSeconds)), 1);
  w.Words(at(offsetof(ProgressBlock, progressFigure)), 1);
  // Memory keeps the words of one part together, at part * kPaintWordCount + j, while the stream
  // goes by j: first the index byte of each part, then the tint word of each part.
  for (uint32_t j = 0; j < kPaintWordCount; ++j) {
    for (uint32_t part = 0; part < kPaintPartCount; ++part) {
      w.LowBytes(at(offsetof(ProgressBlock, paintIndex)) + 4 * (part * kPaintWordCount + j), 1);
    }
    for (uint32_t part = 0; part < kPaintPartCount; ++part) {
      w.Words(at(offsetof(ProgressBlock, paintTint)) + 4 * (part * kPaintWordCount + j), 1);
    }
  }
  w.LowBytes(at(offsetof(ProgressBlock, localPlayerCount)), 22);  // the local race words
  w.LowBytes(at(offsetof(ProgressBlock, selectedEvents)), kSelectedEventCount);
  w.LowBytes(at(offsetof(ProgressBlock, eventCursor)), 1);
  w.LowBytes(at(offsetof(ProgressBlock, eventStatus)), kEventStatusCount + 5);  // and reward counters 1 to 5
  w.LowBytes(at(offsetof(ProgressBlock, grantFlag)), 1);
  w.LowBytes(at(offsetof(ProgressBlock, rewardCounters[5])), 1);
  w.LowBytes(at(offsetof(ProgressBlock, rewardCounters[6])), 1);
  w.Words(at(offsetof(ProgressBlock, progressCounter)), 1);
  w.LowBytes(at(offsetof(ProgressBlock, progressionWords9)), 21);
  w.Words(at(offsetof(ProgressBlock, pendingProgressCounter)), 6);
  w.LowBytes(at(offsetof(ProgressBlock, unlockFlags)), kUnlockFlagCount);
  // Stored pair by pair: for pair j one word of bestA, one of bestB, then the kTargetTimes targets
  // that start at kTargetTimes * j.
  for (uint32_t j = 0; j < kRecordPairs; ++j) {
    w.Words(t + offsetof(ProgressTable, times.bestA) + 4 * j, 1);
    w.Words(t + offsetof(ProgressTable, times.bestB) + 4 * j, 1);
    w.Words(t + offsetof(ProgressTable, times.targets) + 4 * kTargetTimes * j, kTargetTimes);
  }
  for (uint32_t j = 0; j < kRecordPairs; ++j) {
    w.LowBytes(t + offsetof(ProgressTable, extras.tableA) + 4 * j, 1);
    w.LowBytes(t + offsetof(ProgressTable, extras.tableB) + 4 * j, 1);
  }
  w.LowBytes(t + offsetof(ProgressTable, extras.words), 6);
}

// The order is the table's layout: size, write, read.
constexpr std::array<ClassSlot, 3> kProgressRecordSlots = {
    MakeClassSlot<&ProgressRecordSize>(),
    MakeClassSlot<&WriteProgressRecord>(),
    MakeClassSlot<&ReadProgressRecord>(),
};

}  // namespace

void WriteProgressRecord(uint32_t, uint32_t stream) {
  PutStreamByte(stream, kProgressRecordVersion);
  ProgressWalk walk(stream, true);
  WalkProgressFields(walk);
}

int32_t ReadProgressRecord(uint32_t record, uint32_t stream) {
  auto r = GuestRef<ProgressRecord>(record);
  r->version = TakeStreamByte(stream);
  // The version is judged before a field is taken, so a mismatch leaves the progress block and
  // table untouched, with the stream one byte further on.
  if (r->version != kProgressRecordVersion) return -1;
  ProgressWalk walk(stream, false);
  WalkProgressFields(walk);
  return 0;
}

// The size is a constant that does not follow the walk by itself: a field added to
// WalkProgressFields has to be counted in it too.
uint32_t ProgressRecordSize(uint32_t) { return kProgressRecordSaveSize; }

void WriteProgressRecordTables() {
  WriteClassTable(kProgressRecordClassTable, kProgressRecordSlots);
  // The record's class word is constant data: no initialiser builds it.
  GuestRef<ProgressRecord>(kProgressRecord)->classTable = kProgressRecordClassTable;
}

void RegisterProgressRecordRoutines(rex::FunctionTableBuilder& builder) {
  RegisterClassTable(builder, kProgressRecordSlots);
}

}  // namespace game
