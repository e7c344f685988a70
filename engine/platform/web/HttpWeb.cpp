// HTTP in the browser build: the browser's fetch (emscripten_fetch), asynchronous. Answers
// arrive on the page's event loop, which is the game's main thread; they wait in a queue for
// PumpCompletions like the desktop's, so handlers still run inside a frame. The desktop's
// rules hold, in the browser's terms: http and https only, plain http only to loopback or to
// the page's own origin (the browser already trusts it: it served the game), TLS checked by the
// browser. Empty outside the browser build (the desktop's is Http.cpp).
#ifdef __EMSCRIPTEN__
#include <emscripten/fetch.h>

#include <cctype>
#include <cstring>
#include <deque>
#include <memory>
#include <unordered_map>

#include "engine/core/Log.h"
#include "engine/platform/Http.h"
#include "engine/platform/web/WebPlatform.h"

namespace Engine {
namespace {

// Compared in Finish, once the answer has already been loaded; an answer of exactly this size
// still passes.
constexpr size_t c_MaxBodyBytes = 16u * 1024u * 1024u;
bool g_verbose = false;

// What one running fetch needs. Send allocates it and passes it as userData, and Finish deletes
// it. The pointers in headerPtrs lead into headerText, and the fetch is also given a pointer to
// the request's body, so neither may change in between.
struct Transfer {
    uint64_t id = 0;
    HttpRequest request;
    std::vector<std::string> headerText; // kept alive while the fetch runs
    std::vector<const char*> headerPtrs;
};

// An entry here is what makes a request pending. Cancelling means removing the entry, after which
// its answer finds no handler.
std::unordered_map<uint64_t, Http::Completion>& Handlers() {
    static std::unordered_map<uint64_t, Http::Completion> h;
    return h;
}
// Answers waiting for the next PumpCompletions, both from finished fetches and from requests Send
// refused.
std::deque<std::pair<uint64_t, HttpResponse>>& Done() {
    static std::deque<std::pair<uint64_t, HttpResponse>> d;
    return d;
}
// Incremented before use, so the first id is 1 and 0 is not handed out.
uint64_t g_nextId = 0;

bool IsLoopbackHost(std::string host) {
    for (auto& c : host) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (!host.empty() && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
    if (host == "localhost" || host == "::1") return true;
    int parts = 0, first = -1;
    size_t i = 0;
    while (i <= host.size()) {
        size_t j = host.find('.', i);
        if (j == std::string::npos) j = host.size();
        std::string p = host.substr(i, j - i);
        // Rejects empty parts, including the one after a trailing dot. Three digits at most also
        // keeps atoi within range.
        if (p.empty() || p.size() > 3) return false;
        for (char c : p)
            if (!std::isdigit(static_cast<unsigned char>(c))) return false;
        int v = std::atoi(p.c_str());
        if (v > 255) return false;
        if (parts == 0) first = v;
        ++parts;
        i = j + 1;
        if (j == host.size()) break;
    }
    return parts == 4 && first == 127;
}

// Turns a finished fetch into an HttpResponse, queues it and releases everything tied to the
// fetch. Handlers are not called from here; that is left to PumpCompletions.
void Finish(emscripten_fetch_t* f, bool transportOk) {
    auto* t = static_cast<Transfer*>(f->userData);
    HttpResponse r;
    r.status = f->status;
    if (!transportOk && f->status == 0) {
        r.result = HttpResult::ConnectionError;
        r.error = "no answer from the server (network error, refused or timed out)";
    } else if (f->numBytes > c_MaxBodyBytes) {
        r.result = HttpResult::ConnectionError;
        r.error = "answer larger than " + std::to_string(c_MaxBodyBytes) + " bytes";
    } else {
        // Copied out now because emscripten_fetch_close below releases f->data.
        std::string body = f->data ? std::string(f->data, static_cast<size_t>(f->numBytes)) : std::string();
        // An HTTP error keeps its body, so the handler can read the server's explanation: a 404
        // gives ProtocolError, status 404 and the page sent with it.
        if (f->status >= 400) {
            r.result = HttpResult::ProtocolError;
            // The reason phrase may be empty, as it is over HTTP/2; the text is then just
            // "HTTP/1.1 404".
            r.error = "HTTP/1.1 " + std::to_string(f->status) +
                      (f->statusText[0] ? std::string(" ") + f->statusText : "");
        } else if (f->status == 0) {
            r.result = HttpResult::ConnectionError;
            r.error = "no answer from the server";
        } else {
            r.result = HttpResult::Success;
        }
        r.body = std::move(body);
    }
    if (g_verbose) Log::Info("[Http] " + t->request.method + " finished with status " + std::to_string(f->status));
    Done().emplace_back(t->id, std::move(r));
    delete t;
    emscripten_fetch_close(f);
}

void OnSuccess(emscripten_fetch_t* f) { Finish(f, true); }
// The fetch API also reports statuses such as 404 through onerror. A non-zero status means the
// server did answer, so only status 0 counts as a transport failure.
void OnError(emscripten_fetch_t* f) { Finish(f, f->status != 0); }

} // namespace

uint64_t Http::Send(HttpRequest request, Completion onDone) {
    const uint64_t id = ++g_nextId;
    // Registered before the checks, so that a refused request reports through the same queue as
    // the others. The caller gets an id in both cases, and its handler does not run inside Send.
    Handlers()[id] = std::move(onDone);
    std::string refused = CheckUrl(request.url);
    static const char* const c_Methods[] = {"GET", "POST", "PUT", "DELETE"};
    bool known = false;
    // Exact, case-sensitive match: "get" is refused.
    for (const char* m : c_Methods) known = known || request.method == m;
    if (refused.empty() && !known) refused = "unsupported method '" + request.method + "'";
    if (!refused.empty()) {
        HttpResponse r;
        r.result = HttpResult::ConnectionError;
        r.error = refused;
        Done().emplace_back(id, std::move(r));
        return id;
    }
    auto* t = new Transfer;
    t->id = id;
    t->request = std::move(request);
    for (auto& [k, v] : t->request.headers) {
        t->headerText.push_back(k);
        t->headerText.push_back(v);
    }
    // A separate loop on purpose: while headerText still grows, its strings may move and pointers
    // taken earlier would dangle.
    for (auto& s : t->headerText) t->headerPtrs.push_back(s.c_str());
    // The fetch expects name, value, name, value and a closing null; one Accept header gives three
    // entries.
    t->headerPtrs.push_back(nullptr);

    emscripten_fetch_attr_t attr;
    emscripten_fetch_attr_init(&attr);
    // The longest accepted method, "DELETE", fits the array, so nothing is cut off.
    std::strncpy(attr.requestMethod, t->request.method.c_str(), sizeof attr.requestMethod - 1);
    attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY;
    attr.onsuccess = &OnSuccess;
    attr.onerror = &OnError;
    attr.userData = t;
    // Seconds to milliseconds: 2.5 becomes 2500.
    attr.timeoutMSecs = static_cast<unsigned long>(t->request.timeoutSeconds * 1000.0);
    attr.requestHeaders = t->headerPtrs.data();
    // A body set on a GET is not sent; the other three methods send theirs, even when empty.
    if (t->request.method != "GET") {
        attr.requestData = t->request.body.data();
        attr.requestDataSize = t->request.body.size();
    }
    if (g_verbose) Log::Info("[Http] " + t->request.method + " started");
    emscripten_fetch(&attr, t->request.url.c_str());
    return id;
}

int Http::PumpCompletions(double) {
    // The browser cannot wait here (the answers arrive between frames): a headless wait has
    // no browser form.
    if (Handlers().empty()) {
        // With no handler left, whatever is queued belongs to cancelled requests.
        Done().clear();
        return 0;
    }
    int ran = 0;
    std::deque<std::pair<uint64_t, HttpResponse>> done;
    // Works on a batch taken out of the queue. A handler may call Send, and a refusal would append
    // to Done during the loop; it now waits for the next pump.
    done.swap(Done());
    for (auto& [id, response] : done) {
        auto it = Handlers().find(id);
        if (it == Handlers().end()) continue; // cancelled
        // Moved out and erased before the call, so the handler can itself Send or Cancel without
        // disturbing this entry, and Pending no longer counts it.
        Completion fn = std::move(it->second);
        Handlers().erase(it);
        if (fn) fn(response);
        // Counts a request with an empty handler too, since it has been completed.
        ++ran;
    }
    return ran;
}

int Http::Pending() { return static_cast<int>(Handlers().size()); }

// The browser's fetch runs on; its answer is dropped in PumpCompletions and its Transfer is still
// freed in Finish. An unknown id changes nothing.
void Http::Cancel(uint64_t id) { Handlers().erase(id); }

// Keeps the unreserved URL characters and writes other bytes as %XX. A slash is encoded as well,
// so the result stays one segment: "a b/c" becomes "a%20b%2Fc".
std::string Http::EncodePathSegment(const std::string& segment) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    out.reserve(segment.size());
    for (char ch : segment) {
        // A plain char may be negative for bytes above 127, which would break isalnum and the
        // index into hex.
        const auto c = static_cast<unsigned char>(ch);
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back('%');
            out.push_back(hex[c >> 4]);
            out.push_back(hex[c & 15]);
        }
    }
    return out;
}

bool Http::IsLoopbackUrl(const std::string& url) {
    std::string scheme, host, origin;
    return Web::ParseUrl(url, scheme, host, origin) && (scheme == "http" || scheme == "https") && IsLoopbackHost(host);
}

// Returns the reason for refusal, or an empty string when the address may be used.
std::string Http::CheckUrl(const std::string& url) {
    std::string scheme, host, origin;
    if (!Web::ParseUrl(url, scheme, host, origin) || host.empty()) return "malformed address";
    if (scheme == "https") return "";
    if (scheme == "http") {
        // An origin includes the port, so another port on the page's own host does not match.
        if (IsLoopbackHost(host) || origin == Web::PageOrigin()) return "";
        return "plain http is allowed for loopback addresses and the page's own origin only; use https";
    }
    return "unsupported scheme '" + scheme + "'";
}

void Http::SetVerbose(bool verbose) { g_verbose = verbose; }

// Fetches still running end in Finish as usual, but find no handler afterwards.
void Http::Shutdown() { Handlers().clear(); }

} // namespace Engine
#endif
