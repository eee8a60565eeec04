// Node command lists: the view cell search and the base, pass and masked
// lists built for one layer pair every view pass.
#include <emmintrin.h>

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "game/cameras/view_frustum.h"
#include "game/game_flow/game_flow.h"
#include "game/online_manager/online_manager.h"
#include "game/scene_objects/scene_layer.h"
#include "game/support/stack_frame.h"
#include "scene_internal.h"

namespace game {

using namespace scene_detail;

// --- Accessors -------------------------------------------------------------------

namespace {

auto Description(uint32_t header) { return GuestRef<SceneDescription>(Header(header)->description); }
bool Bound(uint32_t header) { return Header(header)->description != 0; }

// The link record in use; 0 when none is bound or the mode names none.
uint32_t Link(uint32_t header) {
  if (!Bound(header)) return 0;
  const int32_t mode = Header(header)->mode;
  if (mode < 0 || mode >= Description(header)->linkCount) return 0;
  return Header(header)->links + 32 * uint32_t(mode);
}

}  // namespace

uint32_t GetSceneNodeRecord(uint32_t header, uint32_t n) { return Header(header)->nodes + 64 * n; }
uint32_t GetFixedNodeRef(uint32_t header, uint32_t n) { return Header(header)->fixedRefs + 8 * n; }
uint32_t GetRestoreNodeRef(uint32_t header, uint32_t n) { return Header(header)->restoreRefs + 8 * n; }
uint32_t GetCulledNodeRef(uint32_t header, uint32_t n) { return Header(header)->culledRefs + 8 * n; }
uint32_t GetOrderedNodeRef(uint32_t header, uint32_t n) { return Header(header)->orderedRefs + 8 * n; }
int32_t GetOrderedNodeRefCount(uint32_t header) { return Bound(header) ? int32_t(Description(header)->orderedCount) : 0; }
int32_t GetNodeTableMode(uint32_t header) { return Header(header)->mode; }
uint32_t GetFixedRefList(uint32_t header) { return Link(header) != 0 ? uint32_t(GuestRef<SceneLinkRecord>(Link(header))->fixedList) : 0; }
uint32_t GetRestoreRefList(uint32_t header) {
  return Link(header) != 0 ? uint32_t(GuestRef<SceneLinkRecord>(Link(header))->restoreList) : 0;
}
uint32_t GetCulledRefList(uint32_t header) {
  return Link(header) != 0 ? uint32_t(GuestRef<SceneLinkRecord>(Link(header))->culledList) : 0;
}
uint32_t GetCellRunTable(uint32_t header, int32_t n) {
  const uint32_t link = Link(header);
  if (link == 0 || n < 0 || n >= Description(header)->cellRunCount) return 0;
  return Load<uint32_t>(GuestRef<SceneLinkRecord>(link)->cellRuns + 4 * uint32_t(n));
}

void SetSceneNodeShown(uint32_t header, uint32_t node, uint32_t value) {
  Node(GetSceneNodeRecord(header, node))->shown = value;
}

// --- View cell search ---------------------------------------------------------------

namespace {

int32_t CellCoordinate(float position, int32_t origin, float size) {
  const float difference = std::fmaf(-float(origin), size, position);
  const float q = difference / size;
  if (std::isnan(q)) return std::numeric_limits<int32_t>::min();
  if (q >= 2147483648.0f) return std::numeric_limits<int32_t>::max();
  if (q <= -2147483648.0f) return std::numeric_limits<int32_t>::min();
  return int32_t(q);
}

struct CellRule {
  int32_t x, z, newX, newZ;
};
constexpr CellRule kRemapA[] = {
    {111, 35, 112, 35}, {106, 13, 107, 13}, {106, 14, 107, 13},
    {101, 19, 102, 19}, {101, 20, 102, 19}, {102, 20, 102, 19},
};
constexpr CellRule kRemapB[] = {
    {95, 43, 94, 43},   {101, 20, 102, 19}, {95, 44, 94, 44},   {93, 31, 94, 31},   {93, 58, 93, 59},
    {102, 18, 102, 19}, {106, 13, 107, 13}, {106, 14, 107, 13}, {114, 21, 113, 21}, {123, 31, 123, 30},
    {123, 32, 123, 30}, {103, 69, 104, 69}, {94, 56, 93, 56},   {95, 50, 95, 51},
};

template <std::size_t N> void ApplyRules(const CellRule (&rules)[N], uint32_t px, uint32_t pz) {
  for (const CellRule& r : rules) {
    if (Load<int32_t>(px) == r.x && Load<int32_t>(pz) == r.z) {
      Store<int32_t>(px, r.newX);
      Store<int32_t>(pz, r.newZ);
    }
  }
}

void CorrectCell(uint32_t header, uint32_t px, uint32_t pz) {
  const uint32_t code = Load<uint32_t>(kGameStateObjectAddress + kGameStateSceneCode);
  if (code == 0) return;
  const char c0 = char(Load<uint8_t>(code)), c1 = char(Load<uint8_t>(code + 1)), c2 = char(Load<uint8_t>(code + 2));
  if (c0 == 'B') {
    if (c1 == '1') {
      RemapViewCellsA(header, px, pz);
    } else if (c1 == '2') {
      if (c2 != 'N' && Load<int32_t>(px) == 94 && Load<int32_t>(pz) == 56) Store<int32_t>(px, 93);
      RemapViewCellsB(header, px, pz);
    } else if (c1 == '3') {
      RemapCellByTable(header, kCellRemapTable1, px, pz);
    }
  } else if (c0 == 'C' && c1 == '1') {
    RemapCellByTable(header, kCellRemapTable2, px, pz);
  } else if (c0 == 'D' && c1 == '1' && c2 == 'N') {
    RemapCellByTable(header, kCellRemapTable3, px, pz);
  }
}

}  // namespace

int32_t FindViewCell(uint32_t header, int32_t position, uint32_t, uint32_t, uint32_t area_out, int32_t area,
                     int32_t cell, uint32_t cell_x_out, float x, float z, uint32_t cell_z_out) {
  if (!Bound(header)) return cell;
  auto d = Description(header);
  Store<int32_t>(cell_x_out, CellCoordinate(x, d->originX, d->cellSizeX));
  Store<int32_t>(cell_z_out, CellCoordinate(z, d->originZ, d->cellSizeZ));
  const int32_t n = d->areaCount;
  int32_t start = FindStartArea(header, position);
  if (start < 0) start = area;
  CorrectCell(header, cell_x_out, cell_z_out);
  const int32_t cx = Load<int32_t>(cell_x_out), cz = Load<int32_t>(cell_z_out);
  int32_t result = cell;
  int32_t a = start;
  for (int32_t tried = 0; tried < n; ++tried) {
    const int32_t c = FindCellInArea(header, a, cx, cz);
    if (c >= 0) {
      result = c;
      break;
    }
    a = a + 1 == n ? 0 : a + 1;
  }
  if (area_out != 0) Store<int32_t>(area_out, a);
  return result;
}

int32_t FindStartArea(uint32_t header, int32_t position) {
  if (!Bound(header)) return -1;
  auto h = Header(header);
  // 32-bit arithmetic that wraps, as the words hold it.
  if (h->reverseLength != -1) position = int32_t(uint32_t(h->reverseLength) - uint32_t(position) - 1u);
  // A count of 0 or less holds no area.
  for (int32_t i = std::max<int32_t>(Description(header)->areaCount, 0) - 1; i >= 0; --i) {
    if (position >= GuestRef<SceneArea>(h->areas + 16 * uint32_t(i))->start) return i;
  }
  return -1;
}

int32_t FindCellInArea(uint32_t header, int32_t area, int32_t x, int32_t z) {
  // An area index from the state words can be out of range (a fresh state,
  // a changed scene): it holds no cells.
  if (!Bound(header) || area < 0 || area >= Description(header)->areaCount) return -1;
  auto h = Header(header);
  auto a = GuestRef<SceneArea>(h->areas + 16 * uint32_t(area));
  for (int32_t j = 0; j < a->cellCount; ++j) {
    const int32_t index = a->firstCell + j;
    auto c = GuestRef<SceneCell>(h->cells + 16 * uint32_t(index));
    if (c->x == x && c->z == z) return index;
  }
  return -1;
}

uint32_t RemapCellByTable(uint32_t, uint32_t table, uint32_t px, uint32_t pz) {
  if (Load<int32_t>(table) <= 0) return 0;
  uint32_t examined = 0;
  for (uint32_t at = table;; at += sizeof(CellRemapEntry)) {
    auto e = GuestRef<CellRemapEntry>(at);
    ++examined;
    if (Load<int32_t>(px) == e->x && Load<int32_t>(pz) == e->z) {
      Store<int32_t>(px, e->newX);
      Store<int32_t>(pz, e->newZ);
    }
    if (Load<int32_t>(at + sizeof(CellRemapEntry)) <= 0) return examined;
  }
}

void RemapViewCellsA(uint32_t, uint32_t x, uint32_t z) { ApplyRules(kRemapA, x, z); }
void RemapViewCellsB(uint32_t, uint32_t x, uint32_t z) { ApplyRules(kRemapB, x, z); }

// --- List writing ----------------------------------------------------------------------

namespace {

// Writes 16-bit words at p; stops one word before `last`, which is kept for
// the closing 0x8007. A run of words takes one bounds check, and goes
// straight to the host bytes when it is one stretch of guest memory.
struct ListWriter {
  uint32_t p;
  uint32_t last;
  // The words of the run that fit: those at p + 2k below `last`.
  uint32_t Room(uint32_t n) const { return p < last ? std::min(n, (last - p + 1) / 2) : 0; }
  bool Put(uint16_t word) { return PutRun(&word, 1) == 1; }
  void Put(std::initializer_list<uint16_t> words) { PutRun(words.begin(), uint32_t(words.size())); }
  // The words that fit, in order; returns how many were written.
  uint32_t PutRun(const uint16_t* words, uint32_t n) {
    n = Room(n);
    if (n == 0) return 0;
    if (rex::memory_detail::SplitInHost(p, 2 * n)) [[unlikely]] {
      for (uint32_t k = 0; k < n; ++k) Store<uint16_t>(p + 2 * k, words[k]);
    } else {
      uint8_t* host = rex::GuestToHost(p);
      uint32_t k = 0;
      // Eight words at a time: the two bytes of each swapped.
      for (; k + 8 <= n; k += 8) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(words + k));
        v = _mm_or_si128(_mm_slli_epi16(v, 8), _mm_srli_epi16(v, 8));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(host + 2 * k), v);
      }
      for (; k < n; ++k) {
        const uint16_t swapped = rex::ToBigEndianBits(words[k]);
        std::memcpy(host + 2 * k, &swapped, 2);
      }
    }
    p += 2 * n;
    return n;
  }
  // The indices first, first + 1, ... (count of them) that fit, as words.
  uint32_t PutIndices(int32_t first, int32_t count) {
    uint16_t run[16];
    uint32_t written = 0;
    for (int32_t at = 0; at < count;) {
      const int32_t n = std::min<int32_t>(count - at, 16);
      for (int32_t k = 0; k < n; ++k) run[k] = uint16_t(first + at + k);
      const uint32_t put = PutRun(run, uint32_t(n));
      written += put;
      if (put < uint32_t(n)) break;
      at += n;
    }
    return written;
  }
  void End() { Store<uint16_t>(p < last ? p : last, kNodeListEnd); }
};

