// The live item preview, called through its routine address as a screen's
// data calls it: the start-up count (release, create, translucent then
// opaque), the turntable's frame in order, the look record and the live
// edit's re-sends, the orbit viewer's inputs and sequence, the spin and its
// mirror, and the outside indexes that draw nothing. The render queue and
// 2D calls are recording fakes that keep what they were handed.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>

#include "front_end_screen_fixture.h"
#include "game/cameras/look_at.h"
#include "game/draw2d/layer_2d.h"
#include "game/cameras/player_view.h"
#include "game/front_end_screens/model_preview.h"
#include "game/math/math.h"
#include "game/math/math_data.h"
#include "game/view_render/view_projection.h"

namespace {

using fetest::FrontEndScreenTest;
using Calls = std::vector<std::string>;

constexpr uint32_t kModelId = 0x1234;
constexpr uint32_t kDrawContext = 0x40380000;  // holds the draw-context word
constexpr uint32_t kDrawContextWord = 0xD00D;
constexpr uint32_t kShadeTable = 0x40380100;
constexpr uint32_t kSpinTable = 0x40380200;
constexpr float kX = 100.0f, kY = 50.0f, kW = 400.0f, kH = 300.0f;
// The item's eye point, distances and parameter range; the stage's eye.
constexpr float kEye[3] = {1.5f, 2.0f, 5.0f};
constexpr float kMinDistance = 3.0f, kMaxDistance = 6.15f, kRange = 2.0f;
constexpr float kSpinEye[3] = {0.5f, 1.0f, 4.0f};

struct Captured {
  std::array<uint32_t, 9> shading{};
  std::array<uint8_t, 48> look40{}, look52{};
  std::array<uint8_t, 348> draw{};
  std::array<float, 16> view{}, vertices_matrix{};
  std::array<float, 16> quad{};  // four vertices of four words
  std::array<uint16_t, 8> texels{};
};

class ModelPreview : public FrontEndScreenTest {
 protected:
  void SetUp() override {
    FrontEndScreenTest::SetUp();
    Claim(game::kPreviewDataBlock, game::kPreviewDataEnd - game::kPreviewDataBlock);
    Claim(game::kViewTargetFieldOfView, 4);
    Claim(game::kViewNear, 4);
    Claim(game::kViewFar, 4);
    rex::Store<float>(game::kViewTargetFieldOfView, 1.0f);
    rex::Store<float>(game::kViewNear, 0.25f);
    rex::Store<float>(game::kViewFar, 900.0f);
    game::WriteMathImageData();
    vk8test::TableBlockBuilder items(uint8_t(game::kItemTableKind), 1, 188);
    items.Column("name", game::kColumnText, 0);
    const char* columns[] = {"x", "y", "z", "min", "max", "range"};
    for (uint32_t k = 0; k < 6; ++k) items.Column(columns[k], game::kColumnInt32, 156 + 4 * k);
    for (int i = 0; i < 3; ++i) {
      items.Record({fetest::Text("car" + std::to_string(i)), fetest::Bits(kEye[0]), fetest::Bits(kEye[1]),
                    fetest::Bits(kEye[2]), fetest::Bits(kMinDistance), fetest::Bits(kMaxDistance), fetest::Bits(kRange)});
    }
    Register(items);
    vk8test::TableBlockBuilder stages(uint8_t(game::kStageTableKind), 2, 640);
    stages.Column("name", game::kColumnText, 0);
    for (uint32_t k = 0; k < 3; ++k) stages.Column("eye" + std::to_string(k), game::kColumnInt32, 628 + 4 * k);
    for (int i = 0; i < 2; ++i) {
      stages.Record({fetest::Text("stage" + std::to_string(i)), fetest::Bits(kSpinEye[0]), fetest::Bits(kSpinEye[1]),
                     fetest::Bits(kSpinEye[2])});
    }
    Register(stages);
    Load();
    ASSERT_EQ(S().itemCount, 3);
    ASSERT_EQ(S().stageCount, 2);
    Claim(kDrawContext, 0x300);
    rex::Store<uint32_t>(kDrawContext, kDrawContextWord);
    F().previewEnabled = 1;
    F().modelSlot = 1;
    F().modelIds[1] = kModelId;
    F().previewItem = 1;
    F().drawContextA = kDrawContext;
    F().editEntry = -1;
    S().activeSelection = kShadeTable;
    rex::Store<uint32_t>(kShadeTable + 4, 1);
    F().spinTextTable = kSpinTable;
    rex::Store<int32_t>(kSpinTable, 701);
    rex::Store<int32_t>(kSpinTable + 4, -1);
    LinkHost(0);
    RecordPreviewCalls();
  }

