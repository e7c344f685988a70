// The browser build served by the backend (--web): which paths reach a file and which never
// do, MIME types, gzip from the build's own .gz or made here, cache lifetimes, ETags, byte
// ranges, the API left as it was, and HTTPS with a certificate and key.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/ssl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>

#include "server/WebFiles.h"
#include "tests/support/BackendTestSupport.h"
#include "tests/support/TempDir.h"

using SkidlarkServer::WebFiles;
using TestSupport::TempDir;
using TestSupport::TestBackend;

namespace {

struct Answer {
    int status = 0;
    std::map<std::string, std::string> headers; // names in lower case
    std::string body;
    std::string Header(const std::string& name) const {
        auto it = headers.find(name);
        return it == headers.end() ? "" : it->second;
    }
};

int PortOf(const std::string& url) { return std::atoi(url.substr(url.rfind(':') + 1).c_str()); }

Answer Parse(const std::string& raw) {
    Answer a;
    size_t end = raw.find("\r\n\r\n");
    if (raw.rfind("HTTP/1.1 ", 0) != 0 || end == std::string::npos) return a;
    a.status = std::atoi(raw.c_str() + 9);
    size_t pos = raw.find("\r\n") + 2;
    while (pos < end) {
        size_t eol = raw.find("\r\n", pos);
        std::string line = raw.substr(pos, eol - pos);
        size_t colon = line.find(':');
        std::string name = line.substr(0, colon);
        for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        a.headers[name] = line.substr(line.find_first_not_of(' ', colon + 1));
        pos = eol + 2;
    }
    a.body = raw.substr(end + 4);
    return a;
}

// One request exactly as written (no client normalises the path), over a fresh connection;
// over TLS when `tls` is given (the server's certificate is checked against it).
Answer Request(int port, const std::string& method, const std::string& path, const std::string& extraHeaders = "",
               SSL_CTX* tls = nullptr) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(fd);
        return {};
    }
    timeval tv{10, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    const std::string request = method + " " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n" +
                                extraHeaders + "\r\n";
    std::string raw;
    char buf[16384];
    if (tls) {
        SSL* ssl = SSL_new(tls);
        SSL_set_fd(ssl, fd);
        SSL_set1_host(ssl, "127.0.0.1");
        if (SSL_connect(ssl) == 1 && SSL_write(ssl, request.data(), static_cast<int>(request.size())) > 0) {
            int n;
            while ((n = SSL_read(ssl, buf, sizeof buf)) > 0) raw.append(buf, static_cast<size_t>(n));
        }
        SSL_free(ssl);
    } else {
        ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
        ssize_t n;
        while ((n = ::recv(fd, buf, sizeof buf, 0)) > 0) raw.append(buf, static_cast<size_t>(n));
    }
    ::close(fd);
    return Parse(raw);
}

std::string Gunzip(const std::string& data) {
    z_stream z{};
    if (inflateInit2(&z, 15 + 16) != Z_OK) return "<not gzip>";
    std::string out;
    char buf[65536];
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = static_cast<uInt>(data.size());
    int r = Z_OK;
    while (r == Z_OK) {
        z.next_out = reinterpret_cast<Bytef*>(buf);
        z.avail_out = sizeof buf;
        r = inflate(&z, Z_NO_FLUSH);
        out.append(buf, sizeof buf - z.avail_out);
    }
    inflateEnd(&z);
    return r == Z_STREAM_END ? out : "<broken gzip>";
}

void Write(const std::string& path, const std::string& text) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// Sets a file's modification time, seconds from now.
void Age(const std::string& path, int seconds) {
    auto t = std::filesystem::file_time_type::clock::now() + std::chrono::seconds(seconds);
    std::filesystem::last_write_time(path, t);
}

// A game folder: page, script, hashed module and data, manifest, icon, and the things that
// must never be served (a hidden file, a sub-folder, a link out of the folder, a file beside it).
class WebFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        site = dir.File("site");
        std::string script;
        for (int i = 0; i < 2000; ++i) script += "console.log('frame " + std::to_string(i % 7) + "');\n";
        js = script;
        Write(site + "/skidlark.html", "<!doctype html><title>Skidlark</title>");
        Write(site + "/skidlark.js", js);
        Write(site + "/skidlark.0123abcdef.wasm", std::string("\0asm\1\0\0\0", 8) + std::string(5000, 'w'));
        Write(site + "/skidlark.data", std::string(3000, 'd'));
        Write(site + "/manifest.webmanifest", "{\"name\":\"Skidlark\"}");
        Write(site + "/icons/skidlark-192.png", "\x89PNG fake");
        Write(site + "/.secret.json", "{}");
        Write(site + "/notes.bin", "binary");
        Write(site + "/compile_commands.json", "[]");
        Write(site + "/CMakeCache.txt", "CMAKE_CXX_COMPILER:FILEPATH=/usr/bin/em++");
        Write(dir.File("outside.html"), "outside the folder");
        std::filesystem::create_directories(site + "/folder.js");
        std::filesystem::create_symlink(dir.File("outside.html"), site + "/escape.html");
        std::filesystem::create_symlink(site + "/skidlark.html", site + "/alias.html");
        backend = std::make_unique<TestBackend>("", "", [this](SkidlarkServer::ServerOptions& o) { o.webRoot = site; });
        port = PortOf(backend->Url());
    }
    TempDir dir{"web"};
    std::string site, js;
    std::unique_ptr<TestBackend> backend;
    int port = 0;
};

