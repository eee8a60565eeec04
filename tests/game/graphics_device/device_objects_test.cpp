// Shader programs and vertex declarations: made from the image's microcode
// and element lists, looked up by number or by vertex signature.
#include <array>
#include <vector>

#include "console/heap.h"
#include "game/graphics_device/device_objects.h"
#include "game/graphics_device/graphics_data.h"
#include "graphics_test.h"

namespace {

using vk8test::GraphicsTest;

// Checks the device objects that a started device holds: 122 shader programs, kept as one pixel
// and one vertex array, and the vertex declarations, kept as one array of addresses. The fixture
// starts the device, and the tests reach both sets through the globals and compare them with the
// image tables that describe them. A vertex signature is turned into an index, and that index
// finds the declaration. Two tests go beyond reading: one releases both sets and counts the
// resources left, the other makes a second program set from a table with one address zeroed.
class DeviceObjectTest : public GraphicsTest {
 protected:
  void SetUp() override {
    GraphicsTest::SetUp();
    Start();
  }
  rex::GuestRef<game::ShaderProgramSet> programs() const {
    return rex::GuestRef<game::ShaderProgramSet>(globals()->ShaderPrograms);
  }
  uint32_t declarations() const { return globals()->VertexDeclarations; }
  // The set holds the guest address of an array of big-endian addresses, so declaration k is the
  // word 4 * k bytes into it. The array's address is read again on each call and is 0 after a
  // release, so this must not be called then.
  uint32_t Declaration(uint32_t k) const {
    return ReadBE<uint32_t>(rex::GuestRef<game::VertexDeclarationSet>(declarations())->Declarations + 4 * k);
  }
  // Counts over all live resources, whoever made them, by adding each comparison as 0 or 1. The
  // exact totals expected further down therefore also show that nothing else of that type is
  // alive.
  static std::size_t LiveOfType(uint32_t type) {
    std::size_t n = 0;
    for (const auto& r : console::LiveResources()) n += r.type == type;
    return n;
  }
};

// The signature index of each row of declarations 2 to 54, in order.
constexpr std::array<uint32_t, 53> kSignatureIndices = {
    2592, 2604, 2616, 2820, 2832, 2824, 2840, 2892, 2904, 3036, 3048, 3040, 3056, 3180,
    3192, 3900, 3912, 4116, 4128, 4188, 4200, 4192, 4208, 4332, 4344, 4476, 4488, 4480,
    4496, 3902, 3914, 4118, 4130, 4190, 4202, 4194, 4210, 4334, 4346, 4478, 4490, 4482,
    4498, 3903, 3915, 4119, 4131, 4191, 4203, 4335, 4347, 4479, 4491,
};

// Needs no fixture, as the index comes from the ten codes alone.
TEST(VertexSignature, EachCodeGivesOneDigitOfAMixedRadixIndex) {
  struct Case {
    const char* what;
    std::array<uint32_t, 10> codes;
    uint32_t index;
  };
  // The first code, 3, contributes 2592. So 3036 leaves 444 for c4 = 4 and c7 = 2 together, and
  // 4536 leaves 1944 for c2 = c3 = 5. A code that its position does not list counts as digit 0, so
  // different signatures can share an index.
  const Case cases[] = {
      {"position only", {3, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 2592},
      {"all codes 0", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 0},
      {"c4 = 5 is not listed: digit 0", {3, 0, 0, 5, 0, 0, 0, 0, 0, 0}, 2592},
      {"c4 = 3 and 4", {3, 0, 0, 4, 0, 0, 2, 0, 0, 0}, 3036},
      {"c3 = 5, which no declaration uses", {3, 5, 5, 0, 0, 0, 0, 0, 0, 0}, 4536},
      {"every last digit", {0, 0, 0, 0, 0, 0, 0, 7, 3, 3}, 2 * 4 + 2 + 1},
      {"every digit at its top", {3, 5, 5, 4, 4, 6, 7, 7, 3, 3}, 5183},
  };
  for (const Case& c : cases) {
    const auto& k = c.codes;
    EXPECT_EQ(game::VertexSignatureIndex(k[0], k[1], k[2], k[3], k[4], k[5], k[6], k[7], k[8], k[9]), c.index)
        << c.what;
  }
}

TEST_F(DeviceObjectTest, SignaturesFindTheirDeclarationsAndOthersFindNone) {
  // Row k - 2 of both tables belongs to declaration k: declaration 2 has index 2592, and
  // declaration 54, in the last of the 53 rows, has 4491.
  for (uint32_t k = 2; k <= 54; ++k) {
    const uint8_t* c = game::kSignatureDeclarations[k - 2].codes;
    EXPECT_EQ(game::VertexSignatureIndex(c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7], c[8], c[9]),
              kSignatureIndices[k - 2])
        << k;
    // A lookup that finds nothing gives 0, so with an empty slot the comparison below would pass
    // on a failed lookup.
    ASSERT_NE(Declaration(k), 0u) << k;
    // The decoder's extra code between c6 and c7 is not looked at.
    for (uint32_t extra : {0u, 6u}) {
      // The lookup takes eleven codes where the index takes ten. The extra one stands seventh,
      // which moves c[6] to c[9] one place along.
      EXPECT_EQ(game::LookupVertexDeclaration(declarations(), c[0], c[1], c[2], c[3], c[4], c[5], extra, c[6], c[7],
                                              c[8], c[9]),
                Declaration(k))
          << k;
    }
  }
  // These two signatures have the indices 0 and 4536, which belong to no row of kSignatureIndices,
  // so the lookup answers 0.
  EXPECT_EQ(game::LookupVertexDeclaration(declarations(), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0), 0u);
  EXPECT_EQ(game::LookupVertexDeclaration(declarations(), 3, 5, 5, 0, 0, 0, 0, 0, 0, 0, 0), 0u);
  // The unlisted 5 in c4 counts as digit 0, which leaves index 2592, the position-only row of
  // declaration 2.
  EXPECT_EQ(game::LookupVertexDeclaration(declarations(), 3, 0, 0, 5, 0, 0, 0, 0, 0, 0, 0), Declaration(2));
}

TEST_F(DeviceObjectTest, TheFixedDeclarationsDescribeTheSpriteVertexFormats) {
  struct ElementCase {
    uint32_t type;
    uint16_t offset;
    uint8_t usage;
  };
  struct DeclarationCase {
    uint32_t number;
    std::vector<ElementCase> elements;
  };
  using namespace console;
  const DeclarationCase cases[] = {
      {0, {{kElementFloat4.code, 0, kUsagePosition}}},
      {1, {{kElementFloat3.code, 0, kUsagePosition}, {kElementFloat2.code, 12, kUsageTexCoord}}},
      {55, {{kElementFloat3.code, 0, kUsagePosition}, {kElementColour.code, 12, kUsageColour}}},
      {56,
       {{kElementFloat3.code, 0, kUsagePosition},
        {kElementFloat2.code, 12, kUsageTexCoord},
        {kElementColour.code, 20, kUsageColour}}},
      {2, {{kElementFloat3.code, 0, kUsagePosition}}},
      {3, {{kElementFloat3.code, 0, kUsagePosition}, {kElementFloat2.code, 12, kUsageTexCoord}}},
      // Module 7's debris vertex: position, 12 cleared bytes, s and t.
      {59,
       {{kElementFloat3.code, 0, kUsagePosition},
        {kElementFloat3.code, 12, kUsageNormal},
        {kElementFloat2.code, 24, kUsageTexCoord}}},
      // The camera-facing quads' vertex (centre, corner, colour, u, v) and
      // module 2's strip vertex (position, three floats, the mark's
      // strength, a float, where the quads have their colour, u, v).
      {64,
       {{kElementFloat3.code, 0, kUsagePosition},
        {kElementFloat3.code, 12, kUsageTexCoord},
        {kElementColour.code, 24, kUsageColour},
        {kElementFloat2.code, 28, kUsageTexCoord}}},
      {61,
       {{kElementFloat3.code, 0, kUsagePosition},
        {kElementFloat3.code, 12, kUsageTexCoord},
        {kElementFloat1.code, 24, kUsageColour},
        {kElementFloat2.code, 28, kUsageTexCoord}}},
  };
  for (const auto& c : cases) {
    const uint32_t d = Declaration(c.number);
    ASSERT_NE(d, 0u) << c.number;
    // Asserted before the loop, which reads as many elements as the case lists and would run past
    // a shorter declaration.
    ASSERT_EQ(uint32_t(rex::GuestRef<DeclarationRecord>(d)->ElementCount), c.elements.size()) << c.number;
    for (std::size_t i = 0; i < c.elements.size(); ++i) {
      // The elements follow the record directly, 12 bytes apiece, so element 2 starts 24 bytes
      // after the record's end.
      const auto e = rex::GuestRef<VertexElement>(d + sizeof(DeclarationRecord) + 12 * uint32_t(i));
      EXPECT_EQ(uint16_t(e->Stream), 0u);
      EXPECT_EQ(uint32_t(e->Type), c.elements[i].type) << c.number << " element " << i;
      EXPECT_EQ(uint16_t(e->Offset), c.elements[i].offset) << c.number << " element " << i;
      EXPECT_EQ(e->Usage, c.elements[i].usage) << c.number << " element " << i;
    }
  }
  for (uint32_t k = 0; k < game::kVertexDeclarationCount; ++k) EXPECT_NE(Declaration(k), 0u) << k;

  // The element lists, one after the other, end before the frame data.
  const uint32_t last = ReadBE<uint32_t>(game::kDeclarationElementLists + 4 * (game::kVertexDeclarationCount - 1));
  // The count leaves out the entry that closes a list, hence the + 1: three elements take 48
  // bytes. Checking the last list is enough as long as the lists lie in the order of their
  // numbers.
  const uint32_t last_elements = rex::GuestRef<DeclarationRecord>(Declaration(game::kVertexDeclarationCount - 1))->ElementCount;
  EXPECT_LE(last + 12 * (last_elements + 1), game::kFrameImageData);
}

TEST_F(DeviceObjectTest, EachHalfOfOurMicrocodeNamesItsStageProgramAndRole) {
  namespace rg = rex::graphics;
  // Spot checks of the role table against what the draws bind.
  struct RoleCase {
    uint32_t program;
    rg::ShaderRole role;
  };
  for (const RoleCase& c : {RoleCase{0, rg::ShaderRole::kFlatColour}, {2, rg::ShaderRole::kTextured},
                            {9, rg::ShaderRole::kVertexColourByTransform}, {12, rg::ShaderRole::kGenericMesh},
                            {83, rg::ShaderRole::kGenericMesh}, {84, rg::ShaderRole::kGlowModel},
                            {114, rg::ShaderRole::kTrailStrip}, {119, rg::ShaderRole::kGlowMeasure},
                            {120, rg::ShaderRole::kGlowSample}, {121, rg::ShaderRole::kGlowQuad},
                            {85, rg::ShaderRole::kCopy},
                            {86, rg::ShaderRole::kScaledCopy}, {100, rg::ShaderRole::kViewComposite},
                            {111, rg::ShaderRole::kEffectDebris}, {113, rg::ShaderRole::kEffectStrip},
                            {116, rg::ShaderRole::kEffectQuad}, {11, rg::ShaderRole::kNone}}) {
    EXPECT_EQ(game::kProgramRoles[c.program], c.role) << c.program;
  }
  for (uint32_t k = 0; k < game::kShaderProgramCount; ++k) {
    // A table entry is 8 bytes, the pixel half's address first and the vertex half's second, so
    // program 5 has them at offsets 40 and 44.
    const uint32_t pixel = ReadBE<uint32_t>(game::kShaderMicrocodeTable + 8 * k);
    const uint32_t vertex = ReadBE<uint32_t>(game::kShaderMicrocodeTable + 8 * k + 4);
    // The first word holds the stage above the low byte and the program number in it: program 83
    // has 0x56530153 for pixel and 0x56530253 for vertex. The highest number, 121, still fits the
    // low byte, so the number cannot disturb the stage bits.
    EXPECT_EQ(ReadBE<uint32_t>(pixel), 0x56530100u | k) << k;
    EXPECT_EQ(ReadBE<uint32_t>(vertex), 0x56530200u | k) << k;
    // The second word repeats the role in both halves, so either half alone tells what the program
    // is for.
    EXPECT_EQ(ReadBE<uint32_t>(pixel + 4), uint32_t(game::kProgramRoles[k])) << k;
    EXPECT_EQ(ReadBE<uint32_t>(vertex + 4), uint32_t(game::kProgramRoles[k])) << k;
    // Program 0 has no entry before it to measure the 16-byte step from.
    if (k > 0) {
      EXPECT_EQ(pixel, ReadBE<uint32_t>(game::kShaderMicrocodeTable + 8 * (k - 1)) + 16) << k;
    }
  }
}

TEST_F(DeviceObjectTest, ProgramKIsMadeFromEntryKAndTheReleaseDropsBothHalves) {
  const auto set = programs();
  ASSERT_EQ(uint32_t(set->Count), 122u);
  for (uint32_t k = 0; k < 122; ++k) {
    // The set keeps one array per stage with 4-byte slots, while the microcode table interleaves
    // the stages. Program 5 is slot 20 in both arrays but offsets 40 and 44 in the table.
    const uint32_t pixel = ReadBE<uint32_t>(set->PixelShaders + 4 * k);
    const uint32_t vertex = ReadBE<uint32_t>(set->VertexShaders + 4 * k);
    ASSERT_NE(pixel, 0u) << k;
    EXPECT_EQ(uint32_t(rex::GuestRef<console::ShaderRecord>(pixel)->Microcode),
              ReadBE<uint32_t>(game::kShaderMicrocodeTable + 8 * k))
        << k;
    EXPECT_EQ(uint32_t(rex::GuestRef<console::ShaderRecord>(vertex)->Microcode),
              ReadBE<uint32_t>(game::kShaderMicrocodeTable + 8 * k + 4))
        << k;
  }
  EXPECT_EQ(LiveOfType(console::kResourcePixelShader), 122u);
  EXPECT_EQ(LiveOfType(console::kResourceVertexShader), 122u);

  // The release empties the record without freeing it, so the fields can still be read through the
  // same reference afterwards.
  game::ReleaseShaderPrograms(set.address());
  EXPECT_EQ(uint32_t(set->Count), 0u);
  EXPECT_EQ(uint32_t(set->PixelShaders), 0u);
  EXPECT_EQ(uint32_t(set->VertexShaders), 0u);
  EXPECT_EQ(LiveOfType(console::kResourcePixelShader), 0u);
  EXPECT_EQ(LiveOfType(console::kResourceVertexShader), 0u);

  game::ReleaseVertexDeclarations(declarations());
  EXPECT_EQ(LiveOfType(console::kResourceVertexDeclaration), 0u);
  EXPECT_EQ(uint32_t(rex::GuestRef<game::VertexDeclarationSet>(declarations())->Declarations), 0u);
}

TEST_F(DeviceObjectTest, AShaderTheLibraryDoesNotMakeLeavesAZeroSlot) {
  // The word must be cleared before the set is made, because creation takes the microcode
  // addresses from this table. The vertex address 4 bytes further on stays.
  WriteBE<uint32_t>(game::kShaderMicrocodeTable + 8 * 5, 0);  // no pixel microcode for program 5
  // The caller provides the record's storage and frees it. This set is separate from the one the
  // globals point to.
  const uint32_t set = console::OperatorNew(sizeof(game::ShaderProgramSet));
  game::CreateShaderPrograms(set, device());
  const auto s = rex::GuestRef<game::ShaderProgramSet>(set);
  EXPECT_EQ(ReadBE<uint32_t>(s->PixelShaders + 4 * 5), 0u);
  // The halves are made independently: a missing pixel shader does not stop its vertex shader.
  EXPECT_NE(ReadBE<uint32_t>(s->VertexShaders + 4 * 5), 0u);
  // Releasing has to cope with the zero slot, and it must come before the delete because it works
  // from the record's fields.
  game::ReleaseShaderPrograms(set);
  console::OperatorDelete(set);
}

}  // namespace
