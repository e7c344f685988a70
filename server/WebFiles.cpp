/*
 * Answers GET and HEAD requests for web files from one folder and from memory. Open fixes the real
 * root and AddGenerated adds in-memory files; both belong before serving, since Answer reads them
 * without a lock. For other paths Answer has Resolve find a regular file inside the root, stats
 * it, and passes that Stamp to Load, which returns a cached Entry or builds a new one and gives it
 * to Keep. Stored entries are not changed and are shared by pointer, so the mutex covers just the
 * map and its byte count, not file reads or compression.
 */
#include "server/WebFiles.h"

#include <fcntl.h>
#include <openssl/sha.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace SkidlarkServer {
namespace {

constexpr size_t c_MaxPathBytes = 1024;
constexpr int c_MaxSegments = 16;
// Bytes written per call of the content provider: each gets the stream's own write time-out,
// so a slow phone connection is cut only when it stalls, not for a large file.
constexpr size_t c_WriteChunk = 64 * 1024;

struct Kind {
    const char* extension;
    const char* mime;
    bool compress;
};
// This table is also the list of what may be served: Resolve and Answer refuse a name whose
// extension is not here. PNG data is already deflated, so gzip is not tried on it.
constexpr Kind c_Kinds[] = {
    {"html", "text/html; charset=utf-8", true},
    {"js", "text/javascript; charset=utf-8", true},
    {"mjs", "text/javascript; charset=utf-8", true},
    {"wasm", "application/wasm", true},
    {"data", "application/octet-stream", true},
    {"webmanifest", "application/manifest+json", true},
    {"css", "text/css; charset=utf-8", true},
    {"svg", "image/svg+xml", true},
    {"png", "image/png", false},
    {"ico", "image/x-icon", true},
};

// Only the part after the last dot counts, and case matters: "app.js" is found, while "app.js.gz",
// "A.PNG" and "name." give null.
const Kind* KindOf(const std::string& name) {
    size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot + 1 >= name.size()) return nullptr;
    std::string ext = name.substr(dot + 1);
    for (const Kind& k : c_Kinds)
        if (ext == k.extension) return &k;
    return nullptr;
}

std::string LastSegment(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool StatFile(const std::string& path, struct stat& st, bool follow) {
    // With lstat a symbolic link is seen as a link, not as its target, and so fails the
    // regular-file test.
    if ((follow ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st)) != 0) return false;
    return S_ISREG(st.st_mode);
}

// Reads a whole regular file, not through a symbolic link; false when it cannot.
bool ReadFile(const std::string& path, std::string& out, struct stat& st) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return false;
    // Checked on the open descriptor, so the type, size and times in `st` belong to the very file
    // that is read, even if the path is replaced meanwhile.
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
              static_cast<uint64_t>(st.st_size) <= WebFiles::c_MaxFileBytes;
    if (ok) {
        out.resize(static_cast<size_t>(st.st_size));
        size_t got = 0;
        while (got < out.size()) {
            ssize_t n = ::read(fd, out.data() + got, out.size() - got);
            if (n < 0 && errno == EINTR) continue;
            // An error or an early end stops the loop. A file that shrank since fstat then leaves
            // `got` short and the read fails, so half a file is not cached.
            if (n <= 0) break;
            got += static_cast<size_t>(n);
        }
        ok = got == out.size();
    }
    ::close(fd);
    return ok;
}

std::string Sha256Hex(const std::string& data, size_t digits) {
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(data.data()), data.size(), digest);
    static const char* hex = "0123456789abcdef";
    std::string out;
    for (unsigned char c : digest) {
        out += hex[c >> 4];
        out += hex[c & 15];
    }
    // Two digits come from each byte, so the 24 digits Load asks for cover the first 12 bytes of
    // the hash.
    return out.substr(0, digits);
}

std::string Trim(const std::string& s) {
    size_t a = s.find_first_not_of(" \t");
    if (a == std::string::npos) return "";
    size_t b = s.find_last_not_of(" \t");
    return s.substr(a, b - a + 1);
}

std::vector<std::string> SplitList(const std::string& s) {
    std::vector<std::string> out;
    size_t start = 0;
    // `start` may equal the size, where substr still gives an empty item; the next step moves past
    // the end and stops. "gzip,, br" gives "gzip" and "br", since blank items are dropped.
    while (start <= s.size()) {
        size_t comma = s.find(',', start);
        if (comma == std::string::npos) comma = s.size();
        std::string item = Trim(s.substr(start, comma - start));
        if (!item.empty()) out.push_back(item);
        start = comma + 1;
    }
    return out;
}

