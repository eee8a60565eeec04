/*
 * Runs the draw-state, shade, clear and viewport functions on known values, then checks the
 * big-endian records in guest memory and the commands that reach the recorder. The fixture starts
 * the device and places one DrawState and one ShadeRecord at fixed addresses; a third block holds
 * the matrix that calls take by address. Expected matrices come from a product computed here, so
 * the game's multiplication is not checked against itself. Change flags are zeroed by hand between
 * steps, so that the next call has to raise them anew.
 */
#include <array>
#include <cstddef>
#include <string>

#include "game/render_handlers/draw_state.h"
#include "game/render_handlers/target_clears.h"
#include "graphics_test.h"

namespace {

namespace rg = rex::graphics;
using game::DrawState;
using game::ShadeRecord;

constexpr uint32_t kState = 0x41000000;
constexpr uint32_t kShade = 0x41001000;
constexpr uint32_t kMatrix = 0x41002000;

using Matrix = std::array<float, 16>;

// Row-major product for row vectors: element 4 * i + j is row i of a times column j of b, so a is
// applied first.
Matrix Product(const Matrix& a, const Matrix& b) {
  Matrix out{};
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      float sum = 0.0f;
      for (int k = 0; k < 4; ++k) sum += a[4 * i + k] * b[4 * k + j];
      out[4 * i + j] = sum;
    }
  }
  return out;
}

// Small integers, so that every product is exact.
Matrix Pattern(int seed) {
  // Values stay within -2 to 2: seed 1 starts with (0 + 1) % 5 - 2 = -1, then (7 + 1) % 5 - 2 = 1.
  // Seeds 5 apart give the same matrix, so matrices that a test must tell apart need seeds that
  // differ modulo 5.
  Matrix m{};
  for (int i = 0; i < 16; ++i) m[i] = float((i * 7 + seed) % 5 - 2);
  return m;
}

class DrawStateTest : public vk8test::GraphicsTest {
 protected:
  void SetUp() override {
    GraphicsTest::SetUp();
    Start();
    state_ = Record<DrawState>(kState);
    shade_ = Record<ShadeRecord>(kShade);
    Claim(kMatrix, 64);
  }
  static void Put(rex::be<float>* field, const Matrix& m) {
    for (int i = 0; i < 16; ++i) field[i] = m[i];
  }
  static Matrix Get(const rex::be<float>* field) {
    Matrix m;
    for (int i = 0; i < 16; ++i) m[i] = field[i];
    return m;
  }
  void PutMatrix(const Matrix& m) {
    for (int i = 0; i < 16; ++i) WriteBE<float>(kMatrix + 4 * uint32_t(i), m[i]);
  }

  rex::GuestRef<DrawState> state_{0};
  rex::GuestRef<ShadeRecord> shade_{0};
};

TEST_F(DrawStateTest, AnInstanceMatrixAppliedBetweenKeepAndRestoreLeavesTheModelMatricesAsTheyWere) {
  const Matrix model = Pattern(1), model_view = Pattern(2), view = Pattern(3), instance = Pattern(4);
  Put(state_->model, model);
  Put(state_->modelView, model_view);
  Put(state_->view, view);
  PutMatrix(instance);
  game::SetModelDrawParamsA(kState);
  game::TransformModelMatrix(kState, kMatrix);
  EXPECT_EQ(Get(state_->model), Product(instance, model)) << "instance x model";
  // The old modelView, Pattern(2), is unrelated to model x view. The check therefore fails if the
  // instance matrix is multiplied into the old modelView instead of rebuilding it from the new
  // model and the view.
  EXPECT_EQ(Get(state_->modelView), Product(Product(instance, model), view)) << "the new model x view";
  EXPECT_EQ(state_->matricesChanged, 1u);
  state_->matricesChanged = 0;
  // The kept modelView is not model x view, so the restore has to copy it back; recomputing it
  // from the model would give another matrix.
  game::SetModelDrawParamsB(kState);
  EXPECT_EQ(Get(state_->model), model);
  EXPECT_EQ(Get(state_->modelView), model_view);
  EXPECT_EQ(state_->matricesChanged, 1u);

  Matrix identity{};
  for (int i : {0, 5, 10, 15}) identity[i] = 1.0f;
  PutMatrix(identity);
  game::TransformModelMatrix(kState, kMatrix);
  EXPECT_EQ(Get(state_->model), model);
  EXPECT_EQ(Get(state_->modelView), Product(model, view));
}

TEST_F(DrawStateTest, ProjectionSettersRaiseTheFlagAndInstallingAMatrixLowersIt) {
  game::SetDrawProjectionP2(kState, 0.1f);
  EXPECT_EQ(state_->P2, 0.1f);
  EXPECT_EQ(state_->projectionChanged, 1u);
  state_->projectionChanged = 0;
  game::SetDrawProjectionP3(kState, 500.0f);
  EXPECT_EQ(state_->P3, 500.0f);
  EXPECT_EQ(state_->projectionChanged, 1u);

  const Matrix projection = Pattern(5);
  PutMatrix(projection);
  // The flag is still 1 from the P3 setter, so the 0 below comes from this call. The second call
  // then starts from 0.
  game::CopyDrawMatrix(kState, kMatrix);
  EXPECT_EQ(Get(state_->projection), projection);
  EXPECT_EQ(state_->projectionChanged, 0u);
  game::CopyDrawMatrix(kState, kMatrix);
  EXPECT_EQ(state_->projectionChanged, 0u) << "never set by installing";

  PutMatrix(Pattern(6));
  game::SetDrawMatrixA(kState, kMatrix);
  EXPECT_EQ(Get(state_->view), Pattern(6));
}

