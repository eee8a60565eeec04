/*
 * Builds race course test data as big-endian byte blocks: path points, profile tables, spans,
 * surface grids, area trees, wall runs and contact outlines. The grid, tree and wall builders
 * number their parts in the order they are added, and later calls refer to parts by those numbers,
 * so reordering calls changes the references. Build() then writes the parts out, and the Offset
 * methods repeat its layout arithmetic so that tests can find a field to patch; the two must
 * change together. MakeFixtureCourse (a square) and MakeRoundCourse (a circle) combine the blocks,
 * and PlaceCourse passes them to a writer at successive aligned addresses.
 */
#include "course_fixture.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <numbers>

#include <stdexcept>

namespace vk8test {

// ---- Bytes ---------------------------------------------------------------------

BigEndianBytes& BigEndianBytes::U8(uint8_t v) {
  bytes.push_back(v);
  return *this;
}
// Each width is written as two halves, high half first, so 0x1234 leaves as 0x12, 0x34 whatever
// the host's byte order.
BigEndianBytes& BigEndianBytes::U16(uint16_t v) { return U8(uint8_t(v >> 8)).U8(uint8_t(v)); }
BigEndianBytes& BigEndianBytes::U32(uint32_t v) { return U16(uint16_t(v >> 16)).U16(uint16_t(v)); }
BigEndianBytes& BigEndianBytes::F32(float v) { return U32(std::bit_cast<uint32_t>(v)); }
BigEndianBytes& BigEndianBytes::Bytes(const std::vector<uint8_t>& more) {
  bytes.insert(bytes.end(), more.begin(), more.end());
  return *this;
}

// Overwrites bytes of a finished block instead of appending. at() throws std::out_of_range when
// the field runs past the end, so a wrong offset stops the test.
void PutBE16(std::vector<uint8_t>& block, std::size_t offset, uint16_t v) {
  block.at(offset) = uint8_t(v >> 8);
  block.at(offset + 1) = uint8_t(v);
}
void PutBE32(std::vector<uint8_t>& block, std::size_t offset, uint32_t v) {
  PutBE16(block, offset, uint16_t(v >> 16));
  PutBE16(block, offset + 2, uint16_t(v));
}

// ---- Path points, profile tables and spans ----------------------------------------

int16_t HeadingCode(float radians) {
  // A full turn is 65536 steps, and the mask wraps the code into 16 bits before it is read as
  // signed. So -pi/2 gives -16384, pi/4 gives 8192, and pi gives 32768, which wraps to -32768, the
  // same code as -pi.
  const long code = std::lround(double(radians) * 32768.0 / std::numbers::pi);
  return int16_t(uint16_t(code & 0xFFFF));
}

// Each point takes 24 bytes. The first point is written again at the end, so that the last segment
// has an end point: 16 points give 17 records, 408 bytes. An empty loop gives an empty block.
std::vector<uint8_t> PathPointBlock(const std::vector<PathPointValues>& loop) {
  BigEndianBytes out;
  auto write = [&](const PathPointValues& p) {
    out.F32(p.x).F32(p.z).F32(p.height);
    out.U16(uint16_t(p.heading)).U16(uint16_t(p.upperWidth)).U16(uint16_t(p.lowerWidth)).U16(p.profileRow);
    out.U16(0).U8(uint8_t(p.upperKind)).U8(uint8_t(p.lowerKind));
  };
  for (const PathPointValues& p : loop) write(p);
  if (!loop.empty()) write(loop.front());
  return out.bytes;
}

// There is no header or row count; row r simply starts r row lengths into the block.
std::vector<uint8_t> ProfileTableBlock(const std::vector<ProfileRow>& rows) {
  BigEndianBytes out;
  for (const ProfileRow& row : rows) {
    for (int16_t v : row) out.U16(uint16_t(v));
  }
  return out.bytes;
}

// Each span takes 40 bytes, and the first is repeated at the end as in PathPointBlock. The repeat
// keeps its own start value, so the closing record does not hold the loop's length.
std::vector<uint8_t> CourseSpanBlock(const std::vector<CourseSpanValues>& spans) {
  BigEndianBytes out;
  auto write = [&](const CourseSpanValues& s) {
    out.F32(s.start).F32(s.startX).F32(s.startZ).F32(s.gateX).F32(s.gateZ).U32(uint32_t(s.kind));
    out.F32(s.directionX).F32(s.directionZ).F32(s.normalX).F32(s.normalZ);
  };
  for (const CourseSpanValues& s : spans) write(s);
  if (!spans.empty()) write(spans.front());
  return out.bytes;
}

// ---- Surface grid blocks ------------------------------------------------------------

SurfaceGridBuilder& SurfaceGridBuilder::Range(uint32_t value, uint32_t start) {
  ranges_.push_back({value, start});
  return *this;
}

SurfaceGridBuilder& SurfaceGridBuilder::Box(float min_x, float min_y, float min_z, float size_x, float size_y,
                                            float size_z) {
  box_ = {min_x, min_y, min_z, size_x, size_y, size_z};
  return *this;
}

uint16_t SurfaceGridBuilder::Vertex(float x, float y, float z) {
  vertices_.push_back({x, y, z});
  return uint16_t(vertices_.size() - 1);
}

// A fourth index of 0xFFFF marks a triangle, so that number can't serve as a quad's last vertex.
uint16_t SurfaceGridBuilder::Triangle(uint16_t a, uint16_t b, uint16_t c) { return RawPolygon({a, b, c, 0xFFFF}); }
uint16_t SurfaceGridBuilder::Quad(uint16_t a, uint16_t b, uint16_t c, uint16_t d) { return RawPolygon({a, b, c, d}); }
uint16_t SurfaceGridBuilder::RawPolygon(std::array<uint16_t, 4> vertices) {
  polygons_.push_back(vertices);
  return uint16_t(polygons_.size() - 1);
}

uint16_t SurfaceGridBuilder::RawRow(const std::array<uint16_t, 16>& offsets) {
  rows_.push_back(offsets);
  return uint16_t(rows_.size() - 1);
}

uint16_t SurfaceGridBuilder::RawNode(uint8_t kind, int8_t count, uint16_t row, uint16_t base) {
  nodes_.push_back({kind, count, row, base});
  return uint16_t(nodes_.size() - 1);
}

// Stores the polygon list as a base (the first polygon) plus rows of offsets from it. The limit of
// 127 comes from the node's signed 8-bit count. A single polygon still gets one row of zeros, so
// the node's row index names a real row.
uint16_t SurfaceGridBuilder::Leaf(const std::vector<uint16_t>& polygons) {
  if (polygons.empty() || polygons.size() > 127) throw std::invalid_argument("a leaf holds 1 to 127 polygons");
  const uint16_t base = polygons.empty() ? 0 : polygons.front();
  const uint16_t first_row = uint16_t(rows_.size());
  // Entry j - 1 belongs to polygon j; the entries run on through the rows.
  for (std::size_t j = 1; j < std::max<std::size_t>(polygons.size(), 2); j += 16) {
    std::array<uint16_t, 16> row{};
    // Offsets wrap modulo 65536, so a polygon numbered below the base still comes back when the
    // base is added. Polygons {1, 2, 3} give base 1 and the row 1, 2, 0, ...; 17 polygons still
    // fit one row, and 18 need a second.
    for (std::size_t e = 0; e < 16 && j + e < polygons.size(); ++e) row[e] = uint16_t(polygons[j + e] - base);
    rows_.push_back(row);
  }
  return RawNode(0, int8_t(polygons.size()), first_row, base);
}

// The children must exist already, as the cells hold their node numbers; the split node is
// therefore numbered after them.
uint16_t SurfaceGridBuilder::Split(const std::array<int, 16>& cells) {
  // An empty cell is a child index with bit 15 set; cell 0 takes the base.
  auto child = [](int cell) { return uint16_t(cell == kEmptyCell ? 0x8000 : cell); };
  const uint16_t base = child(cells[0]);
  std::array<uint16_t, 16> row{};
  // The same 16-bit wrap carries the empty mark: with base 2 an empty cell is stored as 0x7FFE,
  // and adding 2 gives 0x8000 again. Cell k uses entry k - 1, which leaves the row's last entry 0.
  for (int k = 1; k < 16; ++k) row[k - 1] = uint16_t(child(cells[k]) - base);
  return RawNode(1, 0, RawRow(row), base);
}

// Every list but the box has a 32-bit count before it. The ranges go out as all values and then
// all starts, not as pairs. A polygon takes 24 bytes (four indices and its x/z bounds), the box
// 24, a row 32 and a node 6.
std::vector<uint8_t> SurfaceGridBuilder::Build() const {
  BigEndianBytes out;
  out.U32(uint32_t(ranges_.size()));
  for (const auto& r : ranges_) out.U32(r.first);
  for (const auto& r : ranges_) out.U32(r.second);
  out.U32(uint32_t(vertices_.size()));
  for (const Vec& v : vertices_) out.F32(v.x).F32(v.y).F32(v.z);
  out.U32(uint32_t(polygons_.size()));
  for (const auto& p : polygons_) {
    float min_x = INFINITY, min_z = INFINITY, max_x = -INFINITY, max_z = -INFINITY;
    for (int i = 0; i < 4; ++i) {
      if (i == 3 && p[3] == 0xFFFF) break;
      // An index without a vertex is still written below but left out of the bounds, so tests can
      // store bad indices without reading past the vertex list. With no usable vertex the bounds
      // stay inverted, from +infinity to -infinity.
      if (p[i] >= vertices_.size()) continue;
      const Vec& v = vertices_[p[i]];
      min_x = std::min(min_x, v.x), max_x = std::max(max_x, v.x);
      min_z = std::min(min_z, v.z), max_z = std::max(max_z, v.z);
    }
    for (uint16_t index : p) out.U16(index);
    out.F32(min_x).F32(min_z).F32(max_x).F32(max_z);
  }
  for (float v : box_) out.F32(v);
  out.U32(uint32_t(rows_.size()));
  for (const auto& row : rows_) {
    for (uint16_t v : row) out.U16(v);
  }
  out.U32(uint32_t(nodes_.size()));
  for (const Node& n : nodes_) out.U8(n.kind).U8(uint8_t(n.count)).U16(n.row).U16(n.base);
  return out.bytes;
}

// The 12 bytes are the three counts before the polygons. The offset depends on how many ranges and
// vertices there are, so ask for it after the last one is added. With 2 ranges and 14 vertices,
// polygon 0 lies at 12 + 16 + 168 = 196.
uint32_t SurfaceGridBuilder::PolygonOffset(uint16_t polygon) const {
  return uint32_t(12 + 8 * ranges_.size() + 12 * vertices_.size() + 24 * polygon);
}
// Past the last polygon come the box (24 bytes) and the row count (4), hence 28. With 4 polygons
// from offset 196, row 0 lies at 196 + 96 + 28 = 320.
uint32_t SurfaceGridBuilder::RowOffset(uint16_t row) const {
  return PolygonOffset(uint16_t(polygons_.size())) + 28 + 32 * row;
}
uint32_t SurfaceGridBuilder::NodeOffset(uint16_t node) const {
  return RowOffset(uint16_t(rows_.size())) + 4 + 6 * node;
}

// ---- Area tree blocks ------------------------------------------------------------------

AreaTreeBuilder& AreaTreeBuilder::Root(float min_x, float min_z, float size_x, float size_z) {
  root_ = {min_x, min_z, size_x, size_z};
  return *this;
}
AreaTreeBuilder& AreaTreeBuilder::Selectors(int8_t count) {
  selectors_ = count;
  return *this;
}
AreaTreeBuilder& AreaTreeBuilder::Stride(int8_t bytes) {
  stride_ = bytes;
  return *this;
}

// Unused slots hold -1, and a longer list runs on into the nodes that follow. 17 values take two
// nodes and return the first one's number; an empty list still takes one node, all -1. Exactly 16
// values leave no -1 at the end.
uint32_t AreaTreeBuilder::Node(const std::vector<int32_t>& values) {
  const uint32_t first = uint32_t(nodes_.size());
  std::size_t i = 0;
  do {
    std::array<int32_t, 16> node;
    node.fill(-1);
    for (std::size_t j = 0; j < 16 && i < values.size(); ++j, ++i) node[j] = values[i];
    nodes_.push_back(node);
  } while (i < values.size());
  return first;
}

// child_base is an entry number and isn't checked, so a parent may name children that are added
// after it.
uint32_t AreaTreeBuilder::Entry(int32_t type, uint32_t node, uint32_t child_base) {
  entries_.push_back({type, node, child_base});
  return uint32_t(entries_.size() - 1);
}

uint32_t AreaTreeBuilder::Point(float x, float z) { return Element(BigEndianBytes().F32(x).F32(z).bytes); }

uint32_t AreaTreeBuilder::Element(const std::vector<uint8_t>& bytes) {
  elements_.push_back(bytes);
  return uint32_t(elements_.size() - 1);
}

// The fixed part is 24 bytes in the legacy form, 28 with the version word and 36 in the wide form,
// whose counts, entries and node values are twice as large. Call it after the last entry and node
// are added: 12 of each give 456, 460 and 900.
uint32_t AreaTreeBuilder::ElementOffset(AreaTreeForm form) const {
  const uint32_t e = uint32_t(entries_.size()), n = uint32_t(nodes_.size());
  switch (form) {
    case AreaTreeForm::kLegacy: return 24 + 4 * e + 32 * n;
    case AreaTreeForm::kVersion2: return 28 + 4 * e + 32 * n;
    case AreaTreeForm::kWide: return 36 + 8 * e + 64 * n;
  }
  return 0;
}

uint32_t AreaTreeBuilder::EntryOffset(AreaTreeForm form, uint32_t entry) const {
  switch (form) {
    case AreaTreeForm::kLegacy: return 24 + 4 * entry;
    case AreaTreeForm::kVersion2: return 28 + 4 * entry;
    case AreaTreeForm::kWide: return 36 + 8 * entry;
  }
  return 0;
}

std::vector<uint8_t> AreaTreeBuilder::Build(AreaTreeForm form) const {
  BigEndianBytes out;
  const bool wide = form == AreaTreeForm::kWide;
  if (form != AreaTreeForm::kLegacy) out.U32(wide ? 0x300 : 0x200);
  for (float v : root_) out.F32(v);
  if (wide) {
    out.U32(uint32_t(entries_.size())).U32(uint32_t(nodes_.size())).U32(0);
    out.U8(uint8_t(stride_)).U8(uint8_t(selectors_)).U16(0);
  } else {
    out.U16(uint16_t(entries_.size())).U16(uint16_t(nodes_.size())).U16(0);
    out.U8(uint8_t(stride_)).U8(uint8_t(selectors_));
  }
  for (const EntryValues& e : entries_) {
    switch (form) {
      case AreaTreeForm::kLegacy:
        // The legacy entry has a whole byte for the node, so a larger number is refused here
        // instead of being cut to its low eight bits.
        if (e.node >= 256) throw std::invalid_argument("a packed entry's node is one byte");
        out.U8(uint8_t(e.type & 0x3F)).U8(uint8_t(e.node)).U16(uint16_t(e.childBase));
        break;
      case AreaTreeForm::kVersion2:
        // Six bits of type leave ten for the node, so node numbers must stay below 1024. Type 2
        // with node 5 packs to 0x0142, where the wide form gives 0x502.
        out.U16(uint16_t((e.type & 0x3F) | (e.node << 6))).U16(uint16_t(e.childBase));
        break;
      case AreaTreeForm::kWide:
        out.U32((uint32_t(e.type) & 0xFF) | (e.node << 8)).U32(e.childBase);
        break;
    }
  }
  for (const auto& node : nodes_) {
    // The -1 of an unused slot becomes 0xFFFF in the 16-bit forms and 0xFFFFFFFF in the wide one.
    for (int32_t v : node) wide ? out.U32(uint32_t(v)) : out.U16(uint16_t(v));
  }
  for (const auto& e : elements_) {
    // Elements are found by index times stride, so each is padded with zeros to exactly one stride
    // and a longer one can't be stored. A stride of zero or less admits only empty elements.
    if (e.size() > std::size_t(std::max<int>(stride_, 0))) throw std::invalid_argument("an element is longer than the stride");
    out.Bytes(e);
    for (int pad = int(e.size()); pad < stride_; ++pad) out.U8(0);
  }
  return out.bytes;
}

// The result must fit in kColourPatchStride, or the Build in ColourPatchTree throws.
std::vector<uint8_t> ColourPatchBytes(const ColourPatchValues& p) {
  BigEndianBytes out;
  out.U32(p.flags).F32(p.originX).U32(0).F32(p.originZ).F32(p.edge1X).F32(p.edge1Z).F32(p.edge2X).F32(p.edge2Z);
  for (const auto& corner : p.colours) {
    for (uint8_t byte : corner) out.U8(byte);
  }
  return out.bytes;
}

// The tree is a single leaf entry over the whole root box, whose type is the number of patches. 18
// patches give type 18 and two nodes in a row.
std::vector<uint8_t> ColourPatchTree(float min_x, float min_z, float size_x, float size_z,
                                     const std::vector<ColourPatchValues>& patches) {
  AreaTreeBuilder t;
  t.Root(min_x, min_z, size_x, size_z).Stride(kColourPatchStride);
  std::vector<int32_t> listed;
  for (const ColourPatchValues& p : patches) listed.push_back(int32_t(t.Element(ColourPatchBytes(p))));
  // A leaf holds at most 127 values; its node array runs on as far as the list.
  t.Entry(int32_t(listed.size()), t.Node(listed), 0);
  return t.Build(AreaTreeForm::kWide);
}

// ---- The standard fixture course -------------------------------------------------------

namespace {

std::vector<PathPointValues> FixtureLoop() {
  constexpr float s = FixtureCourse::kHalfSide;
  constexpr float pi = std::numbers::pi_v<float>;
  // The sides run +x, +z, -x, -z. Headings point back along the loop, so that
  // a plane point lies behind every point it has passed (the bracket
  // searches need that); corners take the bisector.
  const float side_heading[4] = {-pi / 2, pi, pi / 2, 0};
  // Each corner lies halfway between the headings of the sides it joins: corner 0, between side 3
  // (0) and side 0 (-pi/2), takes -pi/4. Corner 1 takes pi as -pi, the same direction, and so gets
  // -3 pi/4.
  const float corner_heading[4] = {-pi / 4, -3 * pi / 4, 3 * pi / 4, pi / 4};
  const float corner_x[4] = {-s, s, s, -s}, corner_z[4] = {-s, -s, s, s};
  const float step_x[4] = {16, 0, -16, 0}, step_z[4] = {0, 16, 0, -16};
  std::vector<PathPointValues> loop;
  for (int side = 0; side < 4; ++side) {
    for (int j = 0; j < 4; ++j) {
      PathPointValues p;
      const int i = 4 * side + j;
      // Point 0 of a side is its corner, and the side's end is left to the next side, so no point
      // appears twice. Four steps of 16 make 64, so the sides only join up while kHalfSide is 32.
      p.x = corner_x[side] + step_x[side] * float(j);
      p.z = corner_z[side] + step_z[side] * float(j);
      p.height = 0.125f * float(i);
      p.heading = HeadingCode(j == 0 ? corner_heading[side] : side_heading[side]);
      // The widths change from point to point (upper 8 or 9, lower 6 to 9), so a value read from a
      // neighbouring point shows.
      p.upperWidth = int16_t(8 + (i % 2));
      p.lowerWidth = int16_t(6 + (i % 4));
      // Side 2 uses the second profile row, which MakeFixtureCourse fills with the bank.
      p.profileRow = side == 2 ? 1 : 0;
      p.upperKind = 1;
      p.lowerKind = side == 3 ? -2 : 2;
      loop.push_back(p);
    }
  }
  return loop;
}

// Two spans cover each side, and span j starts at point 2j: even spans at a corner, odd ones
// halfway along. Positions are copied from the loop, so it must already have its final scale.
std::vector<CourseSpanValues> FixtureSpans(const std::vector<PathPointValues>& loop) {
  const float dir_x[4] = {1, 0, -1, 0}, dir_z[4] = {0, 1, 0, -1};
  const float diagonal = std::sqrt(0.5f);
  std::vector<CourseSpanValues> spans;
  for (int j = 0; j < FixtureCourse::kSpans; ++j) {
    const int side = j / 2, before = (side + 3) % 4;
    const PathPointValues& start = loop[std::size_t(2 * j)];
    CourseSpanValues s;
    s.start = float(2 * j);
    s.startX = start.x, s.startZ = start.z;
    // The gate faces the way along the loop: on a corner, between the two sides.
    if (j % 2 == 0) {
      // The sum of two unit vectors at right angles is sqrt(2) long, and the factor sqrt(0.5)
      // makes it a unit vector again. At corner 0, (0, -1) and (1, 0) give about (0.707, -0.707).
      s.gateX = (dir_x[before] + dir_x[side]) * diagonal, s.gateZ = (dir_z[before] + dir_z[side]) * diagonal;
    } else {
      s.gateX = dir_x[side], s.gateZ = dir_z[side];
    }
    s.normalX = dir_z[side], s.normalZ = -dir_x[side];  // outward
    if (j == 4) {
      s.kind = 1;  // an arc about the loop's centre
      s.directionX = 0, s.directionZ = 0;
    } else {
      s.kind = 0;  // straight, projecting along the normal
      s.directionX = s.normalX, s.directionZ = s.normalZ;
    }
    spans.push_back(s);
  }
  return spans;
}

}  // namespace

// Makes flat ground for x below 0, a slope of two triangles for x above 0, and a one-cell bridge
// over the stacked cell. The ground meets the slope at x = 0, so the scaled box must be centred
// there.
std::vector<uint8_t> FixtureGridBlock(const FixtureCourse::GridFacts& facts, float scale, bool plain) {
  const float lo = FixtureCourse::kBoxMin * scale, size = FixtureCourse::kBoxSize * scale, hi = lo + size;
  const float cell = size / 4;
  SurfaceGridBuilder b;
  b.Range(7, 0).Range(9, 2);
  b.Box(lo, -10 * scale, lo, size, 20 * scale, size);
  const float g = facts.groundHeight * scale;
  // x is already scaled, so the gradient is the same at every scale, and at x = 0 the slope has
  // exactly the ground's height.
  auto sloped = [&](float x, float z) { return b.Vertex(x, g + facts.slope * x, z); };
  // C++ leaves open the order in which these Vertex arguments run, so the vertex numbers may
  // differ between compilers. Each corner still gets its own index; don't rely on the numbers
  // themselves.
  const uint16_t quad = b.Quad(b.Vertex(lo, g, lo), b.Vertex(0, g, lo), b.Vertex(0, g, hi), b.Vertex(lo, g, hi));
  const uint16_t t1 = b.Triangle(sloped(0, lo), sloped(hi, lo), sloped(hi, hi));
  const uint16_t t2 = b.Triangle(sloped(0, lo), sloped(hi, hi), sloped(0, hi));
  const int sx = facts.stackedCell % 4, sz = facts.stackedCell / 4;
  const float bx = lo + cell * float(sx), bz = lo + cell * float(sz), bh = facts.bridgeHeight * scale;
  const uint16_t bridge = b.Quad(b.Vertex(bx, bh, bz), b.Vertex(bx + cell, bh, bz), b.Vertex(bx + cell, bh, bz + cell),
                                 b.Vertex(bx, bh, bz + cell));
  // Tests look up polygons by the numbers in the facts, so a changed order of the calls above has
  // to fail here. That order gives quad 0, triangles 1 and 2, and bridge 3.
  if (quad != facts.quad || t1 != facts.triangle1 || t2 != facts.triangle2 || bridge != facts.bridge) {
    throw std::invalid_argument("the grid facts name other polygon indices");
  }
  const uint16_t ground_leaf = b.Leaf({quad});
  const uint16_t slope_leaf = b.Leaf({t1, t2});
  // The stacked cell lists the bridge together with whatever lies under it: the quad in columns 0
  // and 1, both triangles in columns 2 and 3.
  const uint16_t stacked_leaf = sx < 2 ? b.Leaf({quad, bridge}) : b.Leaf({t1, t2, bridge});
  std::array<int, 16> cells;
  for (int k = 0; k < 16; ++k) cells[k] = k % 4 < 2 ? ground_leaf : slope_leaf;
  // A plain grid still contains the bridge and its leaf, which keeps the numbering the same, but
  // no cell leads to them.
  if (!plain) {
    cells[facts.stackedCell] = stacked_leaf;
    cells[facts.emptyCell] = SurfaceGridBuilder::kEmptyCell;
  }
  b.Split(cells);
  return b.Build();
}

// ---- Walls, hit lists and contact outlines ---------------------------------------------

int WallPointsBuilder::Run(const std::vector<PlanePoint>& points) {
  if (points.size() < 3) throw std::invalid_argument("a wall run needs a segment and its two neighbours");
  starts_.push_back(points_.size());
  points_.insert(points_.end(), points.begin(), points.end());
  return int(starts_.size()) - 1;
}

std::vector<uint8_t> WallPointsBuilder::Build() const {
  BigEndianBytes out;
  for (const auto& [x, z] : points_) out.F32(x).F32(z);
  return out.bytes;
}

uint32_t WallPointsBuilder::SegmentOffset(int run, int segment) const {
  // A run's first point is the neighbour before segment 0, hence the + 1. Segment 0 of a run that
  // starts at point 7 lies at 8 * (7 + 0 + 1) = 64. An unknown run throws; the segment number
  // isn't checked.
  return uint32_t(8 * (starts_.at(std::size_t(run)) + std::size_t(segment) + 1));
}

// The run numbers follow the order of the calls: 0 is a straight along x, 1 a right-angled corner
// at the origin, 2 a right-angled corner turning the other way, and 3 the straight again at
// marker_z. The builder is kept beside the block so that SegmentOffset can be asked later.
FixtureWalls MakeFixtureWalls(float marker_z) {
  FixtureWalls w;
  std::vector<PlanePoint> straight, marker;
  for (int i = -3; i <= 3; ++i) {
    straight.push_back({20.0f * float(i), 0});
    marker.push_back({20.0f * float(i), marker_z});
  }
  w.points.Run(straight);
  w.points.Run({{-60, 0}, {-40, 0}, {-20, 0}, {0, 0}, {0, 20}, {0, 40}, {0, 60}});
  w.points.Run({{-30, -30}, {-20, -20}, {-10, -10}, {0, 0}, {10, -10}, {20, -20}, {30, -30}});
  w.points.Run(marker);
  w.block = w.points.Build();
  return w;
}

std::vector<uint8_t> AreaHitListBlock(const std::vector<uint32_t>& hits, int16_t tree_hits, uint32_t tree_choice,
                                      uint32_t flags, uint32_t owner) {
  if (hits.size() > 64) throw std::invalid_argument("a hit list holds 64 hits");
  BigEndianBytes out;
  // A negative tree_hits means that all the hits count as tree hits. The unused places are filled
  // with zeros, so the block is 272 bytes for any number of hits.
  out.U16(uint16_t(hits.size())).U16(uint16_t(tree_hits < 0 ? int16_t(hits.size()) : tree_hits));
  out.U32(tree_choice).U32(flags).U32(owner);
  for (uint32_t hit : hits) out.U32(hit);
  for (std::size_t i = hits.size(); i < 64; ++i) out.U32(0);
  return out.bytes;
}

std::vector<uint8_t> AreaPolylineBlock(const std::vector<PlanePoint>& points, float margin) {
  if (points.empty() || points.size() > 8) throw std::invalid_argument("a polyline has 1 to 8 points");
  BigEndianBytes out;
  out.U32(uint32_t(points.size()));
  float min_x = points[0].first, max_x = min_x, min_z = points[0].second, max_z = min_z;
  for (std::size_t i = 0; i < 8; ++i) {
    const PlanePoint p = i < points.size() ? points[i] : PlanePoint{0, 0};
    out.F32(p.first).F32(p.second);
    // The bounds take in real points only. For (10, 4) and (20, 8) with margin 1 they are 9, 3,
    // 21, 9; counting the zero padding would pull both minimums down to -1.
    if (i < points.size()) {
      min_x = std::min(min_x, p.first), max_x = std::max(max_x, p.first);
      min_z = std::min(min_z, p.second), max_z = std::max(max_z, p.second);
    }
  }
  out.F32(min_x - margin).F32(min_z - margin).F32(max_x + margin).F32(max_z + margin);
  return out.bytes;
}

std::vector<uint8_t> ContactShapeBlock(const std::vector<PlanePoint>& corners, PlanePoint offset, float radius) {
  BigEndianBytes out;
  out.U32(uint32_t(corners.size())).F32(offset.first).F32(offset.second).F32(radius);
  // Up to 16 corners the block is padded to a fixed 144 bytes. More corners are written in full
  // and make it longer, so a test can give a count above 16.
  for (std::size_t j = 0; j < std::max<std::size_t>(corners.size(), 16); ++j) {
    const PlanePoint c = j < corners.size() ? corners[j] : PlanePoint{0, 0};
    out.F32(c.first).F32(c.second);
  }
  return out.bytes;
}

std::vector<PlanePoint> BoxOutline() { return {{1, 2}, {1, -2}, {-1, -2}, {-1, 2}}; }

// Has the same extents as BoxOutline and runs round the same way, with 0.5 cut off along both
// edges at each corner.
std::vector<PlanePoint> CutBoxOutline() {
  return {{0.5f, 2}, {1, 1.5f}, {1, -1.5f}, {0.5f, -2}, {-0.5f, -2}, {-1, -1.5f}, {-1, 1.5f}, {-0.5f, 2}};
}

AreaTreeBuilder FixtureAreaTree(float scale, InnerWalls inner_walls) {
  AreaTreeBuilder t;
  t.Root(FixtureCourse::kBoxMin * scale, FixtureCourse::kBoxMin * scale, FixtureCourse::kBoxSize * scale,
         FixtureCourse::kBoxSize * scale);
  t.Selectors(FixtureCourse::kTreeSelectors);
  // Outer square: 16 points from (-44, -44) anticlockwise, closed, with the
  // point before the first and the one after the closing point.
  std::vector<std::pair<float, float>> outer;
  const float c[4][2] = {{-44, -44}, {44, -44}, {44, 44}, {-44, 44}};
  for (int side = 0; side < 4; ++side) {
    const float* from = c[side];
    const float* to = c[(side + 1) % 4];
    for (int j = 0; j < 4; ++j) {
      outer.push_back({from[0] + (to[0] - from[0]) * float(j) / 4, from[1] + (to[1] - from[1]) * float(j) / 4});
    }
  }
  auto point = [&](float x, float z) { t.Point(x * scale, z * scale); };
  // The extra points give the first and last segments a neighbour on each side, as in a wall run.
  // Outer point j becomes element j + 1, and the square takes elements 0 to 18; adding or removing
  // a point here shifts the inner square's elements.
  point(outer[15].first, outer[15].second);
  for (const auto& p : outer) point(p.first, p.second);
  point(outer[0].first, outer[0].second);
  point(outer[1].first, outer[1].second);
  // Inner square: 4 points, closed likewise; segment 0 the south side.
  // Anticlockwise from (-20, -20) (south, east, north, west), or clockwise
  // from (20, -20) (south, west, north, east: the road on every wall's left,
  // the side the wall solve keeps a car on). The tree files the same sides
  // either way (its leaves name the south side alone or all but it).
  const float anticlockwise[4][2] = {{-20, -20}, {20, -20}, {20, 20}, {-20, 20}};
  const float clockwise[4][2] = {{20, -20}, {-20, -20}, {-20, 20}, {20, 20}};
  const auto& inner = inner_walls == InnerWalls::kRoadOnTheLeft ? clockwise : anticlockwise;
  point(inner[3][0], inner[3][1]);
  for (const auto& p : inner) point(p[0], p[1]);
  point(inner[0][0], inner[0][1]);
  point(inner[1][0], inner[1][1]);

  auto outer_segment = [](int j) { return int32_t(FixtureCourse::kOuterSegment) + j; };
  auto inner_segment = [](int j) { return int32_t(FixtureCourse::kInnerSegment) + j; };
  auto leaf = [&](const std::vector<int32_t>& values) {
    return t.Entry(int32_t(values.size()), t.Node(values), 0);
  };
  // Entry 0 splits the root; its children are entries 1 to 11, and cell
  // k = ix + 4 iz holds the child's offset from entry 1.
  t.Entry(AreaTreeBuilder::kSplit, t.Node({0, 6, 6, 1, 4, 10, 10, 5, 4, 10, 10, 5, 3, 8, 8, 2}), 1);
  // Entries are numbered by call order, and the split above relies on it, so a new entry in
  // between would redirect its cells. Cell 1 (ix 1, iz 0) holds 6 and leads to entry 7; cell 5
  // holds 10 and leads to entry 11.
  leaf({outer_segment(0), outer_segment(15)});                  // 1: south-west corner
  leaf({outer_segment(3), outer_segment(4)});                   // 2: south-east corner
  leaf({outer_segment(7), outer_segment(8)});                   // 3: north-east corner
  leaf({outer_segment(11), outer_segment(12)});                 // 4: north-west corner
  // A cell's leaf names every segment that reaches into it: the side cells
  // (a quarter of the box, 24 across) reach 2 past the 22 of their side's
  // middle segments, into the first and last segments of the side.
  leaf({outer_segment(12), outer_segment(13), outer_segment(14), outer_segment(15)});  // 5: west side
  leaf({outer_segment(4), outer_segment(5), outer_segment(6), outer_segment(7)});      // 6: east side
  // Its base is 8, so the offset 0 in the first slot leads to entry 8; the second slot holds -1,
  // as unused slots do.
  t.Entry(AreaTreeBuilder::kSelector, t.Node({0, -1}), 8);     // 7: south middle, by selector
  leaf({outer_segment(0), outer_segment(1), outer_segment(2), outer_segment(3), inner_segment(0)});  // 8
  std::vector<int32_t> all_outer;
  for (int j = 0; j < 16; ++j) all_outer.push_back(outer_segment(j));
  // The 16 outer segments fill this node completely, with no -1 at the end. No cell or selector
  // names entry 10, which holds the inner segments of the same area, so it has to stay directly
  // after this one.
  t.Entry(AreaTreeBuilder::kContinuation, t.Node(all_outer), 0);             // 9: north middle
  leaf({inner_segment(2), inner_segment(1), inner_segment(3)});              // 10
  leaf({inner_segment(0), inner_segment(1), inner_segment(2), inner_segment(3)});  // 11: infield
  return t;
}

FixtureCourse MakeFixtureCourse(float scale) {
  FixtureCourse c;
  c.loop = FixtureLoop();
  // The clamp keeps a large scale within int16_t, where the conversion would otherwise be
  // undefined. Fractions are dropped: 9 at scale 0.5 becomes 4.
  const auto width = [scale](int16_t w) { return int16_t(std::min(float(w) * scale, 32767.0f)); };
  for (PathPointValues& p : c.loop) {
    p.x *= scale;
    p.z *= scale;
    p.height *= scale;
    p.upperWidth = width(p.upperWidth);
    p.lowerWidth = width(p.lowerWidth);
  }
  ProfileRow flat{}, bank{};
  // The bank rises 2 a column across the road and lifts the line itself by 3.
  for (int j = 0; j < 64; ++j) bank[std::size_t(j)] = int16_t(2 * (j - 32) + 3);
  c.profileRows = {flat, bank};
  // Runs after the scaling loop, because the spans copy their start positions from c.loop.
  c.spanValues = FixtureSpans(c.loop);
  c.points = PathPointBlock(c.loop);
  c.profile = ProfileTableBlock(c.profileRows);
  c.spans = CourseSpanBlock(c.spanValues);
  c.gridA = FixtureGridBlock(FixtureCourse::kGrids[0], scale);
  c.gridB = FixtureGridBlock(FixtureCourse::kGrids[1], scale);
  const AreaTreeBuilder tree = FixtureAreaTree(scale);
  c.treeA = tree.Build(AreaTreeForm::kVersion2);
  c.legacyTreeA = tree.Build(AreaTreeForm::kLegacy);
  c.wideTreeA = tree.Build(AreaTreeForm::kWide);
  c.treeElementOffset = tree.ElementOffset(AreaTreeForm::kVersion2);
  c.legacyTreeElementOffset = tree.ElementOffset(AreaTreeForm::kLegacy);
  return c;
}

namespace {
// The radius at which a circle fits between the unscaled walls; MakeRoundCourse divides by it to
// size the walls and grids.
constexpr float kRoundCourseWallRadius = 36;
}  // namespace

FixtureCourse MakeRoundCourse(int points, float radius, float scale) {
  constexpr float pi = std::numbers::pi_v<float>;
  FixtureCourse c;
  const auto width = [scale](float w) { return int16_t(std::min(w * scale, 32767.0f)); };
  // Point i at the angle -3/4 pi + 2 pi i / n (point 0 where the square's
  // corner point 0 lies), running anticlockwise; its heading points back
  // along the loop, as the square's do.
  auto angle = [&](int i) { return -0.75f * pi + 2 * pi * float(i) / float(points); };
  for (int i = 0; i < points; ++i) {
    const float a = angle(i);
    PathPointValues p;
    p.x = radius * std::cos(a) * scale;
    p.z = radius * std::sin(a) * scale;
    // This is the direction opposite to travel, in the same convention as the square. At point 0,
    // a = -3 pi/4 gives atan2(-0.707, 0.707) = -pi/4, which is the square's heading at its corner
    // 0.
    p.heading = HeadingCode(std::atan2(std::sin(a), -std::cos(a)));
    p.upperWidth = width(8);
    p.lowerWidth = width(8);
    p.upperKind = 1;
    p.lowerKind = 2;
    c.loop.push_back(p);
  }
  c.profileRows = {ProfileRow{}};
  // The grids and walls: the standard course's, scaled so that the circle
  // lies between the walls as a circle of radius 36 does (8 inside the
  // outer square at +-44, 7.7 outside the inner square's corners).
  const float area = radius / kRoundCourseWallRadius;
  // Arc spans about the centre, each over an eighth of the loop.
  const int per_span = points / FixtureCourse::kSpans;
  for (int j = 0; j < FixtureCourse::kSpans; ++j) {
    // per_span comes from a whole-number division, so points should be a multiple of kSpans. With
    // 20 points and 8 spans the starts are 0, 2, ... 14, and the last span covers 6 points instead
    // of 2.
    const int i = j * per_span;
    const float a = angle(i);
    CourseSpanValues s;
    s.start = float(i);
    s.startX = c.loop[std::size_t(i)].x, s.startZ = c.loop[std::size_t(i)].z;
    s.gateX = -std::sin(a), s.gateZ = std::cos(a);
    s.kind = 1;
    s.normalX = std::cos(a), s.normalZ = std::sin(a);
    c.spanValues.push_back(s);
  }
  c.points = PathPointBlock(c.loop);
  c.profile = ProfileTableBlock(c.profileRows);
  c.spans = CourseSpanBlock(c.spanValues);
  for (int g = 0; g < 2; ++g) {
    FixtureCourse::GridFacts level = FixtureCourse::kGrids[g];
    // Without height or slope the ground is level at 0 everywhere, and the plain grid has no
    // bridge or empty cell in reach.
    level.groundHeight = 0;
    level.slope = 0;
    (g == 0 ? c.gridA : c.gridB) = FixtureGridBlock(level, scale * area, /*plain=*/true);
  }
  // The walls grow with the radius but the road width only with scale. Radius 72 at scale 1
  // doubles the walls, which puts the outer square at 88, 16 outside the circle.
  const AreaTreeBuilder tree = FixtureAreaTree(scale * area, InnerWalls::kRoadOnTheLeft);
  c.treeA = tree.Build(AreaTreeForm::kVersion2);
  c.legacyTreeA = tree.Build(AreaTreeForm::kLegacy);
  c.wideTreeA = tree.Build(AreaTreeForm::kWide);
  c.treeElementOffset = tree.ElementOffset(AreaTreeForm::kVersion2);
  c.legacyTreeElementOffset = tree.ElementOffset(AreaTreeForm::kLegacy);
  return c;
}

// Writes each block once, in a fixed order from base upwards, and returns the addresses. The wide
// tree isn't placed; a test that needs it must write it itself.
PlacedCourse PlaceCourse(const FixtureCourse& course, uint32_t base, const GuestWriter& write) {
  uint32_t next = base;
  auto place = [&](const std::vector<uint8_t>& bytes) {
    const uint32_t at = next;
    write(at, bytes);
    // Rounds up to the next multiple of 16: 408 bytes at 0x1000 end at 0x1198, so the next block
    // starts at 0x11A0. Only later blocks are aligned this way; the first goes exactly to base.
    next = (at + uint32_t(bytes.size()) + 15) & ~15u;
    return at;
  };
  PlacedCourse p{};
  p.points = place(course.points);
  p.pointBytes = uint32_t(course.points.size());
  p.profile = place(course.profile);
  p.spans = place(course.spans);
  p.spanBytes = uint32_t(course.spans.size());
  p.gridA = place(course.gridA);
  p.gridB = place(course.gridB);
  p.treeA = place(course.treeA);
  p.legacyTreeA = place(course.legacyTreeA);
  // The elements lie inside the tree's own block, so their address is the tree's plus the offset
  // recorded for the same form. Mixing the forms would be 4 bytes out.
  p.treeElements = p.treeA + course.treeElementOffset;
  p.legacyTreeElements = p.legacyTreeA + course.legacyTreeElementOffset;
  return p;
}

}  // namespace vk8test
