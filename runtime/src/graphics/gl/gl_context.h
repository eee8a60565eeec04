// An offscreen OpenGL 3.3 core context on an EGL display of our own.
#pragma once

#include <epoxy/egl.h>
#include <epoxy/gl.h>

#include <memory>
#include <string>

namespace rex::graphics::gl {

class GlContext {
 public:
  ~GlContext();
  GlContext(const GlContext&) = delete;
  GlContext& operator=(const GlContext&) = delete;

  // Tries the surfaceless platform, then the first EGL device, then the
  // default display with a 1 x 1 pbuffer. Null when none gives a 3.3 core
  // context with S3TC; `reason` says why.
  static std::unique_ptr<GlContext> Create(std::string& reason);

  bool MakeCurrent();
  void ReleaseCurrent();
  const std::string& renderer() const { return renderer_; }
  const char* platform() const { return platform_; }

 private:
  GlContext() = default;
  static std::unique_ptr<GlContext> CreateOnDisplays(std::string& reason);
  bool TryDisplay(EGLDisplay display, const char* platform, std::string& reason);

  EGLDisplay display_ = EGL_NO_DISPLAY;
  EGLContext context_ = EGL_NO_CONTEXT;
  EGLSurface surface_ = EGL_NO_SURFACE;
  const char* platform_ = "";
  std::string renderer_;
};

// Makes a context current for a scope and releases it after.
class CurrentContext {
 public:
  explicit CurrentContext(GlContext& context) : context_(context), current_(context.MakeCurrent()) {}
  ~CurrentContext() {
    if (current_) context_.ReleaseCurrent();
  }
  explicit operator bool() const { return current_; }

 private:
  GlContext& context_;
  bool current_;
};

// Compiles one stage of a program; 0, with the compiler's log in `log`,
// when it does not compile. The context is current.
GLuint CompileStage(GLenum stage, const std::string& source, std::string& log);

}  // namespace rex::graphics::gl
