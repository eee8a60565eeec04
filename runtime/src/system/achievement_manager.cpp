/*
 * Packs and unpacks a title's big-endian data block, and keeps track of which achievements are
 * unlocked. ReadTitleAchievements finds its entry through the table from ReadTitleDataTable, and
 * BuildTitleData writes the same layout. The manager parses its list from the block on demand,
 * while unlock times come from the store file or from UnlockAchievement, which tries to save them
 * before it tells the callbacks. One mutex guards the manager's state, and the callbacks run after
 * it is let go.
 */
#include "rex/system/achievement_manager.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <system_error>

#include "rex/clock.h"

namespace rex::system {
namespace {

uint16_t Be16(const uint8_t* p) { return uint16_t(p[0] << 8 | p[1]); }
// The casts come before the shifts: a byte of 0x80 or more shifted by 24 as an int would reach the
// sign bit.
uint32_t Be32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }
uint64_t Be64(const uint8_t* p) { return uint64_t(Be32(p)) << 32 | Be32(p + 4); }

// Reads forward through one entry's bytes; a read past its end fails and
// leaves the reader failed.
class EntryReader {
 public:
  EntryReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  // Failed reads give 0 or an empty text, so a caller can read a whole record and ask once at its
  // end.
  bool ok() const { return ok_; }
  uint32_t U32() {
    if (!Has(4)) return 0;
    uint32_t v = Be32(data_ + at_);
    at_ += 4;
    return v;
  }
  std::string Text() {
    if (!Has(2)) return {};
    const size_t length = Be16(data_ + at_);
    at_ += 2;
    if (!Has(length)) return {};
    std::string text(reinterpret_cast<const char*>(data_ + at_), length);
    at_ += length;
    return text;
  }

 private:
  bool Has(size_t n) {
    // at_ never passes size_, so the subtraction cannot wrap.
    if (ok_ && size_ - at_ >= n) return true;
    ok_ = false;
    return false;
  }
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
  bool ok_ = true;
};

// The smallest record: four numbers and three empty texts.
constexpr size_t kSmallestAchievementRecord = 16 + 3 * 2;

}  // namespace

std::optional<TitleDataTable> ReadTitleDataTable(const uint8_t* block, size_t size) {
  if (!block || size < kTitleDataHeaderSize || Be32(block) != kTitleDataMagic) return std::nullopt;
  const uint64_t capacity = Be32(block + 8), count = Be32(block + 12), free_capacity = Be32(block + 16);
  // Summed in 64 bits, so large 32-bit capacities cannot wrap past the check below. The data
  // follows the full capacity of both tables, used or not: two entries and one free entry, as
  // BuildTitleData writes them, put it at 24 + 2 * 18 + 8 = 68.
  const uint64_t data_start =
      kTitleDataHeaderSize + kTitleDataEntrySize * capacity + kTitleDataFreeEntrySize * free_capacity;
  if (count > capacity || data_start >= size) return std::nullopt;
  TitleDataTable table;
  table.data_start = size_t(data_start);
  table.entries.reserve(size_t(count));
  for (uint64_t i = 0; i < count; ++i) {
    const uint8_t* e = block + kTitleDataHeaderSize + kTitleDataEntrySize * i;
    table.entries.push_back({Be16(e), Be64(e + 2), Be32(e + 10), Be32(e + 14)});
  }
  return table;
}

