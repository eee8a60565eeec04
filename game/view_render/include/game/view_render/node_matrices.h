// The matrices of view nodes that are built into a node's write half every
// frame: the three matrices of each corner of a corner node, the two shear
// matrices of a ViewNodeB (the node rotation is view_transforms.h's), the mirrored translation rows of the hinge animators, and the
// point-and-direction kernel of the emitter records. Matrices are 4 x 4
// f32 rows at 16-byte boundaries in guest memory (row vectors, translation
// in row 3). Render thread.
#pragma once

#include <cstdint>

namespace game {

// Node fields the matrices read (offsets from the node).
inline constexpr uint32_t kViewNodeHalfBytes = 3984;
inline constexpr uint32_t kViewNodeFirstHalf = 16;      // the write half when the selector is 0
inline constexpr uint32_t kViewNodeCornerPoints = 8048; // four points, 16 bytes apart
inline constexpr uint32_t kViewNodeCornerAngles = 8112; // four angle triples (x and y read)
inline constexpr uint32_t kViewNodeHalfSelector = 8273; // u8 h
inline constexpr uint32_t kViewNodeRestCorners = 8368;  // ViewNodeA and derived
inline constexpr uint32_t kViewNodeBPivot1 = 8432;
inline constexpr uint32_t kViewNodeBPivot0 = 8448;
inline constexpr uint32_t kViewNodeBShearScale = 8464;

// The write half: node + 16 + 3984 h.
uint32_t NodeWriteHalf(uint32_t node);

// Ma = RotA(R.x) RotB(R.y) T(P) Base, Mb = RotB(R.y) T(P) Base,
// Mc = T(P) Base, with Base the write half's base matrix. Other code names
// it BuildTwoAxisJoint (Ma the last matrix, Mb the middle one, Mc the frame;
// RotA about x by the first angle, RotB about y by the second).
void BuildCornerMatricesA(uint32_t node, uint32_t point, uint32_t rest, uint32_t angles, uint32_t ma, uint32_t mb,
                          uint32_t mc);
// Ma = Mc = T(P) Base, Mb = RotA(R.x) T(P) Base; R.y is not read. Other
// code names it BuildOneAxisJoint (Ma the frame, Mb the rotated matrix, Mc
// the copy).
void BuildCornerMatricesB(uint32_t node, uint32_t point, uint32_t rest, uint32_t angles, uint32_t ma, uint32_t mb,
                          uint32_t mc);
// The four corners' matrices into the half: corners 1 and 0 with two
// rotations, 3 and 2 with one. Also named BuildNodeCornerMatrices.
void UpdateNodeJoints(uint32_t node, uint32_t half);
// ViewNodeB's shear pair at half +896 and +960: a shear of x by y through
// the corner's rise over its rest position, about the pivot, then Base.
void BuildNodeBMatrices(uint32_t node, uint32_t half);
// block+32 = (x, y, z, 1), block+48 = (-x, y, z, 1).
void SetMirroredPointRows(uint32_t block, float x, float y, float z);
// out+0 = p through M; out+32 = d through M's rotation rows, normalised (a
// zero result is left as it is). Other code names it TransformEmitterPose.
void TransformNormaliseKernel(uint32_t out, uint32_t point, uint32_t direction, uint32_t matrix);

}  // namespace game
