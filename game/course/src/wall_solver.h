// The wall contact solver's working storage for one call and its passes, in
// their fixed order: broad phase, corner poses, corner sweep and re-scan;
// wall-end test and settling; response, final placement, height step and
// outputs.
#pragma once

#include <array>
#include <cstdint>

#include "game/course/walls.h"
#include "walls_internal.h"

namespace game::walls_internal {

inline constexpr int32_t kSkipFlagRoom = 128;
inline constexpr uint16_t kNone = 0xFFFF;

// A box in some frame; a point on a boundary is inside.
struct Box {
  float minX, maxX, minZ, maxZ;
  // Both points beyond the same side, tested x low, x high, z high, z low.
  bool Rejects(Vec2 p, Vec2 q) const {
    return (p.x < minX && q.x < minX) || (p.x > maxX && q.x > maxX) || (p.z > maxZ && q.z > maxZ) ||
           (p.z < minZ && q.z < minZ);
  }
};

// The deepest crossing of a corner sweep.
struct CornerCrossing {
  bool found = false;
  uint16_t hit = kNone;
  uint16_t corner = kNone;
  Vec2 v{};        // from the end corner back to the crossing
  Vec2 pending{};  // v and the corner margin along it
};

class WallSolver {
 public:
  WallSolver(uint32_t list, uint32_t end, uint32_t start, float end_heading, float start_heading);

  int32_t hitCount() const { return n_; }
  // The passes; each returns false when the solver ends with no contact.
  bool BroadPhase();
  void PlaceCorners();
  void SweepAndRescan();
  bool WallEndTest();
  void Settle();
  void Respond();
  void PlaceFinally();
  struct Outputs {
    float correction[3];
    float normalPush[3];
    float contactAngle;
    float impact;
    uint32_t wallHit;  // the contact wall's hit
  };
  Outputs HeightAndOutputs() const;
  int32_t kind() const { return kind_; }

 private:
  // Rebuilds the skip flags of hits [first, n) against a box in the move
  // frame from `from` to `to` (the segment table gets world points).
  bool FlagAlongMove(Vec2 from, Vec2 to, int32_t first, bool turn_test, bool marker_rule);
  // Rebuilds every skip flag against the world-aligned box of half size R
  // about the corrected end position.
  void FlagAboutEnd();
  CornerCrossing SweepCorners(int32_t first, const Vec2* starts, const Vec2* ends) const;
  Vec2 World(int32_t i, int32_t k) const { return HitPoint(HitAt(list_, i), k); }
  Vec2 Corner(int32_t j) const { return corners_[j]; }
  Vec2 OffsetCorner(int32_t j) const { return {corners_[j].x + offset_.x, corners_[j].z + offset_.z}; }
  int32_t NextCorner(int32_t j) const { return (j + 1) % m_; }

  const CourseConstants& k_;
  const float zero_;
  uint32_t list_;
  int32_t n_;  // hits, at most 64
  bool flagged_;
  int32_t m_;  // corners, at most 16
  Vec2 offset_;
  float radius_;  // R
  std::array<Vec2, kContactShapeCorners> corners_;
  float endX_, endY_, endZ_, startX_, startY_, startZ_;
  float endHeading_, startHeading_;

  std::array<uint16_t, kSkipFlagRoom> skip_;
  std::array<Vec2, kAreaHitCapacity> seg0_, seg1_;
  // The corner tables: start corners, end corners and the working outline.
  std::array<Vec2, kContactShapeCorners> starts_, ends_, outline_;
  uint16_t kind_ = kNoWallContact;
  uint16_t contactHit_ = kNone;
  uint16_t contactCorner_ = kNone;
  bool passed_ = false;
  float bestCornerDepth_, bestWallEndDepth_;
  Vec2 correction_;
  Vec2 barePush_;
  Vec2 movedEnd_;  // A': the end position with the correction so far
  Vec2 wallEndPush_;
  Vec2 push_;  // the response push
  float pushAngle_ = 0;
};

}  // namespace game::walls_internal
