/*
 * Takes a state record into a node's fields and builds the matrices of the half being written from
 * them. SetViewNodeState fills the fields, and WriteNodeUpdateHalf later reads the option byte
 * among them to decide whether that half gets new matrices. The step functions move values that
 * last from one call to the next: the phase, the joint angles and the fade.
 */
#include "game/view_render/node_state.h"

#include <cmath>
#include <cstring>

#include "game/math/math_data.h"
#include "game/view_render/node_matrices.h"
#include "game/view_render/view_nodes.h"

namespace game {

namespace {

float Zero() { return Load<float>(kImageZero); }
float Unit() { return Load<float>(kImageOne); }

void SetVector(uint32_t at, float x, float y, float z, float w) {
  Store<float>(at, x);
  Store<float>(at + 4, y);
  Store<float>(at + 8, z);
  Store<float>(at + 12, w);
}

bool HasJoints(uint32_t node) { return Load<uint32_t>(node) != kViewNodeCClass; }

}  // namespace

// Only the sign of rate matters. A positive rate adds one fixed step and goes to the wrap value
// once the sum passes 1. Otherwise the phase drops to a multiple of the modulus, so 0.6 with a
// modulus of 0.25 becomes 0.5, and a result of zero or less is replaced by the floor value.
float StepNodePhase(float phase, float rate) {
  if (rate > 0.0f) {
    const float t = phase + kNodePhaseStep;
    return Unit() - t >= 0.0f ? t : kNodePhaseWrap;
  }
  const float d = phase - std::fmod(phase, kNodePhaseModulus);
  return d > 0.0f ? d : kNodePhaseFloor;
}

void SetViewNodeState(uint32_t node, uint32_t state) {
  auto s = GuestRef<ViewNodeStateRecord>(state);
  const float z = Zero(), u = Unit();
  SetVector(node + 8000, s->position[0], s->position[1], s->position[2], u);
  SetVector(node + 8016, s->angles[0], s->angles[1], s->angles[2], u);
  SetVector(node + 8032, z, z, z, u);
  const float p = s->valueP;
  Store<float>(node + kNodeValueP, p);
  Store<float>(node + kNodeValueP + 4, p);
  // The routine in slot 0 runs with the new position, angles and P pair in place, while the phase,
  // channel and option fields still hold the previous state.
  CallGuest(VirtualRoutine(node, 0), node, float(s->operationValue), p, p);
  Store<float>(node + kNodeValueQ, z);
  Store<float>(node + kNodeScaledValue, kNodeStateScale * p);
  const float rate = s->phaseRate;
  Store<float>(node + kNodeRateCopy, rate);
  // The phase is stepped from its old value and not copied from the record, so applying the same
  // state twice advances it twice.
  Store<float>(node + kNodePhase, StepNodePhase(Load<float>(node + kNodePhase), rate));
  Store<float>(node + kNodeValueS, s->valueS);
  Store<float>(node + kNodeChannelValue, s->channelValue);
  Store<uint16_t>(node + kNodeChannelIndex, s->channelIndex);
  Store<int8_t>(node + kNodeChannelEnable, s->channelEnable);
  Store<uint8_t>(node + kNodeOperationSelect, s->operationSelect != 0 ? 1 : 0);
  Store<uint8_t>(node + kNodeOptionByte, s->option);
  for (uint32_t i = 1; i <= 3; ++i) Store<uint8_t>(node + kNodeOptionByte + i, 0);
  Store<float>(node + kNodeFurtherFloats, z);
  Store<float>(node + kNodeFurtherFloats + 4, z);
  Store<float>(node + kNodeValueR, z);
  SetVector(node + kNodeExtraVector, z, s->extraY, z, u);
}

void WriteNodeUpdateHalf(uint32_t node) {
  const uint32_t half = NodeWriteHalf(node);
  const int8_t option = Load<int8_t>(node + kNodeOptionByte);
  // The byte is read signed: 0xFF is -1 and writes 1, 0 writes 2, and a positive option writes 0.
  // A negative option then returns, leaving the matrices in this half as they were.
  Store<uint8_t>(half + 3977, option < 0 ? 1 : option == 0 ? 2 : 0);
  if (option < 0) return;
  // The root must come before the joints, because the corner builders multiply by it.
  BuildNodeRootMatrix(node, half, 0);
  if (HasJoints(node)) UpdateNodeJoints(node, half);
}

void UpdateViewNodeFull(uint32_t node, uint32_t record) {
  ApplyNodeUpdateRecord(node, record);
  WriteNodeUpdateHalf(node);
}

void StepNodeJointAngles(uint32_t node, int32_t mode, float a, float b, float c) {
  for (uint32_t k = 0; k < 4; ++k) {
    std::memmove(GuestToHost(node + kViewNodeCornerPoints + 16 * k), GuestToHost(node + kViewNodeRestCorners + 16 * k),
                 16);
    const uint32_t angles = node + kViewNodeCornerAngles + 16 * k;
    if (mode < 2) Store<float>(angles + 4, a);
    // The first angle accumulates from call to call, while the second is replaced, and only in
    // modes below 2. In mode 0 with a = 0.3 and b = 0.1, angles of (1.0, 0.5) become (0.9, 0.3).
    Store<float>(angles, Load<float>(angles) - (mode < 2 ? b : c));
  }
}

void StepViewFade(uint32_t holder, int32_t n) {
  const uint32_t v_at = holder + 4;
  const float v = Load<float>(v_at);
  if (n < 1) {
    Store<float>(v_at, Zero());
  } else if (n <= 11) {
    const float t = v * kViewFadeFactor;
    // The factor is applied twice, but the floor is tested after the first: with a factor of 0.9,
    // v = 1 gives t = 0.9 and stores 0.81. A t below the floor ends the fade at exactly zero.
    Store<float>(v_at, t < kViewFadeFloor ? Zero() : kViewFadeFactor * t);
  } else {
    Store<float>(v_at, v * kViewDampFactor + kViewDampOffset);
  }
}

}  // namespace game