TEST_F(WebFilesTest, EveryPathReachesItsFileOrNothing) {
    struct Case {
        const char* path;
        int status;
        const char* type;
    };
    const Case cases[] = {
        {"/", 200, "text/html; charset=utf-8"},
        {"/skidlark.html", 200, "text/html; charset=utf-8"},
        {"/skidlark.js", 200, "text/javascript; charset=utf-8"},
        {"/skidlark.0123abcdef.wasm", 200, "application/wasm"},
        {"/skidlark.data", 200, "application/octet-stream"},
        {"/manifest.webmanifest", 200, "application/manifest+json"},
        {"/icons/skidlark-192.png", 200, "image/png"},
        {"/alias.html", 200, "text/html; charset=utf-8"}, // a link that stays inside
        {"/missing.js", 404, "application/json"},
        {"/escape.html", 404, "application/json"},         // a link out of the folder
        {"/../outside.html", 404, "application/json"},     // traversal
        {"/%2e%2e/outside.html", 404, "application/json"}, // traversal, encoded
        {"/icons/../../outside.html", 404, "application/json"},
        {"/./skidlark.html", 404, "application/json"},
        {"//etc/passwd", 404, "application/json"}, // an absolute path
        {"/.secret.json", 404, "application/json"},
        {"/folder.js", 404, "application/json"},             // a folder
        {"/icons/", 404, "application/json"},                // no listings
        {"/notes.bin", 404, "application/json"},             // not a kind the game is made of
        {"/compile_commands.json", 404, "application/json"}, // the build's own files beside the game
        {"/CMakeCache.txt", 404, "application/json"},
        {"/skidlark.html%00.png", 404, "application/json"},
        {"/skidlark.html\\..\\x.js", 404, "application/json"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        Answer a = Request(port, "GET", c.path);
        EXPECT_EQ(a.status, c.status);
        EXPECT_EQ(a.Header("content-type"), c.type);
        EXPECT_EQ(a.Header("x-content-type-options"), "nosniff");
        if (c.status == 404) {
            EXPECT_EQ(a.Header("cache-control"), "no-store");
        }
    }
    EXPECT_EQ(Request(port, "GET", "/").body, "<!doctype html><title>Skidlark</title>");
    EXPECT_EQ(Request(port, "GET", "/skidlark.js").body, js);
    // HEAD: the same head, no body.
    Answer head = Request(port, "HEAD", "/skidlark.js");
    EXPECT_EQ(head.status, 200);
    EXPECT_EQ(head.Header("content-length"), std::to_string(js.size()));
    EXPECT_TRUE(head.body.empty());
}

TEST_F(WebFilesTest, TheApiStaysAsItWas) {
    EXPECT_EQ(Request(port, "GET", "/health").status, 200);
    Answer config = Request(port, "GET", "/config");
    EXPECT_EQ(config.status, 401) << "the API still wants its token";
    EXPECT_EQ(
        Request(port, "GET", "/config", std::string("Authorization: Bearer ") + TestSupport::c_Token + "\r\n").status,
        200);
    EXPECT_EQ(Request(port, "GET", "/players/random/3").status, 401);
    // The page's backend settings come from the server itself (a file of that name is not read),
    // never to be cached.
    Write(site + "/backend.json", "{\"token\":\"stale\"}");
    Answer settings = Request(port, "GET", "/backend.json");
    EXPECT_EQ(settings.status, 200);
    EXPECT_EQ(settings.Header("cache-control"), "no-store");
    EXPECT_EQ(settings.body,
              std::string("{\"token\":\"") + TestSupport::c_Token + "\",\"key\":\"" + TestSupport::c_Key + "\"}");
    // Only GET and HEAD reach the files; any other method is the API's (and needs the token).
    EXPECT_EQ(Request(port, "POST", "/skidlark.html", "Content-Length: 0\r\n").status, 401);
}

TEST_F(WebFilesTest, CacheLifetimesFollowTheName) {
    EXPECT_EQ(Request(port, "GET", "/skidlark.0123abcdef.wasm").Header("cache-control"),
              "public, max-age=31536000, immutable");
    for (const char* path : {"/", "/skidlark.html", "/skidlark.js", "/manifest.webmanifest"}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(Request(port, "GET", path).Header("cache-control"), "no-cache");
    }
    // Cross-origin isolated, so the page may use shared memory and precise timers.
    Answer page = Request(port, "GET", "/");
    EXPECT_EQ(page.Header("cross-origin-opener-policy"), "same-origin");
    EXPECT_EQ(page.Header("cross-origin-embedder-policy"), "require-corp");

    struct Name {
        const char* name;
        bool hashed;
    };
    for (const Name& n :
         {Name{"skidlark.0123abcd.js", true}, Name{"skidlark-0123abcdef99.wasm", true}, Name{"skidlark.js", false},
          Name{"skidlark.0123abc.js", false}, Name{"skidlark.0123ABCD.js", false}, Name{"0123abcd.js", false},
          Name{"skidlark.0123abcdx.js", false}}) {
        EXPECT_EQ(WebFiles::IsHashedName(n.name), n.hashed) << n.name;
    }
}

TEST_F(WebFilesTest, GzipFromTheBuildOrMadeHere) {
    // Made here: the same bytes once unpacked, and smaller.
    Answer packed = Request(port, "GET", "/skidlark.js", "Accept-Encoding: gzip, deflate, br\r\n");
    EXPECT_EQ(packed.Header("content-encoding"), "gzip");
    EXPECT_EQ(packed.Header("vary"), "Accept-Encoding");
    EXPECT_LT(packed.body.size(), js.size() / 10);
    EXPECT_EQ(Gunzip(packed.body), js);
    EXPECT_NE(packed.Header("etag"), Request(port, "GET", "/skidlark.js").Header("etag"))
        << "each encoding has its own tag";

    // The build's own .gz, when it is at least as new as the file, is sent as it is.
    const std::string own = WebFiles::Gzip(js + "// packed by the build\n");
    Write(site + "/skidlark.js.gz", own);
    Age(site + "/skidlark.js.gz", 5);
    EXPECT_EQ(Request(port, "GET", "/skidlark.js", "Accept-Encoding: gzip\r\n").body, own);
    // An older .gz than its file is stale: compressed here from the file instead.
    Age(site + "/skidlark.js.gz", -60);
    EXPECT_EQ(Gunzip(Request(port, "GET", "/skidlark.js", "Accept-Encoding: gzip\r\n").body), js);
    // The .gz itself is not a file of the game.
    EXPECT_EQ(Request(port, "GET", "/skidlark.js.gz").status, 404);

    struct Accept {
        const char* header;
        bool gzip;
    };
    for (const Accept& a : {Accept{"", false}, Accept{"identity", false}, Accept{"gzip;q=0", false},
                            Accept{"br, gzip; q=0.0", false}, Accept{"*", true}, Accept{"gzip;q=0.5", true},
                            Accept{"GZIP", true}, Accept{"*;q=0, gzip", true}, Accept{"x-gzip", true}}) {
        EXPECT_EQ(WebFiles::AcceptsGzip(a.header), a.gzip) << a.header;
    }
    Answer plain = Request(port, "GET", "/skidlark.js", "Accept-Encoding: gzip;q=0\r\n");
    EXPECT_TRUE(plain.Header("content-encoding").empty());
    EXPECT_EQ(plain.body, js);
    // Images are compressed already.
    EXPECT_TRUE(Request(port, "GET", "/icons/skidlark-192.png", "Accept-Encoding: gzip\r\n")
                    .Header("content-encoding")
                    .empty());
}

TEST_F(WebFilesTest, ETagsRevalidateAndFollowChanges) {
    Answer first = Request(port, "GET", "/skidlark.html");
    const std::string tag = first.Header("etag");
    ASSERT_FALSE(tag.empty());
    Answer again = Request(port, "GET", "/skidlark.html", "If-None-Match: \"other\", " + tag + "\r\n");
    EXPECT_EQ(again.status, 304);
    EXPECT_TRUE(again.body.empty());
    // A new build: new bytes and a new tag at once (the cache follows the file on disk).
    Write(site + "/skidlark.html", "<!doctype html><title>Skidlark, new build</title>");
    Age(site + "/skidlark.html", 2);
    Answer changed = Request(port, "GET", "/skidlark.html", "If-None-Match: " + tag + "\r\n");
    EXPECT_EQ(changed.status, 200);
    EXPECT_EQ(changed.body, "<!doctype html><title>Skidlark, new build</title>");
    EXPECT_NE(changed.Header("etag"), tag);
    // A file that went away is gone at once.
    std::filesystem::remove(site + "/skidlark.data");
    EXPECT_EQ(Request(port, "GET", "/skidlark.data").status, 404);
}

TEST_F(WebFilesTest, OneByteRangeIsCutOthersAreAnsweredWhole) {
    struct Case {
        const char* range;
        int status;
        std::string body;
    };
    const Case cases[] = {
        {"bytes=0-9", 206, js.substr(0, 10)}, {"bytes=-5", 206, js.substr(js.size() - 5)},
        {"bytes=100-", 206, js.substr(100)},  {"bytes=99999999-", 200, js},
        {"bytes=0-1,5-6", 200, js},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.range);
        Answer a = Request(port, "GET", "/skidlark.js", std::string("Range: ") + c.range + "\r\n");
        EXPECT_EQ(a.status, c.status);
        EXPECT_EQ(a.body, c.body);
    }
}

