// Conventions of every program:
// - Attributes by slot (vertex_assembly.h): a_position, a_colour, a_normal,
//   a_tex0 .. a_tex3. Constants: vc[] (vertex) and pc[] (pixel), the first
//   kProgramConstantRegisters registers of each as the frame's constant
//   uploads left them (no role reads a register beyond: a constant index
//   past an array's end does not compile).
// - A transform in c0-c3 is applied to row vectors: p' = p.x c0 + p.y c1 +
//   p.z c2 + p.w c3 (the game stores the matrix product row by row).
// - The vertex epilogue Emit(): clip planes (in clip space), the half-pixel
//   shift that puts the game's pixel centres (whole numbers) on ours, depth
//   0..w to GL's -w..w, and y flipped so that every target's top row is its
//   first row in memory.
// - The fragment epilogue Emit(): the alpha test by discard.
// - Where the drawing code leaves a program's computation open (its
//   microcode comes with the game image), the role takes the simplest fit
//   that draws plausibly with the constants the game binds; each case below
//   says which. Full-screen passes take their quads' positions in clip space.
#include "shader_sources.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

namespace rex::graphics::gl {
namespace {

constexpr const char* kVertexPrologue = R"(
layout(location = 0) in vec4 a_position;
layout(location = 1) in vec4 a_colour;
layout(location = 2) in vec4 a_normal;
layout(location = 3) in vec4 a_tex0;
layout(location = 4) in vec4 a_tex1;
layout(location = 5) in vec4 a_tex2;
layout(location = 6) in vec4 a_tex3;
layout(std140) uniform VertexConstants { vec4 vc[PROGRAM_CONSTANT_REGISTERS]; };
uniform vec2 u_pixel;          // one pixel of the viewport in clip units / 2
uniform vec4 u_viewport;       // the viewport: x, y, width, height in the game's pixels
uniform vec4 u_clip_planes[6];
uniform int u_clip_enable;
out float gl_ClipDistance[6];
out vec4 v_colour;
out vec4 v_tex0;
out vec4 v_tex1;
out vec4 v_tex2;
out vec4 v_tex3;
out float v_light;  // the generic mesh's light factor
flat out vec4 v_extra[4];  // vertex constants a pixel stage reads (the blur's offsets)
// VS c0-3 hold the rows of a row-vector matrix: p x M.
vec4 Transform(vec4 p) { return mat4(vc[0], vc[1], vc[2], vc[3]) * p; }
// Coordinates 0..1 of a whole screen taken to the tile (scale x, scale y,
// offset x, offset y) of a view.
vec4 TileCoordinates(vec4 tile, vec4 uv) { return vec4(uv.xy * tile.xy + tile.zw, uv.zw); }
// The view constants' world-view-projection (VS c50-53) are uploaded
// transposed, a register per output: each output is the register dot p.
vec4 ViewTransform(vec4 p) { return p * mat4(vc[50], vc[51], vc[52], vc[53]); }
// The target's pixel p (whole numbers are pixel centres, y down) at depth z.
vec4 PixelPosition(vec2 p, float z) {
  vec2 at = (p - u_viewport.xy) / u_viewport.zw;
  return vec4(at.x * 2.0 - 1.0, 1.0 - at.y * 2.0, z, 1.0);
}
void Emit(vec4 p) {
  for (int i = 0; i < 6; ++i) {
    gl_ClipDistance[i] = ((u_clip_enable >> i) & 1) != 0 ? dot(u_clip_planes[i], p) : 1.0;
  }
  p.x += u_pixel.x * p.w;
  p.y -= u_pixel.y * p.w;
  p.y = -p.y;
  p.z = 2.0 * p.z - p.w;
  gl_Position = p;
}
)";

// The fragment prologue comes in two parts: the program's variant puts its
// constants between them.
constexpr const char* kFragmentPrologueHead = R"(
layout(std140) uniform PixelConstants { vec4 pc[PROGRAM_CONSTANT_REGISTERS]; };
uniform sampler2D s0;
uniform sampler2D s1;
uniform sampler2D s2;
uniform sampler2D s3;
uniform int u_alpha_reference;  // 0-255
)";
constexpr const char* kFragmentPrologue = R"(
// Texture n at uv, or white (black) when none is bound.
vec4 TextureOrWhite(sampler2D s, int n, vec2 uv) {
  return ((u_bound_textures >> n) & 1) != 0 ? texture(s, uv) : vec4(1.0);
}
vec4 TextureOrBlack(sampler2D s, int n, vec2 uv) {
  return ((u_bound_textures >> n) & 1) != 0 ? texture(s, uv) : vec4(0.0);
}
in vec4 v_colour;
in vec4 v_tex0;
in vec4 v_tex1;
in vec4 v_tex2;
in vec4 v_tex3;
in float v_light;
flat in vec4 v_extra[4];
out vec4 o_colour;
void Emit(vec4 c) {
#if ALPHA_FUNCTION != 7 && FUZZY_ALPHA
  // Tolerant (kFuzzyAlphaEpsilon in shader_sources.h): an alpha within the
  // epsilon of the reference passes on either side of it.
  float a = clamp(c.a, 0.0, 1.0) * 255.0;
  float r = float(u_alpha_reference);
  bool pass = u_alpha_function == 5
                  ? abs(a - r) > FUZZY_ALPHA_EPSILON
                  : ((u_alpha_function & 1) != 0 && a < r + FUZZY_ALPHA_EPSILON) ||
                        ((u_alpha_function & 2) != 0 && abs(a - r) <= FUZZY_ALPHA_EPSILON) ||
                        ((u_alpha_function & 4) != 0 && a > r - FUZZY_ALPHA_EPSILON);
  if (!pass) discard;
#elif ALPHA_FUNCTION != 7
  int a = int(clamp(c.a, 0.0, 1.0) * 255.0 + 0.5);
  bool pass = ((u_alpha_function & 1) != 0 && a < u_alpha_reference) ||
              ((u_alpha_function & 2) != 0 && a == u_alpha_reference) ||
              ((u_alpha_function & 4) != 0 && a > u_alpha_reference);
  if (!pass) discard;
#endif
  o_colour = c;
}
// A texel t x PS c0 + PS c1: as it is in the variant whose c0 is 1 and c1 0.
vec4 ScaledTexel(vec4 t) {
#if UNIT_SCALE
  return t;
#else
  return t * pc[0] + pc[1];
#endif
}
// A movie picture's colour at uv: textures 0, 1 and 2 hold its Y, Cb and Cr
// planes (one channel each, the chroma planes at half size) in MPEG's video
// range, turned into colour by the BT.601 equations; without chroma planes
// the picture is its grey.
vec3 MoviePicture(vec2 uv) {
  float y = (TextureOrBlack(s0, 0, uv).r * 255.0 - 16.0) / 219.0;
  float cb = (((u_bound_textures >> 1) & 1) != 0 ? texture(s1, uv).r * 255.0 - 128.0 : 0.0) / 224.0;
  float cr = (((u_bound_textures >> 2) & 1) != 0 ? texture(s2, uv).r * 255.0 - 128.0 : 0.0) / 224.0;
  return clamp(vec3(y + 1.402 * cr, y - 0.344136 * cb - 0.714136 * cr, y + 1.772 * cb), 0.0, 1.0);
}
)";

