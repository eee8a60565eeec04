// Fixture of the HUD widget tests: an element of 40 entries (entry i is the
// quad from (20 i, 100) to (20 i + 16, 120), texels 1000 to 1016 by 500 to 516,
// grey, half alpha, visible) with base quads, every widget rectangle table
// holding rows k = {16k, 16t, 16k + 16, 16t + 16} for table t of the list
// below (so an entry's u[0] / 16 tells its row and v[0] / 16 its table; an
// entry still showing its own texels has row -1), our own rows
// {16k, 320, ...} with k = 100 + the row's role, and a widget class whose binding routine
// (slot 1) writes the test's entry table into the widget.
#pragma once

#include <cstdint>
#include <iterator>
#include <utility>
#include <vector>

#include "../draw2d/element_fixture.h"
#include "game/screen_elements/hud_widgets.h"

namespace vk8test {

class WidgetTest : public ElementTest {
 protected:
  static constexpr int32_t kWidgetEntries = 40;
  // Our own rows: u[0] / 16 = 100 + role.
  // The entries' own texels, before any row is set.
  static constexpr int32_t kOwnU = 1000, kOwnV = 500;
  // Table t's rows lie at texel top 16 t; our own rows at this top.
  static constexpr int32_t kOwnTop = 320;
  static constexpr int32_t kTimeLabelA = 100, kTimeLabelB = 101, kLapLabel = 102, kFixedRow = 103;

  void SetUp() override {
    ElementTest::SetUp();
    for (std::size_t t = 0; t < std::size(kTables); ++t) {
      for (int32_t k = 0; k < kTables[t].rows; ++k) Row(kTables[t].address + 16 * uint32_t(k), k, 16 * int32_t(t));
    }
    Row(game::kTimeLabelRows, kTimeLabelA, kOwnTop);
    Row(game::kTimeLabelRows + 16, kTimeLabelB, kOwnTop);
    Row(game::kLapLabelRow, kLapLabel, kOwnTop);
    Row(game::kFixedWidgetRow, kFixedRow, kOwnTop);
    widget_entries_ = Heap(game::kSpriteEntrySize * kWidgetEntries);
    for (int32_t i = 0; i < kWidgetEntries; ++i) {
      const uint32_t e = widget_entries_ + game::kSpriteEntrySize * uint32_t(i);
      const float left = 20.0f * float(i);
      PutFloats(e, {left, left + 16, left + 16, left, 100, 100, 120, 120});
      for (int k = 0; k < 4; ++k) {
        WriteBE<int32_t>(e + 32 + 4 * k, k == 1 || k == 2 ? kOwnU + 16 : kOwnU);
        WriteBE<int32_t>(e + 48 + 4 * k, k >= 2 ? kOwnV + 16 : kOwnV);
      }
      PutFloats(e + 64, {0.5f, 0.5f, 0.5f, 0.5f});
      WriteBE<uint32_t>(e + 84, 1);
    }
    wel_ = Next(sizeof(game::ScreenElement));
    game::InitElementSpriteList(wel_, widget_entries_, kWidgetEntries, texture_table_);
    class_ = Next(8);
    bind_ = fakes_.AddAnywhere([this](rex::PPCContext& ctx, uint8_t*) {
      binds_.push_back({uint32_t(ctx.r3.u64), uint32_t(ctx.r4.u64)});
      // The element must already be in the widget.
      bound_element_ = ReadBE<uint32_t>(uint32_t(ctx.r3.u64) + 4);
      if (word_offset_ != 0) bound_word_ = ReadBE<uint32_t>(uint32_t(ctx.r3.u64) + word_offset_);
      for (std::size_t p = 0; p < positions_.size(); ++p) {
        WriteBE<int32_t>(uint32_t(ctx.r3.u64) + 8 + 4 * uint32_t(p), positions_[p]);
      }
      ctx.r3.u64 = 0;
    });
    WriteBE<uint32_t>(class_ + 4, bind_);
  }
  void TearDown() override {
    game::ReleaseElementEntries(wel_);
    game::ReleaseElementBuffers(wel_);
    ElementTest::TearDown();
  }

