// The title's achievements as the runtime knows them: the list the title's
// data block in the image gives, which are unlocked and when (kept in the
// user data folder), and who is told when one is.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace rex::system {

struct AchievementEvent {
  uint32_t achievement_id = 0;
  std::string name;
  std::string description;
};

// One achievement of the title.
struct AchievementInfo {
  uint32_t id = 0;
  std::string name;
  std::string description;  // shown once unlocked
  std::string how_to_earn;  // shown while locked
  uint32_t image_id = 0;
  uint32_t gamerscore = 0;
  uint32_t flags = 0;  // kAchievementShownBeforeEarned
};
inline constexpr uint32_t kAchievementShownBeforeEarned = 0x8;

// The title data block (an XDBF block) in the image, and the bytes of it that
// may be read.
inline constexpr uint32_t kTitleDataAddress = 0x82560000;
inline constexpr size_t kTitleDataSize = 240'236;

// The title data block's layout: a 24-byte header (magic "XDBF", version,
// entry capacity, entry count, free capacity, free count; big-endian), the
// entry table (18 bytes an entry: namespace 16-bit, id 64-bit, offset from
// the data start 32-bit, size 32-bit), the free table (8 bytes an entry),
// then the data. The achievements are the entry of namespace 1 and id
// kTitleAchievementsEntryId: "XACH", a 32-bit count, then per achievement
// its id, image id, gamerscore and flags (32-bit each) and its name,
// description and how-to-earn texts (a 16-bit byte count and UTF-8 bytes
// each). Images are the entries of namespace 2, named by image id.
inline constexpr uint32_t kTitleDataMagic = 0x58444246;  // "XDBF"
inline constexpr uint16_t kTitleDataMetadata = 1;
inline constexpr uint16_t kTitleDataImages = 2;
inline constexpr uint64_t kTitleAchievementsEntryId = 0x58414348;  // "XACH"
inline constexpr size_t kTitleDataHeaderSize = 24;
inline constexpr size_t kTitleDataEntrySize = 18;
inline constexpr size_t kTitleDataFreeEntrySize = 8;

struct TitleDataEntry {
  uint16_t name_space = 0;
  uint64_t id = 0;
  uint32_t offset = 0;  // from the data start
  uint32_t size = 0;
};
// The entries of a title data block of `size` bytes and the data start;
// nothing when the magic differs, the count exceeds the table or the tables
// do not fit the block.
struct TitleDataTable {
  size_t data_start = 0;
  std::vector<TitleDataEntry> entries;
};
std::optional<TitleDataTable> ReadTitleDataTable(const uint8_t* block, size_t size);
// The achievements of a title data block, in its order; none when the block
// or its achievement entry is malformed (whatever lies beyond its end is
// never read).
std::vector<AchievementInfo> ReadTitleAchievements(const uint8_t* block, size_t size);

// A title data block holding the achievements and the images (image id,
// bytes), for test fixtures and the generated game folder; empty when it
// would not fit kTitleDataSize.
std::vector<uint8_t> BuildTitleData(const std::vector<AchievementInfo>& achievements,
                                    const std::vector<std::pair<uint32_t, std::vector<uint8_t>>>& images);

class AchievementManager {
 public:
  using NotificationCallback = std::function<void(const AchievementEvent& event)>;

  // Returns the callback's id (never 0). Callbacks run on the thread that
  // unlocks, outside the manager's lock.
  uint64_t RegisterNotificationCallback(NotificationCallback callback);
  // Told of every unlock, as the notifications are.
  uint64_t RegisterUnlockCallback(NotificationCallback callback) {
    return RegisterNotificationCallback(std::move(callback));
  }
  // Nothing happens for an unknown id.
  void UnregisterCallback(uint64_t id);

  // Where the title's data block lies in host memory (kTitleDataSize bytes
  // readable); read at each ListAchievements until it gives achievements.
  void SetTitleData(const uint8_t* block) {
    std::lock_guard lock(mutex_);
    title_data_ = block;
  }
  // The file the unlocks are kept in; the unlocks in it are loaded (a line
  // each: id, tab, file time). Empty: none kept.
  void SetUnlockStore(std::filesystem::path file);

  // The title's achievements, in the title data's order.
  std::vector<AchievementInfo> ListAchievements();
  std::optional<AchievementInfo> FindAchievement(uint32_t id);
  bool IsUnlocked(uint32_t id) const;
  // The unlock's time as a Windows file time; 0 when locked (or unlocked
  // without a time).
  uint64_t GetUnlockTime(uint32_t id) const;

  // Records an unlock at the time of day and keeps it in the store. The
  // first unlock of an id is told to every callback; returns whether it was
  // the first.
  bool UnlockAchievement(const AchievementEvent& achievement);
  // Unlocks an achievement of the title by id, with its name and
  // description; false for an id the title does not have or one unlocked.
  bool UnlockById(uint32_t id);
  // Unlocked achievements, in unlock order.
  std::vector<AchievementEvent> UnlockedAchievements() const;

 private:
  struct Callback {
    uint64_t id;
    std::shared_ptr<const NotificationCallback> function;
  };
  void SaveUnlocksLocked() const;

  mutable std::mutex mutex_;
  std::vector<Callback> callbacks_;
  std::vector<AchievementEvent> unlocked_;
  std::map<uint32_t, uint64_t> unlock_times_;
  std::vector<AchievementInfo> title_achievements_;
  const uint8_t* title_data_ = nullptr;
  std::filesystem::path store_;
  uint64_t next_id_ = 1;
};

}  // namespace rex::system
