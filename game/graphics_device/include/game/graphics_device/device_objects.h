// The shader programs and vertex declarations, made once at graphics
// start-up from the image's shader microcode and vertex element lists.
// Render thread only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/support/guest.h"

namespace game {

// Program k is pixel shader k with vertex shader k.
struct ShaderProgramSet {
  be<uint32_t> Count;
  be<uint32_t> PixelShaders;   // array of Count shader pointers
  be<uint32_t> VertexShaders;  // array of Count shader pointers
};
static_assert(sizeof(ShaderProgramSet) == 12);

uint32_t CreateShaderPrograms(uint32_t set, uint32_t device);
// Releases every shader of both halves and frees both arrays.
void ReleaseShaderPrograms(uint32_t set);

inline constexpr uint32_t kVertexSignatureCount = 5184;

struct VertexDeclarationSet {
  be<uint32_t> Declarations;                         // array of 67 declaration pointers
  be<uint32_t> SignatureTable[kVertexSignatureCount];  // by signature index; 0: none
};
static_assert(sizeof(VertexDeclarationSet) == 20740);

uint32_t CreateVertexDeclarations(uint32_t set, uint32_t device);
void ReleaseVertexDeclarations(uint32_t set);
// The mixed-radix index of the ten component codes; an unlisted code value
// counts as digit 0.
uint32_t VertexSignatureIndex(uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4, uint32_t c5, uint32_t c6,
                              uint32_t c7, uint32_t c8, uint32_t c9, uint32_t c10);
// The declaration of a signature, 0 when it has none. The code between c6
// and c7 is not part of the signature.
uint32_t LookupVertexDeclaration(uint32_t set, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4, uint32_t c5,
                                 uint32_t c6, uint32_t ignored, uint32_t c7, uint32_t c8, uint32_t c9, uint32_t c10);

// Entry k of the declaration set in use, and the pixel and vertex shader of
// program k of the program set in use; 0 when the set or the entry is absent.
uint32_t VertexDeclarationAt(uint32_t k);
uint32_t PixelShaderAt(uint32_t k);
uint32_t VertexShaderAt(uint32_t k);
// SetVertexDeclaration with declaration `declaration`, then SetPixelShader
// and SetVertexShader with the shaders of program `program`.
void BindDeclarationAndProgram(uint32_t device, uint32_t declaration, uint32_t program);

// The component codes of the declarations reached by signature (2 to 54).
struct VertexSignature {
  uint8_t codes[10];
};
inline constexpr uint32_t kFirstSignatureDeclaration = 2;
extern const VertexSignature kSignatureDeclarations[53];

}  // namespace game
