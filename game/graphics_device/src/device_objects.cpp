/*
 * Creates, looks up, binds and releases the shader programs and vertex declarations that drawing
 * code selects by number. Each create function fills a caller-supplied set in guest memory and
 * then publishes it in the graphics globals, where the accessors by index find it. Declarations
 * can also be found by a ten-code vertex signature, which is turned into an index into the set's
 * SignatureTable. The release functions free the arrays and zero the set's pointers but leave the
 * set published, so the accessors return 0 from then on.
 */
#include "game/graphics_device/device_objects.h"

#include <array>

#include "console/d3d.h"
#include "console/heap.h"
#include "game/graphics_device/graphics_data.h"
#include "game/graphics_device/render_globals.h"

namespace game {

// One signature per row, its columns being c1 to c10 of VertexSignatureIndex. Row i belongs to
// declaration kFirstSignatureDeclaration + i, so the rows must keep the order of the declaration
// element lists.
const VertexSignature kSignatureDeclarations[53] = {
    {{3, 0, 0, 0, 0, 0, 0, 0, 0, 0}}, {{3, 0, 0, 0, 0, 0, 2, 0, 0, 0}}, {{3, 0, 0, 0, 0, 0, 7, 0, 0, 0}},
    {{3, 0, 0, 3, 0, 0, 2, 0, 0, 0}}, {{3, 0, 0, 3, 0, 0, 7, 0, 0, 0}}, {{3, 0, 0, 3, 0, 0, 2, 2, 0, 0}},
    {{3, 0, 0, 3, 0, 0, 7, 7, 0, 0}}, {{3, 0, 0, 3, 3, 0, 2, 0, 0, 0}}, {{3, 0, 0, 3, 3, 0, 7, 0, 0, 0}},
    {{3, 0, 0, 4, 0, 0, 2, 0, 0, 0}}, {{3, 0, 0, 4, 0, 0, 7, 0, 0, 0}}, {{3, 0, 0, 4, 0, 0, 2, 2, 0, 0}},
    {{3, 0, 0, 4, 0, 0, 7, 7, 0, 0}}, {{3, 0, 0, 4, 4, 0, 2, 0, 0, 0}}, {{3, 0, 0, 4, 4, 0, 7, 0, 0, 0}},
    {{3, 5, 0, 0, 0, 0, 2, 0, 0, 0}}, {{3, 5, 0, 0, 0, 0, 7, 0, 0, 0}}, {{3, 5, 0, 3, 0, 0, 2, 0, 0, 0}},
    {{3, 5, 0, 3, 0, 0, 7, 0, 0, 0}}, {{3, 5, 0, 3, 3, 0, 2, 0, 0, 0}}, {{3, 5, 0, 3, 3, 0, 7, 0, 0, 0}},
    {{3, 5, 0, 3, 3, 0, 2, 2, 0, 0}}, {{3, 5, 0, 3, 3, 0, 7, 7, 0, 0}}, {{3, 5, 0, 4, 0, 0, 2, 0, 0, 0}},
    {{3, 5, 0, 4, 0, 0, 7, 0, 0, 0}}, {{3, 5, 0, 4, 4, 0, 2, 0, 0, 0}}, {{3, 5, 0, 4, 4, 0, 7, 0, 0, 0}},
    {{3, 5, 0, 4, 4, 0, 2, 2, 0, 0}}, {{3, 5, 0, 4, 4, 0, 7, 7, 0, 0}}, {{3, 5, 0, 0, 0, 0, 2, 0, 3, 0}},
    {{3, 5, 0, 0, 0, 0, 7, 0, 3, 0}}, {{3, 5, 0, 3, 0, 0, 2, 0, 3, 0}}, {{3, 5, 0, 3, 0, 0, 7, 0, 3, 0}},
    {{3, 5, 0, 3, 3, 0, 2, 0, 3, 0}}, {{3, 5, 0, 3, 3, 0, 7, 0, 3, 0}}, {{3, 5, 0, 3, 3, 0, 2, 2, 3, 0}},
    {{3, 5, 0, 3, 3, 0, 7, 7, 3, 0}}, {{3, 5, 0, 4, 0, 0, 2, 0, 3, 0}}, {{3, 5, 0, 4, 0, 0, 7, 0, 3, 0}},
    {{3, 5, 0, 4, 4, 0, 2, 0, 3, 0}}, {{3, 5, 0, 4, 4, 0, 7, 0, 3, 0}}, {{3, 5, 0, 4, 4, 0, 2, 2, 3, 0}},
    {{3, 5, 0, 4, 4, 0, 7, 7, 3, 0}}, {{3, 5, 0, 0, 0, 0, 2, 0, 3, 3}}, {{3, 5, 0, 0, 0, 0, 7, 0, 3, 3}},
    {{3, 5, 0, 3, 0, 0, 2, 0, 3, 3}}, {{3, 5, 0, 3, 0, 0, 7, 0, 3, 3}}, {{3, 5, 0, 3, 3, 0, 2, 0, 3, 3}},
    {{3, 5, 0, 3, 3, 0, 7, 0, 3, 3}}, {{3, 5, 0, 4, 0, 0, 2, 0, 3, 3}}, {{3, 5, 0, 4, 0, 0, 7, 0, 3, 3}},
    {{3, 5, 0, 4, 4, 0, 2, 0, 3, 3}}, {{3, 5, 0, 4, 4, 0, 7, 0, 3, 3}},
};

namespace {

// Per code: the value that gives digit 1, the value that gives digit 2 (0:
// none) and the radix.
struct SignatureDigit {
  // A digit of 2 needs radix 3; a code with a single recognised value uses radix 2.
  uint32_t one, two, radix;
};
// The product of the radices is 5184, so indices run from 0 to 5183. From c1 to c10 a digit weighs
// 2592, 1296, 648, 216, 72, 36, 12, 4, 2 and 1.
constexpr std::array<SignatureDigit, 10> kSignatureDigits = {{
    {3, 0, 2}, {5, 0, 2}, {5, 0, 2}, {3, 4, 3}, {3, 4, 3}, {6, 0, 2}, {2, 7, 3}, {2, 7, 3}, {3, 0, 2}, {3, 0, 2},
}};

// The two signatures whose index start-up stores directly.
constexpr uint32_t kPositionOnlyIndex = 2592;
// Equal to 2592 for c1 = 3 plus 12 for c7 = 2, the second row of the signature table. Both
// constants depend on the radices above and must be worked out again if those change.
constexpr uint32_t kPositionTexCoordIndex = 2604;

}  // namespace

// --- Shader programs -----------------------------------------------------------

uint32_t CreateShaderPrograms(uint32_t set, uint32_t) {
  // The set's own memory belongs to the caller; only the two arrays are allocated here. The second
  // parameter is ignored.
  auto s = GuestRef<ShaderProgramSet>(set);
  s->Count = kShaderProgramCount;
  s->PixelShaders = console::OperatorNewArray(4 * kShaderProgramCount);
  s->VertexShaders = console::OperatorNewArray(4 * kShaderProgramCount);
  for (uint32_t k = 0; k < s->Count; ++k) {
    // Each 8-byte table entry holds two microcode addresses, the pixel shader's first and the
    // vertex shader's second.
    const uint32_t entry = kShaderMicrocodeTable + 8 * k;
    Store<uint32_t>(s->PixelShaders + 4 * k, console::CreatePixelShader(Load<uint32_t>(entry)));
    Store<uint32_t>(s->VertexShaders + 4 * k, console::CreateVertexShader(Load<uint32_t>(entry + 4)));
  }
  // Published only once both arrays are filled, so the accessors do not find a half-built set
  // through the globals.
  GraphicsGlobals()->ShaderPrograms = set;
  return set;
}

namespace {

// Releases the shader in each slot of an array and frees the array.
void ReleaseShaderArray(be<uint32_t>& array, uint32_t count, uint32_t (*release)(uint32_t)) {
  // `array` refers to the field inside the set, so zeroing it at the end is what makes a second
  // release do nothing.
  if (const uint32_t a = array; a != 0) {
    for (uint32_t k = 0; k < count; ++k) {
      if (const uint32_t shader = Load<uint32_t>(a + 4 * k); shader != 0) release(shader);
      Store<uint32_t>(a + 4 * k, 0);
    }
    console::OperatorDeleteArray(a);
  }
  array = 0;
}

}  // namespace

void ReleaseShaderPrograms(uint32_t set) {
  auto s = GuestRef<ShaderProgramSet>(set);
  // Both halves are released: nothing else holds the pixel shaders.
  ReleaseShaderArray(s->PixelShaders, s->Count, &console::ReleasePixelShader);
  ReleaseShaderArray(s->VertexShaders, s->Count, &console::ReleaseVertexShader);
  // Cleared last, because both calls above need the count to reach every slot.
  s->Count = 0;
}

// --- Vertex declarations -------------------------------------------------------

uint32_t VertexSignatureIndex(uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4, uint32_t c5, uint32_t c6,
                              uint32_t c7, uint32_t c8, uint32_t c9, uint32_t c10) {
  // Reads the codes as digits of a mixed-radix number, c1 the most significant. For {3, 5, 0, 4,
  // 0, 0, 7, 0, 3, 0} the digits are 1, 1, 0, 2, 0, 0, 2, 0, 1, 0, giving 2592 + 1296 + 432 + 24 +
  // 2 = 4346.
  const uint32_t codes[10] = {c1, c2, c3, c4, c5, c6, c7, c8, c9, c10};
  uint32_t index = 0;
  for (std::size_t i = 0; i < kSignatureDigits.size(); ++i) {
    const SignatureDigit& d = kSignatureDigits[i];
    // A code that is not recognised in its position gets digit 0, just like an absent element, so
    // signatures differing only in such a code share an index. The test of d.two keeps code 0 from
    // matching the "none" marker and yielding 2.
    const uint32_t digit = codes[i] == d.one ? 1 : (d.two != 0 && codes[i] == d.two) ? 2 : 0;
    index = index * d.radix + digit;
  }
  return index;
}

// The unnamed parameter between c6 and c7 takes no part in the lookup. A signature that no
// declaration was registered for yields 0, as creation clears the table first.
uint32_t LookupVertexDeclaration(uint32_t set, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4, uint32_t c5,
                                 uint32_t c6, uint32_t, uint32_t c7, uint32_t c8, uint32_t c9, uint32_t c10) {
  return GuestRef<VertexDeclarationSet>(set)->SignatureTable[VertexSignatureIndex(c1, c2, c3, c4, c5, c6, c7, c8,
                                                                                  c9, c10)];
}

uint32_t CreateVertexDeclarations(uint32_t set, uint32_t) {
  auto s = GuestRef<VertexDeclarationSet>(set);
  const uint32_t declarations = console::OperatorNewArray(4 * kVertexDeclarationCount);
  s->Declarations = declarations;
  for (uint32_t k = 0; k < kVertexDeclarationCount; ++k) {
    Store<uint32_t>(declarations + 4 * k,
                    console::CreateVertexDeclaration(Load<uint32_t>(kDeclarationElementLists + 4 * k)));
  }
  // Most indices belong to no declaration, so the table is cleared before the known ones are
  // entered.
  for (auto& entry : s->SignatureTable) entry = 0;
  auto declaration = [&](uint32_t k) { return Load<uint32_t>(declarations + 4 * k); };
  s->SignatureTable[kPositionOnlyIndex] = declaration(2);
  s->SignatureTable[kPositionTexCoordIndex] = declaration(3);
  for (uint32_t k = 4; k < kFirstSignatureDeclaration + std::size(kSignatureDeclarations); ++k) {
    const uint8_t* c = kSignatureDeclarations[k - kFirstSignatureDeclaration].codes;
    // Uses the same encoding as the lookup, so a change to the digits stays consistent between
    // storing and finding.
    s->SignatureTable[VertexSignatureIndex(c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7], c[8], c[9])] =
        declaration(k);
  }
  GraphicsGlobals()->VertexDeclarations = set;
  return set;
}

