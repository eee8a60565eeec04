// Builds record-table blocks as the game's files hold them: the 16-byte
// header, the column tables, the records and, after them, the column names
// and record texts, every text word an offset from the block start.
#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace vk8test {

// A column value: a number (written at the column's width; 0 in a text
// column means no text) or a text (text columns only).
using TableValue = std::variant<int32_t, std::string>;

struct TableColumn {
  std::string name;
  uint8_t type;     // 1, 2, 3 or 5 (any other type takes no bytes)
  uint32_t offset;  // within a record
};

class TableBlockBuilder {
 public:
  TableBlockBuilder(uint8_t table_type, uint8_t key, uint32_t stride) : type_(table_type), key_(key), stride_(stride) {}

  TableBlockBuilder& Column(std::string name, uint8_t type, uint32_t offset);
  // One value per column, in column order.
  TableBlockBuilder& Record(std::vector<TableValue> values);
  // The block, zero-padded to at least `min_size` bytes.
  std::vector<uint8_t> Build(std::size_t min_size = 0) const;

  // Offsets within a built block.
  static constexpr uint32_t kHeaderSize = 16;
  uint32_t FirstRecordOffset() const;

 private:
  uint8_t type_;
  uint8_t key_;
  uint32_t stride_;
  std::vector<TableColumn> columns_;
  std::vector<std::vector<TableValue>> records_;
};

}  // namespace vk8test