// The vertex stage of the textured passes: clip-space positions, coordinates 0.
constexpr const char* kPassTexturedVertex = "void main() { v_tex0 = a_tex0; Emit(vec4(a_position.xyz, 1.0)); }";
// The split-screen passes draw a view from a whole-screen texture: the tile
// constant (scale x, scale y, offset x, offset y; the offsets from the top
// left) in VS c32 maps the quad's coordinates 0..1 onto the view's part of
// that texture.
constexpr const char* kPassTileVertex = "void main() { v_tex0 = TileCoordinates(vc[32], a_tex0); Emit(vec4(a_position.xyz, 1.0)); }";

struct RoleBodies {
  const char* vertex;
  const char* fragment;
};

// The main() of each role's two stages.
bool BodiesOf(ShaderRole role, RoleBodies& out) {
  switch (role) {
    case ShaderRole::kFlatColour:  // positions in clip space, PS c0
      out = {"void main() { Emit(a_position); }", "void main() { Emit(pc[0]); }"};
      return true;
    case ShaderRole::kTextured:  // texture 0 x PS c0
      out = {"void main() { v_tex0 = a_tex0; Emit(vec4(a_position.xyz, 1.0)); }",
             "void main() { Emit(texture(s0, v_tex0.xy) * pc[0]); }"};
      return true;
    case ShaderRole::kTexturedVertexColour:  // texture 0 x vertex colour
      out = {"void main() { v_tex0 = a_tex0; v_colour = a_colour; Emit(vec4(a_position.xyz, 1.0)); }",
             "void main() { Emit(texture(s0, v_tex0.xy) * v_colour); }"};
      return true;
    case ShaderRole::kFlatByTransform:  // VS c0-3, PS c0
      out = {"void main() { Emit(Transform(vec4(a_position.xyz, 1.0))); }", "void main() { Emit(pc[0]); }"};
      return true;
    case ShaderRole::kVertexColourByTransform:  // VS c0-3, vertex colour
      out = {"void main() { v_colour = a_colour; Emit(Transform(vec4(a_position.xyz, 1.0))); }",
             "void main() { Emit(v_colour); }"};
      return true;
    case ShaderRole::kTexturedByTransform:  // VS c0-3, texture 0 x PS c0
      out = {"void main() { v_tex0 = a_tex0; Emit(Transform(vec4(a_position.xyz, 1.0))); }",
             "void main() { Emit(texture(s0, v_tex0.xy) * pc[0]); }"};
      return true;
    case ShaderRole::kCopy:  // texture 0 as it is
      out = {"void main() { v_tex0 = a_tex0; Emit(vec4(a_position.xyz, 1.0)); }",
             "void main() { Emit(texture(s0, v_tex0.xy)); }"};
      return true;
    case ShaderRole::kScaledCopy:  // texture 0 x PS c0 + PS c1
      out = {"void main() { v_tex0 = a_tex0; Emit(vec4(a_position.xyz, 1.0)); }",
             "void main() { Emit(ScaledTexel(texture(s0, v_tex0.xy))); }"};
      return true;
    case ShaderRole::kGenericMesh:
      // Positions by VS c50-53; the normal lit by light 0's direction (VS
      // c8) over an ambient floor of 0.35; texture 0 x vertex colour x PS c12.
      out = {R"(void main() {
  v_tex0 = a_tex0;
  v_colour = a_colour;
  vec3 n = a_normal.xyz;
  float lit = 1.0;
  if (dot(n, n) > 1e-12 && dot(vc[8].xyz, vc[8].xyz) > 1e-12) {
    lit = 0.35 + 0.65 * max(dot(normalize(n), normalize(vc[8].xyz)), 0.0);
  }
  v_light = lit;
  Emit(ViewTransform(vec4(a_position.xyz, 1.0)));
})",
             R"(void main() {
  vec4 c = TextureOrWhite(s0, 0, v_tex0.xy) * v_colour * pc[12];
  Emit(vec4(c.rgb * v_light, c.a));
})"};
      return true;
    case ShaderRole::kProjective:  // texture 0 at (s/q, t/q) x PS c0
      out = {kPassTexturedVertex, "void main() { Emit(textureProj(s0, v_tex0.xyw) * pc[0]); }"};
      return true;
    case ShaderRole::kRotated:
      // Fit: the coordinates turned by the 2 x 2 matrix of PS c1.xy and
      // c2.xy about the centre c3.xy, then moved by c4.xy; texture 0 x PS c0.
      out = {kPassTexturedVertex, R"(void main() {
  vec2 uv = mat2(pc[1].xy, pc[2].xy) * (v_tex0.xy - pc[3].xy) + pc[4].xy;
  Emit(texture(s0, uv) * pc[0]);
})"};
      return true;
    case ShaderRole::kMovieLayer:
      // A movie layer's picture on a 2D quad: clip-space positions, the
      // picture's colour (MoviePicture) x PS c0, the layer's colour (white,
      // its opacity in alpha).
      out = {kPassTexturedVertex, "void main() { Emit(vec4(MoviePicture(v_tex0.xy), 1.0) * pc[0]); }"};
      return true;
    case ShaderRole::kGroundSprite:
      // The sprite's corners by the view constants (VS c50-53), texture 0 x
      // the pass colour (PS c30).
      out = {"void main() { v_tex0 = a_tex0; Emit(ViewTransform(vec4(a_position.xyz, 1.0))); }",
             "void main() { Emit(texture(s0, v_tex0.xy) * pc[30]); }"};
      return true;
    case ShaderRole::kScreenFilter:
      // Fit: seven taps of texture 0 at offsets c0-c6.xy, each adding c.z
      // times its difference from the centre texel; c7.x scales the centre
      // (the defaults, zero taps and c7.x 1, leave the picture as it is).
      out = {kPassTexturedVertex, R"(void main() {
  vec4 centre = texture(s0, v_tex0.xy);
  vec3 c = centre.rgb * pc[7].x;
  for (int k = 0; k < 7; ++k) c += pc[k].z * (texture(s0, v_tex0.xy + pc[k].xy).rgb - centre.rgb);
  Emit(vec4(c, centre.a));
})"};
      return true;
    case ShaderRole::kTintedDisc:
      // Fit: the disc's positions in clip space scaled by VS c0.x and moved
      // by c0.yz; its colour VS c1 with the vertices' alpha fall-off.
      out = {R"(void main() {
  v_colour = vec4(vc[1].rgb, vc[1].a * a_colour.a);
  Emit(vec4(a_position.xy * vc[0].x + vc[0].yz, a_position.z, 1.0));
})",
             "void main() { Emit(v_colour); }"};
      return true;
    case ShaderRole::kPassOverlay:
      // Fit: the mesh's unit positions (-1..1) placed over the view
      // rectangle of VS c1 (x, y, width, height as screen fractions, rows from
      // the top); texture 0 (the pass target) x the vertex colour.
      out = {R"(void main() {
  vec2 at = vc[1].xy + (a_position.xy * vec2(0.5, -0.5) + 0.5) * vc[1].zw;
  v_tex0 = vec4(at, 0.0, 1.0);
  v_colour = a_colour;
  Emit(vec4(at.x * 2.0 - 1.0, 1.0 - at.y * 2.0, 0.0, 1.0));
})",
             "void main() { Emit(TextureOrWhite(s0, 0, v_tex0.xy) * v_colour); }"};
      return true;
    case ShaderRole::kColourQuad:  // the vertex colour
      out = {"void main() { v_colour = a_colour; Emit(vec4(a_position.xyz, 1.0)); }", "void main() { Emit(v_colour); }"};
      return true;
    case ShaderRole::kBlur:
      // Eight taps of texture 0 at the offsets of VS c0-c3 (two a
      // register), weighted by PS c0 and c1.
      out = {R"(void main() {
  v_tex0 = a_tex0;
  for (int i = 0; i < 4; ++i) v_extra[i] = vc[i];
  Emit(vec4(a_position.xyz, 1.0));
})",
             R"(void main() {
  float weights[8] = float[8](pc[0].x, pc[0].y, pc[0].z, pc[0].w, pc[1].x, pc[1].y, pc[1].z, pc[1].w);
  vec4 c = vec4(0.0);
  for (int i = 0; i < 4; ++i) {
    c += weights[2 * i] * texture(s0, v_tex0.xy + v_extra[i].xy);
    c += weights[2 * i + 1] * texture(s0, v_tex0.xy + v_extra[i].zw);
  }
  Emit(c);
})"};
      return true;
    case ShaderRole::kExposure:
      // Fit: texture 0 as it is (the exposure steps then carry the scene
      // through unchanged).
      out = {kPassTexturedVertex, "void main() { Emit(texture(s0, v_tex0.xy)); }"};
      return true;
    case ShaderRole::kViewComposite:
      // Fit: the view's tile (VS c32) of texture 0, the whole scene, as it
      // is: the composite redraws the view in its viewport.
      out = {kPassTileVertex, "void main() { Emit(texture(s0, v_tex0.xy)); }"};
      return true;
    case ShaderRole::kConstantFilter:
      // The draw sets no viewport: the tile constant (VS c32) places the
      // whole-screen quad on the view's tile and takes the view's part of
      // texture 0, the frame. Fit: texture 0 x PS c0 + PS c1.
      out = {R"(void main() {
  v_tex0 = TileCoordinates(vc[32], a_tex0);
  vec2 at = TileCoordinates(vc[32], vec4(a_position.x * 0.5 + 0.5, 0.5 - a_position.y * 0.5, 0.0, 0.0)).xy;
  Emit(vec4(at.x * 2.0 - 1.0, 1.0 - at.y * 2.0, a_position.z, 1.0));
})",
             "void main() { Emit(ScaledTexel(texture(s0, v_tex0.xy))); }"};
      return true;
    case ShaderRole::kTexturedLayer:
      // Fit: the view's tile (VS c32) of texture 0, the scene, x texture 1
      // (the effect's, wrapping over the view) x PS c0.
      out = {R"(void main() {
  v_tex0 = TileCoordinates(vc[32], a_tex0);
  v_tex1 = a_tex0;
  Emit(vec4(a_position.xyz, 1.0));
})",
             "void main() { Emit(texture(s0, v_tex0.xy) * TextureOrWhite(s1, 1, v_tex1.xy) * pc[0]); }"};
      return true;
    case ShaderRole::kGlow:
      // Fit: the filter stages copy texture 0, the view's glow target,
      // whole (black when the stage binds none).
      out = {kPassTexturedVertex, "void main() { Emit(TextureOrBlack(s0, 0, v_tex0.xy)); }"};
      return true;
    case ShaderRole::kGlowComposite:
      // Fit: the view's tile of texture 1, the frame (the tile constant the
      // pass left in VS c34), plus the glow, texture 0 whole, weighted by the
      // glow's strength PS c33.z.
      out = {R"(void main() {
  v_tex0 = a_tex0;
  v_tex1 = TileCoordinates(vc[34], a_tex0);
  Emit(vec4(a_position.xyz, 1.0));
})",
             "void main() { Emit(TextureOrBlack(s1, 1, v_tex1.xy) + TextureOrBlack(s0, 0, v_tex0.xy) * pc[33].z); }"};
      return true;
    case ShaderRole::kGlowThreshold:
      // What of the view's tile (VS c32) of texture 0, the frame, lies
      // above the threshold PS c33.x, scaled by PS c33.w (one over one less
      // the threshold): the bright parts glow.
      out = {kPassTileVertex,
             "void main() { Emit(max(texture(s0, v_tex0.xy) - pc[33].x, vec4(0.0)) * pc[33].w); }"};
      return true;
    case ShaderRole::kMoviePlanes:
      // A movie picture on a mesh: the view's positions (VS c50-53) as the
      // generic mesh has them, the picture's colour (MoviePicture) as
      // decoded: unlit, untinted.
      out = {"void main() { v_tex0 = a_tex0; Emit(ViewTransform(vec4(a_position.xyz, 1.0))); }",
             "void main() { Emit(vec4(MoviePicture(v_tex0.xy), 1.0)); }"};
      return true;
    case ShaderRole::kEffectDebris:
      // Module 7's debris: world-space quads by VS c0-3 (view x projection).
      // Fit: texture 0 in the view's light, the shading record's two colours
      // the effect draw loads into VS c4 and c5 added (clamped to one);
      // where both are black the light is white. VS c6 and c7 (a third
      // vector and the light's direction) are not read: the pieces carry no
      // normal.
      out = {R"(void main() {
  v_tex0 = a_tex0;
  vec3 light = clamp(vc[4].rgb + vc[5].rgb, 0.0, 1.0);
  v_colour = vec4(dot(light, light) > 0.0 ? light : vec3(1.0), 1.0);
  Emit(Transform(vec4(a_position.xyz, 1.0)));
})",
             "void main() { Emit(TextureOrWhite(s0, 0, v_tex0.xy) * v_colour); }"};
      return true;
    case ShaderRole::kEffectQuad:
      // Modules 1, 3 and 8: the particle's centre (position) plus its corner
      // offset (texture coordinate 1) turned by VS c4-c6, the rotation the
      // draw loads there (the view's, taken back to the world: the quad
      // faces the camera), then VS c0-3; texture 0 x the vertex colour.
      out = {R"(void main() {
  v_tex0 = a_tex0;
  v_colour = a_colour;
  vec3 corner = a_tex1.x * vc[4].xyz + a_tex1.y * vc[5].xyz + a_tex1.z * vc[6].xyz;
  Emit(Transform(vec4(a_position.xyz + corner, 1.0)));
})",
             "void main() { Emit(TextureOrWhite(s0, 0, v_tex0.xy) * v_colour); }"};
      return true;
    case ShaderRole::kEffectQuadFade:
      // Module 12: kEffectQuad's placement; the word after the corner is a
      // float (the declaration reads it as one: a_colour.x), the particle's
      // opacity over texture 0.
      out = {R"(void main() {
  v_tex0 = a_tex0;
  v_colour = vec4(1.0, 1.0, 1.0, clamp(a_colour.x, 0.0, 1.0));
  vec3 corner = a_tex1.x * vc[4].xyz + a_tex1.y * vc[5].xyz + a_tex1.z * vc[6].xyz;
  Emit(Transform(vec4(a_position.xyz + corner, 1.0)));
})",
             "void main() { Emit(TextureOrWhite(s0, 0, v_tex0.xy) * v_colour); }"};
      return true;
    case ShaderRole::kEffectPrism:
      // Module 11's prisms: the anchor (position) plus the turned
      // cross-section corner (texture coordinate 1), both world-space, by
      // VS c0-3; texture 0 at the middle of its coordinates (the prisms
      // carry none) x the vertex colour. VS c4-7 (the view's rotation) are
      // not read.
      out = {R"(void main() {
  v_tex0 = vec4(0.5, 0.5, 0.0, 1.0);
  v_colour = a_colour;
  Emit(Transform(vec4(a_position.xyz + a_tex1.xyz, 1.0)));
})",
             "void main() { Emit(TextureOrWhite(s0, 0, v_tex0.xy) * v_colour); }"};
      return true;
    case ShaderRole::kEffectStrip:
      // Module 2's ribbons: world positions by VS c0-3. Fit: the across
      // coordinate runs 0 to F (VS c4.x) over the ribbon and is taken over
      // F so that the texture spans it; the vertex's word is a float (the
      // declaration reads it as one: a_colour.x), the mark's strength,
      // held to 0..1, as the opacity of texture 0.
      out = {R"(void main() {
  float f = vc[4].x != 0.0 ? vc[4].x : 1.0;
  v_tex0 = vec4(a_tex0.x / f, a_tex0.y, 0.0, 1.0);
  v_colour = vec4(1.0, 1.0, 1.0, clamp(a_colour.x, 0.0, 1.0));
  Emit(Transform(vec4(a_position.xyz, 1.0)));
})",
             "void main() { Emit(TextureOrWhite(s0, 0, v_tex0.xy) * v_colour); }"};
      return true;
    case ShaderRole::kTrailStrip:
      // Module 9's trails: view-space positions by VS c0-3, the projection.
      // Fit: the vertex colour (the point's colour, the node's fade in
      // alpha); VS c4, the view's direction, is not read.
      out = {"void main() { v_colour = a_colour; Emit(Transform(vec4(a_position.xyz, 1.0))); }",
             "void main() { Emit(v_colour); }"};
      return true;
    case ShaderRole::kGlowMeasure:
      // The occlusion measure's quads: the quad's pixel offsets about the
      // pixel VS c0.xy, at the point's depth VS c0.z (the depth test then
      // decides which pixels see it); PS c0 (the draw writes alpha alone).
      out = {"void main() { Emit(PixelPosition(vc[0].xy + a_position.xy, vc[0].z)); }", "void main() { Emit(pc[0]); }"};
      return true;
    case ShaderRole::kGlowSample:
      // The measure's samples: each point lands on the pixel VS c0.xy plus
      // its offset and adds (the blend is one/one) texture 0's alpha at its
      // coordinates moved by the window's offset PS c0.xy. Between four
      // texels, each sample averages them: 64 cover a 16 x 16 window.
      out = {R"(void main() {
  v_tex0 = a_tex0;
  Emit(PixelPosition(vc[0].xy + a_position.xy, vc[0].z));
})",
             "void main() { Emit(vec4(TextureOrBlack(s0, 0, v_tex0.xy + pc[0].xy).a)); }"};
      return true;
    case ShaderRole::kGlowQuad:
      // Module 6's glow: the quad's corners (-1 .. 1) scaled by the sizes VS
      // c0.zw about the projected point VS c0.xy. Fit: texture 1, the glow
      // texture, x the view's glow colour PS c1.rgb x its strength PS c1.w;
      // its alpha by the measure (texture 0's alpha at the texel PS c0.xy:
      // the share of the point in view), which the source-alpha blend the
      // measure leaves applies.
      out = {R"(void main() {
  v_tex0 = a_tex0;
  Emit(vec4(vc[0].xy + a_position.xy * vc[0].zw, 0.0, 1.0));
})",
             R"(void main() {
  float seen = TextureOrWhite(s0, 0, pc[0].xy).a;
  vec4 c = TextureOrWhite(s1, 1, v_tex0.xy) * vec4(pc[1].rgb * pc[1].w, 1.0);
  Emit(vec4(c.rgb, c.a * seen));
})"};
      return true;
    case ShaderRole::kGlowModel:
      // The glow models' material: placed as the generic mesh; texture 0 x
      // the vertex colour x the draw colour PS c12 (the node's fade in its
      // alpha), the alpha by the measure (texture 1's alpha at the texel PS
      // c30.xy).
      out = {R"(void main() {
  v_tex0 = a_tex0;
  v_colour = a_colour;
  Emit(ViewTransform(vec4(a_position.xyz, 1.0)));
})",
             R"(void main() {
  float seen = TextureOrWhite(s1, 1, pc[30].xy).a;
  vec4 c = TextureOrWhite(s0, 0, v_tex0.xy) * v_colour * pc[12];
  Emit(vec4(c.rgb, c.a * seen));
})"};
      return true;
    default: return false;
  }
}

}  // namespace