TEST(WebFilesStart, AFolderThatIsNotThereStopsTheStart) {
    TempDir dir("web");
    Write(dir.File("file.html"), "x");
    for (const std::string& root : {dir.File("missing"), dir.File("file.html")}) {
        SkidlarkServer::BackendServer server;
        SkidlarkServer::ServerOptions o;
        o.dbPath = dir.File("s.db");
        o.port = 0;
        o.token = TestSupport::c_Token;
        o.keyHex = TestSupport::c_Key;
        o.webRoot = root;
        std::string error;
        EXPECT_FALSE(server.Start(o, error));
        EXPECT_NE(error.find("is not a folder"), std::string::npos) << error;
    }
}

// A certificate for 127.0.0.1 made for the test (openssl req).
class HttpsTest : public ::testing::Test {
protected:
    void SetUp() override {
        cert = dir.File("cert.pem");
        key = dir.File("key.pem");
        const std::string cmd = "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 "
                                "-subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 -keyout " +
                                key + " -out " + cert + " 2>/dev/null";
        ASSERT_EQ(std::system(cmd.c_str()), 0) << "openssl could not make a test certificate";
        Write(dir.File("site/skidlark.html"), "<!doctype html><title>Skidlark</title>");
        client = SSL_CTX_new(TLS_client_method());
        SSL_CTX_set_verify(client, SSL_VERIFY_PEER, nullptr);
        ASSERT_EQ(SSL_CTX_load_verify_locations(client, cert.c_str(), nullptr), 1);
    }
    void TearDown() override { SSL_CTX_free(client); }
    TempDir dir{"https"};
    std::string cert, key;
    SSL_CTX* client = nullptr;
};

