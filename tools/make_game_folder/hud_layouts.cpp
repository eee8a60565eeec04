#include "hud_layouts.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <numbers>
#include <iterator>
#include <span>
#include <string>

#include "course_scene.h"
#include "element_blocks.h"
#include "game/hud/layout_tables.h"
#include "game/screen_elements/hud_atlas.h"
#include "font_atlas.h"
#include "image_files.h"
#include "table_blocks.h"
#include "texture_blocks.h"

namespace gamefolder {

namespace {

using game::AtlasCell;

void PutWord(std::vector<uint8_t>& bytes, std::size_t at, uint32_t w) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = uint8_t(w >> (24 - 8 * i));
}

// The atlas's cover (alpha) map, painted once as the HUD atlas plan says:
// the glyph cells, the words, the course map's ring, the rev dial, the
// markers, the solid and half-covered squares and the bars. Empty when the
// font cannot be read (the folder's font then stops the folder being
// written).
struct AtlasCover {
  std::vector<uint8_t> alpha;  // kHudAtlasWidth x kHudAtlasHeight
  std::vector<uint8_t> shade;  // the bars' own shade, 0 elsewhere
};

void PaintCell(AtlasCover& a, const AtlasCell& c, const std::vector<uint8_t>& cover) {
  const int32_t w = c.right - c.left;
  for (int32_t y = c.top; y < c.bottom; ++y) {
    for (int32_t x = c.left; x < c.right; ++x) {
      a.alpha[std::size_t(y) * game::kHudAtlasWidth + std::size_t(x)] = cover[std::size_t(y - c.top) * w + (x - c.left)];
    }
  }
}

// Cover of a point (u, v) of a picture `size` texels square by a shape
// given as a signed distance (negative inside), with a one-texel soft edge.
uint8_t Soft(float distance) { return uint8_t(std::clamp(0.5f - distance, 0.0f, 1.0f) * 255.0f); }

template <typename Shape> void PaintShape(AtlasCover& a, const AtlasCell& c, uint8_t most, Shape shape) {
  for (int32_t y = c.top; y < c.bottom; ++y) {
    for (int32_t x = c.left; x < c.right; ++x) {
      const float u = float(x - c.left) + 0.5f, v = float(y - c.top) + 0.5f;
      const uint8_t cover = Soft(shape(u, v));
      a.alpha[std::size_t(y) * game::kHudAtlasWidth + std::size_t(x)] = uint8_t(cover * most / 255);
    }
  }
}

const AtlasCover& Cover() {
  static const AtlasCover cover = [] {
    AtlasCover a;
    a.alpha.assign(std::size_t(game::kHudAtlasWidth) * game::kHudAtlasHeight, 0);
    a.shade.assign(a.alpha.size(), 0);
    std::string problem;
    std::vector<std::vector<uint8_t>> glyphs;
    if (!RasteriseCells(kFontFile, kDigitPixelHeight, game::kHudGlyphs, game::kHudGlyphWidth, game::kHudGlyphHeight,
                        glyphs, problem)) {
      return AtlasCover{};
    }
    for (std::size_t k = 0; k < glyphs.size(); ++k) PaintCell(a, game::HudGlyphCell(int32_t(k)), glyphs[k]);
    for (const game::AtlasWord& word : game::kHudWords) {
      std::vector<uint8_t> cell;
      const AtlasCell& c = word.cell;
      if (!RasteriseText(kFontFile, kWordPixelHeight, word.text, uint32_t(c.right - c.left),
                         uint32_t(c.bottom - c.top), cell, problem)) {
        return AtlasCover{};
      }
      PaintCell(a, c, cell);
    }
    {
      std::vector<uint8_t> cell;
      const AtlasCell& c = game::kHudWordLevel.cell;
      if (!RasteriseText(kFontFile, game::kHudLevelWordPixelHeight, game::kHudWordLevel.text,
                         uint32_t(c.right - c.left), uint32_t(c.bottom - c.top), cell, problem)) {
        return AtlasCover{};
      }
      PaintCell(a, c, cell);
    }
    // The countdown's pictures: the word or digit light, and round it, as
    // far as the outline reaches (softened over its last texel), the dark
    // outline; a texel's shade mixes the two by their covers.
    const auto outlined = [&](const char* text, const AtlasCell& c) {
      std::vector<uint8_t> glyph;
      const int32_t w = c.right - c.left, h = c.bottom - c.top;
      if (!RasteriseText(kFontFile, game::kHudCountdownPixelHeight, text, uint32_t(w), uint32_t(h), glyph, problem)) {
        return false;
      }
      constexpr int32_t r = game::kHudCountdownOutline;
      for (int32_t y = 0; y < h; ++y) {
        for (int32_t x = 0; x < w; ++x) {
          const float g = float(glyph[std::size_t(y) * w + x]) / 255.0f;
          float o = g;
          for (int32_t dy = -r; dy <= r; ++dy) {
            for (int32_t dx = -r; dx <= r; ++dx) {
              const int32_t nx = x + dx, ny = y + dy;
              if (nx < 0 || ny < 0 || nx >= w || ny >= h) continue;
              const float reach = std::clamp(float(r) + 0.5f - std::hypot(float(dx), float(dy)), 0.0f, 1.0f);
              // Opaque round every texel the text half covers or more.
              o = std::max(o, reach * std::min(1.0f, 2.0f * float(glyph[std::size_t(ny) * w + nx]) / 255.0f));
            }
          }
          const std::size_t at = std::size_t(c.top + y) * game::kHudAtlasWidth + std::size_t(c.left + x);
          a.alpha[at] = uint8_t(std::lround(o * 255.0f));
          const float shade = o > 0 ? (g * 255.0f + (o - g) * float(game::kHudCountdownOutlineShade)) / o : 0.0f;
          a.shade[at] = o > 0 ? uint8_t(std::max(1l, std::lround(shade))) : 0;
        }
      }
      return true;
    };
    if (!outlined(game::kHudCountdownGo.text, game::kHudCountdownGo.cell)) return AtlasCover{};
    for (int32_t d = 1; d <= 3; ++d) {
      if (!outlined(game::kHudCountdownDigits[d - 1], game::HudCountdownDigitCell(d))) return AtlasCover{};
    }
    // The race board's level marks: pips, the first an outline, the
    // others filled and longer a level.
    for (int32_t k = 0; k < 4; ++k) {
      PaintShape(a, game::HudLevelMarkCell(k), 255, [k](float u, float v) {
        const float half = k == 0 ? 5.0f : 2.0f + 2.0f * float(k);
        const float box = std::max(std::abs(u - 8.0f) - half, std::abs(v - 4.0f) - 2.5f);
        return k == 0 ? std::abs(box) - 0.75f : box;
      });
    }
    // Its status marks: one to three bars rising to the right, then a
    // diamond.
    for (int32_t k = 0; k < game::kHudStatusMarks; ++k) {
      PaintShape(a, game::HudStatusMarkCell(k), 255, [k](float u, float v) {
        if (k == game::kHudStatusMarks - 1) return std::abs(u - 8.0f) + std::abs(v - 8.0f) - 6.5f;
        float d = 1e9f;
        for (int32_t b = 0; b <= k; ++b) {
          const float centre = 3.5f + 4.5f * float(b), top = 10.0f - 4.0f * float(b);
          d = std::min(d, std::max({std::abs(u - centre) - 1.5f, top - v, v - 14.5f}));
        }
        return d;
      });
    }
    // Its badges: a disc with a hole that shrinks from badge 0 to badge 2.
    for (int32_t k = 0; k < game::kHudBadges; ++k) {
      PaintShape(a, game::HudBadgeCell(k), 255, [k](float u, float v) {
        const float r = std::hypot(u - 8.0f, v - 8.0f);
        return std::max(r - 7.0f, (5.0f - 2.0f * float(k)) - r);
      });
    }
    // The course map: the road's ring, radii by the map row's scale.
    const float map_scale = float(game::kHudMapPicture.right - game::kHudMapPicture.left) / kCourseMapWorldSpan;
    const float inner = kCourseRoadInner * map_scale, outer = kCourseRoadOuter * map_scale;
    PaintShape(a, game::kHudMapPicture, 255, [&](float u, float v) {
      const float r = std::hypot(u - 64.0f, v - 64.0f);
      return std::max(inner - r, r - outer);
    });
    // The rev dial: an arc three quarters round (the needle's sweep, open
    // at the bottom) with a tick for each 1000 of the engine's scale.
    PaintShape(a, game::kHudDialPicture, 255, [](float u, float v) {
      const float dx = u - 64.0f, dy = v - 64.0f, r = std::hypot(dx, dy);
      // Angle from straight up, clockwise, in degrees.
      const float angle = std::atan2(dx, -dy) * 180.0f / std::numbers::pi_v<float>;
      float d = std::abs(r - 58.0f) - 2.0f;
      if (std::abs(angle) > kDialSweepDegrees / 2) d = std::max(d, (std::abs(angle) - kDialSweepDegrees / 2) * r / 57.3f);
      for (int32_t t = 0; t <= kDialTicks; ++t) {
        const float a = -kDialSweepDegrees / 2 + kDialSweepDegrees * float(t) / float(kDialTicks);
        const float rad = a * std::numbers::pi_v<float> / 180.0f;
        // Distance to the tick's segment from radius 46 to 58.
        const float along = dx * std::sin(rad) - dy * std::cos(rad), across = dx * std::cos(rad) + dy * std::sin(rad);
        const float tick = std::max(std::abs(across) - 1.5f, std::max(46.0f - along, along - 58.0f));
        d = std::min(d, tick);
      }
      return d;
    });
    // The markers: the player's a pointer (its tip up), the others dots.
    PaintShape(a, game::HudMarkerCell(0), 255, [](float u, float v) {
      // A triangle with its tip at (8, 1) and its base from (2, 14) to (14, 14).
      const float base = v - 14.0f;
      const float left = ((u - 8.0f) * 13.0f + (v - 1.0f) * 6.0f) / std::hypot(13.0f, 6.0f);
      const float right = ((8.0f - u) * 13.0f + (v - 1.0f) * 6.0f) / std::hypot(13.0f, 6.0f);
      return std::max({base, -left, -right});
    });
    for (int32_t look = 1; look < game::kHudMarkerLooks; ++look) {
      PaintShape(a, game::HudMarkerCell(look), 255, [](float u, float v) { return std::hypot(u - 8.0f, v - 8.0f) - 6.0f; });
    }
    PaintShape(a, game::kHudSolidSquare, 255, [](float, float) { return -1.0f; });
    PaintShape(a, game::kHudShadeSquare, game::kHudShadeCover, [](float, float) { return -1.0f; });
    for (int32_t row = 0; row < game::kHudBarRows; ++row) {
      const AtlasCell c = game::HudBarRow(row);
      for (int32_t y = c.top; y < c.bottom; ++y) {
        for (int32_t x = c.left; x < c.right; ++x) {
          const std::size_t at = std::size_t(y) * game::kHudAtlasWidth + std::size_t(x);
          a.alpha[at] = 255;
          a.shade[at] = uint8_t(255 - 24 * row);
        }
      }
    }
    return a;
  }();
  return cover;
}

// An atlas: the cover as alpha, the texels' colour `shade` (the bars their
// own).
std::vector<uint8_t> Atlas(uint8_t shade) {
  const AtlasCover& cover = Cover();
  if (cover.alpha.empty()) return {};
  std::vector<uint8_t> argb(cover.alpha.size() * 4, 0);
  for (std::size_t i = 0; i < cover.alpha.size(); ++i) {
    uint8_t* p = &argb[4 * i];
    p[0] = cover.alpha[i];
    p[1] = p[2] = p[3] = cover.shade[i] != 0 ? cover.shade[i] : shade;
  }
  const auto png = vk8test::EncodePng(game::kHudAtlasWidth, game::kHudAtlasHeight, argb);
  return vk8test::ImageFileBlock(png).Bytes(false);
}

// The clear picture: a small texture with no cover at all.
std::vector<uint8_t> ClearPicture() {
  constexpr uint32_t kSide = 8;
  const auto png = vk8test::EncodePng(kSide, kSide, std::vector<uint8_t>(4 * kSide * kSide, 0));
  return vk8test::ImageFileBlock(png).Bytes(false);
}

int32_t Bits(float f) { return std::bit_cast<int32_t>(f); }

// One sprite record: its quad, the atlas texels it shows, its colour
// (white unless given), whether it shows at first and its index in the
// element's texture list (0: atlas 1).
struct Sprite {
  float x, y, w, h;
  AtlasCell cell;
  bool shown = true;
  float red = 1, green = 1, blue = 1;
  uint32_t texture = 0;
};

// Nothing to see: a quad of no size on a clear cell.
Sprite Nothing(float x, float y) { return {x, y, 0, 0, game::kHudClearCell, true}; }
Sprite Glyph(float x, float y, int32_t k, bool shown = true) {
  return {x, y, float(game::kHudGlyphWidth), float(game::kHudGlyphHeight), game::HudGlyphCell(k), shown};
}
Sprite Word(float x, float y, const game::AtlasWord& word, bool shown = true) {
  return {x, y, float(word.cell.right - word.cell.left), float(word.cell.bottom - word.cell.top), word.cell, shown};
}
// A dark plate under figures (black, half covered).
Sprite Plate(float left, float top, float right, float bottom, bool shown = true) {
  return {left, top, right - left, bottom - top, game::kHudShadeCell, shown, 0, 0, 0};
}

void PutSprite(std::vector<uint8_t>& sprites, int32_t entry, const Sprite& s) {
  const std::size_t at = 96 * std::size_t(entry);
  const float corners[8] = {s.x, s.x + s.w, s.x + s.w, s.x, s.y, s.y, s.y + s.h, s.y + s.h};
  for (int c = 0; c < 8; ++c) PutWord(sprites, at + 4 * c, std::bit_cast<uint32_t>(corners[c]));
  const AtlasCell& t = s.cell;
  const int32_t texels[8] = {t.left, t.right, t.right, t.left, t.top, t.top, t.bottom, t.bottom};
  for (int c = 0; c < 8; ++c) PutWord(sprites, at + 32 + 4 * c, uint32_t(texels[c]));
  const float colour[4] = {s.red, s.green, s.blue, 1.0f};
  for (int c = 0; c < 4; ++c) PutWord(sprites, at + 64 + 4 * c, std::bit_cast<uint32_t>(colour[c]));
  PutWord(sprites, at + 80, s.texture);
  PutWord(sprites, at + 84, s.shown ? 1 : 0);
}

// A time's nine entries from (x, y), the digits and separators as `shown`
// says; they show the no-time mark until a time is written.
std::vector<Sprite> TimeEntries(float x, float y, bool shown) {
  std::vector<Sprite> out;
  for (int32_t k = 0; k < 9; ++k) {
    const int32_t glyph = k < 7 ? game::kHudGlyphDash : k == 7 ? game::kHudGlyphColon : game::kHudGlyphPoint;
    out.push_back(Glyph(x + kTimeEntryX[k], y, glyph, shown));
  }
  return out;
}

// The sprites of a group of the race HUD's main element, by its name.
std::vector<Sprite> RaceGroupSprites(const HudRaceGroup& g) {
  const std::string name = g.name;
  const float x = g.x, y = g.y;
  if (name == "PLATES") {
    // Under the place and race board; under the time and lap times.
    return {Plate(32, 34, 184, 92), Plate(1036, 34, 1256, 134)};
  }
  if (name == "POSITION") {
    // The word, the slash, the car count's two digits, the place's two;
    // at the position board's texture index, which names atlas 1 where a
    // position item shows the place and the clear picture in the lap race
    // HUD's list (the time trial has no place).
    std::vector<Sprite> out = {Word(x, y, game::kHudWordPosition), Glyph(x + 88, y, game::kHudGlyphSlash),
                               Glyph(x + 104, y, 0),  Glyph(x + 120, y, 0), Glyph(x + 56, y, 0), Glyph(x + 72, y, 0)};
    for (Sprite& s : out) s.texture = game::kHudPositionTextureIndex;
    return out;
  }
  if (name == "ENTRANTS") {
    // The race board of the viewed car: its status mark, the least-total,
    // total and level bars over one another, the four level marks (at the
    // bar's quarters), and the badge, the label left of the status mark and
    // the badge's level mark, which the badge view shows in a row over the
    // hidden last level mark and status mark (the board takes their
    // pictures as it shows them).
    std::vector<Sprite> out;
    out.push_back({x + 132, y - 4, 16, 16, game::kHudClearCell});
    for (int32_t k = 0; k < 3; ++k) out.push_back({x, y, 128, 8, game::HudBarRow(0)});
    for (int32_t k = 0; k < 4; ++k) out.push_back({x + 32.0f * float(k), y + 8, 16, 8, game::kHudClearCell});
    out.push_back({x + 96, y - 4, 16, 16, game::kHudClearCell});
    out.push_back({x + 116, y - 4, 16, 16, game::kHudClearCell});
    out.push_back({x + 136, y - 4, 16, 16, game::kHudClearCell});
    return out;
  }
  if (name == "TIMELABEL") return {Word(x, y, game::kHudWordTime, false)};
  if (name == "TIME") return TimeEntries(x, y, false);
  // The lap total (the time to beat) and the lap count (the run's time) with
  // their labels: shown, at the lap items' texture index, which names atlas
  // 1 in the lap race HUD's list, where the lap total and lap count items
  // fill them, and the clear picture in the position race HUD's.
  if (name == "LAPTOTAL" || name == "LAPCOUNT" || name == "LAPTOTALLABEL" || name == "LAPCOUNTLABEL") {
    std::vector<Sprite> out = name == "LAPTOTAL" || name == "LAPCOUNT" ? TimeEntries(x, y, true)
                              : std::vector<Sprite>{Word(x, y, name == "LAPTOTALLABEL" ? game::kHudWordTotal
                                                                                        : game::kHudWordTime)};
    for (Sprite& s : out) s.texture = game::kHudLapItemsTextureIndex;
    return out;
  }
  if (name == "LAPLIST") return {Word(x, y, game::kHudWordLap)};
  if (name.rfind("LAPROW", 0) == 0) return TimeEntries(x, y, true);
  if (name == "COUNTDOWN") {
    // Sprite 0 the start's word, 1 to 3 the last seconds, their outlined
    // pictures at their size; shown by the countdown as the clock runs.
    const game::AtlasCell go = game::kHudCountdownGo.cell;
    std::vector<Sprite> out = {{x, y, float(go.right - go.left), float(go.bottom - go.top), go, false}};
    for (int32_t d = 1; d <= 3; ++d) {
      const game::AtlasCell c = game::HudCountdownDigitCell(d);
      out.push_back({x + 16, y, float(c.right - c.left), float(c.bottom - c.top), c, false});
    }
    return out;
  }
  if (name == "SIGN") {
    // The status sign, twice the size of its pictures' cells (the time-up
    // word's), in yellow over the sky above the player's car, hidden until
    // the race shows it.
    const game::AtlasCell c = game::kHudWordTimeUp.cell;
    return {{x, y, 2.0f * float(c.right - c.left), 2.0f * float(c.bottom - c.top), game::kHudClearCell, false, 1.0f,
             0.85f, 0.2f}};
  }
  if (name == "LAPPANEL") {
    // The split panel's plate under its time and difference texts, and the
    // pieces its row animators move, which show nothing of their own.
    std::vector<Sprite> out = {Plate(x, y, x + 220, y + 54, false)};
    for (int32_t k = 1; k < g.count; ++k) out.push_back(Nothing(x, y));
    for (Sprite& s : out) s.shown = false;
    return out;
  }
  // The slide's length: the panel's width.
  if (name == "LPBASE") return {{x, y, 220, 54, game::kHudClearCell, false}};
  if (name == "LAPLINE1" || name == "LAPLINE2") return {Plate(x, y, x + 148, y + 52, false)};
  if (name == "map") return {{x, y, 128, 128, game::kHudMapPicture}};
  if (name == "markers") {
    // Yellow over the grey ring; the player's (marker slot 1, the group's
    // last entry) red.
    std::vector<Sprite> out;
    for (int32_t k = 0; k < g.count; ++k) {
      const bool player = k == g.count - 1;
      out.push_back({x, y, kMarkerSize, kMarkerSize, game::HudMarkerCell(1), true, 1.0f, player ? 0.25f : 0.85f,
                     player ? 0.1f : 0.0f});
    }
    return out;
  }
  return {};
}

// A meter: the lamp, two spare entries, the rev bar's lower and upper
// parts, the speed's digits, the gear, the warning, the unit and the
// option picture.
std::vector<Sprite> MeterSprites(const HudRaceGroup& g);

// The sprites of a group of the two-player race's element, by its name:
// per player ("...1" the first, "...2" and METER2 the second) the place
// (the word, the slash, the car count, the place), the lap (a slash the
// item keeps hidden, the lap), a race board, a badge shown only when the
// item shows it, a meter.
std::vector<Sprite> TwoPlayerGroupSprites(const HudRaceGroup& g) {
  const std::string name = g.name;
  const float x = g.x, y = g.y;
  if (name == "SPARE") return {{x, y, 0, 0, game::kHudClearCell, false}};
  if (name == "PLATES") {
    return {Plate(32, 34, 200, 122), Plate(32, 34 + kTwoPlayerHalf, 200, 122 + kTwoPlayerHalf)};
  }
  if (name.rfind("PLACE", 0) == 0) {
    return {Word(x, y, game::kHudWordPosition), Glyph(x + 88, y, game::kHudGlyphSlash), Glyph(x + 104, y, 0),
            Glyph(x + 72, y, 0)};
  }
  if (name.rfind("PLAP", 0) == 0) return {Glyph(x + 88, y, game::kHudGlyphSlash, false), Glyph(x + 72, y, 0)};
  if (name == "LAPWORDS") return {Word(x, y, game::kHudWordLap), Word(x, y + kTwoPlayerHalf, game::kHudWordLap)};
  if (name.rfind("PTEXT", 0) == 0) return RaceGroupSprites({"ENTRANTS", g.count, x, y});
  // The badge shows the status sign's words (won, lost, the warning) at
  // their cells' size.
  if (name.rfind("BADGE", 0) == 0) {
    const game::AtlasCell c = game::kHudWordWon.cell;
    return {{x, y, float(c.right - c.left), float(c.bottom - c.top), game::kHudClearCell, false}};
  }
  if (name.rfind("METER", 0) == 0) return MeterSprites(g);
  return RaceGroupSprites(g);
}

// The pause menu's sprites of a group, by its name.
std::vector<Sprite> PauseMenuSprites(const HudRaceGroup& g) {
  const std::string name = g.name;
  const float x = g.x, y = g.y;
  // The frame: wide enough for the host's confirmation question.
  if (name == "PMFRAME") return {Plate(x, y, x + 760, y + 190)};
  if (name == "PMHIGHLIGHT") {
    return {{x, y, 264, 22, game::kHudSolidCell, true, 0.35f, 0.45f, 0.9f},
            {x, y + 20, 264, 2, game::kHudSolidCell, true, 1.0f, 1.0f, 1.0f}};
  }
  return {{x, y, 0, 0, game::kHudClearCell, false}, {x, y, 0, 0, game::kHudClearCell, false}};
}

// The gauge layouts' sprites of a group, by its name.
std::vector<Sprite> LayoutGroupSprites(const HudRaceGroup& g) {
  const std::string name = g.name;
  const float x = g.x, y = g.y;
  if (name == "plate") return {Plate(x, y, 1256, 700)};
  if (name == "rects") return {{x, y, 128, 128, game::kHudDialPicture}};
  if (name == "needle") return {{x, y, kNeedleWidth, kNeedleLength, game::kHudSolidCell, true, 1.0f, 0.35f, 0.2f}};
  if (name == "digits") return {Glyph(x, y, 0), Glyph(x + 16, y, 0), Glyph(x + 32, y, 0)};
  if (name == "unit") return {Word(x, y, game::kHudWordKmh)};
  // The gear: twice the cells' size.
  if (name == "choice") return {{x, y, 32, 40, game::HudGlyphCell(1)}};
  if (name == "flag") return {Glyph(x, y, game::kHudGlyphWarning)};
  if (name == "label") return {Word(x, y, game::kHudWordGear)};
  std::vector<Sprite> out;
  for (int32_t k = 0; k < g.count; ++k) out.push_back(Nothing(x, y));
  return out;
}

// An element of named groups in order, each group's sprites from `look`.
template <typename Look>
void MakeElement(std::span<const HudRaceGroup> list, Look look, std::vector<uint8_t>& sprites,
                 std::vector<uint8_t>& names) {
  std::vector<vk8test::NamedGroup> groups;
  std::vector<Sprite> all;
  for (const HudRaceGroup& g : list) {
    std::vector<Sprite> group = look(g);
    group.resize(std::size_t(g.count), Nothing(g.x, g.y));
    groups.push_back({g.name, int32_t(all.size()), g.count});
    all.insert(all.end(), group.begin(), group.end());
  }
  sprites.assign(96 * all.size(), 0);
  for (std::size_t i = 0; i < all.size(); ++i) PutSprite(sprites, int32_t(i), all[i]);
  names = vk8test::NamedEntryBlock(groups);
}

// The race info's entries: the line under the course name and the course's
// picture (entries 0 and 2, which the info item leaves as they are); the
// others, which it shows and hides by the race, show nothing.
std::vector<Sprite> InfoSprites(const HudRaceGroup& g) {
  return {{g.x, g.y, 240, 2, game::kHudSolidCell}, Nothing(g.x, g.y),
          {kInfoPictureX, kInfoPictureY, 128, 128, game::kHudMapPicture}};
}

// The lap count panel: the plate, four pieces, the lap word and the lap of
// laps (the map items give them their cells); map B's shows its plate only.
std::vector<Sprite> CountPanelSprites(const HudRaceGroup& g, bool counts) {
  std::vector<Sprite> out = {Plate(g.x, g.y, g.x + 160, g.y + 32)};
  for (int32_t k = 1; k <= 4; ++k) out.push_back(Nothing(g.x, g.y));
  if (!counts) return out;
  out.push_back(Word(g.x + 8, g.y + 6, game::kHudWordLap));
  out.push_back(Word(g.x + 72, g.y + 6, game::kHudLapOfLaps[0]));
  return out;
}

// A meter: the lamp, two spare entries, the rev bar's lower and upper
// parts, the speed's digits, the gear, the warning, the unit and the
// option picture.
std::vector<Sprite> MeterSprites(const HudRaceGroup& g) {
  const float x = g.x, y = g.y;
  return {{x, y + 4, 12, 12, game::kHudSolidCell}, Nothing(x, y), Nothing(x, y),
          {x + 16, y + 24, 96, 8, game::HudBarRow(0)}, {x + 16, y + 24, 96, 8, game::HudBarRow(4), true, 1, 0.3f, 0.3f},
          Glyph(x + 16, y, 0), Glyph(x + 32, y, 0), Glyph(x + 48, y, 0), Glyph(x + 136, y, 1),
          Glyph(x + 156, y, game::kHudGlyphWarning), Word(x + 64, y, game::kHudWordKmh), Nothing(x, y)};
}

int32_t Rgba(uint32_t r, uint32_t g, uint32_t b, uint32_t a) { return int32_t(r << 24 | g << 16 | b << 8 | a); }

}  // namespace