bool AlphaTestPasses(uint32_t function, float alpha, uint32_t reference, bool fuzzy) {
  const float r = float(reference);
  if (!fuzzy) {
    const float a = float(int(std::clamp(alpha, 0.0f, 255.0f) + 0.5f));
    return ((function & 1) && a < r) || ((function & 2) && a == r) || ((function & 4) && a > r);
  }
  const float a = std::clamp(alpha, 0.0f, 255.0f);
  if ((function & 7) == 5) return std::abs(a - r) > kFuzzyAlphaEpsilon;
  return ((function & 1) && a < r + kFuzzyAlphaEpsilon) || ((function & 2) && std::abs(a - r) <= kFuzzyAlphaEpsilon) ||
         ((function & 4) && a > r - kFuzzyAlphaEpsilon);
}

bool WritesOpaqueAlpha(ShaderRole role, const AlphaInputs& in) {
  // Each case follows the alpha of its role's fragment body above.
  const float (*pc)[4] = in.pixel_constants;
  const float (*vc)[4] = in.vertex_constants;
  auto opaque = [&](int unit) { return ((in.opaque_textures >> unit) & 1) != 0; };
  auto white = [&](int unit) { return ((in.bound_textures >> unit) & 1) == 0 || opaque(unit); };
  const bool colours = in.opaque_vertex_colours;
  switch (role) {
    case ShaderRole::kFlatColour:
    case ShaderRole::kFlatByTransform:
    case ShaderRole::kMovieLayer: return pc[0][3] >= 1.0f;
    case ShaderRole::kTextured:
    case ShaderRole::kTexturedByTransform:
    case ShaderRole::kProjective:
    case ShaderRole::kRotated: return opaque(0) && pc[0][3] >= 1.0f;
    case ShaderRole::kTexturedVertexColour: return opaque(0) && colours;
    case ShaderRole::kVertexColourByTransform:
    case ShaderRole::kColourQuad: return colours;
    case ShaderRole::kGroundSprite: return opaque(0) && pc[30][3] >= 1.0f;
    case ShaderRole::kCopy:
    case ShaderRole::kExposure:
    case ShaderRole::kViewComposite:
    case ShaderRole::kScreenFilter: return opaque(0);
    case ShaderRole::kScaledCopy:
    case ShaderRole::kConstantFilter:  // alpha x c0.a + c1.a
      return opaque(0) && ((pc[0][3] >= 1.0f && pc[1][3] >= 0.0f) || (pc[0][3] >= 0.0f && pc[1][3] >= 1.0f));
    case ShaderRole::kTintedDisc: return vc[1][3] >= 1.0f && colours;
    case ShaderRole::kPassOverlay: return white(0) && colours;
    case ShaderRole::kBlur: {
      // The weights' sum in the program's order (each tap's alpha is 1).
      if (!opaque(0)) return false;
      float sum = 0.0f;
      for (int i = 0; i < 8; ++i) {
        const float weight = pc[i / 4][i % 4];
        if (!(weight >= 0.0f)) return false;
        sum += weight;
      }
      return sum >= 1.0f;
    }
    case ShaderRole::kTexturedLayer: return opaque(0) && white(1) && pc[0][3] >= 1.0f;
    case ShaderRole::kGlow: return opaque(0);
    case ShaderRole::kGlowComposite:  // texture 1 plus texture 0 x c33.z
      return opaque(1) && (((in.bound_textures & 1) == 0) || pc[33][2] >= 0.0f);
    case ShaderRole::kGenericMesh: return white(0) && colours && pc[12][3] >= 1.0f;
    case ShaderRole::kGlowThreshold: return opaque(0) && std::max(1.0f - pc[33][0], 0.0f) * pc[33][3] >= 1.0f;
    case ShaderRole::kMoviePlanes: return true;
    case ShaderRole::kEffectDebris: return white(0);  // texture 0's alpha x 1
    case ShaderRole::kEffectQuad: return white(0) && colours;
    default: return false;  // kEffectStrip and kEffectQuadFade: an opacity per vertex
  }
}

