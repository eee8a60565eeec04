/*
 * Collects columns and records, then writes them as one big-endian block in which texts are named
 * by their offset from the block start. Columns have to be added before the records that use them,
 * because a record is checked against the columns known at that moment. Build sizes the fixed part
 * first and appends texts behind it, so growing the vector moves no offset already written.
 */
#include "table_blocks.h"

#include <stdexcept>

namespace vk8test {

namespace {

void PutBE(std::vector<uint8_t>& out, std::size_t at, uint32_t value, uint32_t width) {
  for (uint32_t i = 0; i < width; ++i) out[at + i] = uint8_t(value >> (8 * (width - 1 - i)));
}

// A type outside the list has width 0, so PutBE writes nothing for it.
uint32_t Width(uint8_t type) {
  switch (type) {
    case 1: return 1;
    case 2: return 2;
    case 3:
    case 5: return 4;
    default: return 0;
  }
}

// Appends a zero-terminated text and returns its offset.
uint32_t AppendText(std::vector<uint8_t>& out, const std::string& text) {
  const uint32_t at = uint32_t(out.size());
  out.insert(out.end(), text.begin(), text.end());
  out.push_back(0);
  return at;
}

}  // namespace

TableBlockBuilder& TableBlockBuilder::Column(std::string name, uint8_t type, uint32_t offset) {
  columns_.push_back({std::move(name), type, offset});
  return *this;
}

TableBlockBuilder& TableBlockBuilder::Record(std::vector<TableValue> values) {
  if (values.size() != columns_.size()) throw std::invalid_argument("a table record needs one value per column");
  records_.push_back(std::move(values));
  return *this;
}

uint32_t TableBlockBuilder::FirstRecordOffset() const {
  // A column takes nine bytes: offset word, name word and type byte. The sum is rounded up to 4,
  // so three columns give 16 + 27 = 43, hence 44.
  return (kHeaderSize + 9 * uint32_t(columns_.size()) + 3) & ~3u;
}

std::vector<uint8_t> TableBlockBuilder::Build(std::size_t min_size) const {
  const uint32_t c = uint32_t(columns_.size());
  const uint32_t first = FirstRecordOffset();
  std::vector<uint8_t> out(first + records_.size() * stride_, 0);
  out[1] = type_;
  out[2] = key_;
  out[3] = uint8_t(c);
  PutBE(out, 4, uint32_t(records_.size()), 4);
  PutBE(out, 8, first, 4);
  PutBE(out, 12, stride_, 4);
  for (uint32_t i = 0; i < c; ++i) {
    PutBE(out, kHeaderSize + 4 * i, columns_[i].offset, 4);
    out[kHeaderSize + 8 * c + i] = columns_[i].type;
  }
  for (uint32_t i = 0; i < c; ++i) PutBE(out, kHeaderSize + 4 * c + 4 * i, AppendText(out, columns_[i].name), 4);
  for (std::size_t r = 0; r < records_.size(); ++r) {
    // A record added before a later column is shorter than the column list; its missing values
    // stay zero.
    for (uint32_t i = 0; i < c && i < records_[r].size(); ++i) {
      const TableColumn& column = columns_[i];
      const std::size_t at = first + r * stride_ + column.offset;
      const TableValue& value = records_[r][i];
      if (const std::string* text = std::get_if<std::string>(&value)) {
        PutBE(out, at, AppendText(out, *text), 4);
      } else {
        PutBE(out, at, uint32_t(std::get<int32_t>(value)), Width(column.type));
      }
    }
  }
  if (out.size() < min_size) out.resize(min_size, 0);
  return out;
}

}  // namespace vk8test
