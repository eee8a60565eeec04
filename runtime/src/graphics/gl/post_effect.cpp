// Fast approximate anti-aliasing, written from the method's published
// description: a luma edge test on the pixel's four neighbours (flat pixels
// are left as they are), a sub-pixel blend by how far the pixel stands out
// of its 3 x 3 neighbourhood's average, the edge's direction from the
// neighbourhood's second differences, a walk along the edge (half a pixel
// across it) both ways until the luma leaves the edge's, and a sample moved
// across the edge by the share of the pixel's distance to the nearer end.
// "fxaa_extreme" walks in more, shorter steps and takes fainter edges.
#include "post_effect.h"

#include <fmt/format.h>
#include <spdlog/logger.h>

#include "gl_context.h"
#include "rex/logging.h"

namespace rex::graphics::gl {
namespace {

// A triangle over the whole target, from the vertex number alone.
constexpr const char* kVertexSource = R"(#version 330 core
void main() {
  vec2 corner = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
  gl_Position = vec4(corner * 2.0 - 1.0, 0.0, 1.0);
}
)";

// The effect's program; the strength's constants come before it.
constexpr const char* kFragmentBody = R"(
// The picture twice: texel by texel (u_picture) and filtered between texels
// (u_filtered), its edges repeated.
uniform sampler2D u_picture;
uniform sampler2D u_filtered;
uniform vec2 u_texel;  // one texel in texture coordinates
out vec4 o_colour;

// Perceived brightness.
float Luma(vec3 c) { return dot(c, vec3(0.299, 0.587, 0.114)); }
float LumaAt(vec2 uv) { return Luma(textureLod(u_filtered, uv, 0.0).rgb); }
// The luma of the texel `offset` away from the one at uv.
#define LumaNear(uv, offset) Luma(textureLodOffset(u_picture, uv, 0.0, offset).rgb)

void main() {
  vec2 uv = gl_FragCoord.xy * u_texel;
  vec4 centre = textureLod(u_picture, uv, 0.0);
  float m = Luma(centre.rgb);
  // Rows grow downwards (n is the row before, s the row after).
  float n = LumaNear(uv, ivec2(0, -1)), s = LumaNear(uv, ivec2(0, 1));
  float w = LumaNear(uv, ivec2(-1, 0)), e = LumaNear(uv, ivec2(1, 0));
  float brightest = max(m, max(max(n, s), max(w, e)));
  float darkest = min(m, min(min(n, s), min(w, e)));
  float range = brightest - darkest;
  if (range < max(kEdgeThresholdFloor, brightest * kEdgeThreshold)) {
    o_colour = centre;  // no edge here
    return;
  }
  float nw = LumaNear(uv, ivec2(-1, -1)), ne = LumaNear(uv, ivec2(1, -1));
  float sw = LumaNear(uv, ivec2(-1, 1)), se = LumaNear(uv, ivec2(1, 1));

  // Sub-pixel aliasing: a pixel unlike its neighbourhood as a whole.
  float neighbourhood = (2.0 * (n + s + w + e) + (nw + ne + sw + se)) / 12.0;
  float subpixel = smoothstep(0.0, 1.0, clamp(abs(neighbourhood - m) / range, 0.0, 1.0));
  subpixel = subpixel * subpixel * kSubpixelBlend;

  // A horizontal edge changes most from row to row.
  float across_rows = abs(nw + sw - 2.0 * w) + 2.0 * abs(n + s - 2.0 * m) + abs(ne + se - 2.0 * e);
  float across_columns = abs(nw + ne - 2.0 * n) + 2.0 * abs(w + e - 2.0 * m) + abs(sw + se - 2.0 * s);
  bool horizontal = across_rows >= across_columns;

  // The edge lies between this pixel and the neighbour across it that
  // differs more; its luma is halfway between the two.
  float before = horizontal ? n : w, after = horizontal ? s : e;
  float gradient_before = abs(before - m), gradient_after = abs(after - m);
  bool toward_before = gradient_before >= gradient_after;
  float step_across = (horizontal ? u_texel.y : u_texel.x) * (toward_before ? -1.0 : 1.0);
  float edge_luma = 0.5 * (m + (toward_before ? before : after));
  float end_gradient = 0.25 * max(gradient_before, gradient_after);

  // Both ways along the edge, on the line between the two rows (columns):
  // a sample there is their average, which leaves the edge's luma where the
  // edge ends.
  vec2 along = horizontal ? vec2(u_texel.x, 0.0) : vec2(0.0, u_texel.y);
  vec2 on_edge = uv + (horizontal ? vec2(0.0, 0.5 * step_across) : vec2(0.5 * step_across, 0.0));
  vec2 back = on_edge - along * kSearchSteps[0], ahead = on_edge + along * kSearchSteps[0];
  float end_back = LumaAt(back) - edge_luma, end_ahead = LumaAt(ahead) - edge_luma;
  bool done_back = abs(end_back) >= end_gradient, done_ahead = abs(end_ahead) >= end_gradient;
  for (int i = 1; i < kSearchStepCount && !(done_back && done_ahead); ++i) {
    if (!done_back) {
      back -= along * kSearchSteps[i];
      end_back = LumaAt(back) - edge_luma;
      done_back = abs(end_back) >= end_gradient;
    }
    if (!done_ahead) {
      ahead += along * kSearchSteps[i];
      end_ahead = LumaAt(ahead) - edge_luma;
      done_ahead = abs(end_ahead) >= end_gradient;
    }
  }
  float distance_back = horizontal ? uv.x - back.x : uv.y - back.y;
  float distance_ahead = horizontal ? ahead.x - uv.x : ahead.y - uv.y;
  bool back_nearer = distance_back < distance_ahead;
  float nearest = min(distance_back, distance_ahead);
  float end_luma = back_nearer ? end_back : end_ahead;
  // Only the side of the edge the nearer end turns toward is blended: there
  // the pixel's luma and the end's lie on opposite sides of the edge's.
  bool centre_darker = m - edge_luma < 0.0;
  float edge_blend = (end_luma < 0.0) != centre_darker ? 0.5 - nearest / (distance_back + distance_ahead) : 0.0;
  float blend = max(edge_blend, subpixel);
  vec2 at = uv + (horizontal ? vec2(0.0, blend * step_across) : vec2(blend * step_across, 0.0));
  o_colour = vec4(textureLod(u_filtered, at, 0.0).rgb, centre.a);
}
)";