TEST_F(HttpsTest, TheGameAndTheApiOverTls) {
    TestBackend backend("", "", [this](SkidlarkServer::ServerOptions& o) {
        o.webRoot = dir.File("site");
        o.tlsCert = cert;
        o.tlsKey = key;
    });
    ASSERT_EQ(backend.Url().rfind("https://127.0.0.1:", 0), 0u) << backend.Url();
    const int port = PortOf(backend.Url());
    Answer page = Request(port, "GET", "/", "", client);
    EXPECT_EQ(page.status, 200);
    EXPECT_EQ(page.body, "<!doctype html><title>Skidlark</title>");
    EXPECT_EQ(Request(port, "GET", "/health", "", client).status, 200);
    EXPECT_EQ(Request(port, "GET", "/config", "", client).status, 401);
    // Plain HTTP on the TLS port gets no answer, and the server goes on serving.
    EXPECT_EQ(Request(port, "GET", "/health").status, 0);
    EXPECT_EQ(Request(port, "GET", "/health", "", client).status, 200);
}

TEST_F(HttpsTest, ACertificateOrKeyThatDoesNotLoadStopsTheStart) {
    Write(dir.File("other.pem"), "-----BEGIN PRIVATE KEY-----\nAAAA\n-----END PRIVATE KEY-----\n");
    struct Case {
        std::string cert, key, reason;
    };
    const Case cases[] = {
        {cert, "", "needs both"},
        {"", key, "needs both"},
        {dir.File("missing.pem"), key, "cannot load the certificate"},
        {cert, dir.File("other.pem"), "cannot load the private key"},
        {key, key, "cannot load the certificate"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cert + " / " + c.key);
        SkidlarkServer::BackendServer server;
        SkidlarkServer::ServerOptions o;
        o.dbPath = dir.File("s.db");
        o.port = 0;
        o.token = TestSupport::c_Token;
        o.keyHex = TestSupport::c_Key;
        o.tlsCert = c.cert;
        o.tlsKey = c.key;
        std::string error;
        EXPECT_FALSE(server.Start(o, error));
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
}

} // namespace
