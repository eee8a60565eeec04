#include "rex/graphics/frame_record.h"

#include <cstring>
#include <vector>

#include <gtest/gtest.h>

namespace {

using rex::graphics::DataRange;
using rex::graphics::FrameRecord;
using rex::graphics::ImmediateDraw;
using rex::graphics::RenderStateSet;

TEST(FrameRecord, KeepsCommandsInOrderWithTheirBytes) {
  FrameRecord frame(7);
  const std::vector<uint8_t> vertices = {1, 2, 3, 4, 5, 6, 7, 8};
  EXPECT_TRUE(frame.Add(RenderStateSet{14, 6}));
  EXPECT_TRUE(frame.AddWithData(ImmediateDraw{5, 2, 4, {}}, &ImmediateDraw::vertices, vertices));
  EXPECT_TRUE(frame.Add(RenderStateSet{14, 0}));
  ASSERT_EQ(frame.commands().size(), 3u);
  EXPECT_EQ(frame.frame_number(), 7u);
  const auto& draw = std::get<ImmediateDraw>(frame.commands()[1]);
  EXPECT_EQ(draw.count, 2u);
  const auto bytes = frame.Data(draw.vertices);
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.end()), vertices);
  EXPECT_EQ(std::get<RenderStateSet>(frame.commands()[2]).value, 0u);
  EXPECT_EQ(frame.dropped(), 0u);
}

TEST(FrameRecord, IsBoundedAndCountsWhatItDrops) {
  // Data past the bound: the command that carries it is dropped whole.
  FrameRecord frame(0, 100, 64);
  std::vector<uint8_t> big(65);
  EXPECT_FALSE(frame.AddWithData(ImmediateDraw{5, 1, 1, {}}, &ImmediateDraw::vertices, big));
  EXPECT_TRUE(frame.commands().empty());
  EXPECT_EQ(frame.data_size(), 0u);
  big.resize(64);
  EXPECT_TRUE(frame.AddWithData(ImmediateDraw{5, 1, 1, {}}, &ImmediateDraw::vertices, big));
  EXPECT_FALSE(frame.AddWithData(ImmediateDraw{5, 1, 1, {}}, &ImmediateDraw::vertices, std::vector<uint8_t>(1)));
  EXPECT_EQ(frame.commands().size(), 1u);
  EXPECT_EQ(frame.dropped(), 2u);

  // Commands past the bound.
  FrameRecord full(0, 3, 64);
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(full.Add(RenderStateSet{1, 1}));
  EXPECT_FALSE(full.Add(RenderStateSet{2, 2}));
  EXPECT_FALSE(full.AddWithData(ImmediateDraw{5, 0, 0, {}}, &ImmediateDraw::vertices, {}));
  EXPECT_EQ(full.commands().size(), 3u);
  EXPECT_EQ(full.data_size(), 0u);
  EXPECT_EQ(full.dropped(), 2u);
}

TEST(FrameRecord, RangesOutsideItsDataReadAsEmpty) {
  FrameRecord frame;
  DataRange range;
  ASSERT_TRUE(frame.AddData(std::vector<uint8_t>{1, 2, 3, 4}, range));
  EXPECT_TRUE(frame.HoldsRange(range));
  EXPECT_EQ(frame.Data(range).size(), 4u);
  struct RangeCase {
    DataRange range;
    bool held;
  };
  const RangeCase cases[] = {{{0, 0}, true},         {{4, 0}, true},          {{2, 2}, true},
                             {{2, 3}, false},        {{5, 0}, false},         {{0xFFFFFFFF, 2}, false},
                             {{1, 0xFFFFFFFF}, false}};
  for (const auto& c : cases) {
    EXPECT_EQ(frame.HoldsRange(c.range), c.held) << c.range.offset << " + " << c.range.size;
    EXPECT_EQ(frame.Data(c.range).size(), c.held ? c.range.size : 0u) << c.range.offset << " + " << c.range.size;
  }
}

}  // namespace
