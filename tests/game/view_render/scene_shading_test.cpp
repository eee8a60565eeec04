// Scene shading: a shading record applied to the draw state's ShadeRecord
// and scene values, the record rebuilt from the scene node, the node's
// animated primary light, the float sets handed to the scattering table and
// the lighting record built from a scene node's environment object.
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <numbers>

#include "game/common/common.h"
#include "game/math/math_data.h"
#include "game/render_handlers/draw_params.h"
#include "game/render_handlers/draw_state.h"
#include "game/render_handlers/scattering.h"
#include "game/scene/scene_nodes.h"
#include "game/view_render/scene_shading.h"
#include "game/view_render/view_render.h"
#include "render_queue_test.h"
#include "game/particle_effects/effect_random.h"
#include "game/particle_effects/module11_anchored.h"

namespace {

using game::SceneShadingRecord;
using game::ShadeRecord;
using game::ViewDrawState;
using Triple = std::array<float, 3>;

// Scales a byte to 0..1, so 51 becomes about 0.2 and 204 about 0.8. Expected values multiply by
// this factor rather than divide by 255, because the comparisons are exact and the two ways can
// round differently.
constexpr float kK = 1.0f / 255.0f;

// Owns one draw state and one shade record in guest memory. A test fills a SceneShadingRecord or a
// scene node, runs the routine on state_, then reads the results back through State() and Shade().
class SceneShadingTest : public vk8test::RenderQueueTest {
 protected:
  void SetUp() override {
    RenderQueueTest::SetUp();
    // The claims of the fixed addresses come before the writers that fill image data and before a
    // test touches the scratch record or the draw parameter block. Keep that order when adding a
    // range.
    Claim(game::kShadingColourScale, 4);
    Claim(game::kShadingAngleScale, 4);
    Claim(game::kSceneShadingScratch, sizeof(SceneShadingRecord));
    Claim(game::kDrawParamBlock, sizeof(game::DrawParamBlock));
    game::WriteSceneShadingImageData();
    Claim(game::kSceneNodeImageData, game::kSceneNodeImageDataEnd - game::kSceneNodeImageData);
    game::WriteSceneNodeImageData();
    // The effects' arc cosine (its constants and the effects' c1).
    game::WriteEffectHelperImageData();
    game::WriteModule11ImageData();
    state_ = Next(sizeof(ViewDrawState));
    shade_ = Next(sizeof(ShadeRecord));
    // ApplySceneShading is handed the draw state alone, so this link is how its colours and
    // directions reach the record that Shade() reads.
    State()->shadingRecord = shade_;
  }
  rex::GuestRef<ViewDrawState> State() const { return rex::GuestRef<ViewDrawState>(state_); }
  rex::GuestRef<ShadeRecord> Shade() const { return rex::GuestRef<ShadeRecord>(shade_); }
  // Takes the first three floats and ignores what follows, which is why the fourth component of
  // paramA has its own check.
  static Triple Three(const rex::be<float>* v) { return {v[0], v[1], v[2]}; }
  // Tests set just the fields they care about and count on the rest of a new record reading as
  // zero, flags included.
  uint32_t NewRecord() { return Next(sizeof(SceneShadingRecord)); }
  static rex::GuestRef<SceneShadingRecord> Record(uint32_t at) { return rex::GuestRef<SceneShadingRecord>(at); }
  // Hue is in signed degrees, where -30 and 330 are the same colour; saturation and value run from
  // 0 to 255.
  static void SetColour(game::ShadingColour& c, int32_t h, int32_t s, int32_t v) {
    c.hue = h;
    c.saturation = s;
    c.value = v;
  }
  // Angles are whole numbers with 65536 to a full turn, so 16384 is a quarter turn and negative
  // values turn the other way.
  static void SetAngles(game::ShadingAngles& a, int32_t yaw, int32_t pitch) {
    a.yaw = yaw;
    a.pitch = pitch;
  }
  // The colour through the built HSV conversion, each byte times K.
  Triple Colour(int32_t h, int32_t s, int32_t v) {
    // The three colour bytes are read from offsets 1 to 3 of the word; byte 0 is left out. Since
    // this uses the game's own conversion, a match shows that a colour reached the right field,
    // while the literal bytes in the first test pin the conversion itself.
    const uint32_t word = Next(4);
    game::HsvToColour(word, h, s, v, 0);
    return {float(ReadBE<uint8_t>(word + 1)) * kK, float(ReadBE<uint8_t>(word + 2)) * kK,
            float(ReadBE<uint8_t>(word + 3)) * kK};
  }
  // The direction of an angle pair, every step rounded to f32.
  static Triple Direction(int32_t yaw, int32_t pitch) {
    // The factor is worked out in double and rounded once to float; the later products and sines
    // stay in float. Doing more of the work in double could change the last bit and fail the exact
    // comparisons.
    const float ca = float(2.0 * std::numbers::pi / 65536.0);
    const float a = float(pitch) * ca, b = float(yaw) * ca;
    const float cos_a = std::cos(a);
    // Yaw turns about the y axis from z towards x, and pitch lifts towards y. At a pitch of 16384
    // the cosine is almost 0, so x and z vanish whatever the yaw.
    return {std::sin(b) * cos_a, std::sin(a), std::cos(b) * cos_a};
  }

