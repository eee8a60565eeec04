// The course line as race set-up builds it from the course data: path points,
// course spans, a height profile table and two surface grids, set up on
// CourseLine (and, when the input asks, as line 1 too). Then every question
// the car code, the cameras and the trackers ask of it: wraps, point reads,
// nearest points and windows, profile heights, sampled and interpolated
// points, the path frame, the course surface queries, the vector ahead, and a
// course tracker placed on the line and driven along it.
// Input: a flags byte (bit 0: line 1 as well, on the same point block; bit 1:
// the mode word), the sizes of the point, span, profile and grid A blocks (16
// bits each), then the blocks in that order and grid B as the rest. Every
// block lies between guard bands; the grids end where the two stretches of
// the guest space end (their builds check against the guest space), and the
// profile table reads as zeros for every row a 16-bit row number can name.
#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <vector>

#include "course_fuzz.h"
#include "fuzz_support.h"
#include "game/course/course_tracker.h"
#include "game/course/path_object.h"

namespace {

constexpr uint32_t kPoints = 0x42000000;
constexpr uint32_t kSpans = 0x43000000;
constexpr uint32_t kProfile = 0x44000000;
constexpr uint32_t kProfileRoom = 0x10000 * sizeof(game::CourseProfileRow);
constexpr uint32_t kTracker = 0x41000000;
constexpr uint32_t kOffsets = 0x41000400;  // corner offsets a at +0, b at +16
constexpr uint32_t kOut = 0x41000500;      // results: three floats, two halves, a normal
constexpr uint32_t kAhead = 0x41000540;
// Bounded shares of a long loop keep each run short.
constexpr int32_t kMaxPlaces = 6;
constexpr int kTrackerMoves = 6;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInfinity = std::numeric_limits<float>::infinity();

struct Place {
  float x, z, height;
};

// The point's place as the course data gives it.
Place PointPlace(int32_t index) {
  const auto& p = *game::GuestRef<game::PathPoint>(kPoints + uint32_t(index) * game::kPathPointSize);
  return {p.x, p.z, p.height};
}

void AskLine(uint32_t path, int32_t line, const std::vector<Place>& places) {
  using namespace game;
  const int32_t n = GuestRef<PathObject>(path)->loopCount;
  const float distances[] = {0.0f, 0.5f, float(n) - 0.5f, float(n), -1.0f, 1e30f, kNaN, -kInfinity};
  for (float d : distances) {
    for (float lateral : {-40.0f, 0.0f, 10.5f, 40.0f, kNaN}) {
      (void)GetPathProfileHeight(path, lateral, d, line);
      InterpolatePathValue(path, lateral, d, kOut, kOut + 4, kOut + 8, line);
    }
    SamplePathLine(path, d, kOut, kOut + 4, kOut + 8, line);
  }
  for (const Place& p : places) {
    (void)GetCourseHeightAt(path, p.x, p.z, line);
    (void)LocateOnCourseSurface(path, p.x, p.z, kOut + 20, line);
    (void)CourseSurfaceQueryOnLines(path, p.x, p.height, p.z, line);
    (void)CourseSurfaceQueryB(path, p.x, p.height, p.z, kOut + 20, line);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  vk8fuzz::WriteCourseImageData();
  const float offset_a[4] = {-1, 1, -1, 1}, offset_b[4] = {2, 2, -3, -3};
  for (uint32_t i = 0; i < 4; ++i) {
    rex::Store<float>(kOffsets + 4 * i, offset_a[i]);
    rex::Store<float>(kOffsets + 16 + 4 * i, offset_b[i]);
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  using namespace game;
  vk8fuzz::InputReader in(data, size);
  const uint8_t flags = in.U8();
  const uint16_t point_bytes = in.U16(), span_bytes = in.U16(), profile_bytes = in.U16(), grid_a_bytes = in.U16();
  const std::string_view point_block = in.Bytes(point_bytes), span_block = in.Bytes(span_bytes);
  const std::string_view profile_block = in.Bytes(profile_bytes), grid_a_block = in.Bytes(grid_a_bytes);
  const std::string_view grid_b_block = in.Rest();
  vk8fuzz::GuardedRange points(kPoints, point_block);
  vk8fuzz::GuardedRange spans(kSpans, span_block);
  vk8fuzz::GuardedRange profile(kProfile, profile_block, kProfileRoom);
  // An empty grid block is none: address 0, where a grid of no tables reads.
  std::optional<vk8fuzz::GuardedRange> grid_a, grid_b;
  if (!grid_a_block.empty()) grid_a.emplace(vk8fuzz::EndingAt(rex::kGuestHighRegionStart, grid_a_block.size()), grid_a_block);
  if (!grid_b_block.empty()) grid_b.emplace(vk8fuzz::EndingAt(0, grid_b_block.size()), grid_b_block);
  const uint32_t grid_a_address = grid_a ? grid_a->address() : 0;
  const uint32_t grid_b_address = grid_b ? grid_b->address() : 0;

  const uint32_t path = CourseLine.address();
  vk8fuzz::ZeroGuest(path, sizeof(PathObject));
  SetUpCourseLine(path, points.address(), points.size(), profile.address(), spans.address(), spans.size(),
                  grid_a_address, grid_b_address);
  // Line 1 has no size of its own: it is read with line 0's loop count, so
  // its block holds line 0's points (here the same block) and at least one.
  const bool second_line = (flags & 1) != 0 && points.size() >= kPathPointSize;
  if (second_line) {
    SetUpSecondPathLine(path, flags >> 1, 1, points.address(), profile.address(), grid_a_address, grid_b_address);
  }
  const int32_t n = CourseLine->loopCount;
  VK8_FUZZ_CHECK(n == int32_t(points.size() / kPathPointSize) - 1 && *CourseLoopCount == n);

  // Places: points of the loop, the halfway points between them, and some
  // no course has.
  std::vector<Place> places = {{0, 0, 0}, {1e30f, -1e30f, 0}, {kNaN, 0, kNaN}, {0, kInfinity, 0}};
  const int32_t stored = int32_t(points.size() / kPathPointSize);
  for (int32_t k = 0; k < std::min(stored, kMaxPlaces); ++k) {
    const int32_t i = int32_t(int64_t(k) * stored / std::min(stored, kMaxPlaces));
    const Place a = PointPlace(i), b = PointPlace(std::min(i + 1, stored - 1));
    places.push_back(a);
    places.push_back({0.5f * (a.x + b.x), 0.5f * (a.z + b.z), 0.5f * (a.height + b.height) + 1.0f});
  }

  // Wraps onto the loop.
  for (int32_t index : {0, 1, n - 1, n, -1, INT32_MIN, INT32_MAX}) {
    const int32_t wrapped = WrapPathPointIndex(path, index);
    VK8_FUZZ_CHECK(n < 1 ? wrapped == 0 : wrapped >= 0 && wrapped < n);
    (void)GetPathPointHeading(path, index);
    GetPathPointAttributes(path, index, kOut + 12, kOut + 14);
  }
  const float length = *CourseLoopLength;
  for (float d : {0.0f, 0.25f, length, length + 0.5f, -0.5f, -1e30f, 1e30f, 1e-30f, -1e-30f, kNaN, kInfinity}) {
    const float wrapped = WrapCourseDistanceValue(d);
    // A value just below the range gains one length and may round to the
    // length itself, as on the console.
    VK8_FUZZ_CHECK(!(length > 0) || !std::isfinite(d) || (wrapped >= 0.0f && wrapped <= length));
    (void)WrapPathPosition(path, d);
    (void)PathDeltaWrapped(path, d, 0.5f);
    (void)PathDeltaWrapped(path, 0.5f, d);
  }

  // Nearest points, over the loop and in windows.
  for (const Place& p : places) {
    const int32_t all = FindNearestPathPointAll(path, p.x, p.z);
    VK8_FUZZ_CHECK(all == 0 || (all > 0 && all < n));
    for (auto [first, last] : {std::pair{0, n - 1}, {n - 3, 2}, {5, 1}, {-7, 3}, {3, 3}, {INT32_MAX - 1, INT32_MIN}}) {
      for (int32_t found : {FindNearestPathPointSq(path, p.x, p.z, first, last),
                            FindNearestPathPoint(path, p.x, p.z, p.height, first, last)}) {
        VK8_FUZZ_CHECK(found == -1 || (found >= 0 && found < std::max(n, 1)));
      }
    }
    for (int32_t start : {0, n / 2, n + 3, -5}) {
      (void)FindNearestPathPointInWindow(path, start, p.x, p.z, start - 2);
      EvaluatePathFrame(path, p.x, p.z, start, kOut, kOut + 4);
    }
  }

  AskLine(path, 0, places);
  if (second_line) AskLine(path, 1, places);

  // A tracker placed at the first place on the loop, then driven through the
  // others.
  vk8fuzz::ZeroGuest(kTracker, sizeof(CourseTracker));
  const Place start = places[std::min<std::size_t>(4, places.size() - 1)];
  CourseTrackerResetOnLine(kTracker, start.x, start.height, start.z, 0.5f, kOffsets, kOffsets + 16, 0.0f, 0);
  UpdateCourseTracker(kTracker);
  for (int move = 0; move < kTrackerMoves; ++move) {
    const Place& p = places[(4 + std::size_t(move)) % places.size()];
    CourseTracker& t = *GuestRef<CourseTracker>(kTracker);
    t.x = p.x;
    t.z = p.z;
    t.heading = float(move) - 2.0f;
    UpdateCourseTracker(kTracker);
    Store<float>(kAhead, float(move) * 3.5f - 4.0f);
    CourseVectorAhead(kOut, kTracker, kAhead);
  }
  return 0;
}