std::vector<HudLayoutMember> HudLayoutPackage::Members() const {
  return {{"hud_sprites", sprites},       {"hud_names", names},       {"hud_textures", list_all},
          {"hud_textures_a", list_modes02}, {"hud_textures_b", list_mode1}, {"hud_kinds", kinds},
          {"hud_colours", colours},       {"hud_rects", rects},       {"hud_bars", bars},
          {"hud_widget_sprites", widget_sprites}, {"hud_widget_names", widget_names},
          {"hud_course_maps", course_maps}, {"hud_curves", curves}, {"hud_anchors", anchors},
          {"hud_race_sprites", race_hud_sprites}, {"hud_race_names", race_hud_names},
          {"hud_two_player_sprites", two_player_sprites}, {"hud_two_player_names", two_player_names}};
}

HudLayoutPackage MakeHudLayoutPackage() {
  HudLayoutPackage p;
  // The gauge layouts' sprites at the bottom right of the screen.
  MakeElement(kHudLayoutGroups, LayoutGroupSprites, p.sprites, p.names);
  const auto first = Atlas(kHudAtlasShades[0]), second = Atlas(kHudAtlasShades[1]);
  p.list_all = vk8test::TextureListBlock({first}, kHudAtlasIds[0]);
  p.list_modes02 = vk8test::TextureListBlock({second}, kHudAtlasIds[1]);
  p.list_mode1 = vk8test::TextureListBlock({second}, kHudAtlasIds[2]);
  // The race HUDs' third resource list: atlas 3 and the clear picture (id 4).
  static_assert(game::kHudClearTextureId == kHudAtlasIds[2] + 1);
  p.list_race_hud = vk8test::TextureListBlock({second, ClearPicture()}, kHudAtlasIds[2]);

  vk8test::TableBlockBuilder kinds(1, 0, 20);
  kinds.Column("key", 5, 0).Column("kind", 1, 4).Column("needle2", 1, 5).Column("style", 1, 6).Column("ids", 3, 8);
  kinds.Column("id0", 3, 12).Column("id1", 3, 16);
  for (int32_t k = 0; k < 4; ++k) kinds.Record({kHudLayoutKeys[k], k, 0, k == 1 ? 1 : 0, 2, 1, k == 1 ? 3 : 2});
  p.kinds = kinds.Build();
  vk8test::TableBlockBuilder colours(2, 0, 24);
  colours.Column("key", 5, 0).Column("name", 5, 4).Column("offset", 3, 8).Column("count", 3, 12);
  colours.Column("c0", 3, 16).Column("c1", 3, 20);
  for (int32_t k = 0; k < 4; ++k) {
    colours.Record({kHudLayoutKeys[k], "digits", 0, 3, Rgba(255, 255, 255, 255), Rgba(255, 64, 64, 255)});
    colours.Record({kHudLayoutKeys[k], "unit", 0, 1, Rgba(200, 200, 200, 255), Rgba(255, 200, 0, 255)});
  }
  p.colours = colours.Build();
  vk8test::TableBlockBuilder rects(3, 0, 28);
  rects.Column("key", 5, 0).Column("name", 5, 4).Column("index", 1, 8).Column("left", 3, 12).Column("top", 3, 16);
  rects.Column("right", 3, 20).Column("bottom", 3, 24);
  for (int32_t k = 0; k < 4; ++k) {
    const std::string key = kHudLayoutKeys[k];
    const auto cell = [&](const char* name, int32_t index, const game::AtlasCell& c) {
      rects.Record({key, name, index, c.left, c.top, c.right, c.bottom});
    };
    // The speed's digits; the gear's cells (choice k shows gear k + 1);
    // the option's two pictures (none); the unit's km/h and mph; the dial
    // (the rectangle group of modes 0 and 2) and the bars of mode 1.
    for (int32_t d = 0; d < 10; ++d) cell("digits", d, game::HudGlyphCell(d));
    for (int32_t d = 0; d < 8; ++d) cell("choice", d, game::HudGlyphCell(d + 1));
    cell("option", 0, game::kHudClearCell);
    cell("option", 1, game::kHudClearCell);
    cell("unit", 0, game::kHudWordKmh.cell);
    cell("unit", 1, game::kHudWordMph.cell);
    cell("rects", 0, game::kHudDialPicture);
    cell("rects1", 0, game::HudBarRow(0));
    cell("rects1", 1, game::HudBarRow(1));
  }
  p.rects = rects.Build();
  vk8test::TableBlockBuilder bars(4, 0, 16);
  bars.Column("key", 5, 0).Column("mode", 1, 4).Column("threshold", 3, 8).Column("step", 3, 12);
  for (int32_t mode = 0; mode < 3; ++mode) {
    bars.Record({kHudLayoutKeys[1], mode, Bits(50), Bits(25)});
    bars.Record({kHudLayoutKeys[1], mode, Bits(100), Bits(50)});
  }
  p.bars = bars.Build();

  // The widgets' element: each group a row of 16 x 20 sprites (the map a
  // 128 x 128 picture at the top right, markers 8 x 8 on it), showing the
  // atlas's 0.
  std::vector<vk8test::NamedGroup> groups;
  int32_t entries = 0;
  for (const HudWidgetGroup& g : kHudWidgetGroups) {
    groups.push_back({g.name, entries, g.count});
    entries += g.count;
  }
  p.widget_sprites.assign(96 * std::size_t(entries), 0);
  int32_t entry = 0;
  for (std::size_t gi = 0; gi < std::size(kHudWidgetGroups); ++gi) {
    const HudWidgetGroup& g = kHudWidgetGroups[gi];
    for (int32_t k = 0; k < g.count; ++k, ++entry) {
      const bool map = gi == 0, marker = gi == 1;
      const float w = map ? 128.0f : marker ? 8.0f : 16.0f, h = map ? 128.0f : marker ? 8.0f : 20.0f;
      const float x = map ? 1100.0f : marker ? 1160.0f : 40.0f + 18.0f * float(k % 10);
      const float y = map ? 40.0f : marker ? 100.0f : 200.0f + 60.0f * float(gi) + 22.0f * float(k / 10);
      PutSprite(p.widget_sprites, entry, {x, y, w, h, game::HudGlyphCell(0)});
    }
  }
  p.widget_names = vk8test::NamedEntryBlock(groups);
  MakeElement(kHudRaceGroups, RaceGroupSprites, p.race_hud_sprites, p.race_hud_names);
  MakeElement(kHudTwoPlayerGroups, TwoPlayerGroupSprites, p.two_player_sprites, p.two_player_names);
  MakeElement(kHudPauseMenuGroups, PauseMenuSprites, p.pause_menu_sprites, p.pause_menu_names);
  MakeElement(kHudInfoGroups, InfoSprites, p.info_sprites, p.info_names);
  MakeElement(
      kHudCountPanelGroups, [](const HudRaceGroup& g) { return CountPanelSprites(g, true); }, p.map_a_sprites,
      p.map_a_names);
  MakeElement(
      kHudCountPanelGroups, [](const HudRaceGroup& g) { return CountPanelSprites(g, false); }, p.map_b_sprites,
      p.map_b_names);
  MakeElement(kHudStatusGroups, MeterSprites, p.status_sprites, p.status_names);
  // The course map row: the course's world span (in the grid units the
  // cars' positions are in) on the 128-texel picture, the origin at its
  // centre, not turned.
  vk8test::TableBlockBuilder maps(6, 0, 32);
  maps.Column("code", 5, 0).Column("world1", 3, 4).Column("world2", 3, 8).Column("map1", 3, 12).Column("map2", 3, 16);
  maps.Column("origin1", 3, 20).Column("origin2", 3, 24).Column("rotation", 3, 28);
  const float span = kCourseMapWorldSpan * kFolderCourseScale;
  maps.Record({kHudCourseCode, Bits(span), Bits(span), Bits(128), Bits(128), Bits(64), Bits(64), Bits(0)});
  p.course_maps = maps.Build();

  // The needle layouts' curves: curve A sweeps the needle over the dial's
  // three quarters of a turn for 0 to 8000 (both modes: the engine-speed
  // scale of the cars, which idle at about 1200 and hold about 7600 at
  // full throttle); curve B the flag a quarter turn over 0 to 100 in mode 1
  // only. Their anchors: the needle's bottom middle (the dial's centre),
  // the flag's centre.
  vk8test::TableBlockBuilder curves(7, 0, 24);
  curves.Column("key", 5, 0).Column("selector", 1, 4).Column("curve", 1, 5);
  curves.Column("in0", 3, 8).Column("in1", 3, 12).Column("out0", 3, 16).Column("out1", 3, 20);
  vk8test::TableBlockBuilder anchors(8, 0, 20);
  anchors.Column("key", 5, 0).Column("name", 5, 4).Column("curve", 1, 8).Column("dx", 3, 12).Column("dy", 3, 16);
  for (const int32_t k : {0, 2, 3}) {
    curves.Record({kHudLayoutKeys[k], 2, 0, Bits(0), Bits(kDialScale), Bits(-kDialSweepDegrees / 2),
                   Bits(kDialSweepDegrees / 2)});
    curves.Record({kHudLayoutKeys[k], 1, 1, Bits(0), Bits(100), Bits(0), Bits(90)});
    anchors.Record({kHudLayoutKeys[k], "needle", 0, Bits(kNeedleWidth / 2), Bits(kNeedleLength)});
    anchors.Record({kHudLayoutKeys[k], "flag", 1, Bits(8), Bits(10)});
  }
  p.curves = curves.Build();
  p.anchors = anchors.Build();
  return p;
}

}  // namespace gamefolder