ListWriter PassWriter(uint32_t p, uint32_t buffer) { return {p, buffer + 2 * (kNodeListWords - 1)}; }

auto Pass(uint32_t buffer) { return GuestRef<PassBuffer>(buffer); }
void CountElement(uint32_t buffer, uint32_t count = 1) {
  Pass(buffer)->elementCount = uint16_t(Pass(buffer)->elementCount + count);
}

// Each reference index of a list (0: empty) up to the first negative one.
template <typename F> void ForEachRef(uint32_t list, F&& each) {
  if (list == 0) return;
  for (uint32_t at = list;; at += 4) {
    const int32_t index = Load<int32_t>(at);
    if (index < 0) return;
    each(uint32_t(index));
  }
}
bool ListEmpty(uint32_t list) { return list == 0 || Load<int32_t>(list) < 0; }

uint32_t RefNode(uint32_t header, uint32_t ref) { return GetSceneNodeRecord(header, GuestRef<NodeRef>(ref)->node); }
uint16_t RefIndex(uint32_t ref) { return uint16_t(GuestRef<NodeRef>(ref)->node); }

// A pass tests every sphere against one view: its planes and matrix are read
// once per pass, not once per sphere.
FrustumSphereTest ViewTest(uint32_t view) { return {view, GuestRef<ViewFrustum>(view)->viewMatrix}; }