// A byte range (first, last; -1 for open ends) that lies within `size` bytes.
bool RangeFits(const httplib::Range& r, size_t size) {
    if (size == 0) return false;
    if (r.first < 0) return r.second > 0; // the last N bytes
    // For 1000 bytes, 990-2000 fits because its start does, and the library shortens it; a range
    // from 1000 on does not.
    return static_cast<size_t>(r.first) < size && (r.second < 0 || r.second >= r.first);
}

} // namespace

bool WebFiles::Open(const std::string& root, std::string& error) {
    char real[PATH_MAX];
    struct stat st {};
    // The order matters: stat reads the buffer that realpath has just filled. The resolved form is
    // kept because Resolve compares it with real paths of files, which a root holding a link would
    // not match.
    if (root.empty() || !::realpath(root.c_str(), real) || ::stat(real, &st) != 0 || !S_ISDIR(st.st_mode)) {
        error = "the web folder " + root + " is not a folder (build it with scripts/build-web.sh)";
        return false;
    }
    // On a folder, execute permission is what lets the files inside be reached.
    if (::access(real, R_OK | X_OK) != 0) {
        error = "the web folder " + root + " cannot be read";
        return false;
    }
    m_root = real;
    if (m_root.size() > 1 && m_root.back() == '/') m_root.pop_back();
    return true;
}

void WebFiles::AddGenerated(const std::string& name, const std::string& mime, const std::string& body) {
    m_generated["/" + name] = {mime, body};
}

// Leading slashes are skipped and the whole first segment is compared: "/players/7" and "//health"
// belong to the API, "/healthy" and "/" do not.
bool WebFiles::IsApiPath(const std::string& path) {
    static const char* roots[] = {"health", "players", "scores", "config"};
    size_t start = path.find_first_not_of('/');
    if (start == std::string::npos) return false;
    size_t end = path.find('/', start);
    std::string first = path.substr(start, end == std::string::npos ? std::string::npos : end - start);
    for (const char* r : roots)
        if (first == r) return true;
    return false;
}

std::string WebFiles::MimeType(const std::string& name) {
    const Kind* k = KindOf(name);
    return k ? k->mime : "";
}

// Walks back from the last dot over lowercase hex digits. In "name.0123abcd.wasm" the dot is at 13
// and the walk stops at 5, which makes 8 digits with a '.' before them: hashed. In "skidlark.html"
// the 'k' stops it at once. `i > 1` asks for at least one character before the separator.
bool WebFiles::IsHashedName(const std::string& name) {
    size_t dot = name.rfind('.');
    if (dot == std::string::npos) return false;
    size_t i = dot;
    while (i > 0 && std::isxdigit(static_cast<unsigned char>(name[i - 1])) &&
           !std::isupper(static_cast<unsigned char>(name[i - 1])))
        --i;
    return dot - i >= 8 && i > 1 && (name[i - 1] == '.' || name[i - 1] == '-');
}

// A coding named outright outweighs the star, wherever it stands in the list: "gzip;q=0, *" is
// refused, while "br, *" is accepted through the star. An empty header accepts nothing.
bool WebFiles::AcceptsGzip(const std::string& acceptEncoding) {
    bool star = false, gzip = false, gzipSaid = false;
    for (const std::string& item : SplitList(acceptEncoding)) {
        size_t semi = item.find(';');
        std::string coding = Trim(item.substr(0, semi));
        std::transform(coding.begin(), coding.end(), coding.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        bool refused = false;
        if (semi != std::string::npos) {
            std::string param = Trim(item.substr(semi + 1));
            if (param.size() >= 2 && (param[0] == 'q' || param[0] == 'Q') && param[1] == '=')
                refused = std::strtod(param.c_str() + 2, nullptr) <= 0.0;
        }
        if (coding == "gzip" || coding == "x-gzip") {
            gzipSaid = true;
            gzip = !refused;
        } else if (coding == "*") {
            star = !refused;
        }
    }
    return gzipSaid ? gzip : star;
}

std::string WebFiles::Gzip(const std::string& data) {
    z_stream z{};
    // 15 window bits + 16: a gzip wrapper rather than zlib's own.
    if (deflateInit2(&z, 9, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY) != Z_OK) return "";
    std::string out;
    // deflateBound gives the worst case for this input, so the single deflate call with Z_FINISH
    // has room to end the stream; any other result counts as failure.
    out.resize(deflateBound(&z, static_cast<uLong>(data.size())) + 64);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    int r = deflate(&z, Z_FINISH);
    size_t made = z.total_out;
    deflateEnd(&z);
    if (r != Z_STREAM_END) return "";
    out.resize(made);
    return out;
}

// The text of the path is checked before the disk is touched, then the real path is checked
// against the root. Both are needed: the first refuses "..", the second catches links that lead
// out of the folder.
std::string WebFiles::Resolve(const std::string& requestPath) const {
    if (requestPath.empty() || requestPath[0] != '/' || requestPath.size() > c_MaxPathBytes) return "";
    std::vector<std::string> candidates;
    if (requestPath == "/") {
        candidates = {"/index.html", "/skidlark.html"};
    } else {
        int segments = 0;
        size_t start = 1;
        for (;;) {
            size_t slash = requestPath.find('/', start);
            std::string seg = requestPath.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
            // Empty (//, a trailing /), hidden, "." and ".." segments are all refused here.
            if (seg.empty() || seg[0] == '.' || ++segments > c_MaxSegments) return "";
            for (char c : seg)
                if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '_' && c != '-' && c != '~')
                    return "";
            if (slash == std::string::npos) break;
            start = slash + 1;
        }
        // The requested name must itself be of a served kind. "/" needs no such test, as its two
        // candidates are fixed HTML names.
        if (!KindOf(LastSegment(requestPath))) return "";
        candidates = {requestPath};
    }
    for (const std::string& c : candidates) {
        char real[PATH_MAX];
        const std::string joined = m_root + c;
        if (!::realpath(joined.c_str(), real)) continue;
        std::string resolved = real;
        // Inside the folder once every symbolic link is followed.
        if (resolved.size() <= m_root.size() + 1 || resolved.compare(0, m_root.size(), m_root) != 0 ||
            resolved[m_root.size()] != '/')
            continue;
        struct stat st {};
        if (StatFile(resolved, st, false)) return resolved;
    }
    return "";
}

