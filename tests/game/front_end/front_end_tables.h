// Fixture of the front-end record-table tests: the global data registry
// with blocks of the five front-end tables built from records given by
// field, the progress block, the secondary save record, the front end's
// constants and a record-table set at kSet.
#pragma once

#include <bit>
#include <cstring>
#include <string>
#include <vector>

#include "console/heap.h"
#include "game/data_tables/data_registry.h"
#include "game/data_tables/data_tables.h"
#include "game/data_tables/record_block.h"
#include "game/front_end/front_end_data.h"
#include "game/front_end/record_tables.h"
#include "game/save_data/add_on_content_list.h"
#include "game/save_data/progress_block.h"
#include "guest_test.h"
#include "rex/memory/guest_heap.h"
#include "table_blocks.h"

namespace fetest {

using vk8test::TableValue;

// The defaults make a plain record, so a test sets only the fields it is about.
struct Item {
  std::string name{};
  int32_t category = 1, group = 1, variant = 1, unlockKind = 1;
  int32_t threshold = 0, unlockIndex = 0, typeCode = 0, textKey = 0;
  float eye = 0.0f;
};
struct Stage {
  std::string name{};
  int32_t stageKey = 0, entryIndex = 0, field8 = 0;
  float eyeZ = 0.0f;
  int32_t field20 = 0;
};
// An empty stage or a missing reward is written as zero. Names after the sixth reward are ignored.
struct Event {
  int32_t major = 0, minor = 0;
  std::string stage{};
  std::vector<std::string> rewards{};  // up to six names
  int32_t noted = -1;
  int32_t field12 = 0, field20 = 0;
};
struct Reward {
  std::string name{};
  int32_t major = 0, minor = 0, type = 1, source = 0, list = 1;
  int32_t field24 = 0, field28 = 0, field32 = 0;
};
struct Entry {
  int32_t number = 0, group = 1, ordinal = 1, visibility = 0;
  int32_t field16 = 0, field20 = 0;
};

// Float fields go through 32-bit integer columns, so their bit pattern is stored rather than a
// converted value: 1.0f becomes 0x3F800000, not 1.
inline int32_t Bits(float f) { return std::bit_cast<int32_t>(f); }
// An empty name becomes a zero word instead of a pointer to empty text, and NameAt turns that zero
// back into an empty string.
inline TableValue Text(const std::string& s) { return s.empty() ? TableValue(0) : TableValue(s); }

// Values in a record are matched to columns by position, so each Record list must follow the order
// of the Column calls, not that of the offsets or of the struct's fields. Here the code at offset
// 28 comes second, although typeCode is a later field of Item. A column added in one place needs
// its value added at the same place in the other.
inline vk8test::TableBlockBuilder ItemBlock(uint8_t key, const std::vector<Item>& items, uint32_t stride = 188) {
  vk8test::TableBlockBuilder b(uint8_t(game::kItemTableKind), key, stride);
  b.Column("name", game::kColumnText, 0).Column("code", game::kColumnInt32, 28).Column("category", game::kColumnInt32, 32);
  b.Column("group", game::kColumnInt8, 44).Column("variant", game::kColumnInt8, 45).Column("unlock", game::kColumnInt32, 48);
  b.Column("text", game::kColumnInt32, 72).Column("threshold", game::kColumnInt32, 88);
  b.Column("unlockIndex", game::kColumnInt32, 136).Column("eye", game::kColumnInt32, 156);
  for (const Item& i : items) {
    b.Record({Text(i.name), i.typeCode, i.category, i.group, i.variant, i.unlockKind, i.textKey, i.threshold, i.unlockIndex,
              Bits(i.eye)});
  }
  return b;
}
// The last float sits at offset 636 and ends exactly at the default stride of 640, so a smaller
// stride would cut it off.
inline vk8test::TableBlockBuilder StageBlock(uint8_t key, const std::vector<Stage>& stages, uint32_t stride = 640) {
  vk8test::TableBlockBuilder b(uint8_t(game::kStageTableKind), key, stride);
  b.Column("name", game::kColumnText, 0).Column("f8", game::kColumnInt32, 8).Column("entry", game::kColumnInt32, 32);
  b.Column("key", game::kColumnInt32, 52).Column("eyeZ", game::kColumnInt32, 636).Column("f20", game::kColumnInt32, 20);
  for (const Stage& s : stages) b.Record({Text(s.name), s.field8, s.entryIndex, s.stageKey, Bits(s.eyeZ), s.field20});
  return b;
}
// Reward names occupy six consecutive words from offset 56, the last at 56 + 4 * 5 = 76. The two
// plain fields are declared after them, so their values must also be pushed after the rewards.
inline vk8test::TableBlockBuilder EventBlock(uint8_t key, const std::vector<Event>& events, uint32_t stride = 88) {
  vk8test::TableBlockBuilder b(uint8_t(game::kEventTableKind), key, stride);
  b.Column("major", game::kColumnInt32, 4).Column("minor", game::kColumnInt32, 8).Column("stage", game::kColumnText, 16);
  b.Column("noted", game::kColumnInt32, 52);
  for (int s = 0; s < 6; ++s) b.Column("reward" + std::to_string(s), game::kColumnText, 56 + 4 * uint32_t(s));
  b.Column("f12", game::kColumnInt32, 12).Column("f20", game::kColumnInt32, 20);
  for (const Event& e : events) {
    std::vector<TableValue> row = {e.major, e.minor, Text(e.stage), e.noted};
    // Every row needs a value for all six reward columns; an event with two rewards gets two names
    // and four zeros.
    for (int s = 0; s < 6; ++s) row.push_back(s < int(e.rewards.size()) ? Text(e.rewards[std::size_t(s)]) : TableValue(0));
    row.push_back(e.field12);
    row.push_back(e.field20);
    b.Record(row);
  }
  return b;
}
// Nine four-byte columns fill the default stride of 36 without a gap.
inline vk8test::TableBlockBuilder RewardBlock(uint8_t key, const std::vector<Reward>& rewards, uint32_t stride = 36) {
  vk8test::TableBlockBuilder b(uint8_t(game::kRewardTableKind), key, stride);
  b.Column("name", game::kColumnText, 0).Column("major", game::kColumnInt32, 4).Column("minor", game::kColumnInt32, 8);
  b.Column("type", game::kColumnInt32, 12).Column("source", game::kColumnInt32, 16).Column("list", game::kColumnInt32, 20);
  b.Column("f24", game::kColumnInt32, 24).Column("f28", game::kColumnInt32, 28).Column("f32", game::kColumnInt32, 32);
  for (const Reward& r : rewards) {
    b.Record({Text(r.name), r.major, r.minor, r.type, r.source, r.list, r.field24, r.field28, r.field32});
  }
  return b;
}
// Offset 12 has no column, so a test cannot set that word through Entry. Visibility is declared
// ahead of the fields at 16 and 20, and the record list follows that order.
inline vk8test::TableBlockBuilder EntryBlock(uint8_t key, const std::vector<Entry>& entries, uint32_t stride = 28) {
  vk8test::TableBlockBuilder b(uint8_t(game::kEntryTableKind), key, stride);
  b.Column("number", game::kColumnInt32, 0).Column("group", game::kColumnInt32, 4).Column("ordinal", game::kColumnInt32, 8);
  b.Column("visibility", game::kColumnInt32, 24).Column("f16", game::kColumnInt32, 16).Column("f20", game::kColumnInt32, 20);
  for (const Entry& e : entries) b.Record({e.number, e.group, e.ordinal, e.visibility, e.field16, e.field20});
  return b;
}

// On any guest-memory fixture (the screens' tests put it on the UI movie
// fixture).
template <typename Base>
class FrontEndTablesTestOn : public Base {
 protected:
  static constexpr uint32_t kSet = 0x40100000;
  // Staging area for Register, which writes each block from its start; a built block must fit the
  // 0x10000 bytes claimed in SetUp.
  static constexpr uint32_t kSource = 0x40200000;