  static game::ScreenPreviewFields& F() { return game::PreviewFieldsOf(kScreen); }
  static game::PreviewState& St() { return game::ThePreviewState(); }
  static game::PadChannel& Pad() {
    return rex::GuestRef<game::ControllerRecord>(game::ControllerRecordAddress(0))->channel;
  }
  static void Analog(uint32_t offset, uint16_t value) {
    rex::Store<uint16_t>(game::ControllerRecordAddress(0) + offset, value);
  }
  // The step of an analog value, as the preview computes it.
  static float Step(uint16_t value, float factor) {
    const float scaled = (float(value) - game::kPreviewAnalogBase) * game::kPreviewAnalogScale;
    return scaled * factor;
  }

  // One call through the routine address: the kind in the sixth integer
  // argument, the rectangle in f1 to f4.
  void Frame(int32_t kind) {
    rex::CallGuest(game::DrawModelPreviewAddress(), Host(0), 0u, 0u, 0u, 0u, kind, kX, kY, kW, kH);
  }
  // Restart and run up to the first drawn frame (call 17); the calls so far
  // dropped.
  void StartToFirstDraw(int32_t kind) {
    F().previewStarted = 0;
    for (int n = 0; n < 17; ++n) Frame(kind);
    (void)AllCalls();
  }

  template <typename T, std::size_t N> static void Copy(std::array<T, N>& out, uint32_t from) {
    for (std::size_t k = 0; k < N; ++k) out[k] = rex::Load<T>(from + uint32_t(sizeof(T) * k));
  }
  void RecordPreviewCalls() {
    Record<&game::Set2dDrawModeB>([](rex::PPCContext&) { return std::string("Set2dDrawModeB"); });
    Record<&game::Begin2dBatch>([](rex::PPCContext&) { return std::string("Begin2dBatch"); });
    Record<&game::End2dBatch>([](rex::PPCContext&) { return std::string("End2dBatch"); });
    Record<&game::Set2dDrawMode>([](rex::PPCContext&) { return std::string("Set2dDrawMode"); });
    Record<&game::SetViewCameraA>([](rex::PPCContext& c) {
      return fmt::format("SetViewCameraA({}, {}, {}, {})", c.r4.u32, c.f1.f64, c.f2.f64, c.f3.f64);
    });
    Record<&game::SetViewCameraB>([this](rex::PPCContext& c) {
      Copy(got_.view, c.r5.u32);
      return fmt::format("SetViewCameraB({})", c.r4.u32);
    });
    Record<&game::QueueTypedCommandC>([this](rex::PPCContext& c) {
      Copy(got_.shading, c.r4.u32);
      return fmt::format("Shading({})", rex::Load<float>(c.r4.u32 + 32));
    });
    Record<&game::QueueViewCommand38>([](rex::PPCContext& c) {
      return fmt::format("QueueViewCommand38({:#x}, {})", c.r4.u32 == 0 ? 0 : rex::Load<uint32_t>(c.r4.u32), c.r6.u32);
    });
    Record<&game::QueueViewCommand40>([this](rex::PPCContext& c) {
      Copy(got_.look40, c.r4.u32);
      return std::string("QueueViewCommand40");
    });
    Record<&game::QueueViewCommand52>([this](rex::PPCContext& c) {
      if (c.r5.u32 != 0) Copy(got_.look52, c.r5.u32);
      return fmt::format("QueueViewCommand52({:#x}, {})", c.r4.u32, c.r5.u32 == 0 ? "null" : "look");
    });
    Record<&game::QueueDrawView>([this](rex::PPCContext& c) {
      Copy(got_.draw, c.r4.u32);
      return std::string("QueueDrawView");
    });
    Record<&game::QueueSetQueueParam24>([](rex::PPCContext& c) { return fmt::format("QueueSetQueueParam24({})", c.r4.u32); });
    Record<&game::QueueTypedCommandB>([](rex::PPCContext& c) { return fmt::format("QueueTypedCommandB({})", c.r4.u32); });
    Record<&game::Draw2dPrimitive>([this](rex::PPCContext& c) {
      Copy(got_.quad, c.r4.u32);
      return fmt::format("Draw2dPrimitive({}, {}, {}, {})", c.f1.f64, c.f2.f64, c.f3.f64, c.f4.f64);
    });
    Record<&game::DrawTexturedQuad>([this](rex::PPCContext& c) {
      Copy(got_.quad, c.r4.u32);
      Copy(got_.texels, c.r5.u32);
      return fmt::format("Draw2dQuadHostPath({}, {}, {}, {}, {:#x})", c.f1.f64, c.f2.f64, c.f3.f64, c.f4.f64, c.r6.u32);
    });
    Record<&game::QueueDrawVerticesRecord>([this](rex::PPCContext& c) {
      Copy(got_.vertices_matrix, c.r4.u32);
      return fmt::format("QueueDrawVerticesRecord({})", c.r5.u32);
    });
    Record<&game::QueueDrawText>([](rex::PPCContext& c) { return fmt::format("QueueDrawText({})", c.r4.s32); });
  }

