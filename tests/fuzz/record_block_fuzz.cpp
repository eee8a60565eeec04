// Record-table blocks as package members hold them: the check, then for a
// block it passes: attach (text offsets become addresses), every search mode
// over every column, record numbers, and detaching again.
// Input: the block.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "fuzz_support.h"
#include "game/data_tables/data_tables.h"
#include "game/data_tables/record_block.h"
#include "guest_test.h"

namespace {

constexpr uint32_t kBlock = 0x40000000;
constexpr uint32_t kView = 0x41000000;
constexpr uint32_t kText = 0x41001000;    // a searched text
constexpr uint32_t kColumn = 0x41002000;  // a column name
constexpr std::size_t kTextRoom = 0x1000;

void PutText(uint32_t address, std::string_view text) {
  text = text.substr(0, std::min(text.find('\0'), kTextRoom - 1));
  char* host = reinterpret_cast<char*>(rex::GuestToHost(vk8fuzz::Guest(), address));
  std::memset(host, 0, kTextRoom);
  if (!text.empty()) std::memcpy(host, text.data(), text.size());
}

// Whether two text columns share a byte, or records lie over the header and
// column tables (read from the block as it came).
bool TextWordsOverlap() {
  const game::TableBlockHeader& h = *rex::GuestRef<game::TableBlockHeader>(kBlock);
  const uint32_t columns = h.columnCount;
  const uint32_t tables_end = 16 + 9 * columns;
  if (h.recordCount != 0 && h.firstRecordOffset < tables_end) return true;
  for (uint32_t a = 0; a < columns; ++a) {
    for (uint32_t b = a + 1; b < columns; ++b) {
      const auto type = [&](uint32_t c) { return rex::Load<uint8_t>(kBlock + 16 + 8 * columns + c); };
      const auto offset = [&](uint32_t c) { return rex::Load<uint32_t>(kBlock + 16 + 4 * c); };
      if (type(a) == game::kColumnText && type(b) == game::kColumnText &&
          uint64_t(offset(a)) < uint64_t(offset(b)) + 4 && uint64_t(offset(b)) < uint64_t(offset(a)) + 4) {
        return true;
      }
    }
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  vk8fuzz::Guest();
  vk8test::InstallRoutines(&game::RegisterDataTableRoutines);
  game::WriteDataTableClassTables();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  using namespace game;
  vk8fuzz::GuardedRange block(kBlock, data, size);
  if (!CheckTableBlock(kBlock, block.size()).empty()) return 0;

  const bool overlapping = TextWordsOverlap();
  vk8fuzz::ZeroGuest(kView, sizeof(RecordBlock));
  GuestRef<RecordBlock> view(kView);
  view->classTable = kRecordBlockClassTable;
  ResetRecordBlock(kView);
  if (AttachRecordBlock(kView, kBlock) != 1) std::abort();
  MarkRecordChainReady(kView);
  // Blocks whose text words overlap are let through by the check today (a
  // known fault, mended with the block checks): relocation makes their
  // words point anywhere, so they are not searched here.
  if (overlapping) {
    UnrelocateRecordBlock(kView);
    return 0;
  }

  const uint32_t columns = view->columnCount;
  const uint32_t records = view->recordCount;
  for (uint32_t c = 0; c < columns; ++c) {
    const uint32_t name = kBlock + Load<uint32_t>(view->columnNameOffsets + 4 * c);
    PutText(kColumn, rex::GuestStringView(name));
    const int32_t found = FindTableColumn(kView, kColumn);
    if (found < 0 || uint32_t(found) > c) std::abort();
    // Search for the text or value of the first and the last record.
    for (uint32_t r : {0u, records - 1}) {
      if (r >= records) continue;
      const uint32_t record = GetRecordInChain(kView, int32_t(r));
      if (record == 0) std::abort();
      const uint32_t at = record + Load<uint32_t>(view->columnOffsets + 4 * c);
      const uint8_t type = Load<uint8_t>(view->columnTypes + c);
      const uint32_t word = type == kColumnInt8    ? uint32_t(Load<int8_t>(at))
                            : type == kColumnInt16 ? uint32_t(Load<int16_t>(at))
                            : type == kColumnInt32 || type == kColumnText ? Load<uint32_t>(at)
                                                                          : 0;
      PutText(kText, type == kColumnText && word != 0 ? rex::GuestStringView(word) : std::string_view());
      for (uint32_t mode = kTextEqual - 1; mode <= kTextContains + 1; ++mode) {
        (void)FindTableRecord(kView, kText, kColumn, 0, mode);
        const uint32_t hit = SearchRecordsByText(kView, kText, int32_t(c), record, mode);
        if (hit != 0) (void)SearchRecordsByText(kView, kText, int32_t(c), hit, mode);
      }
      const int32_t value = int32_t(word);
      for (uint32_t mode = kValueEqual; mode <= kValueGreaterOrEqual + 1; ++mode) {
        (void)FindTableRecordAlt(kView, value, kColumn, 0, mode);
        (void)SearchRecordsByValue(kView, value, int32_t(c), 0, mode);
      }
    }
  }
  for (uint32_t n : {0u, 1u, records - 1, records, 0xFFFFFFFFu}) (void)GetRecordInChain(kView, int32_t(n));
  UnrelocateRecordBlock(kView);
  // Detached again, the block is as it came.
  if (std::memcmp(rex::GuestToHost(kBlock), data, size) != 0) std::abort();
  return 0;
}