TEST_F(DrawStateTest, EachShadeSetterWritesItsOwnFieldOnly) {
  struct Case {
    std::string name;
    void (*set)(uint32_t);
    std::size_t offset;
    std::array<float, 4> values;
    int count;
  };
  const Case cases[] = {
      {"vectorD", [](uint32_t s) { game::SetShadeVectorD(s, 1, 2, 3); }, 0, {1, 2, 3}, 3},
      {"paramC", [](uint32_t s) { game::SetShadeParamC(s, 1, 2, 3); }, 16, {1, 2, 3}, 3},
      {"paramB", [](uint32_t s) { game::SetShadeParamB(s, 1, 2, 3); }, 32, {1, 2, 3}, 3},
      {"slotA 0", [](uint32_t s) { game::SetShadeSlotA(s, 0, 1, 2, 3); }, 48, {1, 2, 3}, 3},
      {"slotA 1", [](uint32_t s) { game::SetShadeSlotA(s, 1, 1, 2, 3); }, 64, {1, 2, 3}, 3},
      {"vectorC", [](uint32_t s) { game::SetShadeVectorC(s, 1, 2, 3); }, 80, {1, 2, 3}, 3},
      {"slotB 1", [](uint32_t s) { game::SetShadeSlotB(s, 1, 1, 2, 3); }, 128, {1, 2, 3}, 3},
      {"paramA", [](uint32_t s) { game::SetShadeParamA(s, 1, 2, 3, 4); }, 160, {1, 2, 3, 4}, 4},
      {"paramD", [](uint32_t s) { game::SetShadeParamD(s, 1, 2); }, 176, {1, 2}, 2},
  };
  for (const Case& c : cases) {
    std::memset(rex::GuestToHost(kShade), 0xEE, sizeof(ShadeRecord));
    c.set(kShade);
    for (uint32_t at = 0; at < sizeof(ShadeRecord); at += 4) {
      // Below the field the subtraction wraps, which is why at >= c.offset is tested before index.
      // For paramB at offset 32, at = 40 gives index 2 and the third value; at = 44 gives index 3,
      // beyond count, and must still hold the fill.
      const int index = int(at - c.offset) / 4;
      if (at >= c.offset && index < c.count) {
        EXPECT_EQ(ReadBE<float>(kShade + at), c.values[index]) << c.name << " +" << at;
      } else {
        EXPECT_EQ(ReadBE<uint32_t>(kShade + at), 0xEEEEEEEEu) << c.name << " touched +" << at;
      }
    }
  }
}

TEST_F(DrawStateTest, ClearsStoreScreenUnitMinusTheDepth) {
  shade_->clearColour = 0xFF336699;
  game::ClearColourTargets(0xFF000001);
  game::ClearTargetsAndDepth(0xFF000002, 77, 2, 0.5f);
  game::ClearDepthStencil(3, 0.25f);
  game::ClearToShadeColour(kShade);
  struct Expected {
    uint32_t flags, colour;
    float depth;
    uint32_t stencil;
  };
  // The stored depth is 1 minus the argument, so 0.25 becomes 0.75. Flags 15 belong to the colour
  // clear and 48 to depth and stencil; 63 is both together.
  const Expected expected[] = {
      {15, 0xFF000001, 1.0f, 0}, {63, 0xFF000002, 0.5f, 2}, {48, 0, 0.75f, 3}, {63, 0xFF336699, 0.0f, 0}};
  const auto clears = Recorded<rg::ClearTargets>();
  ASSERT_EQ(clears.size(), std::size(expected));
  for (std::size_t i = 0; i < clears.size(); ++i) {
    EXPECT_EQ(clears[i].flags, expected[i].flags) << i;
    EXPECT_EQ(clears[i].colour, expected[i].colour) << i;
    EXPECT_EQ(clears[i].depth, expected[i].depth) << i;
    EXPECT_EQ(clears[i].stencil, expected[i].stencil) << i;
    EXPECT_EQ(clears[i].rect_count, 0u) << "the whole targets";
  }
}

TEST_F(DrawStateTest, TheContextsViewportIsTheDrawStatesRecord) {
  state_->viewport.X = 10;
  state_->viewport.Y = 20;
  state_->viewport.Width = 640;
  state_->viewport.Height = 360;
  state_->viewport.MinZ = 0.0f;
  state_->viewport.MaxZ = 1.0f;
  game::ApplyDrawContextViewport(kState);
  const auto viewports = Recorded<rg::ViewportSet>();
  ASSERT_FALSE(viewports.empty());
  EXPECT_EQ(viewports.back().x, 10u);
  EXPECT_EQ(viewports.back().height, 360u);
  EXPECT_EQ(viewports.back().max_z, 1.0f);
  game::SetCurrentDrawContext(0x41003000);
  // The call stores the bare address. This test builds no context there, so the word is zeroed
  // again afterwards.
  EXPECT_EQ(ReadBE<uint32_t>(game::kCurrentDrawContext), 0x41003000u);
  WriteBE<uint32_t>(game::kCurrentDrawContext, 0);
}

}  // namespace
