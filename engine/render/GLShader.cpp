/*
 * Compiles a vertex and a fragment source and links them into one program. Both stages are
 * compiled before either result is checked, so one run logs the errors of both. Zero means failure
 * throughout: a failed stage deletes its own shader object, and the builder frees the surviving
 * one.
 */
#include "engine/render/GLShader.h"

#include "engine/platform/GLApi.h"

#include "engine/core/Log.h"

namespace Engine {
namespace {
// Shaders are written for GLSL 3.30 core; a GL ES 3 context (WebGL 2) reads the same text
// as GLSL ES 3.00 with default precisions.
std::string ForContext(const std::string& src) {
    static const std::string c_Core = "#version 330 core\n";
    // Only text that begins with exactly this line is rewritten; a leading blank or comment leaves
    // the source unchanged.
    if (GLApi::IsDesktop() || src.compare(0, c_Core.size(), c_Core) != 0) return src;
    return "#version 300 es\nprecision highp float;\nprecision highp int;\nprecision highp sampler2DShadow;\n" +
           src.substr(c_Core.size());
}

GLuint CompileStage(GLenum type, const std::string& source, const char* tag) {
    GLuint s = glCreateShader(type);
    // Needs a name, since p points into it until glShaderSource has copied the text.
    const std::string src = ForContext(source);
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
    if (!v || !f) {
        if (v) glDeleteShader(v);
        if (f) glDeleteShader(f);
        return 0;
    }
    GLuint p = glCreateProgram();
    glAttachShader(p, v);
    glAttachShader(p, f);
    glLinkProgram(p);
    // Attached shaders are only marked for deletion here, and go when the program does.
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