// Tests a node's spheres sixteen at a time and hands the indices of the
// spheres that pass to `pass` (words, count), in the order the indices came.
// A pass of many spheres keeps the divide of each test off the critical path
// this way; the answers are FrustumSphereTest::Inside's (and SphereNear's, given a view),
// bit for bit.
template <typename Pass> class SphereBatch {
 public:
  static constexpr int kCount = FrustumSphereTest::SphereRows::kCount;

  SphereBatch(const FrustumSphereTest& test, uint32_t node, Pass pass) : test_(&test), pass_(pass) {
    elements_ = Node(node)->elements;
  }
  // Also nearer to the view's position than `limit`.
  SphereBatch(const FrustumSphereTest& test, uint32_t node, uint32_t view, float limit, Pass pass)
      : SphereBatch(test, node, pass) {
    near_ = true;
    NearTo(view, limit);
  }
  // The answers of every batch to come, found before for the same spheres
  // in the same batches against the same view and limit (the pass list's:
  // inside and near): the spheres are not read.
  SphereBatch(uint32_t node, const uint16_t* answers, uint32_t count, Pass pass)
      : test_(nullptr), pass_(pass), replay_(answers), replay_left_(count) {
    elements_ = Node(node)->elements;
  }
  // Spheres first .. first + count - 1, in that order. One
  // 16-byte store per sphere: the test's 16-byte loads of the rows then take
  // their data straight from the stores.
  void AddSpan(int32_t first, int32_t count) {
    for (int32_t k = 0; k < count;) {
      const int32_t n = std::min<int32_t>(count - k, kCount - n_);
      if (replay_ == nullptr) Take(first + k, n);
      // The indices first + k ... as two runs of eight words (those past
      // n_ + n are written over later or not used).
      const __m128i indices = _mm_add_epi16(_mm_set1_epi16(int16_t(first + k)), _mm_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(index_ + n_), indices);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(index_ + n_ + 8), _mm_add_epi16(indices, _mm_set1_epi16(8)));
      n_ += n;
      k += n;
      if (n_ == kCount) Flush();
    }
  }
  // Each batch's answers for the pass list against the view and limit
  // (inside, and nearer to the view's position than the limit) appended to
  // `answers`.
  void Record(std::vector<uint16_t>* answers, uint32_t view, float limit) {
    record_ = answers;
    NearTo(view, limit);
  }
  uint32_t elements() const { return elements_; }
  // The guest bytes the spheres came from, [low, high); false when some run
  // of them was not one stretch of the host reservation.
  bool SphereBytes(uint64_t& low, uint64_t& high) const {
    low = low_;
    high = high_;
    return !split_;
  }

  // The indices of the spheres that passed, as one run.
  void Flush() {
    if (n_ == 0) return;
    unsigned passed;
    if (replay_ != nullptr) {
      // The same run table bytes from the same start give the same batches.
      assert(replay_left_ != 0);
      passed = *replay_++;
      --replay_left_;
    } else {
      // The rows not filled hold zeros; their answers are not used.
      if (n_ < kCount) std::memset(rows_.spheres[n_], 0, sizeof(rows_.spheres[0]) * std::size_t(kCount - n_));
      if (record_ != nullptr || near_) {
        unsigned near;
        passed = test_->InsideMask(rows_, near_test_, near);
        if (record_) record_->push_back(uint16_t(passed & near));
        if (near_) passed &= near;
      } else {
        passed = test_->InsideMask(rows_);
      }
    }
    const unsigned all = (1u << n_) - 1u;
    passed &= all;
    if (passed == all) {
      pass_(index_, uint32_t(n_));
    } else if (passed != 0) {
      uint16_t run[kCount];
      uint32_t n = 0;
      for (int k = 0; k < n_; ++k) {
        run[n] = index_[k];
        n += passed >> k & 1;
      }
      pass_(run, n);
    }
    n_ = 0;
  }

 private:
  void NearTo(uint32_t view, float limit) {
    auto f = GuestRef<ViewFrustum>(view);
    near_test_ = {f->position[0], f->position[1], f->position[2], limit};
  }
  // Spheres `first` .. first + n - 1 into rows n_ ...
  void Take(int32_t first, int32_t n) {
    const uint32_t sphere = elements_ + 16 * uint32_t(first);
    if (rex::memory_detail::SplitInHost(sphere, 16 * uint32_t(n))) [[unlikely]] {
      split_ = true;
      for (int32_t j = 0; j < n; ++j) {
        auto s = GuestRef<ElementSphere>(sphere + 16 * uint32_t(j));
        _mm_store_ps(rows_.spheres[n_ + j], _mm_set_ps(s->radius, s->z, s->y, s->x));
      }
      return;
    }
    low_ = std::min<uint64_t>(low_, sphere);
    high_ = std::max<uint64_t>(high_, uint64_t{sphere} + 16 * uint32_t(n));
    const uint8_t* host = rex::GuestToHost(sphere);
    for (int32_t j = 0; j < n; ++j) {
      // The four big-endian floats swapped in place: bytes within each
      // half-word, then the half-words of each word.
      __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(host + 16 * j));
      v = _mm_or_si128(_mm_slli_epi16(v, 8), _mm_srli_epi16(v, 8));
      v = _mm_shufflehi_epi16(_mm_shufflelo_epi16(v, 0xB1), 0xB1);
      _mm_store_si128(reinterpret_cast<__m128i*>(rows_.spheres[n_ + j]), v);
    }
  }
  const FrustumSphereTest* test_;
  Pass pass_;
  uint32_t elements_ = 0;
  FrustumSphereTest::SphereRows rows_;  // rows 0 .. n_ - 1 filled
  uint16_t index_[kCount + 16];
  int n_ = 0;
  bool near_ = false;
  FrustumSphereTest::NearTest near_test_ = {};
  std::vector<uint16_t>* record_ = nullptr;
  const uint16_t* replay_ = nullptr;
  uint32_t replay_left_ = 0;
  uint64_t low_ = UINT64_MAX, high_ = 0;
  bool split_ = false;
};