  // A scene node whose environment object has two equal keys (positions 0
  // and 100), a settings record and the time word 100.
  struct SceneNode {
    // These are guest addresses, not host pointers. keys is the start of two adjacent keys, each
    // kSceneKeyBytes long.
    uint32_t node, environment, settings, keys;
  };
  SceneNode NewSceneNode() {
    SceneNode n{};
    // The allocation ends just after the time word, so a test that uses a node field beyond it
    // must enlarge this size.
    n.node = Next(game::kSceneNodeTimeWord + 4);
    n.environment = Next(sizeof(game::KeyTrackSet));
    n.settings = Next(256);
    n.keys = Next(2 * game::kSceneKeyBytes);
    WriteBE<uint32_t>(n.node + game::kSceneNodeEnvironment, n.environment);
    WriteBE<int32_t>(n.node + game::kSceneNodeTimeWord, 100);
    auto e = rex::GuestRef<game::KeyTrackSet>(n.environment);
    // The settings record hangs off the track set's header field, so values written to settings
    // are found through the environment object.
    e->header = n.settings;
    e->keys = n.keys;
    e->keyCount = 2;
    // The float at +4 of a key is its position on the time line; PutKey offsets must stay clear of
    // it or the keys lose their order.
    WriteBE<float>(n.keys + 4, 0.0f);
    WriteBE<float>(n.keys + game::kSceneKeyBytes + 4, 100.0f);
    return n;
  }
  // Writes a byte, half word or float into both keys' values (key offset).
  template <typename T> void PutKey(const SceneNode& n, uint32_t offset, T value) {
    // Writing the same value to both keys makes the evaluated result independent of the time asked
    // for, apart from rounding of angles. Name T explicitly: a plain literal would deduce a
    // four-byte int and overwrite the neighbouring fields.
    WriteBE<T>(n.keys + offset, value);
    WriteBE<T>(n.keys + game::kSceneKeyBytes + offset, value);
  }
  // The key's primary light: second colour (114..117), yaw and pitch
  // (118, 120), primary colour (122..125).
  void PutKeyLight(const SceneNode& n, int16_t second_hue, uint8_t second_s, uint8_t second_v, int16_t yaw,
                   int16_t pitch, int16_t hue, uint8_t s, uint8_t v) {
    // A colour packs into four bytes: a signed 16-bit hue, then one byte each for saturation and
    // value. The second colour comes before the angles and the primary colour after them.
    PutKey<int16_t>(n, 114, second_hue), PutKey<uint8_t>(n, 116, second_s), PutKey<uint8_t>(n, 117, second_v);
    PutKey<int16_t>(n, 118, yaw), PutKey<int16_t>(n, 120, pitch);
    PutKey<int16_t>(n, 122, hue), PutKey<uint8_t>(n, 124, s), PutKey<uint8_t>(n, 125, v);
  }

