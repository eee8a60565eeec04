// Fixture of the data table tests: the table routines in the function table,
// their image data written, and two blocks of one table type that chain:
// block A (key 3, records 0-4) and block B (key 1, records 10-12).
#pragma once

#include <string>
#include <vector>

#include "game/data_tables/data_tables.h"
#include "game/data_tables/record_block.h"
#include "guest_test.h"
#include "table_blocks.h"

namespace vk8test {

class DataTablesTest : public GuestMemoryTest {
 protected:
  static constexpr uint32_t kBlockA = 0x40000000;
  static constexpr uint32_t kBlockB = 0x40001000;
  static constexpr uint32_t kViewA = 0x40010000;
  static constexpr uint32_t kViewB = 0x40010100;
  static constexpr uint32_t kText = 0x40020000;    // a searched text
  static constexpr uint32_t kColumn = 0x40020100;  // a column name
  static constexpr uint8_t kType = 2;
  static constexpr uint32_t kStride = 16;

  void SetUp() override {
    GuestMemoryTest::SetUp();
    InstallRoutines(&game::RegisterDataTableRoutines);
    game::WriteDataTableClassTables();
    game::WriteLanguageData();
  }

  // Columns: name (text, first, so that no column name searches it), id,
  // small (8-bit), mid (16-bit) and odd (a type read as nothing, over id).
  static TableBlockBuilder Columns(uint8_t key) {
    TableBlockBuilder b(kType, key, kStride);
    b.Column("name", game::kColumnText, 4)
        .Column("id", game::kColumnInt32, 0)
        .Column("small", game::kColumnInt8, 8)
        .Column("mid", game::kColumnInt16, 10)
        .Column("odd", 7, 0);
    return b;
  }
  static std::vector<uint8_t> BlockA() {
    return Columns(3)
        .Record({"alpha", 0, -5, -300, 0})
        .Record({"alphabet", 1, 5, 300, 0})
        .Record({"abab", 2, 0, 0, 0})
        .Record({0, 3, 127, 32767, 0})  // no text
        .Record({"", 4, -128, -32768, 0})
        .Build();
  }
  static std::vector<uint8_t> BlockB() {
    return Columns(1).Record({"gamma", 10, 1, 0, 0}).Record({"alpha", 11, -1, 0, 0}).Record({"ab", 12, 2, 0, 0}).Build();
  }
  static uint32_t FirstRecordOffset() { return Columns(0).FirstRecordOffset(); }

  uint32_t Put(uint32_t address, const std::vector<uint8_t>& block) {
    WriteBytes(address, block.data(), block.size());
    return address;
  }
  // A reset view with the RecordBlock class table.
  uint32_t NewView(uint32_t address) {
    Record<game::RecordBlock>(address)->classTable = game::kRecordBlockClassTable;
    game::ResetRecordBlock(address);
    return address;
  }
  uint32_t Attached(uint32_t view, uint32_t block) {
    NewView(view);
    EXPECT_EQ(game::AttachRecordBlock(view, block), 1u);
    return view;
  }
  // Views on A and B, chained A -> B; returns A's view.
  uint32_t Chain() {
    Attached(kViewA, Put(kBlockA, BlockA()));
    Attached(kViewB, Put(kBlockB, BlockB()));
    EXPECT_EQ(game::InsertRecordBlock(kViewA, kViewB), kViewA);
    return kViewA;
  }
  static game::RecordBlock& View(uint32_t view) { return *rex::GuestRef<game::RecordBlock>(view); }

  // The id of a record, -1 for none; the address of the record with an id.
  int32_t Id(uint32_t record) const { return record == 0 ? -1 : ReadBE<int32_t>(record); }
  static uint32_t RecordOf(int32_t id) {
    return id < 10 ? kBlockA + FirstRecordOffset() + uint32_t(id) * kStride
                   : kBlockB + FirstRecordOffset() + uint32_t(id - 10) * kStride;
  }
  uint32_t Text(const std::string& text) {
    WriteString(kText, text);
    return kText;
  }
  uint32_t ColumnName(const char* name) {
    if (name == nullptr) return 0;
    WriteString(kColumn, name);
    return kColumn;
  }
};

}  // namespace vk8test