void ReleaseVertexDeclarations(uint32_t set) {
  auto s = GuestRef<VertexDeclarationSet>(set);
  const uint32_t declarations = s->Declarations;
  if (declarations == 0) return;
  for (uint32_t k = 0; k < kVertexDeclarationCount; ++k) {
    if (const uint32_t d = Load<uint32_t>(declarations + 4 * k); d != 0) console::ReleaseVertexDeclaration(d);
    Store<uint32_t>(declarations + 4 * k, 0);
  }
  console::OperatorDeleteArray(declarations);
  s->Declarations = 0;
}

// --- Binding -------------------------------------------------------------------

uint32_t VertexDeclarationAt(uint32_t k) {
  const uint32_t set = GraphicsGlobals()->VertexDeclarations;
  // Returns 0 before creation, after release and for an index out of range, so callers need no
  // check of their own before the call.
  if (set == 0 || k >= kVertexDeclarationCount) return 0;
  const uint32_t declarations = GuestRef<VertexDeclarationSet>(set)->Declarations;
  return declarations != 0 ? Load<uint32_t>(declarations + 4 * k) : 0;
}

namespace {

// `half` picks the pixel or vertex array of the set, letting both accessors share the same checks.
// `k` is compared with the set's Count, which is 0 after a release.
uint32_t ShaderAt(uint32_t k, be<uint32_t> ShaderProgramSet::*half) {
  const uint32_t set = GraphicsGlobals()->ShaderPrograms;
  if (set == 0) return 0;
  auto s = GuestRef<ShaderProgramSet>(set);
  const uint32_t array = (*s).*half;
  return array != 0 && k < s->Count ? Load<uint32_t>(array + 4 * k) : 0;
}

}  // namespace

uint32_t PixelShaderAt(uint32_t k) { return ShaderAt(k, &ShaderProgramSet::PixelShaders); }
uint32_t VertexShaderAt(uint32_t k) { return ShaderAt(k, &ShaderProgramSet::VertexShaders); }

// One program number selects both shaders, as they were created from the same table entry. A
// missing declaration or shader is passed to the device as 0 and not skipped, so the previous
// binding is not deliberately kept.
void BindDeclarationAndProgram(uint32_t device, uint32_t declaration, uint32_t program) {
  console::SetVertexDeclaration(device, VertexDeclarationAt(declaration));
  console::SetPixelShader(device, PixelShaderAt(program));
  console::SetVertexShader(device, VertexShaderAt(program));
}

}  // namespace game
