/*
 * Compiles the two stages in turn, then links them, stopping at the first failure with the
 * driver's log in `error`. Each exit deletes the GL objects made so far, so a new early return
 * must do the same. Success leaves `error` untouched: judge by the returned id.
 */
#include "engine/render/GlProgram.h"

namespace Orbel {

namespace {

GLuint CompileStage(GLenum type, const std::string& source, const std::string& what, std::string& error) {
    GLuint s = glCreateShader(type);
    const char* src = source.c_str();
    glShaderSource(s, 1, &src, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        glGetShaderInfoLog(s, sizeof(log) - 1, nullptr, log);
        error = what + (type == GL_VERTEX_SHADER ? "vertex" : "fragment") + " shader: " + log;
        glDeleteShader(s);
        return 0;
    }
    return s;
}

}  // namespace

GLuint LinkShaderProgram(const std::string& vertexSource, const std::string& fragmentSource,
                         const std::string& what, std::string& error) {
    GLuint v = CompileStage(GL_VERTEX_SHADER, vertexSource, what, error);
    if (!v) return 0;
    GLuint f = CompileStage(GL_FRAGMENT_SHADER, fragmentSource, what, error);
    if (!f) {
        glDeleteShader(v);
        return 0;
    }
    GLuint p = glCreateProgram();
    glAttachShader(p, v);
    glAttachShader(p, f);
    glLinkProgram(p);
    // GL only marks an attached shader for deletion and frees it with the program, so releasing
    // both before the status check covers success and failure alike.
    glDeleteShader(v);
    glDeleteShader(f);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        glGetProgramInfoLog(p, sizeof(log) - 1, nullptr, log);
        error = what + "shader link: " + log;
        glDeleteProgram(p);
        return 0;
    }
    return p;
}

}  // namespace Orbel
