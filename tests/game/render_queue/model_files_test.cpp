// The dimension block of a model file header, as the car code reads it.
#include <string>
#include <vector>

#include "game/car_dynamics/car_data.h"
#include "game/car_dynamics/car_records.h"
#include "game/render_queue/model_files.h"
#include "guest_test.h"

namespace {

constexpr uint32_t kFile = 0x40200000, kDims = 0x40210000, kFarTable = 0x40220000;

class ModelDimensions : public vk8test::GuestMemoryTest {
 protected:
  void SetUp() override {
    GuestMemoryTest::SetUp();
    Claim(game::kCarConstantsAddress, game::kCarDynamicsImageDataEnd - game::kCarConstantsAddress);
    game::WriteCarDynamicsConstants();
    game::kCarConstants->courseScale = 0.5f;
    Claim(kFile, 0x400);
    Claim(kDims, sizeof(game::CarModelDimensions));
    Claim(kFarTable, 0x100);
  }
  // A version 1 header of `kind` with the dimension values 2, 4 ... 14 and a
  // node table 2 of `flags` (byte 3 of each 36-byte record) at +0x100, as
  // an offset or, relocated, as an address.
  void WriteFile(uint16_t kind, const std::vector<uint8_t>& flags, bool relocated = false) {
    Fill(kFile, 0x400, 0);
    WriteString(kFile, "VK8C");
    WriteBE<uint16_t>(kFile + 4, 1);
    WriteBE<uint16_t>(kFile + 6, relocated ? 0x8001 : 0x8000);
    WriteBE<uint16_t>(kFile + 8, kind);
    for (uint32_t i = 0; i < 7; ++i) WriteBE<float>(kFile + 48 + 4 * i, float(2 * (i + 1)));
    WriteBE<uint32_t>(kFile + 88, relocated ? kFile + 0x100 : 0x100);
    WriteBE<int32_t>(kFile + 0x100, int32_t(flags.size()));
    for (uint32_t i = 0; i < flags.size(); ++i) WriteBE<uint8_t>(kFile + 0x104 + 36 * i + 3, flags[i]);
  }
  void Fill(uint32_t address, uint32_t size, uint8_t byte) {
    const std::vector<uint8_t> bytes(size, byte);
    WriteBytes(address, bytes.data(), size);
  }
  game::CarModelDimensions& Read() {
    Fill(kDims, sizeof(game::CarModelDimensions), 0xAB);
    game::ReadModelDimensions(kDims, kFile);
    return *game::GuestRef<game::CarModelDimensions>(kDims);
  }
};

TEST_F(ModelDimensions, TheSevenValuesWithTheCourseScaleAndTheTwoFlags) {
  WriteFile(1, {0x00, 0xFE, 0x01, 0x00});
  const game::CarModelDimensions& d = Read();
  const float expected[7] = {1, 2, 3, 4, 10, 6, 14};  // all but the fifth and seventh halved
  for (uint32_t i = 0; i < 7; ++i) EXPECT_EQ(ReadBE<float>(kDims + 4 * i), expected[i]) << i;
  EXPECT_EQ(d.tableFlag, 1);
  EXPECT_EQ(d.kindFlag, 1);
  EXPECT_EQ(ReadBE<uint16_t>(kDims + 0x1E), 0xABAB);  // past the record's 30 bytes
}

TEST_F(ModelDimensions, TheFlagsFromTheKindAndNodeTableTwo) {
  struct Case {
    std::string what;
    uint16_t kind;
    std::vector<uint8_t> flags;
    bool relocated;
    int32_t count;  // written over the table's count when not -2
    uint8_t table, kindFlag;
  };
  const Case cases[] = {
      {"kind 3, empty table", 3, {}, false, -2, 0, 0},
      {"kind 6, flagged last", 6, {0, 2, 1}, false, -2, 1, 0},
      {"kind 2, flags without bit 0", 2, {0xFE, 0x80}, false, -2, 0, 1},
      {"relocated table", 1, {0, 1}, true, -2, 1, 1},
      {"negative count", 1, {1, 1}, false, -1, 0, 1},
      {"count short of the flagged record", 1, {0, 0, 1}, false, 2, 0, 1},
  };
  for (const Case& k : cases) {
    WriteFile(k.kind, k.flags, k.relocated);
    if (k.count != -2) WriteBE<int32_t>(kFile + 0x100, k.count);
    const game::CarModelDimensions& d = Read();
    EXPECT_EQ(d.tableFlag, k.table) << k.what;
    EXPECT_EQ(d.kindFlag, k.kindFlag) << k.what;
  }
  // No table word: no flagged node, whatever lies at the file's start + 0.
  WriteFile(1, {1});
  WriteBE<uint32_t>(kFile + 88, 0);
  EXPECT_EQ(Read().tableFlag, 0);
  // An offset is taken from the file's start, an address as it is.
  WriteFile(1, {0});
  WriteBE<int32_t>(kFarTable, 1);
  WriteBE<uint8_t>(kFarTable + 7, 1);
  WriteBE<uint32_t>(kFile + 88, kFarTable);
  WriteBE<uint16_t>(kFile + 6, 1);
  EXPECT_EQ(Read().tableFlag, 1);
  WriteBE<uint16_t>(kFile + 6, 0);
  EXPECT_EQ(Read().tableFlag, 0);  // kFile + kFarTable: nothing there
}

TEST_F(ModelDimensions, AnotherMagicOrVersionGivesRestValues) {
  for (int bad = 0; bad < 2; ++bad) {
    WriteFile(1, {1});
    if (bad == 0) WriteString(kFile, "VK8D");
    if (bad == 1) WriteBE<uint16_t>(kFile + 4, 2);
    const game::CarModelDimensions& d = Read();
    for (uint32_t i = 0; i < 7; ++i) EXPECT_EQ(ReadBE<uint32_t>(kDims + 4 * i), 0u) << bad << " " << i;
    EXPECT_EQ(d.tableFlag, 0);
    EXPECT_EQ(d.kindFlag, 0);
  }
}

}  // namespace
