#pragma once
// Private to the GL drawing code: builds a shader program from its two sources, logging the
// driver's message under the caller's tag when a stage does not compile or link.
#include <string>

namespace Engine {

// Returns the program, or 0 when it did not build.
unsigned BuildShaderProgram(const std::string& vertex, const std::string& fragment, const char* tag);

} // namespace Engine