bool WritesZeroAlpha(ShaderRole role, const AlphaInputs& in) {
  // Each case follows the alpha of its role's fragment body above: a
  // product with a constant factor whose alpha is 0.
  const float (*pc)[4] = in.pixel_constants;
  auto finite = [&](uint32_t units) { return (in.finite_textures & units) == units; };
  switch (role) {
    case ShaderRole::kFlatColour:
    case ShaderRole::kFlatByTransform: return pc[0][3] == 0.0f;
    case ShaderRole::kTextured:
    case ShaderRole::kTexturedByTransform:
    case ShaderRole::kProjective:
    case ShaderRole::kRotated: return pc[0][3] == 0.0f && finite(1);
    case ShaderRole::kGroundSprite: return pc[30][3] == 0.0f && finite(1);
    case ShaderRole::kGenericMesh: return pc[12][3] == 0.0f && finite(1) && in.finite_vertex_colours;
    case ShaderRole::kGlowModel:  // x texture 1's alpha
      return pc[12][3] == 0.0f && finite(3) && in.finite_vertex_colours;
    default: return false;
  }
}

bool ScalesTexelsByOne(ShaderRole role, const float (*pixel_constants)[4], uint32_t finite_textures) {
  if (role != ShaderRole::kScaledCopy && role != ShaderRole::kConstantFilter) return false;
  const float* scale = pixel_constants[0];
  const float* offset = pixel_constants[1];
  return (finite_textures & 1) != 0 && std::all_of(scale, scale + 4, [](float c) { return c == 1.0f; }) &&
         std::all_of(offset, offset + 4, [](float c) { return c == 0.0f; });
}