// The first matching entry decides: if it is damaged the result is empty, not a partial list.
std::vector<AchievementInfo> ReadTitleAchievements(const uint8_t* block, size_t size) {
  const std::optional<TitleDataTable> table = ReadTitleDataTable(block, size);
  if (!table) return {};
  for (const TitleDataEntry& entry : table->entries) {
    if (entry.name_space != kTitleDataMetadata || entry.id != kTitleAchievementsEntryId) continue;
    const uint64_t start = uint64_t(table->data_start) + entry.offset;
    // In a block of 100 bytes, an entry starting at 90 may hold at most 10. Testing start first
    // keeps the subtraction from wrapping.
    if (start > size || entry.size > size - start) return {};
    EntryReader reader(block + start, entry.size);
    if (reader.U32() != uint32_t(kTitleAchievementsEntryId)) return {};
    const uint32_t count = reader.U32();
    // Each record takes bytes: a count the entry cannot hold is a lie.
    if (!reader.ok() || count > entry.size / kSmallestAchievementRecord) return {};
    std::vector<AchievementInfo> list;
    // The check above bounds this allocation: a 50-byte entry reserves at most 50 / 22 = 2
    // records.
    list.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
      AchievementInfo info;
      info.id = reader.U32();
      info.image_id = reader.U32();
      info.gamerscore = reader.U32();
      info.flags = reader.U32();
      info.name = reader.Text();
      info.description = reader.Text();
      info.how_to_earn = reader.Text();
      if (!reader.ok()) return {};
      list.push_back(std::move(info));
    }
    return list;
  }
  return {};
}

namespace {

// Writes the low bytes of value, highest first: 0x1234 in two bytes gives 12 34, and anything
// above them is dropped.
void PutBe(std::vector<uint8_t>& out, uint64_t value, int bytes) {
  for (int i = bytes - 1; i >= 0; --i) out.push_back(uint8_t(value >> (8 * i)));
}

void PutText(std::vector<uint8_t>& out, const std::string& text) {
  // The length field has two bytes, so a longer text is cut to 65535 bytes.
  const size_t length = std::min<size_t>(text.size(), 0xFFFF);
  PutBe(out, length, 2);
  out.insert(out.end(), text.begin(), text.begin() + length);
}

}  // namespace

std::vector<uint8_t> BuildTitleData(const std::vector<AchievementInfo>& achievements,
                                    const std::vector<std::pair<uint32_t, std::vector<uint8_t>>>& images) {
  std::vector<uint8_t> list;
  PutBe(list, kTitleAchievementsEntryId, 4);
  PutBe(list, achievements.size(), 4);
  for (const AchievementInfo& a : achievements) {
    for (uint32_t v : {a.id, a.image_id, a.gamerscore, a.flags}) PutBe(list, v, 4);
    for (const std::string* text : {&a.name, &a.description, &a.how_to_earn}) PutText(list, *text);
  }
  struct Entry {
    uint16_t name_space;
    uint64_t id;
    // Borrowed from list or from the caller's images, which both outlive the entries.
    const std::vector<uint8_t>* data;
  };
  std::vector<Entry> entries = {{kTitleDataMetadata, kTitleAchievementsEntryId, &list}};
  for (const auto& [image_id, bytes] : images) entries.push_back({kTitleDataImages, image_id, &bytes});
  constexpr uint32_t kFreeCapacity = 1;
  std::vector<uint8_t> block;
  PutBe(block, kTitleDataMagic, 4);
  PutBe(block, 0x10000, 4);  // version
  PutBe(block, entries.size(), 4);
  PutBe(block, entries.size(), 4);
  PutBe(block, kFreeCapacity, 4);
  PutBe(block, 0, 4);
  // Offsets count from the start of the data: a list of 30 bytes and two images of 100 give 0, 30
  // and 130. The data must be appended in this same order.
  uint64_t offset = 0;
  for (const Entry& e : entries) {
    PutBe(block, e.name_space, 2);
    PutBe(block, e.id, 8);
    PutBe(block, offset, 4);
    PutBe(block, e.data->size(), 4);
    offset += e.data->size();
  }
  PutBe(block, 0, 8);  // the free entry
  for (const Entry& e : entries) block.insert(block.end(), e.data->begin(), e.data->end());
  // A block over the limit is given up whole; a smaller one is not padded.
  if (block.size() > kTitleDataSize) return {};
  return block;
}

uint64_t AchievementManager::RegisterNotificationCallback(NotificationCallback callback) {
  std::lock_guard lock(mutex_);
  uint64_t id = next_id_++;
  // Shared, so that an unlock already under way can still call a function that is unregistered
  // meanwhile.
  callbacks_.push_back({id, std::make_shared<const NotificationCallback>(std::move(callback))});
  return id;
}