// The pass list's answers (inside, and near) that the base list's batches
// found for each ordered node, kept while BuildNodeCommandLists builds the
// pass list next from the same view, limit and cell: that list's batch k of
// a node holds the same spheres as the base list's batch k, so it takes the
// answer instead of reading and testing the spheres again. It does so only
// where nothing written in between can have changed what the answers came
// from: the lists, the pass records and the run cursor lie in the state and
// on the guest stack.
struct BaseListAnswers {
  struct OrderedNode {
    bool kept = false;
    uint32_t node = 0, elements = 0;
    uint32_t runs = 0, runs_end = 0;  // the run table's bytes the batches followed
    uint64_t low = 0, high = 0;       // the spheres' bytes
    uint32_t first = 0, count = 0;    // the node's answers in `masks`
  };
  uint32_t state = 0;
  // The view record, its matrix and the limit the answers came from; whether
  // the record and the matrix lie apart from the state.
  uint32_t view = 0, matrix = 0, limit_bits = 0;
  bool view_apart = false;
  std::vector<OrderedNode> nodes;  // by ordered reference
  std::vector<uint16_t> masks;
};
thread_local BaseListAnswers* t_base_answers = nullptr;

bool Overlaps(uint64_t low, uint64_t high, uint64_t other_low, uint64_t other_high) {
  return low < other_high && other_low < high;
}

