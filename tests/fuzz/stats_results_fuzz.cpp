// A statistics read's results buffer is what the console's statistics
// service gives (another program's store, in the end other consoles): the
// stats view copies its rows into a screen's StatsRecord or RatingRecord
// array and orders them (or writes one user's own row), and the Live
// session reads its user's stored rating from it. The buffer and the record array lie between guard bands, so a read or
// write outside them fails; the copied records are never more than asked
// for, and come in rank order; the own row is written only from a ranked row
// of its user (the first row's id when the buffer has one).
// Input: a byte (bit 1: the own row; else bit 0: RatingRecords, else
// StatsRecords), the requested
// row count (32-bit, taken modulo 101), then the buffer (loaded at kBuffer:
// its addresses are guest addresses there).
#include <cstddef>
#include <cstring>

#include "fuzz_support.h"
#include "game/online/live_session.h"
#include "game/online/stats_view.h"

namespace {

using namespace game;

constexpr uint32_t kBuffer = 0x40010000;
constexpr std::size_t kMaxBuffer = 0x8000;
constexpr uint32_t kRecords = 0x40100000;
constexpr uint32_t kSummary = 0x40200000;
constexpr uint32_t kSession = 0x40300000;
constexpr uint32_t kRow = 0x40400000;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  vk8fuzz::Guest();
  vk8fuzz::InputReader in(data, size);
  const uint8_t mode = in.U8();
  const bool own_row = (mode & 2) != 0;
  const bool ratings = !own_row && (mode & 1) != 0;
  const uint32_t requested = in.U32() % (kViewUserIds + 1);
  const std::string_view bytes = in.Bytes(kMaxBuffer);
  vk8fuzz::GuardedRange buffer(kBuffer, bytes);
  const uint32_t record_size = ratings ? kRatingRecordBytes : kStatsRecordBytes;
  vk8fuzz::GuardedRange records(kRecords, nullptr, 0, std::max<std::size_t>(1, requested * record_size));
  vk8fuzz::GuardedRange summary(kSummary, nullptr, 0, 8);
  vk8fuzz::GuardedRange row(kRow, nullptr, 0, sizeof(StatsRow));

  StatsView& v = StatsViewAt(kGlobalStatsView);
  std::memset(&v, 0, sizeof(v));
  v.handle = kNoStatsHandle;
  v.results = kBuffer;
  v.resultsSize = uint32_t(bytes.size());
  if (own_row) {
    v.row = kRow;
    v.request.pivot = bytes.size() >= 32 ? Load<uint64_t>(kBuffer + 24) : 0;
  } else {
    (ratings ? v.ratings : v.records) = kRecords;
  }
  v.summary = kSummary;
  v.requestedCount = requested;
  CompleteStatsRead(kGlobalStatsView);
  VK8_FUZZ_CHECK(v.state == kStatsViewDone);
  const uint32_t copied = Load<uint32_t>(kSummary + 4);
  VK8_FUZZ_CHECK(copied <= requested);
  if (own_row) {
    const StatsRow& r = *GuestRef<StatsRow>(kRow);
    VK8_FUZZ_CHECK(copied <= 1);
    VK8_FUZZ_CHECK(r.presence == copied);
    VK8_FUZZ_CHECK(v.row == 0);
  }
  const uint32_t rank_offset = ratings ? offsetof(RatingRecord, rank) : offsetof(StatsRecord, rank);
  for (uint32_t i = 0; !own_row && i < copied; ++i) {
    const int32_t rank = Load<int32_t>(kRecords + i * record_size + rank_offset);
    VK8_FUZZ_CHECK(rank != 0);
    if (i > 0) VK8_FUZZ_CHECK(Load<int32_t>(kRecords + (i - 1) * record_size + rank_offset) <= rank);
  }
  v.results = 0;
  std::memset(&v, 0, sizeof(v));

  // The Live session's stored rating: the row of its user (the first row's
  // id, when the buffer has one), read inside the buffer only.
  vk8fuzz::GuardedRange session(kSession, nullptr, 0, sizeof(LiveSession));
  LiveSession& s = LiveSessionAt(kSession);
  s.readResults = kBuffer;
  s.readResultsSize = uint32_t(bytes.size());
  s.userId = bytes.size() >= 32 ? Load<uint64_t>(kBuffer + 24) : 0;
  (void)StoredLiveSessionRating(kSession);
  s.readResults = 0;

  return 0;
}
