#pragma once
// The entry points of the fuzz targets. Each takes any bytes, must neither crash nor hang,
// and aborts when an invariant of the reader does not hold. The fuzzers (fuzz/*.cpp, built
// with SKIDLARK_FUZZ) call them, and the unit tests replay the committed corpora through the
// same functions.
#include <cstddef>
#include <cstdint>

namespace Fuzz {

// The JSON reader: a text that parses prints as valid UTF-8 that parses to the same value.
int JsonReader(const uint8_t* data, size_t size);
// One console line: the answer is one line of valid UTF-8 JSON with "ok".
int ConsoleLine(const uint8_t* data, size_t size);
// A content file: the first byte picks a template or a level, the rest is its text; a bad
// file is a ContentError, nothing else.
int ContentFile(const uint8_t* data, size_t size);
// A backend answer body through the game's answer parsers.
int BackendAnswer(const uint8_t* data, size_t size);
// One console line to the game's own commands, on the main scene built once (headless,
// a throw-away profile). Commands that run frames or quit are left out: time would make the
// runs slow, not deeper. GameConsoleEnd destroys the scene.
int GameConsole(const uint8_t* data, size_t size);
void GameConsoleEnd();
// A request head (request line, then "Name: value" lines) through the backend's framing
// rules: a head they let through has one unambiguous body length.
int HttpHead(const uint8_t* data, size_t size);

} // namespace Fuzz
