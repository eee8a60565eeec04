// The pass over the finished picture that the setting swap_post_effect
// names: fast approximate anti-aliasing (FXAA) in two strengths. Each pixel
// on a luma edge finds the edge's direction and its ends along it and takes
// its colour from across the edge by the share the pixel's place on the edge
// gives; a pixel that stands out of its neighbourhood is blended by how much.
#pragma once

#include <epoxy/gl.h>

#include <cstdint>
#include <string>

#include "rex/graphics/draw_settings.h"

namespace rex::graphics::gl {

// Both stages' sources of `effect`'s program (empty for none).
struct PostEffectSources {
  std::string vertex, fragment;
};
PostEffectSources SourcesOfPostEffect(PostEffect effect);

// The pass's GL objects; every call with the renderer's context current.
class PostEffectPass {
 public:
  // Compiles `effect`'s program; false (logged in "gpu") when it does not
  // compile. None makes nothing.
  bool Initialize(PostEffect effect);
  void Release();
  bool active() const { return program_ != 0; }

  // Draws the effect of the colour texture `source` (width x height) into
  // the pass's own texture of that size and returns it. Leaves its own
  // framebuffer bound, the program and the textures of units 0 and 1 changed.
  GLuint Apply(GLuint source, uint32_t width, uint32_t height);

 private:
  GLuint program_ = 0, framebuffer_ = 0, texture_ = 0, vertex_array_ = 0;
  GLuint samplers_[2] = {};  // texel by texel, and filtered
  GLint texel_ = -1;
  uint32_t width_ = 0, height_ = 0;
};

}  // namespace rex::graphics::gl
