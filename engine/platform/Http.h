#pragma once
// Asynchronous HTTP requests. A transfer thread does the network work; finished requests
// wait in a queue until the main thread calls PumpCompletions (the App does it once per
// frame), so completion handlers always run on the main thread and never race game code.
//
// Safety rules every request obeys: TLS peers are verified (certificate and host name);
// plain http is accepted for loopback addresses only; redirects are not followed; only
// http and https are spoken. Verbose transport logging (SKIDLARK_HTTP_VERBOSE=1 or
// SetVerbose) prints connection steps, never headers or bodies, because they carry the
// bearer token.
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace Engine {

struct HttpRequest {
    std::string method = "GET"; // GET, POST, PUT, DELETE
    std::string url;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    double timeoutSeconds = 30.0; // whole transfer, connection included
};

enum class HttpResult {
    Success,         // the server answered 1xx-3xx
    ConnectionError, // no answer: refused, unreachable, TLS failure, time-out, refused address
    ProtocolError,   // the server answered with an HTTP error status (4xx, 5xx)
};

struct HttpResponse {
    HttpResult result = HttpResult::ConnectionError;
    long status = 0;   // HTTP status code; 0 when no answer came
    std::string body;  // the whole answer body
    std::string error; // empty on success; the transport's error text otherwise
    bool ok() const { return result == HttpResult::Success; }
};

class Http {
public:
    using Completion = std::function<void(const HttpResponse&)>;

    // Starts a request; onDone runs later on the main thread, inside PumpCompletions.
    // Returns the request's id (never 0).
    static uint64_t Send(HttpRequest request, Completion onDone);

    // Runs the handlers of every request that finished since the last call. Main thread only.
    // Returns how many ran. With waitSeconds > 0 it first waits (up to that long) until every
    // pending request has finished: headless runs use it so that their virtual clock, which
    // runs far faster than real time, never outruns the network (a loopback answer then
    // arrives within the frame it was asked in, whatever the machine's speed).
    static int PumpCompletions(double waitSeconds = 0.0);
    // Longest wait of a headless frame: the time-out of a backend request and a margin.
    static constexpr double c_HeadlessWaitSeconds = 35.0;

    // Requests sent whose handler has not run yet.
    static int Pending();

    // Drops the handler of a request still in flight (the transfer itself ends on its own).
    static void Cancel(uint64_t id);

    // Percent-encodes one path segment: everything but RFC 3986 unreserved characters.
    static std::string EncodePathSegment(const std::string& segment);

    // True for http(s) addresses whose host is localhost, 127.0.0.0/8 or ::1.
    static bool IsLoopbackUrl(const std::string& url);

    // Why a URL would be refused before any network use (empty when it is acceptable).
    static std::string CheckUrl(const std::string& url);

    static void SetVerbose(bool verbose);

    // Stops the transfer thread; pending handlers are dropped. Called at exit.
    static void Shutdown();
};

} // namespace Engine
