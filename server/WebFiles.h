#pragma once
// The browser build of the game, served from one folder next to the backend's API, on the
// same origin (`skidlark-server --web DIR`).
//   - GET and HEAD only, for paths outside the API's own (/health, /players, /scores,
//     /config); "/" is the game's page (index.html, else skidlark.html);
//   - only the kinds of file the game is made of (.html .js .wasm .data .webmanifest .png
//     .ico .svg .css), each with its MIME type; anything else is 404 (so the build's own
//     files in the same folder, CMake's and ninja's, are never served);
//   - safe paths: letters, digits and . _ - ~ / only, no empty, "." or ".." segment, no
//     hidden (dot) file, no folder, and the file's real path (symbolic links resolved) must
//     lie inside the folder;
//   - gzip when the client takes it: the build's own FILE.gz when it is at least as new as
//     FILE, else compressed here once (zlib) and kept;
//   - a strong ETag per file and encoding; If-None-Match answers 304;
//   - Cache-Control: a year and immutable for content-hashed names ("name.0123abcd.wasm",
//     eight or more lowercase hex digits before the extension), "no-cache" (revalidate) for
//     everything else: the page, the manifest and the service worker;
//   - files are read once and kept in memory while they do not change on disk (checked by
//     stat on every request), up to a total; past that they are read for each request.
#include <httplib.h>

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace SkidlarkServer {

class WebFiles {
public:
    // Opens the folder `root`; false with a reason when it is not a readable folder.
    bool Open(const std::string& root, std::string& error);
    const std::string& Root() const { return m_root; }
    // A file made by the server rather than read from the folder (`name` at the top, for
    // example "backend.json"); it takes the place of a file of that name, and is never kept
    // by caches (Cache-Control: no-store). Call before serving.
    void AddGenerated(const std::string& name, const std::string& mime, const std::string& body);

    // True when the request is for the web files rather than the API; it has then been
    // answered (the file, 304, or 404 with a JSON reason). False: leave it to the API.
    bool Answer(const httplib::Request& req, httplib::Response& res);

    // The API's first path segments; every other GET path is a web file.
    static bool IsApiPath(const std::string& path);
    // The MIME type of a file name by its extension; empty for kinds that are not served.
    static std::string MimeType(const std::string& name);
    // True for a content-hashed file name (served as immutable).
    static bool IsHashedName(const std::string& name);
    // True when an Accept-Encoding value takes gzip (a q of 0 refuses it).
    static bool AcceptsGzip(const std::string& acceptEncoding);
    // gzip of `data` (zlib, level 9); empty on failure.
    static std::string Gzip(const std::string& data);

    // Most bytes kept in memory, the plain and compressed forms together.
    static constexpr size_t c_CacheBytes = 512u << 20;
    // Largest file served.
    static constexpr size_t c_MaxFileBytes = 256u << 20;

private:
    struct Stamp {
        uint64_t dev = 0, ino = 0, size = 0;
        int64_t mtimeNs = 0;
        bool operator==(const Stamp&) const = default;
    };
    struct Entry {
        Stamp stamp;
        std::shared_ptr<const std::string> body;
        std::string etag;
        Stamp gzStamp; // of FILE.gz when the compressed form came from it
        bool gzFromFile = false;
        std::shared_ptr<const std::string> gz;
    };
    // Resolves a request path to a file inside the root; empty when it is not a safe path to
    // an existing regular file.
    std::string Resolve(const std::string& requestPath) const;
    std::shared_ptr<const Entry> Load(const std::string& file, const Stamp& stamp, bool wantGzip);
    void Keep(const std::string& file, const std::shared_ptr<const Entry>& entry);

    std::string m_root;                                                     // real path, no trailing slash
    std::map<std::string, std::pair<std::string, std::string>> m_generated; // "/name" -> type, body
    std::mutex m_mutex;
    std::map<std::string, std::shared_ptr<const Entry>> m_cache;
    size_t m_cachedBytes = 0;
};

} // namespace SkidlarkServer