bool ClipPositionOfRole(ShaderRole role, const float position[4], const float (*vertex_constants)[4],
                        float clip[4]) {
  // Each case follows its role's vertex body above.
  switch (role) {
    case ShaderRole::kFlatColour:  // Emit(a_position)
      for (int i = 0; i < 4; ++i) clip[i] = position[i];
      return true;
    case ShaderRole::kTextured:
    case ShaderRole::kTexturedVertexColour:
    case ShaderRole::kCopy:
    case ShaderRole::kScaledCopy:
    case ShaderRole::kProjective:
    case ShaderRole::kRotated:
    case ShaderRole::kMovieLayer:
    case ShaderRole::kScreenFilter:
    case ShaderRole::kColourQuad:
    case ShaderRole::kBlur:
    case ShaderRole::kExposure:
    case ShaderRole::kViewComposite:
    case ShaderRole::kTexturedLayer:
    case ShaderRole::kGlow:
    case ShaderRole::kGlowComposite:
    case ShaderRole::kGlowThreshold:  // Emit(vec4(a_position.xyz, 1.0))
      for (int i = 0; i < 3; ++i) clip[i] = position[i];
      clip[3] = 1.0f;
      return true;
    case ShaderRole::kGlowQuad: {  // Emit(vec4(vc[0].xy + a_position.xy * vc[0].zw, 0.0, 1.0))
      const float* c = vertex_constants[0];
      clip[0] = c[0] + position[0] * c[2];
      clip[1] = c[1] + position[1] * c[3];
      clip[2] = 0.0f;
      clip[3] = 1.0f;
      return true;
    }
    case ShaderRole::kGenericMesh:
    case ShaderRole::kMoviePlanes:
    case ShaderRole::kGlowModel: {  // Emit(ViewTransform(vec4(a_position.xyz, 1.0)))
      const float p[4] = {position[0], position[1], position[2], 1.0f};
      for (int r = 0; r < 4; ++r) {
        // p * mat4(vc[50], ..., vc[53]): output r is register 50 + r dot p.
        const float* c = vertex_constants[50 + r];
        clip[r] = c[0] * p[0] + c[1] * p[1] + c[2] * p[2] + c[3] * p[3];
      }
      return true;
    }
    case ShaderRole::kFlatByTransform:
    case ShaderRole::kVertexColourByTransform:
    case ShaderRole::kEffectDebris:
    case ShaderRole::kEffectStrip:
    case ShaderRole::kTrailStrip:
    case ShaderRole::kTexturedByTransform: {  // Emit(Transform(vec4(a_position.xyz, 1.0)))
      const float p[4] = {position[0], position[1], position[2], 1.0f};
      for (int r = 0; r < 4; ++r) {
        // mat4(vc[0], ..., vc[3]) * p: the registers are the matrix's columns.
        clip[r] = vertex_constants[0][r] * p[0] + vertex_constants[1][r] * p[1] + vertex_constants[2][r] * p[2] +
                  vertex_constants[3][r] * p[3];
      }
      return true;
    }
    default: return false;
  }
}