// `stamp` is the file's state as Answer saw it, and a cached entry counts only while it matches.
// Null means the file could not be read. The lock is not held while reading, so two requests may
// build the same entry at once; the later Keep replaces the earlier one.
std::shared_ptr<const WebFiles::Entry> WebFiles::Load(const std::string& file, const Stamp& stamp, bool wantGzip) {
    std::shared_ptr<const Entry> cached;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto it = m_cache.find(file);
        if (it != m_cache.end()) cached = it->second;
    }
    // The build's own FILE.gz, when it is a regular file at least as new as FILE.
    Stamp gzStamp;
    bool gzFile = false;
    if (wantGzip) {
        struct stat gst {};
        if (StatFile(file + ".gz", gst, false) &&
            gst.st_mtim.tv_sec * 1000000000LL + gst.st_mtim.tv_nsec >= stamp.mtimeNs) {
            gzFile = true;
            gzStamp = {static_cast<uint64_t>(gst.st_dev), static_cast<uint64_t>(gst.st_ino),
                       static_cast<uint64_t>(gst.st_size), gst.st_mtim.tv_sec * 1000000000LL + gst.st_mtim.tv_nsec};
        }
    }
    if (cached && cached->stamp == stamp) {
        if (!wantGzip) return cached;
        // The compressed form has its own test, since FILE.gz can appear, vanish or be rebuilt
        // while FILE stays the same.
        if (cached->gz && cached->gzFromFile == gzFile && (!gzFile || cached->gzStamp == gzStamp)) return cached;
    }

    auto entry = std::make_shared<Entry>();
    // Only the gzip form is lacking, so the body and its hash are shared with the old entry rather
    // than read again.
    if (cached && cached->stamp == stamp) {
        entry->stamp = cached->stamp;
        entry->body = cached->body;
        entry->etag = cached->etag;
    } else {
        auto body = std::make_shared<std::string>();
        struct stat st {};
        if (!ReadFile(file, *body, st)) return nullptr;
        // Taken from the file just read, not from `stamp`: if the file changed in between, the
        // entry must describe the bytes it holds.
        entry->stamp = {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino),
                        static_cast<uint64_t>(st.st_size), st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec};
        entry->etag = Sha256Hex(*body, 24);
        entry->body = std::move(body);
    }
    if (wantGzip) {
        std::string packed;
        struct stat gst {};
        // A gzip file has a 10-byte header and an 8-byte trailer, so fewer than 18 bytes cannot be
        // one, and it begins with 1f 8b. Failing that, the body is compressed here.
        bool fromFile = gzFile && ReadFile(file + ".gz", packed, gst) && packed.size() >= 18 &&
                        static_cast<unsigned char>(packed[0]) == 0x1f && static_cast<unsigned char>(packed[1]) == 0x8b;
        if (!fromFile) packed = Gzip(*entry->body);
        if (!packed.empty()) {
            entry->gz = std::make_shared<const std::string>(std::move(packed));
            entry->gzFromFile = fromFile;
            if (fromFile) entry->gzStamp = gzStamp;
        }
    }
    Keep(file, entry);
    return entry;
}