  // A zeroed widget of `size` bytes with the test class.
  uint32_t NewWidget(uint32_t size) {
    const uint32_t w = Heap(size);
    WriteBE<uint32_t>(w, class_);
    return w;
  }
  // A widget already holding the element and the entry table.
  uint32_t BoundWidget(uint32_t size, const std::vector<int32_t>& positions) {
    const uint32_t w = NewWidget(size);
    WriteBE<uint32_t>(w + 4, wel_);
    for (std::size_t p = 0; p < positions.size(); ++p) WriteBE<int32_t>(w + 8 + 4 * uint32_t(p), positions[p]);
    return w;
  }
  void Row(uint32_t at, int32_t k, int32_t top) {
    WriteBE<int32_t>(at, 16 * k);
    WriteBE<int32_t>(at + 4, top);
    WriteBE<int32_t>(at + 8, 16 * k + 16);
    WriteBE<int32_t>(at + 12, top + 16);
  }

  rex::GuestRef<game::SpriteEntry> W(int32_t i) const { return game::ElementEntry(wel_, i); }
  // The row an entry shows (-1 while it shows its own texels).
  int32_t RowOf(int32_t i) const { return int32_t(W(i)->v[0]) == kOwnV ? -1 : int32_t(W(i)->u[0]) / 16; }
  // The table (its address; 0 for our own rows or none) and row an entry shows.
  std::pair<uint32_t, int32_t> Cell(int32_t i) const {
    const int32_t top = W(i)->v[0];
    if (top == kOwnV || top == kOwnTop || top % 16 != 0 || top / 16 >= int32_t(std::size(kTables))) {
      return {0, RowOf(i)};
    }
    return {kTables[top / 16].address, RowOf(i)};
  }
  static std::pair<uint32_t, int32_t> Cell(const game::RectTable& table, int32_t row) { return {table.address, row}; }
  std::vector<int32_t> RowsFrom(int32_t first, int32_t count) const {
    std::vector<int32_t> rows;
    for (int32_t i = 0; i < count; ++i) rows.push_back(RowOf(first + i));
    return rows;
  }
  uint32_t Visible(int32_t i) const { return W(i)->visible; }
  std::vector<uint32_t> VisibleFlags(int32_t first, int32_t count) const {
    std::vector<uint32_t> flags;
    for (int32_t i = 0; i < count; ++i) flags.push_back(Visible(first + i));
    return flags;
  }
  std::array<float, 4> Colour(int32_t i) const { return {W(i)->red, W(i)->green, W(i)->blue, W(i)->alpha}; }
  std::array<float, 2> Corner0(int32_t i) const { return {W(i)->x[0], W(i)->y[0]}; }
  std::vector<uint8_t> WidgetEntryBytes() const {
    const uint8_t* p = rex::GuestToHost(widget_entries_);
    return std::vector<uint8_t>(p, p + game::kSpriteEntrySize * kWidgetEntries);
  }

  static constexpr game::RectTable kTables[] = {
      game::kMarkerRows,      game::kIconRows,        game::kFourIconRows,    game::kTimeDigitRows,
      game::kRaceBoardRows,   game::kFirstNumberRows, game::kSecondNumberRows, game::kWidgetRowsA,
      game::kThirdDigitRows,  game::kIndicatorRows,   game::kWidgetRowsB,     game::kCountRows};

  uint32_t wel_ = 0, widget_entries_ = 0, class_ = 0, bind_ = 0, bound_element_ = 0;
  // The widget word at this offset as the binding routine saw it.
  uint32_t word_offset_ = 0, bound_word_ = 0;
  std::vector<int32_t> positions_;
  std::vector<std::array<uint32_t, 2>> binds_;
};

}  // namespace vk8test