  // The base fixture comes first because everything after it needs guest memory. Each region is
  // claimed before the game code writes to it, and the registry is constructed before a test can
  // register blocks.
  void SetUp() override {
    Base::SetUp();
    vk8test::InstallRoutines(&game::RegisterDataTableRoutines);
    game::WriteDataTableClassTables();
    // The base class is a template parameter, so its members are found only through this.
    this->Claim(game::kDataRegistry, sizeof(game::DataRegistry));
    game::ConstructDataRegistry(game::kDataRegistry);
    this->Claim(game::kProgressBlock, game::kProgressBlockSize);
    this->Claim(game::kAddOnContentList, sizeof(game::AddOnContentList));
    this->Claim(game::kFrontEndServicesImageData, game::kFrontEndServicesImageDataEnd - game::kFrontEndServicesImageData);
    game::WriteFrontEndServicesImageData();
    this->Claim(kSet, sizeof(game::RecordTableSet));
    this->Claim(kSource, 0x10000);
  }
  void TearDown() override {
    // Released while guest memory is still there, so before the base class takes it down. This
    // also runs for tests that never called Load.
    game::ReleaseRecordTables(kSet);
    Base::TearDown();
  }

  // Registers a built block with the global registry.
  void Register(const vk8test::TableBlockBuilder& builder) {
    // The block is built in host memory, copied to the guest address and registered by that
    // address and its size.
    const std::vector<uint8_t> block = builder.Build();
    std::memcpy(rex::GuestToHost(kSource), block.data(), block.size());
    // A failed assertion here leaves only this helper; the calling test carries on, with the
    // failure recorded.
    ASSERT_EQ(game::RegisterDataBlock(game::kDataRegistry, kSource, uint32_t(block.size())), 1u);
  }
  // Takes its records from the registry, so the blocks a test wants to see must be registered
  // before this call.
  void Load() { game::LoadRecordTables(kSet, game::kDataRegistry); }
  static game::RecordTableSet& S() { return game::TableSet(kSet); }
  static game::ProgressBlock& P() { return game::Progress(); }
  // Arrays hold four-byte big-endian guest words: index 3 is read at array + 12. Nothing checks
  // the index against the array's length.
  static int32_t Word(uint32_t array, int32_t i) { return rex::Load<int32_t>(array + 4 * uint32_t(i)); }
  static std::vector<int32_t> Words(uint32_t array, int32_t count) {
    std::vector<int32_t> words;
    for (int32_t i = 0; i < count; ++i) words.push_back(Word(array, i));
    return words;
  }
  static std::string NameAt(uint32_t address) {
    return address != 0 ? std::string(reinterpret_cast<const char*>(rex::GuestToHost(address))) : std::string();
  }
  static game::AddOnContentList& SaveRecord() { return *rex::GuestRef<game::AddOnContentList>(game::kAddOnContentList); }
  // Comparing the count before a load with the count after the release shows whether the tables
  // gave back all their heap blocks.
  static std::size_t LiveHeapBlocks() { return rex::memory::GeneralHeap().LiveBlocks(); }
};
using FrontEndTablesTest = FrontEndTablesTestOn<vk8test::GuestMemoryTest>;

}  // namespace fetest
