// Fixture of the map menu's tests: the real movie player on a built map
// movie with the folder's child and label names (root: the cursor, the map
// layer with the eight area highlights and labels, the repeat layer, the
// five band children and the screen's other children: status, exit,
// pointer, switch, intro, zoom, route, hint, prompt, info panel and
// completed mark children; every animated child has one frame per label it
// can play), the map data,
// front-end record tables, and the MovieMenuScreen bound to the movie with
// the map set-up's steps and area boxes.
#pragma once

#include <string>
#include <vector>

#include "front_end_tables.h"
#include "game/front_end_screens/map_menu.h"
#include "game/front_end_screens/movie_menu_screen.h"
#include "game/image_data/map_menu_data.h"
#include "game/ui_movie_player/movie_control.h"
#include "game/ui_movie_player/frame_control.h"
#include "game/ui_movie_player/update_pass.h"
#include "ui_movie_fixture.h"

namespace maptest {

using game::MapMenuName;

inline const char* Text(MapMenuName n) { return game::kMapMenuNameTexts[n]; }

// The labels each kind of child carries, frame i + 1 for label i.
inline std::vector<MapMenuName> MoveLabels() {
  std::vector<MapMenuName> labels;
  for (uint32_t n = game::MoveLabelUp; n <= game::StillLabel; ++n) labels.push_back(MapMenuName(n));
  return labels;
}
inline std::vector<MapMenuName> BandLabels() {
  std::vector<MapMenuName> labels;
  for (uint32_t n = game::BandLabel1; n <= game::BandLabelMiddle; ++n) labels.push_back(MapMenuName(n));
  return labels;
}
// The labels of the screen's other children (exit, status, intro, pointer,
// zoom, route, switch, prompt, hint and info panel labels).
inline std::vector<MapMenuName> ScreenLabels() {
  std::vector<MapMenuName> labels;
  for (uint32_t n = game::ExitLabel; n <= game::HintCurLabel3; ++n) labels.push_back(MapMenuName(n));
  for (uint32_t n = game::StatusLabelZoomIn; n <= game::PanelLabelTyped; ++n) labels.push_back(MapMenuName(n));
  return labels;
}
// The screen's children besides the cursor, the layers and the bands.
inline std::vector<MapMenuName> ScreenChildren() {
  return {game::StatusChild,    game::ExitChild,          game::PointerChild,   game::SwitchChild,
          game::IntroChild,     game::ZoomChildA,         game::ZoomChildB,     game::RouteListChild,
          game::RouteConfirmChild, game::HintChildPrev,   game::HintChildCur,   game::PlacePromptChild13,
          game::PlacePromptChild14, game::InfoPanelChild, game::CompletedMarkChild};
}

class MapMenuTest : public fetest::FrontEndTablesTestOn<vk8test::UiMovieTest> {
 protected:
  static constexpr uint32_t kMenu = game::kMovieMenuScreenAddress;

  void SetUp() override {
    FrontEndTablesTestOn::SetUp();
    Claim(game::kMovieMenuDataBlock, 0x1000);
    Claim(game::kMapMenuImageData, game::kMapMenuImageDataEnd - game::kMapMenuImageData);
    game::WriteMapMenuImageData();
    game::ConstructMovieMenuScreen();
    BuildMovie();
    game::MovieMenuScreen& m = M();
    m.movie = kHandle;
    m.columnStep = 95;
    m.halfRowStep = 55;
    const int32_t boxes[8][4] = {{-2850, 950, -165, 1210},   {-2850, -95, -165, 330}, {-2850, 665, -385, -110},
                                 {-2850, 665, -605, -330},   {-2850, 2565, -1045, -770}, {665, 2755, -660, 605},
                                 {1615, 1995, -330, -165},   {2375, 2850, -1485, -1155}};
    for (int g = 0; g < 8; ++g) {
      m.areaMinX[g] = boxes[g][0];
      m.areaMaxX[g] = boxes[g][1];
      m.areaMinY[g] = boxes[g][2];
      m.areaMaxY[g] = boxes[g][3];
      m.areaChildIds[g] = Id(MapMenuName(game::AreaChildName1 + g));
      m.areaLabelIds[g] = Id(MapMenuName(game::AreaLabelName1 + g));
    }
    m.cursorChildId = Id(game::CursorChild);
    m.pointerChildId = Id(game::PointerChild);
    m.mapLayerId = Id(game::MapLayer);
    m.repeatLayerId = Id(game::RepeatLayer);
  }