// The base list's answers for ordered reference `ref`'s batches, when the
// pass list may take them: the same view record, matrix and limit, the same
// node, spheres and run table start, and none of what they came from where
// the lists, the pass records (the state) or the run cursor were written
// since. Null otherwise.
const BaseListAnswers::OrderedNode* KeptAnswers(uint32_t state, uint32_t cursor, uint32_t node, uint32_t ref,
                                                uint32_t runs) {
  const BaseListAnswers* answers = t_base_answers;
  if (answers == nullptr || answers->state != state || !answers->view_apart) return nullptr;
  auto s = State(state);
  if (s->view != answers->view || GuestRef<ViewFrustum>(answers->view)->viewMatrix != answers->matrix ||
      Load<uint32_t>(state + uint32_t(offsetof(LayerPairState, distanceLimit))) != answers->limit_bits) {
    return nullptr;
  }
  const uint32_t refs = Header(s->header)->orderedRefs;
  const uint32_t r = (ref - refs) / 8;
  if ((ref - refs) % 8 != 0 || r >= answers->nodes.size()) return nullptr;
  const BaseListAnswers::OrderedNode& kept = answers->nodes[r];
  const uint64_t state_low = state, state_high = uint64_t{state} + sizeof(LayerPairState);
  const uint64_t cursor_high = uint64_t{cursor} + 4;
  const bool untouched = !Overlaps(kept.low, kept.high, state_low, state_high) &&
                         !Overlaps(kept.low, kept.high, cursor, cursor_high) &&
                         !Overlaps(kept.runs, kept.runs_end, state_low, state_high) &&
                         !Overlaps(kept.runs, kept.runs_end, cursor, cursor_high) &&
                         !Overlaps(answers->view, uint64_t{answers->view} + sizeof(ViewFrustum), cursor, cursor_high) &&
                         !Overlaps(answers->matrix, uint64_t{answers->matrix} + 64, cursor, cursor_high);
  if (!kept.kept || !untouched || kept.node != node || kept.elements != Node(node)->elements || kept.runs != runs) {
    return nullptr;
  }
  return &kept;
}

// Inside the view and nearer to its position than the limit.
bool SphereNear(const FrustumSphereTest& test, uint32_t view, float limit, uint32_t sphere, float radius) {
  auto s = GuestRef<ElementSphere>(sphere);
  const float x = s->x, y = s->y, z = s->z;
  const bool inside = test.Inside(x, y, z, radius);
  auto f = GuestRef<ViewFrustum>(view);
  const float dx = x - f->position[0], dy = y - f->position[1], dz = z - f->position[2];
  const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
  return inside && d < limit;
}

float SplitThreshold() { return Load<float>(kNodeSplitThreshold); }

}  // namespace

uint32_t IsSphereInView(uint32_t centre, uint32_t, uint32_t view, float radius) {
  return TestSphereInFrustum(centre, centre, view, GuestRef<ViewFrustum>(view)->viewMatrix, radius) != 0 ? 1 : 0;
}

uint32_t IsNodeSphereInView(uint32_t state, uint32_t sphere, float radius) {
  return IsSphereInView(sphere, sphere, State(state)->view, radius);
}

uint32_t IsNodeSphereNear(uint32_t state, uint32_t sphere, float radius) {
  const uint32_t view = State(state)->view;
  return SphereNear(ViewTest(view), view, State(state)->distanceLimit, sphere, radius) ? 1 : 0;
}

