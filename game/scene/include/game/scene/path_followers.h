// The render side's path follower set: 256 follower slots (placed
// transforms of scene objects), a pool of 128 path animators (small rigid
// bodies that drive the slots of kind 0) and a table of 17 node records.
// Every record lives in guest memory, big-endian. No locks: the set's users
// call it from one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/math/math.h"
#include "game/support/data_area.h"
#include "game/support/guest.h"

namespace rex {
class FunctionTableBuilder;
}

namespace game {

// --- Records ------------------------------------------------------------------

inline constexpr uint32_t kFollowerSlotCount = 256;
inline constexpr uint32_t kFollowerKinds = 5;
inline constexpr uint32_t kFollowerNodeCount = 17;
inline constexpr uint32_t kPathAnimatorCount = 128;

struct FollowerValuePair {
  be<float> value;
  be<uint32_t> word;
};
static_assert(sizeof(FollowerValuePair) == 8);

struct PathFollowerSet {
  be<uint32_t> classTable;
  uint8_t unused4[12];
  be<uint32_t> source;       // the course PathObject; 0 when none
  be<uint32_t> nodeRecords;  // 17 FollowerNodeRecord
  be<uint32_t> nodeStates;   // 17 FollowerNodeState
  be<uint32_t> word28;
  be<int32_t> slotCount;                   // slots in use: the next slot index
  be<int32_t> kindCounts[kFollowerKinds];  // kind 0's is also the next animator index
  be<uint32_t> slots;                      // 256 FollowerSlot
  be<float> k1;
  be<float> k2;
  uint8_t unused68[364];
  be<uint32_t> pool;         // the PathAnimatorPool; 0 when none
  be<int32_t> loopLength;    // the source path's loop length
  be<int32_t> recordCount;   // node records added since the creation
  be<uint32_t> word444;
  FollowerValuePair tableA[kFollowerNodeCount];
  FollowerValuePair tableB[kFollowerNodeCount];
  FollowerValuePair tableC[kFollowerNodeCount];
  uint8_t unused856[8];
};
static_assert(offsetof(PathFollowerSet, source) == 16);
static_assert(offsetof(PathFollowerSet, slotCount) == 32);
static_assert(offsetof(PathFollowerSet, kindCounts) == 36);
static_assert(offsetof(PathFollowerSet, slots) == 56);
static_assert(offsetof(PathFollowerSet, k2) == 64);
static_assert(offsetof(PathFollowerSet, pool) == 432);
static_assert(offsetof(PathFollowerSet, word444) == 444);
static_assert(offsetof(PathFollowerSet, tableA) == 448);
static_assert(offsetof(PathFollowerSet, tableB) == 584);
static_assert(offsetof(PathFollowerSet, tableC) == 720);
inline constexpr uint32_t kPathFollowerSetBytes = 864;
static_assert(sizeof(PathFollowerSet) == kPathFollowerSetBytes);

// A copy of the record the node creation passes in; only its count is read.
struct FollowerNodeRecord {
  be<int32_t> count;  // 1 to 16 when added; 0 after clearing
  be<float> a[3];
  be<float> elements[16];  // eight 8-byte elements; the first four are cleared
  be<float> b[4];
  uint8_t unused96[16];
};
static_assert(offsetof(FollowerNodeRecord, elements) == 16);
static_assert(offsetof(FollowerNodeRecord, b) == 80);
static_assert(sizeof(FollowerNodeRecord) == 112);

struct FollowerNodeState {
  be<int32_t> first;   // -1 after creation
  be<int32_t> second;  // -1 after creation
  be<int32_t> word;
  be<float> value;
  be<float> rest[13];
};
static_assert(sizeof(FollowerNodeState) == 68);

struct FollowerSlot {
  be<int32_t> kind;     // 0 to 4
  be<int32_t> ordinal;  // the kind's counter when added; kind 0: the animator index
  be<int32_t> word8;    // 1 from the set's creation on
  be<float> nearestPoint;
  be<float> added[4];   // the added position after the input scale, (x', y', z', C1)
  be<float> angles[3];
  uint8_t unused44[4];
  Matrix4x4 matrix;
  be<float> position[4];
};
static_assert(offsetof(FollowerSlot, added) == 16);
static_assert(offsetof(FollowerSlot, angles) == 32);
static_assert(offsetof(FollowerSlot, matrix) == 48);
static_assert(offsetof(FollowerSlot, position) == 112);
static_assert(sizeof(FollowerSlot) == 128);

struct PathAnimatorPool {
  be<uint32_t> classTable;
  be<int32_t> count;
  be<uint32_t> owner;    // the set's per-kind counters
  be<uint32_t> entries;  // behind a 16-byte header holding the count; 0 when none
  be<uint32_t> course;   // the PathObject last handed to the animators
};
static_assert(sizeof(PathAnimatorPool) == 20);

// The rigid body: PathAnimatorBody is offsets 0 to 463, PathAnimator adds the rest.
struct PathAnimator {
  be<uint32_t> classTable;
  uint8_t unused4[12];
  be<float> mass;
  uint8_t unused20[12];
  Matrix4x4 inertia;
  Matrix4x4 inverseInertia;
  be<float> position[4];
  Quaternion orientation;
  be<float> momentum[4];
  be<float> angularMomentum[4];
  be<float> inverseMass;
  uint8_t unused228[12];
  be<float> velocity[4];
  Matrix4x4 worldInverseInertia;
  Matrix4x4 rotation;
  be<float> angularVelocity[4];
  be<float> force[4];
  be<float> torque[4];
  be<float> gravity;
  uint8_t unused436[12];
  be<float> reference[4];  // the blocking test's reference point
  be<float> forceSum[3];
  uint8_t unused476[4];
  be<float> torqueSum[3];
  uint8_t unused492[4];
  be<float> pivotHeight;
  be<uint32_t> word500;
  be<uint32_t> blocked;
  uint8_t unused508[4];
  be<float> probes[5][4];  // body coordinates: (0, c, 0), (a, 0, b), (b, 0, b), (b, 0, a), (a, 0, a)
  be<uint32_t> course;
  uint8_t hits[284];  // the blocking test's area hit list
  be<uint32_t> word880;
  be<uint32_t> word884;
  uint8_t unused888[8];
};
static_assert(offsetof(PathAnimator, mass) == 16);
static_assert(offsetof(PathAnimator, inverseInertia) == 96);
static_assert(offsetof(PathAnimator, position) == 160);
static_assert(offsetof(PathAnimator, orientation) == 176);
static_assert(offsetof(PathAnimator, inverseMass) == 224);
static_assert(offsetof(PathAnimator, velocity) == 240);
static_assert(offsetof(PathAnimator, worldInverseInertia) == 256);
static_assert(offsetof(PathAnimator, rotation) == 320);
static_assert(offsetof(PathAnimator, angularVelocity) == 384);
static_assert(offsetof(PathAnimator, gravity) == 432);
static_assert(offsetof(PathAnimator, reference) == 448);
static_assert(offsetof(PathAnimator, forceSum) == 464);
static_assert(offsetof(PathAnimator, torqueSum) == 480);
static_assert(offsetof(PathAnimator, pivotHeight) == 496);
static_assert(offsetof(PathAnimator, blocked) == 504);
static_assert(offsetof(PathAnimator, probes) == 512);
static_assert(offsetof(PathAnimator, course) == 592);
static_assert(offsetof(PathAnimator, hits) == 596);
static_assert(offsetof(PathAnimator, word880) == 880);
static_assert(sizeof(PathAnimator) == 896);

struct PathAnimatorPoolEntry {
  be<uint32_t> word0;  // 0 once placed
  be<uint32_t> word4;  // 1 once placed
  uint8_t unused8[8];
  PathAnimator animator;
};
static_assert(offsetof(PathAnimatorPoolEntry, animator) == 16);
static_assert(sizeof(PathAnimatorPoolEntry) == 912);

// A colour patch of the scene's wide area tree: a triangle or a parallelogram
// in the x-z plane with a colour at three corners. The record may be longer.
struct ColourPatch {
  be<uint32_t> flags;  // bit 0: a parallelogram, else a triangle
  be<float> originX;
  uint8_t unused8[4];
  be<float> originZ;
  be<float> edge1X, edge1Z;
  be<float> edge2X, edge2Z;
  uint8_t colours[3][4];  // origin, origin + edge 1, origin + edge 2: components 0, 1, 2, alpha
};
static_assert(offsetof(ColourPatch, originZ) == 12);
static_assert(offsetof(ColourPatch, edge1X) == 16);
static_assert(offsetof(ColourPatch, edge2Z) == 28);
static_assert(offsetof(ColourPatch, colours) == 32);
static_assert(sizeof(ColourPatch) == 44);
// Room of the colour sample's candidate list.
inline constexpr uint32_t kColourPatchCandidates = 66;

// --- Our constants in the image's read-only data --------------------------------
inline constexpr uint32_t kPathFollowerImageData = kSceneImageData + 0xD40;
inline constexpr uint32_t kFollowerClear = kPathFollowerImageData + 0x00;          // C0
inline constexpr uint32_t kFollowerUnit = kPathFollowerImageData + 0x04;           // C1
inline constexpr uint32_t kFollowerSetK1 = kPathFollowerImageData + 0x08;          // K1
inline constexpr uint32_t kFollowerSetK2 = kPathFollowerImageData + 0x0C;          // K2
inline constexpr uint32_t kFollowerPositionScale = kPathFollowerImageData + 0x10;  // S
inline constexpr uint32_t kFollowerSlotInputScale = kPathFollowerImageData + 0x14;     // P
inline constexpr uint32_t kAnimatorHalfAngle = kPathFollowerImageData + 0x18;      // k
inline constexpr uint32_t kAnimatorFullTurn = kPathFollowerImageData + 0x1C;
inline constexpr uint32_t kAnimatorInverseTurn = kPathFollowerImageData + 0x20;
inline constexpr uint32_t kAnimatorPivotHeight = kPathFollowerImageData + 0x24;
inline constexpr uint32_t kAnimatorGravity = kPathFollowerImageData + 0x28;
inline constexpr uint32_t kAnimatorProbeA = kPathFollowerImageData + 0x2C;
inline constexpr uint32_t kAnimatorProbeB = kPathFollowerImageData + 0x30;
inline constexpr uint32_t kAnimatorProbeC = kPathFollowerImageData + 0x34;
// The colour sample: the lower bound of patch coordinates (E1), the bound of
// a triangle's coordinate sum (E2), the starting outside distance (E3) and the
// scale of a byte sum to a colour component (Q).
inline constexpr uint32_t kColourPatchLowerBound = kPathFollowerImageData + 0x40;
inline constexpr uint32_t kColourPatchSumBound = kPathFollowerImageData + 0x44;
inline constexpr uint32_t kColourPatchFarDistance = kPathFollowerImageData + 0x48;
inline constexpr uint32_t kColourPatchByteScale = kPathFollowerImageData + 0x4C;
// The animator step: the two contact speed thresholds, the linear drag, the
// normal impulse factor, the friction factors (tangent, linear, angular), the
// angular impulse factor, the angular momentum damping and the blocking
// test's solver margin.
inline constexpr uint32_t kAnimatorContactThresholdA = kPathFollowerImageData + 0x50;
inline constexpr uint32_t kAnimatorContactThresholdB = kPathFollowerImageData + 0x54;
inline constexpr uint32_t kAnimatorDrag = kPathFollowerImageData + 0x58;
inline constexpr uint32_t kAnimatorRestitution = kPathFollowerImageData + 0x5C;
inline constexpr uint32_t kAnimatorFriction = kPathFollowerImageData + 0x60;
inline constexpr uint32_t kAnimatorFrictionLinear = kPathFollowerImageData + 0x64;
inline constexpr uint32_t kAnimatorFrictionAngular = kPathFollowerImageData + 0x68;
inline constexpr uint32_t kAnimatorAngularImpulse = kPathFollowerImageData + 0x6C;
inline constexpr uint32_t kAnimatorAngularDamping = kPathFollowerImageData + 0x70;
inline constexpr uint32_t kAnimatorBlockMargin = kPathFollowerImageData + 0x74;
inline constexpr uint32_t kPathFollowerImageDataEnd = kPathFollowerImageData + 0x80;

// Writes the stand-in values of the constants above.
void WritePathFollowerImageData();
// The class tables of the set, the pool and the two animator classes
// (routine addresses: written always).
void WritePathFollowerClassTables();
void RegisterPathFollowerRoutines(rex::FunctionTableBuilder& builder);
uint32_t PathFollowerSetClassTable();
uint32_t PathAnimatorPoolClassTable();
uint32_t PathAnimatorClassTable();
uint32_t PathAnimatorBodyClassTable();

// --- The set --------------------------------------------------------------------

// Stores the class table over a zeroed object; returns the set.
uint32_t ConstructPathFollowerSet(uint32_t set);
// The deleting destructor: frees only the object (bit 0 of flags); returns set.
uint32_t DestroyPathFollowerSet(uint32_t set, uint32_t flags);
// Allocates and initialises the contents; contents still held are freed first.
void CreatePathFollowerSet(uint32_t set);
// Frees the contents; the object stays. Twice frees nothing the second time.
void ReleasePathFollowerSet(uint32_t set);
// Binds the course path (0 unbinds, keeping the loop length and the pool's path);
// the bind and the clear are also named PathFollowerSetOpA and PathFollowerSetOpB.
void SetPathFollowerSource(uint32_t set, uint32_t path);
void ClearPathFollowerSource(uint32_t set);
// Copies a node record (count 1 to 16) into record `index` (below 17); 1 when
// added, 0 when rejected with nothing changed.
uint32_t AddFollowerNodeRecord(uint32_t set, uint32_t index, uint32_t record, int32_t word, float value);
void ResetFollowerNodeRecords(uint32_t set);

// --- The follower slots ------------------------------------------------------------

// Adds a slot of `kind` (0 to 4) at the position (x, y, z) times the input
// scale, turned Rx(a) Ry(b) Rz(c); a kind-0 slot takes the next animator.
// Returns the slot index, or -1 for another kind, with no set contents, or
// when the 256 slots (or, for kind 0, the 128 animators) are used.
int32_t AddFollowerSlot(uint32_t set, int32_t kind, float x, float y, float z, float a, float b, float c);
// Gives slot n a new position and rotation (kind 0: the animator's pose).
// An index never handed out is ignored, as in the three below.
void UpdateFollowerSlot(uint32_t set, int32_t n, float x, float y, float z, float a, float b, float c);
// UpdateFollowerSlot with the slot's stored position and angles.
void RefreshFollowerSlot(uint32_t set, int32_t n);
// Copy the slot's position (16 bytes) or matrix (64 bytes) to out; return
// the slot's word at 8, or -1 without copying.
int32_t GetFollowerSlotPosition(uint32_t set, uint32_t out, int32_t n);
int32_t GetFollowerSlotMatrix(uint32_t set, uint32_t out, int32_t n);

// --- The animator pool ------------------------------------------------------------

void InitPathAnimatorPool(uint32_t pool, int32_t count, uint32_t owner);
void SetPathAnimatorPoolCourse(uint32_t pool, uint32_t path);
void PlacePathAnimator(uint32_t pool, uint32_t index, float x, float y, float z, float a, float b, float c);
// position: 16 bytes, matrix: 64 bytes, both 16-byte aligned.
void GetPathAnimatorPose(uint32_t pool, uint32_t index, uint32_t position, uint32_t matrix);
uint32_t DestroyPathAnimatorPool(uint32_t pool, uint32_t flags);
void ClearPathAnimatorPool(uint32_t pool);
// flags bit 1: a whole array (count 16 bytes before); bit 0: free the memory.
void DestroyPathAnimatorPoolEntries(uint32_t entries, uint32_t flags);

// --- The animators ------------------------------------------------------------------

void InitPathAnimator(uint32_t animator);
void ResetPathAnimatorBody(uint32_t animator);
void ResetPathAnimator(uint32_t animator);
// Velocity, world inverse inertia (from the previous rotation), angular
// velocity; then the quaternion normalised and the rotation rebuilt
// (ZaredautePathAnimatorState elsewhere).
void RecomputePathAnimatorState(uint32_t animator);
void SetPathAnimatorRotationX(uint32_t animator, float angle);
void SetPathAnimatorRotationY(uint32_t animator, float angle);
void SetPathAnimatorRotationZ(uint32_t animator, float angle);
void SetPathAnimatorCourse(uint32_t animator, uint32_t course);
uint32_t DestroyPathAnimator(uint32_t animator, uint32_t flags);
uint32_t DestroyPathAnimatorBody(uint32_t animator, uint32_t flags);
// The rotation matrix of a quaternion (x, y, z, w), not normalised.
void QuaternionToMatrix4x4(uint32_t matrix, uint32_t quaternion);

// --- The animator step (class slot 2) -------------------------------------------------

// Prepares force and torque (with gravity), rests sunken probes on the course
// ground under the pivot with contact impulses, applies drag, and stops the
// body when the course area map blocks it.
void StepPathAnimator(uint32_t animator);
// The ground height under (x, z) of the animator's course; its normal to
// `normal` (three floats). No ground: 0 and (0, 1, 0).
float QueryPathAnimatorGround(uint32_t animator, float x, float z, uint32_t normal);
// An impulse at a contact: the contact point's velocity, the ground normal
// and the lever from the pivot (guest vectors).
void ApplyContactImpulse(uint32_t animator, uint32_t pointVelocity, uint32_t normal, uint32_t lever);
// 1 when the course area map blocks the move from the reference point to the position.
uint32_t IsPathAnimatorBlocked(uint32_t animator);
void StopPathAnimatorIfBlocked(uint32_t animator);

// --- Surface colour --------------------------------------------------------------------

// The colour of the ground under `position` (four floats; x and z are used)
// from the colour patches of `map`'s tree at +24 (a SceneTreePair): the
// three components pulled from C1 to the patch colour by its alpha, and C1;
// (C1, C1, C1, C1) where no patch lies under the position. Four floats to
// `result`. The view frame calls it StepPathFollower.
void SampleSurfaceColour(uint32_t result, uint32_t map, uint32_t selector, uint32_t position);

}  // namespace game