  static game::MovieMenuScreen& M() { return game::MenuAt(kMenu); }
  int32_t Id(MapMenuName n) { return builder_.Symbol(game::kInstanceNames, Text(n)); }
  uint32_t Object(MapMenuName n) { return game::ResolveMovieObject(Player(), Id(n)); }
  // The label a child was last sent to (none: "") and whether it plays.
  std::string LabelOf(MapMenuName child) {
    const int32_t frame = game::ObjectAt(Object(child))->currentFrame;
    const auto& labels = child == game::CursorChild || child == game::MapLayer || child == game::RepeatLayer
                             ? move_labels_
                             : (IsScreenChild(child) ? screen_labels_ : band_labels_);
    return frame >= 1 && frame <= int32_t(labels.size()) ? Text(labels[std::size_t(frame - 1)]) : "";
  }
  static bool IsScreenChild(MapMenuName child) {
    for (MapMenuName n : ScreenChildren()) {
      if (n == child) return true;
    }
    return false;
  }
  bool Playing(MapMenuName child) { return game::ObjectAt(Object(child))->playing != 0; }
  bool Visible(MapMenuName child) { return game::ObjectAt(Object(child))->active != 0; }
  std::pair<float, float> Position(MapMenuName child) {
    const uint32_t at = game::kMovieMenuDataBlock + 0x800;
    WriteBE<float>(at, -9999.0f);
    WriteBE<float>(at + 4, -9999.0f);
    game::GetNamedObjectPosition(kHandle, game::MapMenuNameAddress(child), at, at + 4);
    return {ReadBE<float>(at), ReadBE<float>(at + 4)};
  }
  void Place(MapMenuName child, float x, float y) {
    game::SetNamedObjectPosition(kHandle, game::MapMenuNameAddress(child), x, y);
  }
  // Sends every child back to its first frame, stopped.
  void ResetLabels() {
    for (MapMenuName n : children_) {
      auto o = game::ObjectAt(Object(n));
      o->currentFrame = 0;
      o->playing = 0;
    }
  }
  // Screen-table records (area, index, kind) with their value words.
  struct Record {
    int32_t area, index, kind, value;
  };
  void Table(const std::vector<Record>& records) {
    std::vector<fetest::Reward> rewards;
    for (const Record& r : records) rewards.push_back({"r" + std::to_string(rewards.size()), r.area, r.index, r.kind});
    Register(fetest::RewardBlock(1, rewards));
    Load();
    ASSERT_EQ(S().rewardCount, int32_t(records.size()));
    ASSERT_NE(uint32_t(S().achievement), 0u);
    for (std::size_t i = 0; i < records.size(); ++i) WriteBE<int32_t>(S().achievement + 4 * uint32_t(i), records[i].value);
    M().screenTable = kSet;
  }

 private:
  void BuildMovie() {
    vk8test::UiMovieBuilder& b = builder_;
    b.Name("map");
    move_labels_ = MoveLabels();
    band_labels_ = BandLabels();
    screen_labels_ = ScreenLabels();
    std::vector<std::string> labels;
    for (MapMenuName n : move_labels_) labels.push_back(Text(n));
    for (MapMenuName n : band_labels_) labels.push_back(Text(n));
    for (MapMenuName n : screen_labels_) labels.push_back(Text(n));
    b.Names(game::kLabelNames, labels);
    children_ = {game::CursorChild, game::MapLayer, game::RepeatLayer};
    for (int i = 0; i < 5; ++i) children_.push_back(MapMenuName(game::BandChild1 + i));
    for (MapMenuName n : ScreenChildren()) children_.push_back(n);
    std::vector<MapMenuName> under_map;
    for (int i = 0; i < 8; ++i) under_map.push_back(MapMenuName(game::AreaChildName1 + i));
    for (int i = 0; i < 8; ++i) under_map.push_back(MapMenuName(game::AreaLabelName1 + i));
    std::vector<std::string> instances;
    for (MapMenuName n : children_) instances.push_back(Text(n));
    for (MapMenuName n : under_map) instances.push_back(Text(n));
    b.Names(game::kInstanceNames, instances);
    const uint32_t at = b.Matrix(1, 0, 0, 1, 0, 0);
    const uint32_t root = b.Sprite(uint32_t(children_.size()));
    std::vector<vk8test::UiMovieBuilder::Command> root_places, map_places;
    auto animated = [&](MapMenuName n, const std::vector<MapMenuName>& with, uint32_t slots) {
      const uint32_t sprite = b.Sprite(slots);
      for (std::size_t f = 0; f <= with.size(); ++f) b.Frame(sprite, {});
      for (std::size_t f = 0; f < with.size(); ++f) b.Label(sprite, Text(with[f]), int32_t(f + 1));
      (void)n;
      return sprite;
    };
    const uint32_t map_sprite = b.Sprite(uint32_t(under_map.size()));
    for (std::size_t i = 0; i < under_map.size(); ++i) {
      const uint32_t s = animated(under_map[i], band_labels_, 0);
      map_places.push_back(vk8test::UiMovieBuilder::PlaceMatrix(uint32_t(i), s, Id(under_map[i]), at));
    }
    for (std::size_t f = 0; f <= move_labels_.size(); ++f) b.Frame(map_sprite, {map_places});
    for (std::size_t f = 0; f < move_labels_.size(); ++f) b.Label(map_sprite, Text(move_labels_[f]), int32_t(f + 1));
    for (std::size_t i = 0; i < children_.size(); ++i) {
      const auto& with = IsScreenChild(children_[i]) ? screen_labels_ : move_labels_;
      const uint32_t s = children_[i] == game::MapLayer ? map_sprite : animated(children_[i], with, 0);
      root_places.push_back(vk8test::UiMovieBuilder::PlaceMatrix(uint32_t(i), s, Id(children_[i]), at));
    }
    b.Frame(root, root_places);
    b.Root(root);
    ASSERT_EQ(Instantiate(PlaceMovie(b)), 1u);
    game::AdvanceMoviePlayer(Player(), game::MatrixConstantK());
    game::ObjectAt(Root())->playing = 0;
    for (MapMenuName n : children_) ASSERT_NE(Object(n), 0u) << Text(n);
    for (MapMenuName n : under_map) ASSERT_NE(Object(n), 0u) << Text(n);
    for (MapMenuName n : under_map) children_.push_back(n);
    ResetLabels();
  }

  vk8test::UiMovieBuilder builder_;
  std::vector<MapMenuName> move_labels_, band_labels_, screen_labels_, children_;
};

}  // namespace maptest
