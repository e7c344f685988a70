/*
 * Turns two GLSL sources into a linked program: each stage goes through CompileStage, and 0 stands
 * for failure at both levels, so failed GL objects are deleted before returning.
 */
#include "engine/render/GLShader.h"

#include <epoxy/gl.h>

#include "engine/core/Log.h"

namespace Engine {
namespace {
GLuint CompileStage(GLenum type, const std::string& src, const char* tag) {
    GLuint s = glCreateShader(type);
    const char* p = src.c_str();
    glShaderSource(s, 1, &p, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[2048];
        glGetShaderInfoLog(s, sizeof log, nullptr, log);
        Log::Error(std::string(tag) + " Shader did not compile: " + log);
        glDeleteShader(s);
        return 0;
    }
    return s;
}
} // namespace

unsigned BuildShaderProgram(const std::string& vertex, const std::string& fragment, const char* tag) {
    GLuint v = CompileStage(GL_VERTEX_SHADER, vertex, tag);
    GLuint f = CompileStage(GL_FRAGMENT_SHADER, fragment, tag);
    // Checked only after both stages were tried, so one run logs the errors of both. A stage that
    // did compile is deleted here.
    if (!v || !f) {
        if (v) glDeleteShader(v);
        if (f) glDeleteShader(f);
        return 0;
    }
    GLuint p = glCreateProgram();
    glAttachShader(p, v);
    glAttachShader(p, f);
    glLinkProgram(p);
    // The program keeps attached shaders alive, so these calls only mark them; GL frees them along
    // with the program.
    glDeleteShader(v);
    glDeleteShader(f);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[2048];
        glGetProgramInfoLog(p, sizeof log, nullptr, log);
        Log::Error(std::string(tag) + " Shader program did not link: " + log);
        glDeleteProgram(p);
        return 0;
    }
    return p;
}

} // namespace Engine