  uint32_t state_ = 0;
  uint32_t shade_ = 0;
};

// Compares bit for bit, with no tolerance, so expected values must go through the same float steps
// as the code under test. Use EXPECT_NEAR for values worked out by hand.
void ExpectTriple(const Triple& actual, const Triple& expected, const char* what) {
  for (int k = 0; k < 3; ++k) EXPECT_EQ(actual[k], expected[k]) << what << " component " << k;
}

// --- The conversions ---------------------------------------------------------------

TEST_F(SceneShadingTest, ColoursAreTheHsvBytesTimesTheColourScale) {
  struct Case {
    const char* name;
    int32_t h, s, v;
    std::array<int, 3> bytes;
  };
  const Case cases[] = {
      {"red", 0, 255, 255, {255, 0, 0}},
      {"green", 120, 255, 255, {0, 255, 0}},
      {"blue", 240, 255, 255, {0, 0, 255}},
      {"grey: saturation 0 gives the value", 77, 0, 90, {90, 90, 90}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const uint32_t r = NewRecord();
    // With this flag set, ApplySceneShading reads the colours and directions from the record it is
    // given. With the flag clear it would read the scratch record, and the values set here would
    // have no effect.
    Record(r)->primaryLightFlag = 1;
    SetColour(Record(r)->colour1, c.h, c.s, c.v);
    game::ApplySceneShading(state_, r);
    ExpectTriple(Three(Shade()->paramB),
                 {float(c.bytes[0]) * kK, float(c.bytes[1]) * kK, float(c.bytes[2]) * kK}, "colour 1");
  }
  // A hue of -30 is the hue 330.
  const uint32_t a = NewRecord(), b = NewRecord();
  Record(a)->primaryLightFlag = Record(b)->primaryLightFlag = 1;
  SetColour(Record(a)->colour2, -30, 200, 180);
  SetColour(Record(b)->colour2, 330, 200, 180);
  game::ApplySceneShading(state_, a);
  // Both records write to the same paramC, so the first result is copied out before the second
  // call replaces it.
  const Triple minus_thirty = Three(Shade()->paramC);
  game::ApplySceneShading(state_, b);
  ExpectTriple(minus_thirty, Three(Shade()->paramC), "hue -30 against 330");
  // Guards against two results that agree because both are wrong, such as black. Hue 330 lies
  // between magenta and red; with saturation 200 and value 180, red is 180 and green about 39.
  EXPECT_GT(minus_thirty[0], minus_thirty[1]);
}

TEST_F(SceneShadingTest, DirectionsComeFromYawAndPitch) {
  struct Case {
    const char* name;
    int32_t yaw, pitch;
    Triple near;
  };
  const Case cases[] = {
      {"(0, 0) looks along z", 0, 0, {0, 0, 1}},
      {"a quarter turn of yaw looks along x", 16384, 0, {1, 0, 0}},
      {"a quarter turn of pitch looks up, whatever the yaw", 5000, 16384, {0, 1, 0}},
      {"half a quarter of yaw", 8192, 0, {std::numbers::sqrt2_v<float> / 2, 0, std::numbers::sqrt2_v<float> / 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const uint32_t r = NewRecord();
    Record(r)->primaryLightFlag = 1;
    SetAngles(Record(r)->direction1, c.yaw, c.pitch);
    game::ApplySceneShading(state_, r);
    const Triple d = Three(Shade()->paramF);
    // The tolerance is needed because a quarter turn is not exact in float: its cosine comes out
    // near -4e-8 instead of 0. This check pins the axes, and the exact one after it pins the
    // rounding.
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(d[k], c.near[k], 1e-6) << k;
    ExpectTriple(d, Direction(c.yaw, c.pitch), "rounded like the runtime");
  }
  // (0, 0) is exact.
  const uint32_t r = NewRecord();
  // The angles keep the zeros of the new record. The sine of 0 and the cosine of 0 are exact, so
  // this case can be compared without a tolerance.
  Record(r)->primaryLightFlag = 1;
  game::ApplySceneShading(state_, r);
  ExpectTriple(Three(Shade()->paramF), {0, 0, 1}, "(0, 0)");
}

// --- A whole record ------------------------------------------------------------------

TEST_F(SceneShadingTest, ARecordWithThePrimaryLightSetsEveryField) {
  const uint32_t r = NewRecord();
  // Nearly every field gets a value of its own, so a field copied to the wrong place shows up as a
  // mismatch.
  auto x = Record(r);
  x->primaryLightFlag = 1;
  // Without this second flag and without a scene node, the node parameter would be left as it was,
  // so the 0.75 would not arrive.
  x->nodeParameterFlag = 1;
  SetColour(x->colour1, 10, 200, 100);
  SetColour(x->primarySecondColour, 50, 150, 250);
  SetColour(x->colour2, 90, 100, 200);
  SetColour(x->primaryColour, 200, 220, 240);
  SetAngles(x->direction1, 1000, 2000);
  SetAngles(x->primaryDirection, -3000, 4000);
  SetAngles(x->direction2, 5000, -6000);
  SetColour(x->colour3, 300, 60, 70);
  x->colour3Fourth = 51;
  x->value1 = 1.5f;
  x->value2 = -2.5f;
  x->nodeParameter = 0.75f;
  x->fadeStart = 40.0f;
  x->fadeScale = 0.125f;
  x->sceneValue = 9.0f;
  x->background[0] = 0x11, x->background[1] = 0x22, x->background[2] = 0x33, x->background[3] = 0x44;
  SetColour(x->sceneColour, 180, 255, 102);
  x->sceneColourFourth = 204;
  x->sceneValueA = 3.25f;
  x->sceneValueB = 4.5f;
  // One override is on and the other off, so a swap of the two flags is caught.
  x->floatSetOverride0 = 1;
  x->floatSetOverride1 = 0;
  for (int k = 0; k < 6; ++k) x->floatSet0[k] = float(k + 1), x->floatSet1[k] = float(10 * (k + 1));

  game::ApplySceneShading(state_, r);

  auto d = Shade();
  // The primary light is spread over three places: its colour in slotA[0], its direction in
  // slotB[0] and its second colour in vectorC.
  ExpectTriple(Three(d->slotA[0]), Colour(200, 220, 240), "light slot 0 colour");
  ExpectTriple(Three(d->vectorC), Colour(50, 150, 250), "primary second colour");
  ExpectTriple(Three(d->slotB[0]), Direction(-3000, 4000), "light slot 0 direction");
  ExpectTriple(Three(d->paramC), Colour(90, 100, 200), "colour 2");
  ExpectTriple(Three(d->paramB), Colour(10, 200, 100), "colour 1");
  ExpectTriple(Three(d->paramF), Direction(1000, 2000), "direction 1");
  // The clear colour is opaque black even though the record carries a background of its own; that
  // goes to the draw state's backgroundColour.
  EXPECT_EQ(d->clearColour, 0xFF000000u);
  ExpectTriple(Three(d->paramE), Direction(5000, -6000), "direction 2");
  ExpectTriple(Three(d->paramA), Colour(300, 60, 70), "colour 3");
  EXPECT_EQ(float(d->paramA[3]), 51.0f * kK);
  EXPECT_EQ(float(d->paramD[0]), 1.5f);
  EXPECT_EQ(float(d->paramD[1]), -2.5f);

  auto s = State();
  EXPECT_EQ(game::GetSceneFloatA(state_), 0.75f);
  EXPECT_EQ(game::GetSceneFloatB(state_), 40.0f);
  EXPECT_EQ(game::GetSceneFloatC(state_), 0.125f);
  EXPECT_EQ(game::GetSceneFloatD(state_), 9.0f);
  EXPECT_EQ(ReadBE<float>(state_ + 580), 3.25f);
  EXPECT_EQ(ReadBE<float>(state_ + 584), 4.5f);
  // The fourth background byte moves to the top of the word: bytes 11 22 33 44 become 0x44112233.
  EXPECT_EQ(s->backgroundColour, 0x44112233u);
  // The scene colour lands in the field named viewPosition, and its fourth component is read
  // separately at +608.
  ExpectTriple(Three(s->viewPosition), Colour(180, 255, 102), "scene colour");
  EXPECT_EQ(ReadBE<float>(state_ + 608), 204.0f * kK);
  // The record's primary light flag sets both entries, which later keeps AnimatePrimaryLight from
  // replacing the light with the scene node's.
  EXPECT_EQ(s->primaryLightSupplied[0], 1);
  EXPECT_EQ(s->primaryLightSupplied[1], 1);
  EXPECT_EQ(s->floatSetOverride[0], 1);
  EXPECT_EQ(s->floatSetOverride[1], 0);
  for (int k = 0; k < 6; ++k) {
    EXPECT_EQ(float(s->floatSets[0][k]), float(k + 1)) << k;
    // Set 1 is copied although its override flag is 0; the flag decides later whether
    // ApplySceneFloatSet uses the set.
    EXPECT_EQ(float(s->floatSets[1][k]), float(10 * (k + 1))) << k;
  }
}

TEST_F(SceneShadingTest, WithoutAScenNodeARecordWithoutThePrimaryLightReadsTheScratchRecord) {
  // The scratch record as its last rebuild left it.
  auto scratch = Record(game::kSceneShadingScratch);
  SetColour(scratch->colour1, 0, 255, 255);
  scratch->fadeStart = 12.0f;
  scratch->nodeParameter = 99.0f;
  scratch->floatSetOverride1 = 1;
  scratch->floatSet1[5] = 6.5f;
  scratch->background[3] = 0x80;
  // Light slot 0 and the second colour from an earlier record stay.
  SetColour(Record(game::kSceneShadingScratch)->primaryColour, 120, 255, 255);
  // Recognisable values, unlike anything in the scratch record, so that a write to the light slot
  // or the second colour would be noticed.
  game::SetShadeSlotA(shade_, 0, 0.25f, 0.5f, 0.75f);
  game::SetShadeVectorC(shade_, 0.1f, 0.2f, 0.3f);
  // GetSceneFloatA reads this field, so 5 is the value that must survive a record whose node
  // parameter flag is clear.
  State()->blendFactor = 5.0f;
  // Both start at 1 to prove that applying a record without the primary light clears them, rather
  // than leaving them as found.
  State()->primaryLightSupplied[0] = State()->primaryLightSupplied[1] = 1;

  const uint32_t r = NewRecord();
  SetColour(Record(r)->colour1, 240, 255, 255);  // not read: the scratch record is
  Record(r)->fadeStart = 1.0f;
  game::ApplySceneShading(state_, r);

  ExpectTriple(Three(Shade()->paramB), Colour(0, 255, 255), "colour 1 of the scratch record");
  EXPECT_EQ(game::GetSceneFloatB(state_), 12.0f);
  EXPECT_EQ(State()->floatSetOverride[1], 1);
  EXPECT_EQ(float(State()->floatSets[1][5]), 6.5f);
  EXPECT_EQ(State()->backgroundColour, 0x80000000u);
  ExpectTriple(Three(Shade()->slotA[0]), {0.25f, 0.5f, 0.75f}, "light slot 0 kept");
  ExpectTriple(Three(Shade()->vectorC), {0.1f, 0.2f, 0.3f}, "second colour kept");
  EXPECT_EQ(game::GetSceneFloatA(state_), 5.0f) << "no flag +5 and no node: the node parameter is kept";
  EXPECT_EQ(State()->primaryLightSupplied[0], 0);
  EXPECT_EQ(State()->primaryLightSupplied[1], 0);

  // Flag +5 is read from the given record, the value from the scratch record.
  Record(r)->nodeParameterFlag = 1;
  // The given record holds 3 and the scratch record 99, so the result tells which of the two
  // supplied the value.
  Record(r)->nodeParameter = 3.0f;
  game::ApplySceneShading(state_, r);
  EXPECT_EQ(game::GetSceneFloatA(state_), 99.0f);
}

// --- The scene node --------------------------------------------------------------------

// Fills the settings record and the keys with distinct values at the
// offsets of the lighting record's table.
TEST_F(SceneShadingTest, TheLightingRecordIsBuiltFromTheNodesEnvironmentObject) {
  const SceneNode n = NewSceneNode();
  const uint32_t st = n.settings;
  // Hues outside 0 to 359, such as -20 here and 400 for colour 2, must come through unwrapped; the
  // record stores what the settings hold.
  WriteBE<int16_t>(st + 0, -20), WriteBE<uint8_t>(st + 2, 201), WriteBE<uint8_t>(st + 3, 202);
  WriteBE<int16_t>(st + 8, 400), WriteBE<uint8_t>(st + 10, 210), WriteBE<uint8_t>(st + 11, 211);
  WriteBE<int16_t>(st + 16, -1234), WriteBE<int16_t>(st + 18, 2345);
  WriteBE<float>(st + 24, 0.5f);
  WriteBE<uint8_t>(st + 28, 1), WriteBE<uint8_t>(st + 29, 2), WriteBE<uint8_t>(st + 30, 3), WriteBE<uint8_t>(st + 31, 4);
  WriteBE<uint8_t>(st + 51, 153);
  WriteBE<int16_t>(st + 56, 300), WriteBE<uint8_t>(st + 58, 220), WriteBE<uint8_t>(st + 59, 221);
  WriteBE<uint8_t>(st + 60, 222), WriteBE<uint8_t>(st + 61, 51);
  WriteBE<float>(st + 76, 7.5f), WriteBE<float>(st + 80, 8.5f);
  WriteBE<int16_t>(st + 92, 33), WriteBE<uint8_t>(st + 94, 230), WriteBE<uint8_t>(st + 95, 231);
  WriteBE<uint8_t>(st + 96, 232);
  WriteBE<int16_t>(st + 98, 4567), WriteBE<int16_t>(st + 100, -5678);
  WriteBE<int32_t>(st + 104, -17), WriteBE<int32_t>(st + 108, 23);
  PutKey<uint8_t>(n, 112, 102);  // the environment object's +140
  PutKeyLight(n, -45, 240, 241, 4096, 2048, 77, 250, 251);

  const uint32_t r = NewRecord();
  // The fill marks every byte, so the checks for 0xEE can tell fields the builder leaves alone
  // from fields it sets to zero.
  std::memset(rex::GuestToHost(r), 0xEE, sizeof(SceneShadingRecord));
  game::BuildSceneLightingRecord(r, n.node, 0);

  const uint32_t e = n.environment;
  // The last argument of the builder is the time, and it wins over the node's own time word of
  // 100.
  EXPECT_EQ(ReadBE<float>(e + offsetof(game::KeyTrackSet, evaluationPoint)), 0.0f) << "evaluated at time 0";
  auto x = Record(r);
  EXPECT_EQ(ReadBE<uint32_t>(r), 0xEEEEEEEEu) << "words 0 and 1 are not written";
  EXPECT_EQ(x->primaryLightFlag, 0xEE);
  EXPECT_EQ(x->nodeParameterFlag, 0xEE);
  const std::array<int32_t, 12> colours = {x->colour1.hue, x->colour1.saturation, x->colour1.value,
                                           x->primarySecondColour.hue, x->primarySecondColour.saturation,
                                           x->primarySecondColour.value, x->colour2.hue, x->colour2.saturation,
                                           x->colour2.value, x->primaryColour.hue, x->primaryColour.saturation,
                                           x->primaryColour.value};
  EXPECT_EQ(colours, (std::array<int32_t, 12>{-20, 201, 202, -45, 240, 241, 400, 210, 211, 77, 250, 251}));
  EXPECT_EQ(ReadBE<uint32_t>(r + 56), 0xEEEEEEEEu) << "words 14 to 19 are not written";
  EXPECT_EQ(x->direction1.yaw, -1234);
  EXPECT_EQ(x->direction1.pitch, 2345);
  // The primary direction as the evaluation left it in the key.
  EXPECT_EQ(x->primaryDirection.yaw, ReadBE<int16_t>(e + 28 + 118));
  EXPECT_EQ(x->primaryDirection.pitch, ReadBE<int16_t>(e + 28 + 120));
  // Evaluating an angle between two equal keys may move it by one unit, so the literal is compared
  // with a tolerance of 1.
  EXPECT_NEAR(x->primaryDirection.yaw, 4096, 1);
  EXPECT_NEAR(x->primaryDirection.pitch, 2048, 1);
  EXPECT_EQ(x->direction2.yaw, 4567);
  EXPECT_EQ(x->direction2.pitch, -5678);
  EXPECT_EQ(x->colour3.hue, 33);
  EXPECT_EQ(x->colour3.saturation, 230);
  EXPECT_EQ(x->colour3.value, 231);
  EXPECT_EQ(x->colour3Fourth, 232);
  // The settings hold these two as 32-bit integers, and they are converted to float without
  // scaling. The bytes behind fadeScale, sceneValueA and sceneValueB are scaled instead: 153
  // becomes about 0.6.
  EXPECT_EQ(float(x->value1), -17.0f);
  EXPECT_EQ(float(x->value2), 23.0f);
  EXPECT_EQ(float(x->nodeParameter), 0.5f);
  EXPECT_EQ(float(x->fadeStart), 8.5f);
  EXPECT_EQ(float(x->fadeScale), 153.0f * kK);
  EXPECT_EQ(float(x->sceneValue), 7.5f);
  EXPECT_EQ((std::array<uint8_t, 4>{x->background[0], x->background[1], x->background[2], x->background[3]}),
            (std::array<uint8_t, 4>{1, 2, 3, 4}));
  EXPECT_EQ(x->sceneColour.hue, 300);
  EXPECT_EQ(x->sceneColour.saturation, 220);
  EXPECT_EQ(x->sceneColour.value, 221);
  EXPECT_EQ(x->sceneColourFourth, 222);
  EXPECT_EQ(float(x->sceneValueA), 51.0f * kK);
  EXPECT_EQ(float(x->sceneValueB), 102.0f * kK);
  // The builder clears both override flags, which leaves the scene node's own float sets in force.
  EXPECT_EQ(x->floatSetOverride0, 0);
  EXPECT_EQ(x->floatSetOverride1, 0);
  EXPECT_EQ(ReadBE<uint8_t>(r + 173), 0xEE);
  EXPECT_EQ(ReadBE<uint32_t>(r + 176), 0xEEEEEEEEu) << "the float sets are not written";
}

TEST_F(SceneShadingTest, ARecordWithoutThePrimaryLightTakesTheNodesDescriptionAtTimeZero) {
  const SceneNode n = NewSceneNode();
  State()->scene = n.node;
  WriteBE<int16_t>(n.settings + 8, 120), WriteBE<uint8_t>(n.settings + 10, 255), WriteBE<uint8_t>(n.settings + 11, 255);
  WriteBE<float>(n.settings + 24, 0.625f);
  WriteBE<float>(n.settings + 80, 33.0f);
  // Starts away from 0, so finding 0 afterwards proves that the track was evaluated again at time
  // zero.
  rex::GuestRef<game::KeyTrackSet>(n.environment)->evaluationPoint = 50.0f;
  const uint32_t r = NewRecord();
  SetColour(Record(r)->colour2, 0, 255, 255);  // not read
  game::ApplySceneShading(state_, r);
  EXPECT_EQ(ReadBE<float>(n.environment + offsetof(game::KeyTrackSet, evaluationPoint)), 0.0f);
  ExpectTriple(Three(Shade()->paramC), Colour(120, 255, 255), "colour 2 from the node");
  EXPECT_EQ(game::GetSceneFloatB(state_), 33.0f);
  // The node parameter flag is clear here too, but with a scene node the value comes from its
  // settings at +24 instead of being kept.
  EXPECT_EQ(game::GetSceneFloatA(state_), 0.625f) << "the node's default parameter";
  // The rebuild overwrites the shared scratch record, so contents placed there earlier do not
  // survive a call made with a scene node.
  EXPECT_EQ(Record(game::kSceneShadingScratch)->colour2.hue, 120) << "rebuilt in the scratch record";
}

TEST_F(SceneShadingTest, ThePrimaryLightFollowsTheSceneNodeUnlessTheRecordSuppliedIt) {
  const SceneNode n = NewSceneNode();
  State()->scene = n.node;
  PutKeyLight(n, 240, 255, 255, 16384, 0, 120, 255, 255);
  const uint32_t r = NewRecord();
  // This first call leaves the primary light marked as not supplied, which AnimatePrimaryLight
  // needs before it will act.
  game::ApplySceneShading(state_, r);

  game::AnimatePrimaryLight(state_, 30.0f);
  EXPECT_EQ(ReadBE<float>(n.environment + offsetof(game::KeyTrackSet, evaluationPoint)), 0.0f)
      << "the angles alone are evaluated; the point stays that of the rebuild";
  ExpectTriple(Three(Shade()->slotA[0]), Colour(120, 255, 255), "animated primary colour");
  ExpectTriple(Three(Shade()->vectorC), Colour(240, 255, 255), "animated second colour");
  const uint32_t light = n.environment + 28;
  // The expected direction is made from the evaluated angles, not from the 16384 put in the keys,
  // because evaluation can shift them by a unit and this comparison is exact.
  ExpectTriple(Three(Shade()->slotB[0]), Direction(ReadBE<int16_t>(light + 118), ReadBE<int16_t>(light + 120)),
               "animated direction");
  // Ties the result back to the intended quarter turn of yaw. One angle unit is about 0.0001
  // radian, well within the tolerance.
  EXPECT_NEAR(float(Shade()->slotB[0][0]), 1.0f, 1e-3);

  // A record that supplies the primary light switches the animation off.
  const uint32_t own = NewRecord();
  Record(own)->primaryLightFlag = 1;
  // Black differs from the green that the node's keys would give, so an unwanted animation step
  // would show.
  SetColour(Record(own)->primaryColour, 0, 0, 0);
  game::ApplySceneShading(state_, own);
  const auto before = std::to_array(Shade()->slotA[0]);
  game::AnimatePrimaryLight(state_, 30.0f);
  EXPECT_EQ(std::to_array(Shade()->slotA[0]), before);
  ExpectTriple(Three(Shade()->slotA[0]), {0, 0, 0}, "the record's own light");

  // Without a scene node nothing happens either.
  State()->scene = 0;
  // Clearing the supplied mark leaves the absent scene node as the reason for the light to stay
  // unchanged.
  State()->primaryLightSupplied[0] = 0;
  game::AnimatePrimaryLight(state_, 30.0f);
  ExpectTriple(Three(Shade()->slotA[0]), {0, 0, 0}, "no node");
}

// --- The float sets ----------------------------------------------------------------------

TEST_F(SceneShadingTest, TheFloatSetsReachTheScatteringTable) {
  const uint32_t params = Next(sizeof(game::ScatteringParams));
  const uint32_t sun = Next(sizeof(game::SunColour));
  rex::GuestRef<game::ScatteringParams>(params)->sunColour = sun;
  // The values are reached through a chain of guest addresses, from the fixed parameter block to
  // the scattering parameters to the sun colour. It has to be linked before the first
  // ApplySceneFloatSet.
  rex::GuestRef<game::DrawParamBlock>(game::kDrawParamBlock)->scatterParams = params;
  const auto handed = [&] {
    auto p = rex::GuestRef<game::ScatteringParams>(params);
    // A set of six floats is split on arrival: the first five go to p[0] to p[4] and the sixth
    // becomes the sun colour's intensity.
    return std::array<float, 6>{p->p[0], p->p[1], p->p[2], p->p[3], p->p[4],
                                rex::GuestRef<game::SunColour>(sun)->intensity};
  };
  // The override without a scene node.
  State()->floatSetOverride[1] = 1;
  for (int k = 0; k < 6; ++k) State()->floatSets[1][k] = float(k + 11);
  game::ApplySceneFloatSet(state_, 1);
  EXPECT_EQ(handed(), (std::array<float, 6>{11, 12, 13, 14, 15, 16}));

  // The node's sets: set 0 in the environment object, set 1 in its settings.
  const SceneNode n = NewSceneNode();
  State()->scene = n.node;
  // The override must be off for set 1 to come from the node, since it takes precedence over the
  // node's values.
  State()->floatSetOverride[1] = 0;
  PutFloats(n.environment + 36, {1, 2, 3, 4, 5, 6});
  PutFloats(n.settings + 120, {21, 22, 23, 24, 25, 26});
  game::ApplySceneFloatSet(state_, 0);
  EXPECT_EQ(handed(), (std::array<float, 6>{1, 2, 3, 4, 5, 6}));
  game::ApplySceneFloatSet(state_, 1);
  EXPECT_EQ(handed(), (std::array<float, 6>{21, 22, 23, 24, 25, 26}));
  // The node is still attached, so receiving 31 to 36 instead of 1 to 6 shows that the override
  // wins.
  State()->floatSetOverride[0] = 1;
  for (int k = 0; k < 6; ++k) State()->floatSets[0][k] = float(k + 31);
  game::ApplySceneFloatSet(state_, 0);
  EXPECT_EQ(handed(), (std::array<float, 6>{31, 32, 33, 34, 35, 36}));

  // Neither an override nor a node: nothing is handed on.
  State()->scene = 0;
  State()->floatSetOverride[0] = 0;
  game::ApplySceneFloatSet(state_, 0);
  // The table still holds the values of the previous call: with no source, the routine leaves them
  // as they are instead of clearing them.
  EXPECT_EQ(handed(), (std::array<float, 6>{31, 32, 33, 34, 35, 36}));
}

}  // namespace
