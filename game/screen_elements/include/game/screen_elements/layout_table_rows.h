// A table reader on the caller's guest frame, open on one record table of
// the HUD layout source, for the rows of one key text. A table that is
// absent, not inside an allocation, refused by the table check, or whose rows
// are shorter than the caller reads is not opened (logged): it has no rows.
#pragma once

#include <cstdint>

#include "game/support/stack_frame.h"

namespace game {

class LayoutTableRows {
 public:
  LayoutTableRows(GuestStackFrame& frame, uint32_t key, uint32_t table, uint32_t row_bytes, const char* what);
  // The next row of the key after `after` (0: the first), or 0.
  uint32_t Next(uint32_t after) const;
  // The text a row's word at `offset` names, when it lies, NUL-terminated,
  // inside the table; else 0.
  uint32_t Text(uint32_t row, uint32_t offset) const;
  // Bytes of the row from `offset` to the row's end.
  uint32_t RowBytesFrom(uint32_t offset) const;

 private:
  uint32_t key_;
  uint32_t reader_;
  uint32_t table_ = 0;
  uint64_t held_ = 0;
};

}  // namespace game
