#include "game/save_data/progress_record.h"

#include <array>
#include <cstring>

#include "game/save_data/save_stream.h"
#include "game/support/class_table.h"

namespace game {

namespace {

// One walk of the stored form, in either direction.
class ProgressWalk {
 public:
  ProgressWalk(uint32_t stream, bool write) : stream_(stream), write_(write) {}

  // `count` words from `address`, the low byte of each.
  void LowBytes(uint32_t address, uint32_t count) {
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
  const uint32_t b = kProgressBlock;
  const uint32_t t = kProgressTable;
  w.Bytes(b + 4, 32);
  w.LowBytes(b + 36, 39);
  w.Words(b + 192, 1);
  w.LowBytes(b + 196, 254);
  w.Words(b + 1212, 1);
  w.Words(b + 1216, 1);
  for (uint32_t j = 0; j < 200; ++j) {
    w.LowBytes(b + 1220 + 4 * j, 1);
    w.LowBytes(b + 2020 + 4 * j, 1);
    w.LowBytes(b + 2820 + 4 * j, 1);
    w.Words(b + 3620 + 4 * j, 1);
    w.Words(b + 4420 + 4 * j, 1);
    w.Words(b + 5220 + 4 * j, 1);
  }
  w.LowBytes(b + 6020, 22);
  w.LowBytes(b + 6116, 20);
  w.LowBytes(b + 6108, 1);
  w.LowBytes(b + 6276, 305);
  w.LowBytes(b + 6112, 1);
  w.LowBytes(b + 7496, 1);
  w.LowBytes(b + 7500, 1);
  w.Words(b + 7504, 1);
  w.LowBytes(b + 7508, 21);
  w.Words(b + 7592, 6);
  w.LowBytes(b + 7616, 50);
  for (uint32_t j = 0; j < 150; ++j) {
    w.Words(t + offsetof(ProgressTable, first) + 4 * j, 1);
    w.Words(t + offsetof(ProgressTable, second) + 4 * j, 1);
    w.Words(t + offsetof(ProgressTable, entries) + 36 * j, 9);
  }
  for (uint32_t j = 0; j < 150; ++j) {
    w.LowBytes(t + offsetof(ProgressTable, lowA) + 4 * j, 1);
    w.LowBytes(t + offsetof(ProgressTable, lowB) + 4 * j, 1);
  }
  w.LowBytes(t + offsetof(ProgressTable, tail), 6);
}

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
  if (r->version != kProgressRecordVersion) return -1;
  ProgressWalk walk(stream, false);
  WalkProgressFields(walk);
  return 0;
}

uint32_t ProgressRecordSize(uint32_t) { return kProgressRecordSaveSize; }

void ProgressTableInitialiser() {
  auto t = GuestRef<ProgressTable>(kProgressTable);
  std::memset(t->lowA, 0, sizeof(t->lowA));
  std::memset(t->lowB, 0, sizeof(t->lowB));
  std::memset(t->tail, 0, sizeof(t->tail));
  auto r = GuestRef<ProgressRecord>(kProgressRecord);
  r->classTable = kProgressRecordClassTable;
  r->version = 0;
}

void WriteProgressRecordTables() { WriteClassTable(kProgressRecordClassTable, kProgressRecordSlots); }

void RegisterProgressRecordRoutines(rex::FunctionTableBuilder& builder) {
  RegisterClassTable(builder, kProgressRecordSlots);
  builder.Add(rex::HostRoutineAddress<&ProgressTableInitialiser>(), &rex::GuestAdapter<&ProgressTableInitialiser>);
}

}  // namespace game