// The constants of each strength: the least luma range that is an edge (a
// share of the brightest luma around, and a floor for dark parts), how much
// of the sub-pixel blend is taken, and the walk's steps in texels.
constexpr const char* kFxaaConstants = R"(
const float kEdgeThreshold = 0.166;
const float kEdgeThresholdFloor = 0.0833;
const float kSubpixelBlend = 0.75;
const int kSearchStepCount = 5;
const float kSearchSteps[5] = float[5](1.0, 1.5, 2.0, 4.0, 12.0);
)";
constexpr const char* kFxaaExtremeConstants = R"(
const float kEdgeThreshold = 0.125;
const float kEdgeThresholdFloor = 0.0625;
const float kSubpixelBlend = 0.75;
const int kSearchStepCount = 12;
const float kSearchSteps[12] = float[12](1.0, 1.0, 1.0, 1.0, 1.0, 1.5, 2.0, 2.0, 2.0, 2.0, 4.0, 8.0);
)";

}  // namespace

PostEffectSources SourcesOfPostEffect(PostEffect effect) {
  if (effect == PostEffect::kNone) return {};
  const char* constants = effect == PostEffect::kFxaaExtreme ? kFxaaExtremeConstants : kFxaaConstants;
  return {kVertexSource, fmt::format("#version 330 core\n{}{}", constants, kFragmentBody)};
}