void BuildNodeCommandLists(uint32_t state, uint32_t view, uint32_t pass, float distance_limit) {
  auto s = State(state);
  s->distanceLimit = distance_limit;
  s->view = view;
  const uint32_t header = s->header;
  OnlineManagerSet56(header, pass);
  if (s->cellHold == 0) {
    auto f = GuestRef<ViewFrustum>(view);
    s->cell = FindViewCell(header, f->coursePosition, 0, 0, state + uint32_t(offsetof(LayerPairState, area)), s->area,
                           s->cell, state + uint32_t(offsetof(LayerPairState, cellX)), f->x, f->z,
                           state + uint32_t(offsetof(LayerPairState, cellZ)));
  }
  thread_local BaseListAnswers answers;
  answers.nodes.clear();
  answers.masks.clear();
  answers.state = state;
  answers.view = view;
  answers.matrix = GuestRef<ViewFrustum>(view)->viewMatrix;
  answers.limit_bits = Load<uint32_t>(state + uint32_t(offsetof(LayerPairState, distanceLimit)));
  const uint64_t state_high = uint64_t{state} + sizeof(LayerPairState);
  answers.view_apart = !Overlaps(view, uint64_t{view} + sizeof(ViewFrustum), state, state_high) &&
                       !Overlaps(answers.matrix, uint64_t{answers.matrix} + 64, state, state_high);
  t_base_answers = &answers;
  BuildBaseNodeList(state, s->cell);
  BuildPassNodeList(state, s->cell, pass);
  t_base_answers = nullptr;
}

void BuildBaseNodeList(uint32_t state, int32_t cell) {
  auto s = State(state);
  const uint32_t header = s->header;
  const uint32_t mode = uint32_t(GetNodeTableMode(header));
  const FrustumSphereTest test = ViewTest(s->view);
  const uint32_t list = state + uint32_t(offsetof(LayerPairState, baseWords));
  ListWriter w{list, list + 2 * (kNodeListWords - 1)};
  s->baseSplit = 0;
  uint32_t runs = GetCellRunTable(header, cell);
  w.Put({kNodeListMode, 0});

  if (!ListEmpty(GetFixedRefList(header))) {
    w.Put(kNodeListFixed);
    ForEachRef(GetFixedRefList(header), [&](uint32_t r) {
      const uint32_t ref = GetFixedNodeRef(header, r), node = RefNode(header, ref);
      w.Put({kNodeListNode, RefIndex(ref)});
      if (Node(node)->shown != 0) {
        w.PutIndices(0, Node(node)->elementCount);
      }
    });
  }
  if (!ListEmpty(GetCulledRefList(header))) {
    w.Put(kNodeListCulled);
    ForEachRef(GetCulledRefList(header), [&](uint32_t r) {
      const uint32_t ref = GetCulledNodeRef(header, r), node = RefNode(header, ref);
      w.Put({kNodeListNode, RefIndex(ref)});
      SphereBatch batch(test, node, [&](const uint16_t* run, uint32_t n) { w.PutRun(run, n); });
      batch.AddSpan(0, Node(node)->elementCount);
      batch.Flush();
    });
  }
  w.Put(kNodeListSectionEnd);

  int32_t previous_kind = -1;
  const int32_t count = GetOrderedNodeRefCount(header);
  for (int32_t r = 0; r < count; ++r) {
    const uint32_t ref = GetOrderedNodeRef(header, uint32_t(r)), node = RefNode(header, ref);
    const int32_t kind = Node(node)->kind;
    if (previous_kind == 1 && kind != 1 && !ListEmpty(GetRestoreRefList(header))) {
      w.Put(kNodeListFixed);
      ForEachRef(GetRestoreRefList(header), [&](uint32_t rr) {
        const uint32_t restore = GetRestoreNodeRef(header, rr);
        w.Put({kNodeListNode, RefIndex(restore)});
        if (Node(RefNode(header, restore))->shown != 0) w.Put(0);
      });
      w.Put(kNodeListSectionEnd);
    }
    previous_kind = kind;
    if (runs == 0) continue;  // no run table for this cell: no ordered node is a candidate
    if (Load<uint8_t>(runs) == kRunEnd) {
      ++runs;
      continue;
    }
    if (s->baseSplit == 0 && !(Node(node)->orderKey < SplitThreshold()) && w.Put(kNodeListSplit)) {
      s->baseSplit = w.p;
      w.Put({kNodeListMode, 0, kNodeListSectionEnd});
    }
    w.Put({kNodeListNode, RefIndex(ref)});
    if (mode == 3) {
      const bool shown = Node(node)->shown != 0;
      runs = WalkCellRunSpans(runs, [&](int32_t first, int32_t n) {
        if (shown) w.PutIndices(first, n);
      });
    } else {
      SphereBatch batch(test, node, [&](const uint16_t* run, uint32_t n) { w.PutRun(run, n); });
      BaseListAnswers* answers =
          t_base_answers != nullptr && t_base_answers->state == state && t_base_answers->view_apart ? t_base_answers
                                                                                                    : nullptr;
      BaseListAnswers::OrderedNode kept;
      kept.node = node;
      kept.elements = batch.elements();
      kept.runs = runs;
      if (answers) {
        kept.first = uint32_t(answers->masks.size());
        batch.Record(&answers->masks, s->view, s->distanceLimit);
      }
      runs = WalkCellRunSpans(runs, [&](int32_t first, int32_t n) { batch.AddSpan(first, n); });
      batch.Flush();
      if (answers) {
        kept.runs_end = runs;
        kept.count = uint32_t(answers->masks.size()) - kept.first;
        kept.kept = batch.SphereBytes(kept.low, kept.high) && kept.runs_end > kept.runs;
        if (answers->nodes.size() <= uint32_t(r)) answers->nodes.resize(uint32_t(r) + 1);
        answers->nodes[uint32_t(r)] = kept;
      }
    }
  }
  w.End();
  s->basePosition = (w.p < w.last ? w.p : w.last) + 2;
}

