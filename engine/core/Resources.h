#pragma once
// Content loaded by name from the content folder (and the generated-asset folder of the
// build). Names are relative, use '/' and never hold ".." or a leading '/': some of them come
// from stored values, so a name can never reach outside the content folders.
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/Json.h"

namespace Engine {

// A content file that does not load: names the file and the place in it.
class ContentError : public std::runtime_error {
public:
    ContentError(const std::string& file, const std::string& place, const std::string& reason);
    const std::string& file() const { return m_file; }
    const std::string& place() const { return m_place; }

private:
    std::string m_file, m_place;
};

class Resources {
public:
    // Content roots searched in order (the authored content first).
    static void SetRoots(std::vector<std::string> roots);
    static void AddRoot(const std::string& root);
    static const std::vector<std::string>& Roots();

    static bool IsSafeName(const std::string& name);
    // Full path of an existing file for the name (tried as is, then with each extension).
    static std::optional<std::string> Resolve(const std::string& name, const std::vector<std::string>& extensions = {});
    static bool Exists(const std::string& name, const std::vector<std::string>& extensions = {".json", ".txt"});
    static std::optional<std::string> LoadText(const std::string& name,
                                               const std::vector<std::string>& extensions = {".json", ".txt"});
    // Parsed JSON file; throws ContentError naming the file and position when it does not parse.
    // Returns nullopt when the file does not exist.
    static std::optional<Json> LoadJson(const std::string& name);
    // Every resource name below a folder ("levels" -> "levels/arena_1", ...), sorted.
    static std::vector<std::string> List(const std::string& folder, const std::string& extension = ".json");
};

std::optional<std::string> ReadFile(const std::string& path);
bool WriteFileAtomic(const std::string& path, const std::string& data);

} // namespace Engine
