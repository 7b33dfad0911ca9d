#pragma once
// Building a GL shader program from its two stages, shared by every pass of the renderer.
// Only engine/render includes GL headers; call these with a current GL context.
#include "engine/render/Gl.h"

#include <string>

namespace Orbel {

// Compiles and links a program from full vertex and fragment sources (version line included).
// Returns the program, or 0 with `error` set to "<what>vertex shader: …", "<what>fragment shader: …"
// or "<what>shader link: …" (`what` names the pass, e.g. "particle ", or is empty). Nothing is
// left behind on failure; the caller owns the program it gets.
GLuint LinkShaderProgram(const std::string& vertexSource, const std::string& fragmentSource,
                         const std::string& what, std::string& error);

}  // namespace Orbel