uint32_t WriteFixedSection(uint32_t state, uint32_t p, uint32_t buffer) {
  const uint32_t header = State(state)->header;
  const uint32_t list = GetFixedRefList(header);
  if (ListEmpty(list)) return p;
  ListWriter w = PassWriter(p, buffer);
  w.Put({kNodeListMode, 0, kNodeListFixed});
  ForEachRef(list, [&](uint32_t r) {
    const uint32_t ref = GetFixedNodeRef(header, r);
    w.Put({kNodeListNode, RefIndex(ref)});
    if (Node(RefNode(header, ref))->shown != 0 && w.Put(0)) CountElement(buffer);
  });
  return w.p;
}

uint32_t WriteCulledSection(uint32_t state, uint32_t p, uint32_t buffer) {
  const uint32_t header = State(state)->header;
  const uint32_t list = GetCulledRefList(header);
  if (ListEmpty(list)) return p;
  ListWriter w = PassWriter(p, buffer);
  w.Put(kNodeListCulled);
  const FrustumSphereTest test = ViewTest(State(state)->view);
  ForEachRef(list, [&](uint32_t r) {
    const uint32_t ref = GetCulledNodeRef(header, r), node = RefNode(header, ref);
    w.Put({kNodeListNode, RefIndex(ref)});
    if (Node(node)->shown == 0) return;
    uint32_t written = 0;
    SphereBatch batch(test, node, [&](const uint16_t* run, uint32_t n) { written += w.PutRun(run, n); });
    batch.AddSpan(0, Node(node)->elementCount);
    batch.Flush();
    CountElement(buffer, written);
  });
  return w.p;
}

uint32_t WriteRestoreSection(uint32_t state, uint32_t p, uint32_t buffer) {
  const uint32_t header = State(state)->header;
  const uint32_t list = GetRestoreRefList(header);
  if (ListEmpty(list)) return p;
  ListWriter w = PassWriter(p, buffer);
  w.Put(kNodeListFixed);
  ForEachRef(list, [&](uint32_t r) {
    const uint32_t ref = GetRestoreNodeRef(header, r);
    w.Put({kNodeListNode, RefIndex(ref)});
    if (Node(RefNode(header, ref))->shown != 0 && w.Put(0)) CountElement(buffer);
  });
  w.Put(kNodeListSectionEnd);
  return w.p;
}

uint32_t WriteNodeCellRuns(uint32_t state, uint32_t p, uint32_t cursor, uint32_t node, uint32_t ref, uint32_t buffer) {
  const uint32_t runs = Load<uint32_t>(cursor);
  if (runs == 0) return p;  // no run table for this cell
  if (Load<uint8_t>(runs) == kRunEnd) {
    Store<uint32_t>(cursor, runs + 1);
    return p;
  }
  ListWriter w = PassWriter(p, buffer);
  auto b = Pass(buffer);
  if (b->split == 0 && !(Node(node)->orderKey < SplitThreshold()) && w.Put(kNodeListSplit)) {
    b->split = w.p;
    w.Put({kNodeListMode, 0, kNodeListSectionEnd});
  }
  const bool shown = Node(node)->shown != 0;
  if (shown) w.Put({kNodeListNode, RefIndex(ref)});
  const uint32_t mode = uint32_t(GetNodeTableMode(State(state)->header));
  const uint32_t view = State(state)->view;
  const float limit = State(state)->distanceLimit;
  // The pass buffer's count grows by the words written, once at the end.
  uint32_t written = 0;
  const auto put = [&](const uint16_t* run, uint32_t n) { written += w.PutRun(run, n); };
  if (!shown) {
    Store<uint32_t>(cursor, WalkCellRunSpans(runs, [](int32_t, int32_t) {}));
  } else if (mode == 3) {
    const uint32_t end = WalkCellRunSpans(runs, [&](int32_t first, int32_t n) { written += w.PutIndices(first, n); });
    Store<uint32_t>(cursor, end);
  } else if (const BaseListAnswers::OrderedNode* kept = KeptAnswers(state, cursor, node, ref, runs)) {
    SphereBatch batch(node, t_base_answers->masks.data() + kept->first, kept->count, put);
    const uint32_t end = WalkCellRunSpans(runs, [&](int32_t first, int32_t n) { batch.AddSpan(first, n); });
    batch.Flush();
    Store<uint32_t>(cursor, end);
  } else {
    const FrustumSphereTest test = ViewTest(view);
    SphereBatch batch(test, node, view, limit, put);
    const uint32_t end = WalkCellRunSpans(runs, [&](int32_t first, int32_t n) { batch.AddSpan(first, n); });
    batch.Flush();
    Store<uint32_t>(cursor, end);
  }
  CountElement(buffer, written);
  return w.p;
}