// The old entry's bytes are taken off before the total is tested, so a replacement is not counted
// twice. When the new entry does not fit, the old one is gone as well, and other files keep their
// places.
void WebFiles::Keep(const std::string& file, const std::shared_ptr<const Entry>& entry) {
    auto bytes = [](const Entry& e) { return (e.body ? e.body->size() : 0) + (e.gz ? e.gz->size() : 0); };
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_cache.find(file);
    if (it != m_cache.end()) {
        m_cachedBytes -= bytes(*it->second);
        m_cache.erase(it);
    }
    if (m_cachedBytes + bytes(*entry) > c_CacheBytes) return; // served, not kept
    m_cachedBytes += bytes(*entry);
    m_cache.emplace(file, entry);
}

bool WebFiles::Answer(const httplib::Request& req, httplib::Response& res) {
    if (req.method != "GET" && req.method != "HEAD") return false;
    if (IsApiPath(req.path)) return false;
    res.set_header("X-Content-Type-Options", "nosniff");
    auto fail = [&](int status, const char* reason) {
        res.status = status;
        res.set_header("Cache-Control", "no-store");
        res.set_content(std::string("{\"error\":\"") + reason + "\"}", "application/json");
        return true;
    };
    // API paths were left to the API above, so a generated file cannot take one over; files in the
    // folder are looked up only after this.
    auto generated = m_generated.find(req.path);
    if (generated != m_generated.end()) {
        res.status = 200;
        res.set_header("Cache-Control", "no-store");
        res.set_content(generated->second.second, generated->second.first);
        return true;
    }
    const std::string file = Resolve(req.path);
    struct stat st {};
    if (file.empty() || !StatFile(file, st, false)) return fail(404, "no such file");
    if (static_cast<uint64_t>(st.st_size) > c_MaxFileBytes) return fail(500, "file too large to serve");
    // The requested name, not a link's target, decides the type and the caching. "/" has no name
    // of its own, so the file found for it supplies one.
    const std::string name = req.path == "/" ? LastSegment(file) : LastSegment(req.path);
    const Kind* kind = KindOf(name);
    if (!kind) return fail(404, "no such file");
    const bool gzip = kind->compress && AcceptsGzip(req.get_header_value("Accept-Encoding"));
    const Stamp stamp{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino),
                      static_cast<uint64_t>(st.st_size), st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec};
    std::shared_ptr<const Entry> entry = Load(file, stamp, gzip);
    if (!entry) return fail(500, "the file cannot be read");

    const bool packed = gzip && entry->gz;
    std::shared_ptr<const std::string> body = packed ? entry->gz : entry->body;
    // A strong tag stands for exact bytes, so the two forms of one file need different tags.
    const std::string etag = "\"" + entry->etag + (packed ? "-gz" : "") + "\"";
    res.set_header("ETag", etag);
    res.set_header("Cache-Control",
                   IsHashedName(name) && req.path != "/" ? "public, max-age=31536000, immutable" : "no-cache");
    // Sent with the plain form too, otherwise a shared cache could hand the wrong form to another
    // client.
    if (kind->compress) res.set_header("Vary", "Accept-Encoding");
    // Cross-origin isolation: the page may use shared memory and precise timers, and takes
    // nothing from other origins.
    res.set_header("Cross-Origin-Opener-Policy", "same-origin");
    res.set_header("Cross-Origin-Embedder-Policy", "require-corp");
    res.set_header("Cross-Origin-Resource-Policy", "same-origin");
    for (const std::string& tag : SplitList(req.get_header_value("If-None-Match"))) {
        // If-None-Match compares weakly, so W/"x" matches "x".
        std::string t = tag.rfind("W/", 0) == 0 ? tag.substr(2) : tag;
        if (t == etag || t == "*") {
            res.status = 304;
            return true;
        }
    }
    if (packed) res.set_header("Content-Encoding", "gzip");
    // One range of the answer's bytes (the library cuts it and says Content-Range); several
    // ranges or one past the end are answered whole, which a client must take.
    const bool ranged = req.ranges.size() == 1 && RangeFits(req.ranges[0], body->size());
    // (The request is the library's own object for this connection, handed over as const.)
    if (!ranged) const_cast<httplib::Request&>(req).ranges.clear();
    res.status = ranged ? 206 : 200;
    // RangeFits turns down ranges of an empty body, so the status here is 200.
    if (body->empty()) {
        res.set_content("", kind->mime);
        return true;
    }
    // The lambda holds its own pointer to the bytes, which keeps them alive after Answer returns
    // and even after Keep replaces the entry. A 150000-byte body goes out as 65536, 65536 and
    // 18928 bytes.
    res.set_content_provider(body->size(), kind->mime, [body](size_t offset, size_t length, httplib::DataSink& sink) {
        if (offset >= body->size()) return false;
        size_t n = std::min({length, c_WriteChunk, body->size() - offset});
        return sink.write(body->data() + offset, n);
    });
    return true;
}

} // namespace SkidlarkServer
