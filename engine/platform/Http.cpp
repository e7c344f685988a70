/*
 * Runs HTTP requests on one background thread with libcurl's multi interface and hands the answers
 * back to the main thread. Send keeps the handler in a map of the main thread and queues a
 * Transfer; the worker starts it, drives it and puts the response in a done queue; PumpCompletions
 * empties that queue and finds the handlers by id. The two queues are shared under one mutex,
 * while the handlers never leave the main thread. Cancelling just forgets the handler, and the
 * answer is dropped when it comes.
 */
#include "engine/platform/Http.h"

#include <curl/curl.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cctype>
#include <cstdlib>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <unordered_set>

#include "engine/core/Log.h"

namespace Engine {
namespace {

// An answer larger than this is cut off with an error: no backend answer of ours comes close.
constexpr size_t c_MaxBodyBytes = 16u * 1024u * 1024u;

// Atomic because the transfer thread reads it in Begin; a change affects the requests begun after
// it.
std::atomic<bool> g_verbose{false};

// One request with everything libcurl points into while it runs. The easy handle, the header list,
// the body and the error buffer must live equally long, so one object owns them. The handle must
// be out of the multi handle before the destructor cleans it up.
struct Transfer {
    uint64_t id = 0;
    HttpRequest request;
    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    std::string body;
    std::string statusLine;
    bool tooLarge = false;
    char errbuf[CURL_ERROR_SIZE] = {0};
    ~Transfer() {
        if (headers) curl_slist_free_all(headers);
        if (easy) curl_easy_cleanup(easy);
    }
};

size_t WriteBody(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    size_t n = size * count;
    // Checked before appending, so the body never grows past the limit. The flag lets Complete
    // tell this abort from a network failure.
    if (t->body.size() + n > c_MaxBodyBytes) {
        t->tooLarge = true;
        return 0; // aborts the transfer
    }
    t->body.append(data, n);
    return n;
}

// Only the status line is kept: the other headers are of no use to the game.
size_t ReadHeader(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    size_t n = size * count;
    if (n >= 5 && std::string_view(data, 5) == "HTTP/") {
        std::string line(data, n);
        while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
        // An interim answer such as 100 has its own status line; the later one overwrites it, so
        // the final status stays.
        t->statusLine = line;
    }
    return n;
}

// Verbose output: connection steps only. Header and data records are never printed, as
// they hold the bearer token and player data.
int DebugOut(CURL*, curl_infotype type, char* data, size_t size, void*) {
    if (type != CURLINFO_TEXT) return 0;
    std::string line(data, size);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    if (!line.empty()) Log::Info("[Http] " + line);
    return 0;
}

bool IsLoopbackHost(std::string host) {
    for (auto& c : host) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (!host.empty() && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
    if (host == "localhost" || host == "::1") return true;
    // 127.0.0.0/8 written as a dotted quad.
    int parts = 0;
    size_t i = 0;
    int first = -1;
    // The bound includes the end of the text, so an empty host or a trailing dot yields an empty
    // part and is refused.
    while (i <= host.size()) {
        size_t j = host.find('.', i);
        if (j == std::string::npos) j = host.size();
        std::string p = host.substr(i, j - i);
        // Three digits at most also keep atoi within range.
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

struct ParsedUrl {
    std::string scheme, host;
    bool ok = false;
};

// Uses libcurl's own parser, so that the checks and the transfer read an address alike. The result
// is ok only when both scheme and host were found.
ParsedUrl ParseUrl(const std::string& url) {
    ParsedUrl out;
    CURLU* u = curl_url();
    if (!u) return out;
    if (curl_url_set(u, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK) {
        char* scheme = nullptr;
        char* host = nullptr;
        if (curl_url_get(u, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
            curl_url_get(u, CURLUPART_HOST, &host, 0) == CURLUE_OK) {
            out.scheme = scheme;
            out.host = host;
            for (auto& c : out.scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            out.ok = true;
        }
        // curl_free accepts null, so this also holds when one of the two reads failed.
        curl_free(scheme);
        curl_free(host);
    }
    curl_url_cleanup(u);
    return out;
}

// Owns the transfer thread and the multi handle. The mutex guards m_incoming and m_done; while the
// thread runs, other threads use the multi handle just for curl_multi_wakeup, which libcurl
// allows.
class Worker {
public:
    Worker() {
        curl_global_init(CURL_GLOBAL_DEFAULT);
        m_multi = curl_multi_init();
        const char* v = std::getenv("SKIDLARK_HTTP_VERBOSE");
        if (v && std::string(v) == "1") g_verbose = true;
        // Comes last, because Run uses the multi handle at once.
        m_thread = std::thread([this] { Run(); });
    }
    ~Worker() { Stop(); }

    // The order matters: the thread must be joined before m_active is touched from here, and the
    // easy handles must be gone before the multi handle is cleaned up. A second call finds no
    // joinable thread and returns.
    void Stop() {
        if (!m_thread.joinable()) return;
        m_stop = true;
        curl_multi_wakeup(m_multi);
        m_thread.join();
        m_active.clear();
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_incoming.clear();
            m_done.clear();
        }
        curl_multi_cleanup(m_multi);
        m_multi = nullptr;
        curl_global_cleanup();
    }

    void Submit(std::unique_ptr<Transfer> t) {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_incoming.push_back(std::move(t));
        }
        // Cuts short the poll in Run, which could otherwise delay the new request by up to 200 ms.
        curl_multi_wakeup(m_multi);
    }

    std::deque<std::pair<uint64_t, HttpResponse>> TakeDone() {
        std::lock_guard<std::mutex> lock(m_mutex);
        std::deque<std::pair<uint64_t, HttpResponse>> out;
        // Taking the whole queue at once lets the handlers run without the lock, so they can call
        // Send, which needs it.
        out.swap(m_done);
        return out;
    }

    bool Running() const { return m_thread.joinable(); }

    void WaitForDone(size_t count, double seconds) {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_doneChanged.wait_for(lock, std::chrono::duration<double>(seconds),
                               [&] { return m_done.size() >= count || m_stop; });
    }

private:
    void Finish(uint64_t id, HttpResponse r) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_done.emplace_back(id, std::move(r));
        m_doneChanged.notify_all();
    }

    // Starts one transfer on the transfer thread. A refused address causes no network use but
    // still goes through Finish, so the handler runs with status 0 and the reason in error.
    void Begin(std::unique_ptr<Transfer> t) {
        const HttpRequest& rq = t->request;
        std::string refused = Http::CheckUrl(rq.url);
        if (!refused.empty()) {
            HttpResponse r;
            r.result = HttpResult::ConnectionError;
            r.error = refused;
            Finish(t->id, std::move(r));
            return;
        }
        CURL* e = curl_easy_init();
        t->easy = e;
        curl_easy_setopt(e, CURLOPT_URL, rq.url.c_str());
        curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
        // A followed redirect would lead to an address CheckUrl never saw. A 3xx answer is
        // returned as it is, as a Success.
        curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
        curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
        // Keeps libcurl from using signals for its time-outs, which does not suit a program with
        // several threads.
        curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
        // 30.0 seconds become 30000; libcurl takes 0 as no time limit.
        curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, static_cast<long>(rq.timeoutSeconds * 1000.0));
        curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &WriteBody);
        // libcurl keeps this raw pointer. It stays valid when t moves into m_active below, as the
        // Transfer itself does not move.
        curl_easy_setopt(e, CURLOPT_WRITEDATA, t.get());
        curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &ReadHeader);
        curl_easy_setopt(e, CURLOPT_HEADERDATA, t.get());
        curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t->errbuf);
        curl_easy_setopt(e, CURLOPT_PRIVATE, t.get());
        if (g_verbose) {
            curl_easy_setopt(e, CURLOPT_VERBOSE, 1L);
            curl_easy_setopt(e, CURLOPT_DEBUGFUNCTION, &DebugOut);
        }
        for (auto& [k, v] : rq.headers) {
            std::string line = k;
            line.append(": ").append(v);
            t->headers = curl_slist_append(t->headers, line.c_str());
        }
        // libcurl adds "Expect: 100-continue" to larger bodies; our servers answer at once.
        t->headers = curl_slist_append(t->headers, "Expect:");
        curl_easy_setopt(e, CURLOPT_HTTPHEADER, t->headers);
        if (rq.method == "GET") {
            curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
        } else {
            // CURLOPT_POST makes libcurl send the body; for PUT or DELETE this replaces just the
            // method word in the request.
            if (rq.method != "POST") curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, rq.method.c_str());
            curl_easy_setopt(e, CURLOPT_POST, 1L);
            // libcurl does not copy the body, so it must stay unchanged in the Transfer until the
            // end. The explicit size lets it hold zero bytes.
            curl_easy_setopt(e, CURLOPT_POSTFIELDS, t->request.body.data());
            curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(t->request.body.size()));
        }
        curl_multi_add_handle(m_multi, e);
        m_active.emplace(e, std::move(t));
    }

    void Complete(CURL* e, CURLcode code) {
        auto it = m_active.find(e);
        if (it == m_active.end()) return;
        std::unique_ptr<Transfer> t = std::move(it->second);
        m_active.erase(it);
        // Must come before t goes out of scope, as its destructor cleans up e.
        curl_multi_remove_handle(m_multi, e);
        HttpResponse r;
        long status = 0;
        curl_easy_getinfo(e, CURLINFO_RESPONSE_CODE, &status);
        r.status = status;
        // A transfer can fail after its status arrived: a body over the limit gives
        // ConnectionError with, say, status 200, and the partial body is not passed on.
        if (code != CURLE_OK) {
            r.result = HttpResult::ConnectionError;
            if (t->tooLarge)
                r.error = "answer larger than " + std::to_string(c_MaxBodyBytes) + " bytes";
            else
                r.error = t->errbuf[0] ? std::string(t->errbuf) : std::string(curl_easy_strerror(code));
        } else if (status >= 400) {
            r.result = HttpResult::ProtocolError;
            r.error = t->statusLine.empty() ? "HTTP/1.1 " + std::to_string(status) : t->statusLine;
            r.body = std::move(t->body);
        } else {
            r.result = HttpResult::Success;
            r.body = std::move(t->body);
        }
        Finish(t->id, std::move(r));
    }

    void Run() {
        while (!m_stop) {
            std::deque<std::unique_ptr<Transfer>> incoming;
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                // Begin must run without the lock: for a refused address it calls Finish, which
                // takes the same non-recursive mutex and would deadlock.
                incoming.swap(m_incoming);
            }
            for (auto& t : incoming) Begin(std::move(t));
            int running = 0;
            curl_multi_perform(m_multi, &running);
            int left = 0;
            // The message is void once its handle is removed, so Complete gets the handle and the
            // code by value.
            while (CURLMsg* msg = curl_multi_info_read(m_multi, &left))
                if (msg->msg == CURLMSG_DONE) Complete(msg->easy_handle, msg->data.result);
            // Sleeps until a socket is ready, a wakeup comes or 200 ms pass.
            curl_multi_poll(m_multi, nullptr, 0, 200, nullptr);
        }
        // Detaches what is still running, so that Stop can free the transfers after the join.
        for (auto& [e, t] : m_active) curl_multi_remove_handle(m_multi, e);
    }

    CURLM* m_multi = nullptr;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::mutex m_mutex;
    std::condition_variable m_doneChanged;
    std::deque<std::unique_ptr<Transfer>> m_incoming;
    std::deque<std::pair<uint64_t, HttpResponse>> m_done;
    std::unordered_map<CURL*, std::unique_ptr<Transfer>> m_active; // transfer thread only
};