  float DrawFloat(uint32_t offset) const {
    uint32_t bits = 0;
    for (uint32_t k = 0; k < 4; ++k) bits = bits << 8 | got_.draw[offset + k];
    return std::bit_cast<float>(bits);
  }
  static float LookFloat(const std::array<uint8_t, 48>& look, uint32_t offset) {
    uint32_t bits = 0;
    for (uint32_t k = 0; k < 4; ++k) bits = bits << 8 | look[offset + k];
    return std::bit_cast<float>(bits);
  }
  // The look-at matrix of an eye on the origin with the given up vector.
  std::array<float, 16> LookAt(const float (&eye)[3], const float (&up)[3]) {
    constexpr uint32_t kScratch = 0x40380400;
    Claim(kScratch, 0x100);
    const float vectors[3][3] = {{eye[0], eye[1], eye[2]}, {0, 0, 0}, {up[0], up[1], up[2]}};
    for (uint32_t v = 0; v < 3; ++v) {
      for (uint32_t k = 0; k < 3; ++k) rex::Store<float>(kScratch + 64 + 16 * v + 4 * k, vectors[v][k]);
    }
    game::BuildLookAtMatrix(kScratch, kScratch + 64, kScratch + 80, kScratch + 96);
    std::array<float, 16> m{};
    Copy(m, kScratch);
    return m;
  }