void BuildPassNodeList(uint32_t state, int32_t cell, uint32_t pass) {
  auto s = State(state);
  const uint32_t header = s->header;
  const uint32_t buffer = PassBufferOf(state, pass & 3);
  auto b = Pass(buffer);
  const uint32_t slot = Load<uint32_t>(kPassLayerSlots + 4 * (pass & 3)) & 1;
  const uint32_t layer = s->layers[slot];
  const uint32_t entries = layer != 0 ? Load<uint32_t>(layer + 56) : 0;
  uint32_t e = 0;
  const auto entry = [&] { return GuestRef<ActiveEntry>(entries + 8 * e); };

  GuestStackFrame frame;
  const uint32_t cursor = frame.Allocate(4);
  Store<uint32_t>(cursor, GetCellRunTable(header, cell));
  b->elementCount = 0;
  b->start = buffer;
  uint32_t p = WriteFixedSection(state, buffer, buffer);
  b->fixedEnd = p;
  p = WriteCulledSection(state, p, buffer);
  b->culledEnd = p;
  b->split = 0;
  ListWriter w = PassWriter(p, buffer);
  w.Put(kNodeListSectionEnd);

  // Entries whose key passes the split threshold start the list's second part.
  const auto put_entry = [&] {
    if (b->split == 0 && !(entry()->value < SplitThreshold()) && w.Put(kNodeListSplit)) {
      b->split = w.p;
      w.Put({kNodeListMode, 1, kNodeListEntriesBegin});
    }
    w.Put(uint16_t(e));
    ++e;
  };
  const auto more_entries = [&] { return entries != 0 && e < 0x8000 && entry()->slot != 0; };

  int32_t previous_kind = -1;
  const int32_t count = GetOrderedNodeRefCount(header);
  for (int32_t r = 0; r < count; ++r) {
    const uint32_t ref = GetOrderedNodeRef(header, uint32_t(r)), node = RefNode(header, ref);
    const int32_t kind = Node(node)->kind;
    if (previous_kind == 1 && kind != 1) w.p = WriteRestoreSection(state, w.p, buffer);
    const float key = Node(node)->orderKey;
    if (more_entries() && key > entry()->value) {
      w.Put({kNodeListMode, 1, kNodeListEntriesBegin});
      while (more_entries() && entry()->value < key) put_entry();
      w.Put({kNodeListMode, 0, kNodeListEntriesEnd, 0, kNodeListSectionEnd});
    }
    previous_kind = kind;
    w.p = WriteNodeCellRuns(state, w.p, cursor, node, ref, buffer);
  }
  if (more_entries()) {
    w.Put({kNodeListMode, 1, kNodeListEntriesBegin});
    while (more_entries()) put_entry();
  }
  if (b->split == 0) b->split = w.p < w.last ? w.p : w.last;
  w.End();
}

void BuildMaskedPassList(uint32_t state, uint32_t view, uint32_t pass) {
  auto s = State(state);
  s->view = view;
  const uint32_t header = s->header;
  const uint32_t buffer = PassBufferOf(state, pass & 3);
  ListWriter w = PassWriter(buffer, buffer);
  w.Put({kNodeListMode, 0, kNodeListSectionEnd});
  const uint32_t shift = pass % 64;
  const uint32_t mask = shift >= 32 ? 0 : 1u << shift;
  const int32_t count = GetOrderedNodeRefCount(header);
  const FrustumSphereTest test = ViewTest(view);
  for (int32_t r = 0; r < count; ++r) {
    const uint32_t ref = GetOrderedNodeRef(header, uint32_t(r));
    if ((GuestRef<NodeRef>(ref)->passMask & mask) == 0) continue;
    const uint32_t node = RefNode(header, ref);
    w.Put({kNodeListNode, RefIndex(ref)});
    SphereBatch batch(test, node, [&](const uint16_t* run, uint32_t n) { w.PutRun(run, n); });
    batch.AddSpan(0, Node(node)->elementCount);
    batch.Flush();
  }
  w.End();
}

}  // namespace game
