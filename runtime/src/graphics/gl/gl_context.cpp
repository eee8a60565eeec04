#include "gl_context.h"

#include <dlfcn.h>
#include <link.h>

#include <epoxy/gl.h>

#include <set>

#include <fmt/format.h>

namespace rex::graphics::gl {
namespace {

bool HasExtension(EGLDisplay display, const char* name) {
  return epoxy_has_egl_extension(display, name);
}

// The paths of the shared objects loaded now.
std::set<std::string> LoadedObjects() {
  std::set<std::string> paths;
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* out) {
        if (info->dlpi_name != nullptr && info->dlpi_name[0] != '\0') {
          static_cast<std::set<std::string>*>(out)->insert(info->dlpi_name);
        }
        return 0;
      },
      &paths);
  return paths;
}

// Keeps every object loaded since `before` (the driver EGL loads, with the
// libraries it pulls in) loaded for the life of the process: the driver
// would otherwise unload them when its display is released while some of
// their blocks are still held, and a leak check could then no longer tell
// whose blocks those are. Each is opened once more, only if it is loaded
// already, and marked never to be unloaded.
void KeepLoadedSince(const std::set<std::string>& before) {
  for (const std::string& path : LoadedObjects()) {
    if (before.count(path) != 0) continue;
    dlopen(path.c_str(), RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
  }
}

}  // namespace

GlContext::~GlContext() {
  if (display_ == EGL_NO_DISPLAY) return;
  eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  if (surface_ != EGL_NO_SURFACE) eglDestroySurface(display_, surface_);
  if (context_ != EGL_NO_CONTEXT) eglDestroyContext(display_, context_);
  // The display stays initialised: EGL hands every caller of a platform the
  // same display, so terminating it would end other contexts' too.
}

bool GlContext::TryDisplay(EGLDisplay display, const char* platform, std::string& reason) {
  if (display == EGL_NO_DISPLAY) {
    reason += fmt::format("{}: no display; ", platform);
    return false;
  }
  EGLint major = 0, minor = 0;
  if (!eglInitialize(display, &major, &minor)) {
    reason += fmt::format("{}: EGL would not start (error {:#x}); ", platform, eglGetError());
    return false;
  }
  const bool pbuffer = std::string_view(platform) == "pbuffer";
  EGLConfig config = nullptr;
  if (pbuffer || !HasExtension(display, "EGL_KHR_no_config_context")) {
    const EGLint attributes[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_NONE};
    EGLint count = 0;
    if (!eglChooseConfig(display, attributes, &config, 1, &count) || count == 0) {
      reason += fmt::format("{}: no OpenGL configuration; ", platform);
        return false;
    }
  }
  if (!eglBindAPI(EGL_OPENGL_API)) {
    reason += fmt::format("{}: no OpenGL API; ", platform);
    return false;
  }
  const EGLint context_attributes[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 3,
                                       EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT, EGL_NONE};
  EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, context_attributes);
  if (context == EGL_NO_CONTEXT) {
    reason += fmt::format("{}: no OpenGL 3.3 core context (error {:#x}); ", platform, eglGetError());
    return false;
  }
  EGLSurface surface = EGL_NO_SURFACE;
  if (pbuffer) {
    const EGLint size[] = {EGL_WIDTH, 1, EGL_HEIGHT, 1, EGL_NONE};
    surface = eglCreatePbufferSurface(display, config, size);
  }
  if (!eglMakeCurrent(display, surface, surface, context)) {
    reason += fmt::format("{}: the context would not become current; ", platform);
    if (surface != EGL_NO_SURFACE) eglDestroySurface(display, surface);
    eglDestroyContext(display, context);
    return false;
  }
  const bool s3tc = epoxy_gl_version() >= 33 && epoxy_has_gl_extension("GL_EXT_texture_compression_s3tc");
  if (!s3tc) {
    reason += fmt::format("{}: OpenGL {}.{} without S3TC texture compression; ", platform, epoxy_gl_version() / 10,
                          epoxy_gl_version() % 10);
    eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    if (surface != EGL_NO_SURFACE) eglDestroySurface(display, surface);
    eglDestroyContext(display, context);
    return false;
  }
  display_ = display;
  context_ = context;
  surface_ = surface;
  platform_ = platform;
  const auto* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  renderer_ = name ? name : "unknown";
  eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  return true;
}

std::unique_ptr<GlContext> GlContext::Create(std::string& reason) {
  const std::set<std::string> loaded = LoadedObjects();
  std::unique_ptr<GlContext> context = CreateOnDisplays(reason);
  KeepLoadedSince(loaded);
  return context;
}

std::unique_ptr<GlContext> GlContext::CreateOnDisplays(std::string& reason) {
  std::unique_ptr<GlContext> context(new GlContext());
  if (!HasExtension(EGL_NO_DISPLAY, "EGL_EXT_platform_base")) {
    reason = "EGL has no platform displays";
    return nullptr;
  }
  if (HasExtension(EGL_NO_DISPLAY, "EGL_MESA_platform_surfaceless") &&
      context->TryDisplay(eglGetPlatformDisplayEXT(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr),
                          "surfaceless", reason)) {
    return context;
  }
  if (HasExtension(EGL_NO_DISPLAY, "EGL_EXT_platform_device") &&
      HasExtension(EGL_NO_DISPLAY, "EGL_EXT_device_enumeration")) {
    EGLDeviceEXT device = nullptr;
    EGLint count = 0;
    if (eglQueryDevicesEXT(1, &device, &count) && count > 0 &&
        context->TryDisplay(eglGetPlatformDisplayEXT(EGL_PLATFORM_DEVICE_EXT, device, nullptr), "device", reason)) {
      return context;
    }
  }
  if (context->TryDisplay(eglGetDisplay(EGL_DEFAULT_DISPLAY), "pbuffer", reason)) return context;
  return nullptr;
}

bool GlContext::MakeCurrent() { return eglMakeCurrent(display_, surface_, surface_, context_) == EGL_TRUE; }

void GlContext::ReleaseCurrent() { eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT); }

GLuint CompileStage(GLenum stage, const std::string& source, std::string& log) {
  GLuint shader = glCreateShader(stage);
  const char* text = source.c_str();
  glShaderSource(shader, 1, &text, nullptr);
  glCompileShader(shader);
  GLint ok = 0;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char buffer[1024] = {};
    glGetShaderInfoLog(shader, sizeof(buffer), nullptr, buffer);
    log = buffer;
    glDeleteShader(shader);
    return 0;
  }
  return shader;
}

}  // namespace rex::graphics::gl
