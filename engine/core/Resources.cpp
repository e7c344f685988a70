/*
 * Finds content by relative name under an ordered list of root folders and reads it as text or
 * parsed JSON. The name checks and the search live in Resolve, and the loaders go through it, so
 * an unacceptable name looks the same to them as a missing file. The root list is process-wide
 * state and must be filled before the first lookup, or nothing is found. Two free functions do
 * plain whole-file reads and writes and know nothing of names or roots.
 */
#include "engine/core/Resources.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

namespace fs = std::filesystem;

namespace Engine {
namespace {
std::vector<std::string>& RootList() {
    static std::vector<std::string> roots;
    return roots;
}
} // namespace

ContentError::ContentError(const std::string& file, const std::string& place, const std::string& reason)
    : std::runtime_error(file + (place.empty() ? "" : ": " + place) + ": " + reason), m_file(file), m_place(place) {}

void Resources::SetRoots(std::vector<std::string> roots) { RootList() = std::move(roots); }
// Duplicates are found by exact text, so "content" and "content/" count as two roots. A new root
// goes last and is searched last.
void Resources::AddRoot(const std::string& root) {
    auto& r = RootList();
    if (std::find(r.begin(), r.end(), root) == r.end()) r.push_back(root);
}
const std::vector<std::string>& Resources::Roots() { return RootList(); }

bool Resources::IsSafeName(const std::string& name) {
    if (name.empty() || name.size() > 200) return false;
    // The trailing '/' needs its own test: getline below yields no empty last part for "a/", so
    // the loop would accept it.
    if (name.front() == '/' || name.back() == '/') return false;
    // The allowed characters leave out '\' and ':', so Windows separators and drive letters are
    // refused too.
    for (char c : name) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
                  c == '.' || c == '/' || c == ' ' || c == '#';
        if (!ok) return false;
    }
    std::stringstream ss(name);
    std::string part;
    while (std::getline(ss, part, '/'))
        if (part.empty() || part == "." || part == "..") return false;
    return true;
}

std::optional<std::string> Resources::Resolve(const std::string& name, const std::vector<std::string>& extensions) {
    if (!IsSafeName(name)) return std::nullopt;
    // Root order beats an exact match: for "x" with ".json", x.json in the first root wins over a
    // plain x in the second.
    for (const std::string& root : RootList()) {
        fs::path base = fs::path(root) / name;
        std::error_code ec;
        if (fs::is_regular_file(base, ec)) return base.string();
        for (const std::string& ext : extensions) {
            fs::path p = base;
            // Appends to the whole name and replaces nothing: "arena.v2" becomes "arena.v2.json".
            p += ext;
            if (fs::is_regular_file(p, ec)) return p.string();
        }
    }
    return std::nullopt;
}

bool Resources::Exists(const std::string& name, const std::vector<std::string>& extensions) {
    return Resolve(name, extensions).has_value();
}

std::optional<std::string> Resources::LoadText(const std::string& name, const std::vector<std::string>& extensions) {
    auto path = Resolve(name, extensions);
    if (!path) return std::nullopt;
    return ReadFile(*path);
}

std::optional<Json> Resources::LoadJson(const std::string& name) {
    auto path = Resolve(name, {".json"});
    if (!path) return std::nullopt;
    auto text = ReadFile(*path);
    if (!text) throw ContentError(*path, "", "cannot be read");
    Json j;
    std::string err;
    // The parser's message is split at its first ": ": the text before it becomes the place, the
    // rest the reason.
    if (!Json::Parse(*text, j, &err))
        throw ContentError(*path, err.substr(0, err.find(": ")), err.substr(err.find(": ") + 2));
    return j;
}

std::vector<std::string> Resources::List(const std::string& folder, const std::string& extension) {
    // The set sorts the names and merges a resource present in several roots into one entry.
    std::set<std::string> names;
    if (!IsSafeName(folder)) return {};
    for (const std::string& root : RootList()) {
        fs::path dir = fs::path(root) / folder;
        std::error_code ec;
        if (!fs::is_directory(dir, ec)) continue;
        for (auto& e : fs::recursive_directory_iterator(dir, ec)) {
            if (!e.is_regular_file() || e.path().extension() != extension) continue;
            // Taken relative to the root, not to the folder, so the result keeps its folder prefix
            // and can be passed back to LoadJson.
            fs::path rel = fs::relative(e.path(), fs::path(root), ec);
            std::string s = rel.replace_extension().generic_string();
            names.insert(s);
        }
    }
    return {names.begin(), names.end()};
}

std::optional<std::string> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

bool WriteFileAtomic(const std::string& path, const std::string& data) {
    std::string tmp = path + ".tmp";
    {
        // The enclosing block closes the stream before the rename below, so the buffered data has
        // left the stream by then.
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        if (!out) return false;
        out << data;
        if (!out) return false;
    }
    std::error_code ec;
    fs::rename(tmp, path, ec);
    return !ec;
}

} // namespace Engine