bool PixelPositionOfRole(ShaderRole role, const float position[4], const float (*vertex_constants)[4],
                         float pixel[2]) {
  switch (role) {
    case ShaderRole::kGlowMeasure:
    case ShaderRole::kGlowSample:  // PixelPosition(vc[0].xy + a_position.xy, vc[0].z)
      pixel[0] = vertex_constants[0][0] + position[0];
      pixel[1] = vertex_constants[0][1] + position[1];
      return true;
    default: return false;
  }
}

bool SamplePlaceOfRole(ShaderRole role, int unit, SamplePlace& out) {
  // Each case follows its role's fragment body above.
  switch (role) {
    case ShaderRole::kGlowSample:  // texture 0 at v_tex0.xy + pc[0].xy
      if (unit != 0) return false;
      out = {true, 0};
      return true;
    case ShaderRole::kGlowQuad:  // texture 0 at pc[0].xy
      if (unit != 0) return false;
      out = {false, 0};
      return true;
    case ShaderRole::kGlowModel:  // texture 1 at pc[30].xy
      if (unit != 1) return false;
      out = {false, 30};
      return true;
    default: return false;
  }
}

bool SourcesOfRole(ShaderRole role, const ProgramVariant& variant, ShaderSource& out) {
  RoleBodies bodies;
  if (!BodiesOf(role, bodies)) return false;
  const std::string head =
      fmt::format("#version 330 core\n#define PROGRAM_CONSTANT_REGISTERS {}", kProgramConstantRegisters);
  out.vertex = fmt::format("{}{}{}\n", head, kVertexPrologue, bodies.vertex);
  // The variant's words are constants: the compiler drops the alpha test
  // that every fragment passes and the samples of units that have no texture.
  const uint32_t alpha = variant.alpha_function & 7, bound = variant.bound_textures & ((1u << kProgramSamplers) - 1);
  out.fragment = fmt::format(
      "{}{}#define ALPHA_FUNCTION {}\n#define FUZZY_ALPHA {}\n#define FUZZY_ALPHA_EPSILON {:.2f}\n#define UNIT_SCALE {}\n"
      "const int u_alpha_function = {};  // compare bits: 1 less, 2 equal, 4 greater\n"
      "const int u_bound_textures = {};  // bit n: sampler n has a texture\n"
      "{}{}\n",
      head, kFragmentPrologueHead, alpha, variant.fuzzy_alpha ? 1 : 0, kFuzzyAlphaEpsilon, variant.unit_scale ? 1 : 0,
      alpha, bound,
      kFragmentPrologue, bodies.fragment);
  return true;
}

}  // namespace rex::graphics::gl