void AchievementManager::UnregisterCallback(uint64_t id) {
  std::lock_guard lock(mutex_);
  std::erase_if(callbacks_, [id](const Callback& callback) { return callback.id == id; });
}

void AchievementManager::SetUnlockStore(std::filesystem::path file) {
  std::lock_guard lock(mutex_);
  store_ = std::move(file);
  if (store_.empty()) return;
  std::ifstream in(store_, std::ios::binary);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    uint32_t id = 0;
    uint64_t time = 0;
    // Each line holds an id and a time, as SaveUnlocksLocked writes them.
    if (!(fields >> id >> time)) continue;  // a damaged line is skipped
    // An id already unlocked keeps its time and is not listed twice. The store has no texts, so
    // name and description stay empty.
    if (unlock_times_.emplace(id, time).second) unlocked_.push_back({id, "", ""});
  }
}

// The caller holds mutex_. Writing to a second file and renaming it keeps a failed write from
// destroying the earlier store.
void AchievementManager::SaveUnlocksLocked() const {
  if (store_.empty()) return;
  std::filesystem::path part = store_;
  part += ".part";
  {
    std::ofstream out(part, std::ios::binary | std::ios::trunc);
    // at() finds a time for each event because both containers gain an id together.
    for (const AchievementEvent& a : unlocked_) out << a.achievement_id << '\t' << unlock_times_.at(a.achievement_id) << '\n';
    if (!out.flush()) return;  // the old store stays whole
  }
  std::error_code error;
  std::filesystem::rename(part, store_, error);
}

std::vector<AchievementInfo> AchievementManager::ListAchievements() {
  std::lock_guard lock(mutex_);
  // The block must have kTitleDataSize readable bytes. An empty result is not remembered, so the
  // next call parses again.
  if (title_achievements_.empty() && title_data_) title_achievements_ = ReadTitleAchievements(title_data_, kTitleDataSize);
  return title_achievements_;
}

std::optional<AchievementInfo> AchievementManager::FindAchievement(uint32_t id) {
  // The list is this call's own copy, so moving out of it leaves the manager's list intact.
  for (AchievementInfo& info : ListAchievements())
    if (info.id == id) return std::move(info);
  return std::nullopt;
}

bool AchievementManager::IsUnlocked(uint32_t id) const {
  std::lock_guard lock(mutex_);
  return unlock_times_.count(id) != 0;
}

uint64_t AchievementManager::GetUnlockTime(uint32_t id) const {
  std::lock_guard lock(mutex_);
  auto it = unlock_times_.find(id);
  // A store line may hold the time 0 as well; IsUnlocked tells that from a locked achievement.
  return it == unlock_times_.end() ? 0 : it->second;
}

bool AchievementManager::UnlockAchievement(const AchievementEvent& achievement) {
  std::vector<std::shared_ptr<const NotificationCallback>> to_call;
  {
    std::lock_guard lock(mutex_);
    // The insertion is both test and claim: of two threads unlocking one id, a single one goes on
    // to save and notify.
    if (!unlock_times_.emplace(achievement.achievement_id, clock::SystemFileTime()).second) return false;
    unlocked_.push_back(achievement);
    SaveUnlocksLocked();
    for (auto& callback : callbacks_) to_call.push_back(callback.function);
  }
  // Called without the lock, so a callback may use the manager again.
  for (auto& function : to_call) {
    if (*function) (*function)(achievement);
  }
  return true;
}

bool AchievementManager::UnlockById(uint32_t id) {
  std::optional<AchievementInfo> info = FindAchievement(id);
  // False means an unknown id here, but an earlier unlock below.
  if (!info) return false;
  return UnlockAchievement({id, info->name, info->description});
}

std::vector<AchievementEvent> AchievementManager::UnlockedAchievements() const {
  std::lock_guard lock(mutex_);
  return unlocked_;
}

}  // namespace rex::system
