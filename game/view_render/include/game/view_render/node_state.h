// The per-frame state of a view node: the state record the game side hands
// to a node list's UpdateViewNode and what the update writes from it. With
// the list's mode 0 SetViewNodeState copies the record's fields onto the
// node; with a mode set UpdateViewNodeFull copies the full update record
// (ApplyNodeUpdateRecord). Either way the update then writes the node's
// write half for listing: the display state from the node's option byte,
// the root matrix and, for the jointed classes, the joints; the hand-over
// makes that half the read half, so a node is listed and drawn from the
// frame after its first update. Also the joint-angle step of the jointed
// classes and the float channel's fade step (animator 2).
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/support/guest.h"

namespace game {

// The state record of mode 0 (the gaps are not read).
struct ViewNodeStateRecord {
  uint8_t option;            // +0
  uint8_t pad1;
  int8_t channelEnable;      // +2: above 0 enables the channel index
  uint8_t pad3;
  uint8_t operationSelect;   // +4: not 0 selects the drivers' second step
  uint8_t pad5[11];
  be<float> position[3];     // +16
  be<float> angles[3];       // +28
  uint8_t pad40[64];
  be<float> operationValue;  // +104: the node operation's first argument
  uint8_t pad108[40];
  be<float> valueP;          // +148
  uint8_t pad152[16];
  be<float> phaseRate;       // +168
  uint8_t pad172[52];
  be<float> valueS;          // +224
  be<float> channelValue;    // +228: the index channel's input
  uint8_t pad232[2];
  be<uint16_t> channelIndex; // +234: the float channel's input
  uint8_t pad236[12];
  be<float> extraY;          // +248
  uint8_t pad252[4];
};
static_assert(offsetof(ViewNodeStateRecord, channelEnable) == 2);
static_assert(offsetof(ViewNodeStateRecord, operationSelect) == 4);
static_assert(offsetof(ViewNodeStateRecord, position) == 16);
static_assert(offsetof(ViewNodeStateRecord, angles) == 28);
static_assert(offsetof(ViewNodeStateRecord, operationValue) == 104);
static_assert(offsetof(ViewNodeStateRecord, valueP) == 148);
static_assert(offsetof(ViewNodeStateRecord, phaseRate) == 168);
static_assert(offsetof(ViewNodeStateRecord, valueS) == 224);
static_assert(offsetof(ViewNodeStateRecord, channelValue) == 228);
static_assert(offsetof(ViewNodeStateRecord, channelIndex) == 234);
static_assert(offsetof(ViewNodeStateRecord, extraY) == 248);
static_assert(sizeof(ViewNodeStateRecord) == 256);

// Node fields the state record writes beyond ViewNode's named ones.
inline constexpr uint32_t kNodeValueP = 8176;       // two copies
inline constexpr uint32_t kNodeValueQ = 8184;
inline constexpr uint32_t kNodePhase = 8188;
inline constexpr uint32_t kNodeRateCopy = 8192;
inline constexpr uint32_t kNodeValueR = 8196;
inline constexpr uint32_t kNodeScaledValue = 8200;
inline constexpr uint32_t kNodeValueS = 8208;
inline constexpr uint32_t kNodeChannelValue = 8212;
inline constexpr uint32_t kNodeChannelIndex = 8216;  // u16
inline constexpr uint32_t kNodeChannelEnable = 8218; // s8
inline constexpr uint32_t kNodeOperationSelect = 8219;
inline constexpr uint32_t kNodeOptionByte = 8220;
inline constexpr uint32_t kNodeFurtherFloats = 8224;  // two
inline constexpr uint32_t kNodeExtraVector = 8240;

// Values by role. The scaled value is value P as it is; a positive phase
// rate climbs the phase over 30 frames and starts it again at 0; otherwise
// the phase falls to its whole part (0 for a phase below 1).
inline constexpr float kNodeStateScale = 1.0f;
inline constexpr float kNodePhaseStep = 1.0f / 30.0f;
inline constexpr float kNodePhaseWrap = 0.0f;
inline constexpr float kNodePhaseModulus = 1.0f;
inline constexpr float kNodePhaseFloor = 0.0f;
// The float channel's fade: each frame of a channel index from 1 to 11 the
// value takes f squared (f = 0.9) until it drops under the floor; an index
// of 12 or more eases it towards 1 (v = 0.9 v + 0.1).
inline constexpr float kViewFadeFactor = 0.9f;
inline constexpr float kViewFadeFloor = 0.01f;
inline constexpr float kViewDampFactor = 0.9f;
inline constexpr float kViewDampOffset = 0.1f;

// Mode 0 of UpdateViewNode: the record's fields onto the node, the node's
// operation 0 (class slot 0) with (+104, P, P) and the phase step.
void SetViewNodeState(uint32_t node, uint32_t state);
// The phase step of SetViewNodeState on its own.
float StepNodePhase(float phase, float rate);
// The update of a list with a mode set: the update record onto the node,
// then the write half for listing.
void UpdateViewNodeFull(uint32_t node, uint32_t record);
// The write half of the node's update: display state 1 for a negative
// option byte, 2 for 0, else 0 (drawn); unless hidden, the root matrix and,
// for the jointed classes, the joint matrices.
void WriteNodeUpdateHalf(uint32_t node);
// The jointed classes' joint step: joint offset k = joint extra vector k;
// below mode 2 the second angle = a and the first angle falls by b, else
// the first angle falls by c.
void StepNodeJointAngles(uint32_t node, int32_t mode, float a, float b, float c);
// Animator 2's step (the float channel) with channel index n (-1 when the
// channel is not enabled).
void StepViewFade(uint32_t holder, int32_t n);

}  // namespace game