Worker& TheWorker() {
    // Made on first use, so the thread starts with the first request rather than at program start.
    static Worker w;
    return w;
}

// Main-thread side: the handlers wait here, so the transfer thread never touches them.
std::unordered_map<uint64_t, Http::Completion>& Handlers() {
    static std::unordered_map<uint64_t, Http::Completion> h;
    return h;
}
// Raised before use, so the first id is 1. Main thread only.
uint64_t g_nextId = 0;

} // namespace

uint64_t Http::Send(HttpRequest request, Completion onDone) {
    auto t = std::make_unique<Transfer>();
    t->id = ++g_nextId;
    t->request = std::move(request);
    uint64_t id = t->id;
    Handlers()[id] = std::move(onDone);
    TheWorker().Submit(std::move(t));
    return id;
}

int Http::PumpCompletions(double waitSeconds) {
    // Also avoids starting the worker when nothing was ever sent.
    if (Handlers().empty()) return 0;
    if (waitSeconds > 0.0) TheWorker().WaitForDone(Handlers().size(), waitSeconds);
    int ran = 0;
    for (auto& [id, response] : TheWorker().TakeDone()) {
        auto it = Handlers().find(id);
        if (it == Handlers().end()) continue; // cancelled
        // Moved out and erased before the call, because the handler may call Send or Cancel and
        // change the map. Looking up each id afresh also means that a handler can cancel a later
        // answer of the same batch.
        Completion fn = std::move(it->second);
        Handlers().erase(it);
        if (fn) fn(response);
        ++ran;
    }
    return ran;
}

int Http::Pending() { return static_cast<int>(Handlers().size()); }

void Http::Cancel(uint64_t id) { Handlers().erase(id); }

// Works on bytes, not characters: "a/b" becomes "a%2Fb", and a two-byte UTF-8 letter becomes two
// escapes.
std::string Http::EncodePathSegment(const std::string& segment) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    out.reserve(segment.size());
    for (char ch : segment) {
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
    ParsedUrl p = ParseUrl(url);
    return p.ok && (p.scheme == "http" || p.scheme == "https") && IsLoopbackHost(p.host);
}

std::string Http::CheckUrl(const std::string& url) {
    ParsedUrl p = ParseUrl(url);
    if (!p.ok) return "malformed address";
    if (p.scheme == "https") return "";
    if (p.scheme == "http") {
        if (IsLoopbackHost(p.host)) return "";
        return "plain http is allowed for loopback addresses only; use https";
    }
    // Schemes libcurl does not know already fail in ParseUrl and are reported as malformed.
    return "unsupported scheme '" + p.scheme + "'";
}

void Http::SetVerbose(bool verbose) { g_verbose = verbose; }

void Http::Shutdown() {
    Handlers().clear();
    TheWorker().Stop();
}

} // namespace Engine