  Captured got_;
};

// The quad over the rectangle, in the vertex order of the composite.
void ExpectRectangleQuad(const std::array<float, 16>& q) {
  const float corners[4][2] = {{kX, kY}, {kX + kW, kY}, {kX + kW, kY + kH}, {kX, kY + kH}};
  for (uint32_t k = 0; k < 4; ++k) {
    EXPECT_EQ(q[4 * k], corners[k][0]) << k;
    EXPECT_EQ(q[4 * k + 1], corners[k][1]) << k;
    EXPECT_EQ(std::bit_cast<uint32_t>(q[4 * k + 2]), 0u);
    EXPECT_EQ(std::bit_cast<uint32_t>(q[4 * k + 3]), 0u);
  }
}

// ---- The entry and the start-up count -------------------------------------------

TEST_F(ModelPreview, KindsWithoutABehaviourQueueNothingAndKeepTheState) {
  StartToFirstDraw(1);
  St().comboTimer = 33;
  St().paramA = 0.75f;
  std::array<uint8_t, sizeof(game::PreviewState)> before{};
  std::memcpy(before.data(), &St(), before.size());
  for (int32_t kind : {0, 4, 5, 8, -1}) {
    Frame(kind);
    EXPECT_EQ(AllCalls(), Calls{}) << kind;
    EXPECT_EQ(std::memcmp(before.data(), &St(), before.size()), 0) << kind;
  }
}

TEST_F(ModelPreview, ADisabledPreviewQueuesNothingAndKeepsItsCount) {
  for (int32_t kind : {1, 3, 6}) {
    F().previewStarted = 0;
    for (int n = 0; n < 8; ++n) Frame(kind);
    (void)AllCalls();
    ASSERT_EQ(St().frameCount, 7) << kind;
    F().previewEnabled = 0;
    for (int n = 0; n < 4; ++n) Frame(kind);
    EXPECT_EQ(AllCalls(), Calls{}) << kind;
    EXPECT_EQ(St().frameCount, 7) << kind;
    F().previewEnabled = 1;
  }
}

// Call 0 restarts, call 3 releases the old node, call 6 creates the new one,
// calls 17 to 25 draw translucent and count on, from call 26 the quad is
// opaque between the two queue modes.
TEST_F(ModelPreview, TheStartUpCountReleasesCreatesThenFadesIn) {
  F().previewNodeLive = 1;
  St().turnAngle = 9.0f;
  Frame(1);
  EXPECT_EQ(AllCalls(), Calls{});
  EXPECT_EQ(St().turnAngle, game::kPreviewStartYaw);
  EXPECT_EQ(St().frameCount, 0);
  EXPECT_EQ(F().previewStarted, 1);
  std::vector<Calls> calls;
  for (int n = 1; n <= 27; ++n) {
    Frame(1);
    calls.push_back(AllCalls());
  }
  auto call = [&](int n) { return calls[std::size_t(n - 1)]; };
  for (int n = 1; n <= 16; ++n) {
    const Calls expected = n == 3 ? Calls{"QueueViewCommand53"}
                         : n == 6 ? Calls{"QueueViewCommand52(0x1234, look)"}
                                  : Calls{};
    EXPECT_EQ(call(n), expected) << "call " << n;
  }
  EXPECT_EQ(F().previewNodeLive, 1);
  for (int n = 17; n <= 25; ++n) EXPECT_EQ(call(n).back(), "Draw2dPrimitive(1, 1, 1, 0)") << "call " << n;
  for (int n = 26; n <= 27; ++n) {
    const Calls c = call(n);
    ASSERT_GE(c.size(), 3u);
    EXPECT_EQ(Calls(c.end() - 3, c.end()),
              (Calls{"QueueSetQueueParam24(0)", "Draw2dPrimitive(1, 1, 1, 1)", "QueueSetQueueParam24(3)"}))
        << "call " << n;
  }
  EXPECT_EQ(St().frameCount, game::kPreviewOpaqueCount);
}

// A screen movie's image marked as the preview reaches it through the
// screens' host class: the preview slot is the preview element, which gives
// the preview the 2D target set (made once: the set's first record stays)
// and a fresh target cycle on every call, then runs the preview at its
// address with the host as the context, the rectangle and the kind (the
// movie player's call: the kind in the sixth integer argument).
TEST_F(ModelPreview, TheHostClassPreviewSlotIsThePreviewElement) {
  EXPECT_EQ(rex::Load<uint32_t>(kHostClass + 4 * game::kListenerModelPreviewSlot), game::DrawPreviewElementAddress());
  constexpr uint32_t kTargetRecord = 0x4A100000;
  auto& targets = *rex::GuestRef<game::TargetSet2d>(game::Get2dTargetSet());
  targets.records[0] = 0;
  // The registry knows the set's first target once the set is made, until
  // the front end's textures go (then it answers 0).
  uint32_t registered = 0;
  Record<&game::Create2dTargets>([&](rex::PPCContext&) {
    targets.records[0] = kTargetRecord;
    registered = kTargetRecord;
    return std::string("Create2dTargets");
  });
  Record<&game::FindTextureInMap>([&](rex::PPCContext& c) {
    const std::string call = fmt::format("FindTextureInMap({:#x})", c.r3.u32);
    c.r3.u64 = c.r3.u32 == game::kFirst2dTargetKey ? registered : 0;
    return call;
  });
  const uint32_t slot = game::VirtualRoutine(Host(0), game::kListenerModelPreviewSlot);
  std::vector<Calls> calls;
  for (int n = 0; n <= 26; ++n) {
    targets.targetIndex = 3;  // a cycle of other draws left it there
    if (n == 20) registered = 0;  // the textures were unloaded
    rex::CallGuest(slot, Host(0), 0u, 0u, 0u, 0u, kX, kY, kW, kH, int32_t(1));
    calls.push_back(AllCalls());
    EXPECT_EQ(int32_t(targets.targetIndex), 0) << "call " << n << ": the preview's cycle starts at the first target";
  }
  EXPECT_EQ(calls[0], Calls{"Create2dTargets"}) << "no set yet: made without asking the registry";
  EXPECT_EQ(calls[6], (Calls{"FindTextureInMap(0x4ffffff)", "QueueViewCommand52(0x1234, look)"}))
      << "the set kept; the screen's model at the count's creation";
  EXPECT_EQ(Calls(calls[20].begin(), calls[20].begin() + 2), (Calls{"FindTextureInMap(0x4ffffff)", "Create2dTargets"}))
      << "made again once the registry lost it";
  EXPECT_EQ(calls[21].front(), "FindTextureInMap(0x4ffffff)");
  EXPECT_NE(calls[21][1], "Create2dTargets");
  EXPECT_EQ(Calls(calls[26].end() - 3, calls[26].end()),
            (Calls{"QueueSetQueueParam24(0)", "Draw2dPrimitive(1, 1, 1, 1)", "QueueSetQueueParam24(3)"}));
  ExpectRectangleQuad(got_.quad);
  float angle = game::kPreviewStartYaw;
  for (int n = 17; n <= 26; ++n) angle += game::kPreviewTurnStep;
  EXPECT_EQ(float(St().turnAngle), angle) << "ten drawn frames of kind 1";
}

TEST_F(ModelPreview, TheTurntableFrameQueuesItsCommandsInOrder) {
  for (const bool lit : {true, false}) {
    rex::Store<uint32_t>(kShadeTable + 4, lit ? 1 : 0);
    StartToFirstDraw(1);
    for (int n = 17; n < 26; ++n) Frame(1);
    (void)AllCalls();
    const float angle = St().turnAngle;
    Frame(1);
    EXPECT_EQ(AllCalls(),
              (Calls{"Set2dDrawModeB", "Begin2dBatch", "SetViewCameraA(6, 1, 0.25, 900)", "SetViewCameraB(6)",
                     fmt::format("Shading({})", lit ? 1 : 0), "QueueViewCommand38(0xd00d, 6)", "QueueDrawView",
                     "End2dBatch", "Set2dDrawMode", "QueueSetQueueParam24(0)", "Draw2dPrimitive(1, 1, 1, 1)",
                     "QueueSetQueueParam24(3)"}));
    EXPECT_EQ((std::array<uint32_t, 8>{got_.shading[0], got_.shading[1], got_.shading[2], got_.shading[3],
                                       got_.shading[4], got_.shading[5], got_.shading[6], got_.shading[7]}),
              (std::array<uint32_t, 8>{0, 0, 150, 0, 0, 225, 0, 90}));
    // The angle steps by R before the record takes it at +32 and +248.
    EXPECT_EQ(float(St().turnAngle), angle + game::kPreviewTurnStep);
    EXPECT_EQ(got_.draw[0], 1);
    EXPECT_EQ(DrawFloat(32), float(St().turnAngle));
    EXPECT_EQ(DrawFloat(248), float(St().turnAngle));
    // The camera sits at the item's eye point looking at the origin.
    for (int k = 0; k < 3; ++k) EXPECT_EQ(float(St().eyePoint[k]), kEye[k]);
    EXPECT_EQ(got_.view, LookAt(kEye, {0, 1, 0}));
    ExpectRectangleQuad(got_.quad);
  }
}

TEST_F(ModelPreview, TheDefaultLookCreatesTheNodeWithANullRecord) {
  F().useDefaultLook = 1;
  F().previewStarted = 0;
  for (int n = 0; n <= 6; ++n) Frame(1);
  EXPECT_EQ(AllCalls(), Calls{"QueueViewCommand52(0x1234, null)"});
  // Kind 3 passes the look whatever the screen asks.
  F().previewStarted = 0;
  for (int n = 0; n <= 6; ++n) Frame(3);
  EXPECT_EQ(AllCalls(), (Calls{"QueueViewCommand53", "QueueViewCommand52(0x1234, look)"}));
}

TEST_F(ModelPreview, OutsideIndexesDrawNothing) {
  struct Case {
    int32_t kind, slot, item;
  };
  for (const Case& c : {Case{1, 14, 1}, Case{3, -1, 1}, Case{6, 14, 1}, Case{1, 1, 200}, Case{3, 1, -1}, Case{6, 1, 200}}) {
    F().modelSlot = c.slot;
    F().previewItem = c.item;
    F().previewStarted = 0;
    for (int n = 0; n < 30; ++n) Frame(c.kind);
    EXPECT_EQ(AllCalls(), Calls{}) << c.kind << " " << c.slot << " " << c.item;
    EXPECT_EQ(F().previewStarted, 0);
  }
  // A model id of 0 stops kinds 1 and 3, not kind 6.
  F().modelSlot = 2;
  F().previewItem = 1;
  for (int32_t kind : {1, 3}) {
    F().previewStarted = 0;
    Frame(kind);
    EXPECT_EQ(F().previewStarted, 0) << kind;
  }
  Frame(6);
  EXPECT_EQ(F().previewStarted, 1);
}

TEST_F(ModelPreview, KindOneResetsTheOrbitAndSpinState) {
  St().toggleFlag = 1;
  St().comboTimer = 300;
  St().comboState = 3;
  St().paramBArmed = 1;
  St().modelYaw = 4.0f;
  St().cameraPitch = 0.9f;
  St().paramA = 0.5f;
  St().paramB = 0.5f;
  St().spinAngle = 2.0f;
  for (int k = 0; k < 3; ++k) St().orbitOffset[k] = 9.0f;
  F().previewEnabled = 0;  // before any gate
  Frame(1);
  EXPECT_EQ(St().toggleFlag, 0);
  EXPECT_EQ(St().comboTimer, 0);
  EXPECT_EQ(St().comboState, 0);
  EXPECT_EQ(St().paramBArmed, 0);
  EXPECT_EQ(float(St().modelYaw), game::kPreviewStartYaw);
  EXPECT_EQ(float(St().cameraPitch), game::kOrbitStartPitch);
  EXPECT_EQ(float(St().paramA), 0.0f);
  EXPECT_EQ(float(St().paramB), 0.0f);
  EXPECT_EQ(float(St().spinAngle), 0.0f);
  EXPECT_EQ(float(St().orbitOffset[0]), 0.0f);
  EXPECT_EQ(float(St().orbitOffset[1]), 0.0f);
  EXPECT_EQ(float(St().orbitOffset[2]), game::kOrbitStartDistance);
}

// ---- The look record and the live edit ------------------------------------------

TEST_F(ModelPreview, TheLookRecordTakesCodesAndOffsetBytes) {
  // Entry k's code word keeps only bits 7..0; its offsets are bytes 23..16,
  // 15..8 and 7..0 with 127 meaning none.
  const uint32_t codes[3] = {0xFFFFFF05, 0x00000180, 0x12345678};
  const uint32_t offsets[3] = {0xAA7F00FF, 0x00FF7F00, 0x007F7F7F};
  for (int k = 0; k < 3; ++k) {
    P().paintIndex[k][1] = codes[k];
    P().paintTint[k][1] = offsets[k];
  }
  const float K = game::kLookOffsetScale;
  const float expected[3][3] = {{0.0f, -127 * K, 128 * K}, {128 * K, 0.0f, -127 * K}, {0.0f, 0.0f, 0.0f}};
  F().previewStarted = 0;
  for (int n = 0; n <= 6; ++n) Frame(3);
  ASSERT_EQ(AllCalls(), Calls{"QueueViewCommand52(0x1234, look)"});
  const uint8_t expected_codes[3] = {0x05, 0x80, 0x78};
  for (uint32_t k = 0; k < 3; ++k) {
    EXPECT_EQ(got_.look52[16 * k], expected_codes[k]) << k;
    for (uint32_t j = 0; j < 3; ++j) EXPECT_EQ(LookFloat(got_.look52, 16 * k + 4 + 4 * j), expected[k][j]) << k << j;
  }
  // Kind 3 keeps what it sent.
  EXPECT_EQ(std::memcmp(&St().savedLook, got_.look52.data(), 48), 0);
}

TEST_F(ModelPreview, TheLiveEditSendsTheLookOnlyWhenItChanges) {
  for (int k = 0; k < 3; ++k) P().paintTint[k][1] = 0x7F7F7F;
  StartToFirstDraw(3);
  auto count40 = [&] {
    const Calls c = AllCalls();
    return std::count(c.begin(), c.end(), "QueueViewCommand40");
  };
  Frame(3);
  EXPECT_EQ(count40(), 0);
  // One unit on one offset of the edited entry: one send, then none.
  F().editEntry = 1;
  F().editCode = 0;
  F().editValue1 = 127;
  F().editValue2 = 128;
  F().editValue3 = 127;
  Frame(3);
  EXPECT_EQ(count40(), 1);
  EXPECT_EQ(LookFloat(got_.look40, 16 + 8), game::kLookOffsetScale);
  Frame(3);
  EXPECT_EQ(count40(), 0);
  // No entry edited (3, -1): the stored words still count.
  for (int32_t none : {3, -1}) {
    F().editEntry = none;
    P().paintTint[2][1] = uint32_t(P().paintTint[2][1]) ^ 0x010000;
    Frame(3);
    EXPECT_EQ(count40(), 1) << none;
    Frame(3);
    EXPECT_EQ(count40(), 0) << none;
  }
  // Edited values are not clamped.
  F().editEntry = 0;
  F().editCode = 0x1FF;
  F().editValue1 = 1000;
  F().editValue2 = -5;
  F().editValue3 = 127;
  Frame(3);
  EXPECT_EQ(count40(), 1);
  EXPECT_EQ(got_.look40[0], 0xFF);
  EXPECT_EQ(LookFloat(got_.look40, 4), float(1000 - 127) * game::kLookOffsetScale);
  EXPECT_EQ(LookFloat(got_.look40, 8), float(-5 - 127) * game::kLookOffsetScale);
}

TEST_F(ModelPreview, TheLiveEditTurnsByBothInputsInOrder) {
  StartToFirstDraw(3);
  const float yaw = St().modelYaw;
  Analog(66, 255);
  Analog(64, 100);
  Frame(3);
  const float expected = (yaw + Step(255, game::kPreviewTurnFactor)) - Step(100, game::kPreviewTurnFactor);
  EXPECT_EQ(float(St().modelYaw), expected);
  EXPECT_EQ(DrawFloat(32), expected);
  EXPECT_EQ(DrawFloat(248), expected);
  // 64 does not act.
  Analog(66, 64);
  Analog(64, 64);
  Frame(3);
  EXPECT_EQ(float(St().modelYaw), expected);
}

// ---- The orbit viewer --------------------------------------------------------------

TEST_F(ModelPreview, TheSequenceTakesItsSecondInputWithinThirtyFrames) {
  struct Case {
    int gap;  // frames between the two inputs, -1: both in one frame
    uint8_t state;
  };
  for (const Case& c : {Case{-1, 3}, Case{20, 3}, Case{40, 1}}) {
    Frame(1);  // resets the sequence
    StartToFirstDraw(6);
    Analog(46, 200);
    if (c.gap < 0) Analog(44, 200);
    Frame(6);
    Analog(44, 0);
    Analog(46, 0);
    EXPECT_EQ(St().comboTimer, 479) << c.gap;
    for (int n = 1; n < std::max(c.gap, 1); ++n) Frame(6);
    if (c.gap >= 0) {
      Analog(44, 200);
      Frame(6);
      Analog(44, 0);
    }
    EXPECT_EQ(St().comboState, c.state) << c.gap;
    // The view is told of the state and the timer while the timer is at
    // most 450.
    for (int n = 0; n < 60; ++n) {
      const int32_t t = St().comboTimer;
      Frame(6);
      EXPECT_EQ(got_.draw[2], t <= 450 ? c.state : 0) << c.gap << " " << t;
      EXPECT_EQ(got_.draw[235], t <= 450 ? uint8_t(t & 0xFF) : 0) << c.gap << " " << t;
      EXPECT_EQ(St().comboTimer, t - 1);
    }
  }
}

TEST_F(ModelPreview, PitchRaisesByAFixedStepAndLowersByTheValue) {
  for (uint16_t value : {uint16_t(65), uint16_t(255)}) {
    Frame(1);
    StartToFirstDraw(6);
    Analog(68, value);
    Frame(6);
    Analog(68, 0);
    EXPECT_EQ(float(St().cameraPitch), game::kOrbitStartPitch + game::kPreviewTurnFactor) << value;
  }
  Frame(1);
  StartToFirstDraw(6);
  Analog(70, 200);
  Frame(6);
  EXPECT_EQ(float(St().cameraPitch), game::kOrbitStartPitch - Step(200, game::kPreviewTurnFactor));
  for (int n = 0; n < 100; ++n) Frame(6);
  EXPECT_EQ(float(St().cameraPitch), game::kOrbitPitchMin);
}

TEST_F(ModelPreview, ZoomOutTestsBeforeItStepsSoTheLastStepPassesTheLimit) {
  Frame(1);
  StartToFirstDraw(6);
  Analog(62, 255);  // a step of KZ
  float z = game::kOrbitStartDistance;
  while (z < kMaxDistance) {
    Frame(6);
    z = z + Step(255, game::kOrbitZoomFactor);
    ASSERT_EQ(float(St().orbitOffset[2]), z);
  }
  EXPECT_GT(z, kMaxDistance);
  Frame(6);
  EXPECT_EQ(float(St().orbitOffset[2]), z);
  // The eye lies on the camera's orbit: its distance from the origin is z.
  // Zooming in stops at the minimum in the same way.
  Analog(62, 0);
  Analog(60, 255);
  for (int n = 0; n < 100; ++n) Frame(6);
  EXPECT_LE(float(St().orbitOffset[2]), kMinDistance + 1e-5f);
  EXPECT_GT(float(St().orbitOffset[2]), kMinDistance - game::kOrbitZoomFactor - 1e-5f);
}

TEST_F(ModelPreview, TheOrbitFrameQueuesItsCommandsWithTheTypedBrackets) {
  Frame(1);
  StartToFirstDraw(6);
  for (int n = 17; n < 26; ++n) Frame(6);
  (void)AllCalls();
  Pad().held = 0x80 | 0x8000;
  Frame(6);
  EXPECT_EQ(AllCalls(),
            (Calls{"Set2dDrawModeB", "Begin2dBatch", "SetViewCameraA(6, 1, 0.25, 900)", "SetViewCameraB(6)", "Shading(1)",
                   "QueueViewCommand38(0xd00d, 6)", "QueueDrawView", "End2dBatch", "Set2dDrawMode",
                   "QueueSetQueueParam24(0)", "QueueTypedCommandB(0)", "Draw2dPrimitive(1, 1, 1, 1)",
                   "QueueTypedCommandB(1)", "QueueSetQueueParam24(3)"}));
  EXPECT_EQ(DrawFloat(104), game::kPreviewTurnStep);
  EXPECT_EQ(DrawFloat(168), 1.0f);
  EXPECT_EQ(DrawFloat(228), 0.0f);
  // The camera: the start distance on z, tilted by the start pitch about x.
  const float p = game::kOrbitStartPitch, d = game::kOrbitStartDistance;
  const float eye[3] = {0.0f, d * std::sin(p), d * std::cos(p)};
  const std::array<float, 16> expected = LookAt(eye, {0.0f, std::cos(p), -std::sin(p)});
  for (std::size_t k = 0; k < 16; ++k) EXPECT_NEAR(got_.view[k], expected[k], 2e-5f) << k;
}

TEST_F(ModelPreview, ParameterBRisesOnlyWhenArmedAndFalls) {
  Frame(1);
  StartToFirstDraw(6);
  St().paramB = 0.1f;
  Pad().held = 0x4000;
  Frame(6);
  EXPECT_EQ(float(St().paramB), 0.1f - game::kParamBFall);
  EXPECT_EQ(DrawFloat(228), 0.0f);
  for (int n = 0; n < 10; ++n) Frame(6);
  EXPECT_EQ(float(St().paramB), 0.0f);
  Pad().pressed = 0x4000;
  Frame(6);
  Pad().pressed = 0;
  EXPECT_EQ(St().paramBArmed, 1);
  EXPECT_EQ(float(St().paramB), game::kParamBRise);
  EXPECT_EQ(DrawFloat(228), 1.0f);
  EXPECT_EQ(DrawFloat(148), game::kParamBRise);
  for (int n = 0; n < 100; ++n) Frame(6);
  EXPECT_EQ(float(St().paramB), game::kParamBMax);
  // The toggle flips on each press.
  Pad().pressed = 0x1000;
  Frame(6);
  EXPECT_EQ(got_.draw[4], 1);
  Frame(6);
  EXPECT_EQ(got_.draw[4], 0);
}

TEST_F(ModelPreview, AKindOneCallBetweenTwoOrbitPreviewsStartsTheSecondAfresh) {
  Frame(1);
  StartToFirstDraw(6);
  Analog(66, 255);
  Analog(70, 255);
  Analog(62, 255);
  Analog(46, 255);
  Pad().held = 0x80;
  Pad().pressed = 0x1000 | 0x4000;
  for (int n = 0; n < 5; ++n) Frame(6);
  Analog(66, 0);
  Analog(70, 0);
  Analog(62, 0);
  Analog(46, 0);
  Pad().held = 0;
  Pad().pressed = 0;
  ASSERT_NE(float(St().modelYaw), game::kPreviewStartYaw);
  Frame(1);
  StartToFirstDraw(6);
  Frame(6);
  EXPECT_EQ(DrawFloat(32), game::kPreviewStartYaw);
  EXPECT_EQ(float(St().cameraPitch), game::kOrbitStartPitch);
  EXPECT_EQ(float(St().orbitOffset[2]), game::kOrbitStartDistance);
  EXPECT_EQ(got_.draw[4], 0);
  EXPECT_EQ(St().comboState, 0);
  EXPECT_EQ(St().paramBArmed, 0);
  EXPECT_EQ(DrawFloat(104), 0.0f);
  EXPECT_EQ(DrawFloat(148), 0.0f);
}

// ---- The spin ------------------------------------------------------------------------

TEST_F(ModelPreview, TheSpinDrawsNothingWithoutItsText) {
  struct Case {
    int32_t item;
    uint32_t table;
  };
  St().spinAngle = 0.5f;
  for (const Case& c : {Case{-1, kSpinTable}, Case{0, 0}, Case{1, kSpinTable}, Case{2, kSpinTable}}) {
    F().spinItem = c.item;
    F().spinTextTable = c.table;
    for (int32_t kind : {2, 7}) {
      Frame(kind);
      EXPECT_EQ(AllCalls(), Calls{}) << c.item << " " << kind;
    }
    EXPECT_EQ(float(St().spinAngle), 0.5f);
  }
}

TEST_F(ModelPreview, KindSevenMirrorsWhenTheProgressBlockAsks) {
  // The 2D state's current target is what the mirrored quad shows.
  constexpr uint32_t kSet2d = 0x40380800, kTarget = 0x4A100000;
  Claim(kSet2d, sizeof(game::TargetSet2d));
  Claim(game::kTargetSet2dPointer, 4);
  rex::Store<uint32_t>(game::kTargetSet2dPointer, kSet2d);
  rex::GuestRef<game::TargetSet2d>(kSet2d)->targetIndex = 2;
  rex::GuestRef<game::TargetSet2d>(kSet2d)->records[2] = kTarget;
  F().spinItem = 0;
  P().optionWordA = 1;
  Frame(2);  // never mirrored
  EXPECT_EQ(AllCalls(), (Calls{"Set2dDrawModeB", "Begin2dBatch", "SetViewCameraA(6, 1, 0.25, 900)", "SetViewCameraB(6)",
                               "QueueDrawVerticesRecord(6)", "QueueDrawText(701)", "End2dBatch", "Set2dDrawMode",
                               "Draw2dPrimitive(1, 1, 1, 1)"}));
  EXPECT_EQ(got_.view, LookAt(kSpinEye, {0, 1, 0}));
  const float angle = St().spinAngle;
  EXPECT_EQ(angle, game::kPreviewTurnStep);
  const std::array<float, 16> turned = got_.vertices_matrix;
  // The world matrix is the rotation about y by the angle (the scale is 1).
  EXPECT_NEAR(turned[0], std::cos(angle), 1e-6f);
  EXPECT_NEAR(std::fabs(turned[2]), std::sin(angle), 1e-6f);
  St().spinAngle = 0.0f;
  Frame(7);
  EXPECT_EQ(AllCalls().back(), fmt::format("Draw2dQuadHostPath(1, 1, 1, 1, {:#x})", kTarget));
  EXPECT_EQ(float(St().spinAngle), angle);
  // The same angle negated: the sine terms change sign.
  EXPECT_EQ(got_.vertices_matrix[0], turned[0]);
  EXPECT_EQ(got_.vertices_matrix[2], -turned[2]);
  EXPECT_EQ(got_.vertices_matrix[8], -turned[8]);
  EXPECT_EQ(got_.texels, (std::array<uint16_t, 8>{1280, 0, 0, 0, 0, 720, 1280, 720}));
  ExpectRectangleQuad(got_.quad);
  // Without the word kind 7 is not mirrored.
  P().optionWordA = 0;
  Frame(7);
  EXPECT_EQ(AllCalls().back(), "Draw2dPrimitive(1, 1, 1, 1)");
}

}  // namespace
