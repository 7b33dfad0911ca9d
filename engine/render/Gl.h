#pragma once
// The GL entry points the renderer calls. On the desktop they come through libepoxy (OpenGL 3.3
// core or GLES 3.0, whichever context the platform made); in the browser straight from the
// WebGL2 binding, which is GLES 3.0. Only engine/render includes this.
#ifdef __EMSCRIPTEN__
#include <GLES3/gl3.h>
namespace Orbel::Gl {
// Whether the context is desktop OpenGL (shaders then start "#version 330 core").
inline bool IsDesktop() { return false; }
inline bool CanInvalidateFramebuffer() { return true; }
}  // namespace Orbel::Gl
#else
#include <epoxy/gl.h>
namespace Orbel::Gl {
inline bool IsDesktop() { return epoxy_is_desktop_gl(); }
// glInvalidateFramebuffer: core in GLES 3.0 and OpenGL 4.3, else an extension.
inline bool CanInvalidateFramebuffer() {
    return !IsDesktop() || epoxy_gl_version() >= 43 || epoxy_has_gl_extension("GL_ARB_invalidate_subdata");
}
}  // namespace Orbel::Gl
#endif

namespace Orbel::Gl {
// The lines each shader source starts with for this context: the version, and under GLES a
// default float precision, so code shared between shaders may come before a shader's own
// precision line (GLES has no default float precision in fragment shaders).
inline const char* ShaderVersionLine() {
    return IsDesktop() ? "#version 330 core\n" : "#version 300 es\nprecision highp float;\n";
}
}  // namespace Orbel::Gl