bool PostEffectPass::Initialize(PostEffect effect) {
  Release();
  const PostEffectSources sources = SourcesOfPostEffect(effect);
  if (sources.fragment.empty()) return true;
  std::string log;
  const GLuint vertex = CompileStage(GL_VERTEX_SHADER, sources.vertex, log);
  const GLuint fragment = vertex ? CompileStage(GL_FRAGMENT_SHADER, sources.fragment, log) : 0;
  if (!fragment) {
    GetLogger("gpu")->error("The edge smoothing program did not compile: {}", log);
    if (vertex) glDeleteShader(vertex);
    return false;
  }
  program_ = glCreateProgram();
  glAttachShader(program_, vertex);
  glAttachShader(program_, fragment);
  glLinkProgram(program_);
  glDeleteShader(vertex);
  glDeleteShader(fragment);
  GLint linked = 0;
  glGetProgramiv(program_, GL_LINK_STATUS, &linked);
  if (!linked) {
    GetLogger("gpu")->error("The edge smoothing program did not link");
    Release();
    return false;
  }
  texel_ = glGetUniformLocation(program_, "u_texel");
  glUseProgram(program_);
  glUniform1i(glGetUniformLocation(program_, "u_picture"), 0);
  glUniform1i(glGetUniformLocation(program_, "u_filtered"), 1);
  glGenFramebuffers(1, &framebuffer_);
  glGenVertexArrays(1, &vertex_array_);
  glGenSamplers(2, samplers_);
  // The walk samples between texels (filtered), the rest texel by texel; the
  // picture's edges repeat.
  for (int i = 0; i < 2; ++i) {
    const GLint filter = i == 0 ? GL_NEAREST : GL_LINEAR;
    glSamplerParameteri(samplers_[i], GL_TEXTURE_MIN_FILTER, filter);
    glSamplerParameteri(samplers_[i], GL_TEXTURE_MAG_FILTER, filter);
    glSamplerParameteri(samplers_[i], GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glSamplerParameteri(samplers_[i], GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  }
  return true;
}

void PostEffectPass::Release() {
  if (program_) glDeleteProgram(program_);
  if (framebuffer_) glDeleteFramebuffers(1, &framebuffer_);
  if (texture_) glDeleteTextures(1, &texture_);
  if (samplers_[0]) glDeleteSamplers(2, samplers_);
  if (vertex_array_) glDeleteVertexArrays(1, &vertex_array_);
  program_ = framebuffer_ = texture_ = samplers_[0] = samplers_[1] = vertex_array_ = 0;
  width_ = height_ = 0;
}

GLuint PostEffectPass::Apply(GLuint source, uint32_t width, uint32_t height) {
  if (!program_ || width == 0 || height == 0) return source;
  glActiveTexture(GL_TEXTURE0);
  if (!texture_ || width_ != width || height_ != height) {
    if (!texture_) glGenTextures(1, &texture_);
    glBindTexture(GL_TEXTURE_2D, texture_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, GLsizei(width), GLsizei(height), 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture_, 0);
    width_ = width;
    height_ = height;
  }
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
  const GLenum buffer = GL_COLOR_ATTACHMENT0;
  glDrawBuffers(1, &buffer);
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) return source;
  // The pass writes every pixel as it is: no test, blend or mask of the
  // frame's last draw applies.
  glDisable(GL_BLEND);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_STENCIL_TEST);
  glDisable(GL_CULL_FACE);
  glDisable(GL_SCISSOR_TEST);
  glDisable(GL_POLYGON_OFFSET_FILL);
  for (GLenum plane = GL_CLIP_DISTANCE0; plane < GL_CLIP_DISTANCE0 + 6; ++plane) glDisable(plane);
  glColorMaski(0, GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glViewport(0, 0, GLsizei(width), GLsizei(height));
  glUseProgram(program_);
  glUniform2f(texel_, 1.0f / float(width), 1.0f / float(height));
  for (GLuint unit = 0; unit < 2; ++unit) {
    glActiveTexture(GL_TEXTURE0 + unit);
    glBindTexture(GL_TEXTURE_2D, source);
    glBindSampler(unit, samplers_[unit]);
  }
  glBindVertexArray(vertex_array_);
  glDrawArrays(GL_TRIANGLES, 0, 3);
  for (GLuint unit = 0; unit < 2; ++unit) glBindSampler(unit, 0);
  glActiveTexture(GL_TEXTURE0);
  return texture_;
}

}  // namespace rex::graphics::gl
