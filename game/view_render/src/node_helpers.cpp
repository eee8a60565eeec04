/*
 * Supplies small calculations for nodes and their labels: a value is turned into four blend
 * weights, a record into a mirrored pair of hinge matrices, and laid-out text into rectangles. The
 * colour ramp reads its thresholds and slopes from memory that the two Write routines fill, so
 * those must run before it. The text step calls its two layout routines by address, which relies
 * on RegisterNodeHelperRoutines having added them.
 */
#include "game/view_render/node_helpers.h"

#include <cmath>

#include "game/cameras/rotations.h"
#include "game/front_end/text_layout.h"
#include "game/math/math.h"
#include "game/render_queue/text_labels.h"
#include "game/support/guest.h"
#include "game/support/stack_frame.h"
#include "game/view_render/node_parts.h"
#include "game/view_render/part_animators.h"
#include "game/math/math_data.h"

namespace game {

namespace {

float RampConstant(uint32_t address) { return Load<float>(address); }

// Rotation, then translation, then the parent: the hinge is built in local space and carried into
// the parent's space last. The matrix is both input and output throughout.
void HingeMatrix(uint32_t m, float a, float b, float c, uint32_t translation, uint32_t parent) {
  BuildRotationFromAngles(m, a, b, c);
  TranslateMatrix(m, m, Load<float>(translation), Load<float>(translation + 4), Load<float>(translation + 8));
  MultiplyMatrix4x4(m, m, parent);
}

}  // namespace

// The magnitude of x selects a band, and neighbouring weights cross over inside it. With the
// thresholds and slopes written below, 0.375 gives v = 4 * 0.125 = 0.5, so the third weight is
// 0.5, the second is one and the first is the ramp top less 0.5. The sign of x is ignored.
void ColourFromValue(uint32_t, uint32_t destination, float x) {
  if (destination == 0) return;
  const float a = std::fabs(x);
  const float u = RampConstant(kImageOne), z = RampConstant(kImageZero), k = RampConstant(kColourRampTop);
  const float lower = float(Load<double>(kAnimatorLowerClamp)), upper = float(Load<double>(kAnimatorUpperClamp));
  // Replaces a value below zero with the lower clamp and one above one with the upper clamp.
  const auto clamp = [&](float y) {
    const float lo = y >= 0.0f ? y : lower;
    return u - lo >= 0.0f ? lo : upper;
  };
  const float t0 = RampConstant(kColourThreshold0), t1 = RampConstant(kColourThreshold1), t2 = RampConstant(kColourThreshold2),
              t3 = RampConstant(kColourThreshold3);
  float c[4];
  if (a < t0) {
    c[0] = u, c[1] = u, c[2] = z, c[3] = z;
  } else if (a < t1) {
    const float v = RampConstant(kColourSlope1) * float(a - t0);
    c[0] = clamp(k - v), c[1] = u, c[2] = clamp(v), c[3] = z;
  } else if (a < t2) {
    c[0] = z, c[1] = u, c[2] = u, c[3] = z;
  } else if (a < t3) {
    const float v = RampConstant(kColourSlope2) * float(a - t2);
    c[0] = z, c[1] = clamp(k - v), c[2] = clamp(k - v), c[3] = clamp(v);
  } else {
    // Also a NaN value, which no threshold test lets through.
    c[0] = z, c[1] = z, c[2] = z, c[3] = u;
  }
  for (uint32_t i = 0; i < 4; ++i) Store<float>(destination + 4 * i, c[i]);
}

void SetHalfColours(uint32_t node, uint32_t half) {
  ColourFromValue(0, half + 3856, Load<float>(node + 8176));
  ColourFromValue(0, half + 3872, Load<float>(node + 8180));
}

void BuildHingeMatrices(uint32_t record, uint32_t half) {
  // Keeping 26 bits means the product with 64 fits in 32 bits, so the address offset cannot wrap.
  const uint32_t index = Load<uint32_t>(record + 64) & 0x03FFFFFF;
  // Set-up refuses such records; one made by hand addresses no matrix.
  if (index >= kNodeMatrixCount) return;
  const uint32_t parent = half + 64 * index;
  const float a = Load<float>(record + 16) + Load<float>(record + 20);
  const float b = Load<float>(record + 24), c = Load<float>(record + 28);
  HingeMatrix(half + 896, a, b, c, record + 32, parent);
  // The second hinge shares the first angle but negates the other two and takes its own
  // translation from +48. The pair lands in matrices 14 and 15 of the half.
  HingeMatrix(half + 960, a, -b, -c, record + 48, parent);
}

void LayoutTextRects(uint32_t a, uint32_t text, uint32_t b) {
  GuestStackFrame frame;
  const uint32_t buffer = frame.Allocate(kTextLayoutBufferBytes);
  const uint32_t rects = frame.Allocate(8 * kTextRectLimit);
  // The count is zeroed first, so a layout that writes nothing yields no rectangles.
  Store<uint32_t>(buffer + kTextLayoutBoxCount, 0);
  CallGuest(rex::HostRoutineAddress<&LayoutFrontEndText>(), text, 1u, buffer, kTextLayoutBufferBytes);
  uint32_t n = Load<uint32_t>(buffer + kTextLayoutBoxCount);
  // The buffer holds 63 boxes: a larger count is not read past them.
  if (n > kTextRectLimit) n = kTextRectLimit;
  for (uint32_t i = 0; i < n; ++i) {
    const uint32_t box = buffer + kTextLayoutBoxes + kTextLayoutBoxBytes * i;
    const uint16_t x0 = Load<uint16_t>(box), y0 = Load<uint16_t>(box + 2);
    const uint16_t x1 = Load<uint16_t>(box + 4), y1 = Load<uint16_t>(box + 6);
    Store<int16_t>(rects + 8 * i, int16_t(x0));
    Store<int16_t>(rects + 8 * i + 2, int16_t(y0));
    // Boxes hold two corners, while rectangles hold a corner and a size: (10, 20, 50, 36) becomes
    // 10, 20, 40, 16.
    Store<int16_t>(rects + 8 * i + 4, int16_t(x1 - x0));
    Store<int16_t>(rects + 8 * i + 6, int16_t(y1 - y0));
  }
  CallGuest(rex::HostRoutineAddress<&LayoutTextLabelAt>(), a, b, rects, n & 0xFFFF);
}

void RegisterNodeHelperRoutines(rex::FunctionTableBuilder& builder) {
  builder.Add(rex::HostRoutineAddress<&LayoutFrontEndText>(), &rex::GuestAdapter<&LayoutFrontEndText>);
  builder.Add(rex::HostRoutineAddress<&LayoutTextLabelAt>(), &rex::GuestAdapter<&LayoutTextLabelAt>);
}

void WriteColourRampImageData() {
  Store<float>(kColourThreshold0, 0.25f);
  Store<float>(kColourThreshold1, 0.5f);
  Store<float>(kColourThreshold2, 0.75f);
  Store<float>(kColourThreshold3, 1.0f);
}

// A slope of 4 matches the threshold spacing of 0.25, so a weight covers the whole range from zero
// to one across its band. Changing a threshold means changing the slope with it.
void WriteColourSlopes() {
  Store<float>(kColourSlope2, 4.0f);
  Store<float>(kColourSlope1, 4.0f);
}

}  // namespace game
