#pragma once
// The HTTP front of the backend: cpp-httplib's request handling, with the connection loop
// our own so that no client can hold a request thread for long.
//   - a request's head (request line and headers) must arrive within `requestSeconds` and
//     fit in `maxHeadBytes`; its body, once the pre-routing check allowed it, within the same
//     time and `maxBodyBytes` (chunked bodies included: bytes past the limit are never read);
//   - an idle keep-alive connection is closed after `idleSeconds`, and any connection after
//     `maxRequestsPerConnection` requests;
//   - request threads grow on demand up to `maxThreads`, so a few slow clients only take a
//     few of them; past that, new connections wait for a free thread;
//   - one client address holds at most `maxConnectionsPerAddress` connections: past that a
//     connection is answered 503 at once, so slow clients from one address cannot take
//     every thread;
//   - the listening socket never shares its port (no SO_REUSEPORT), so a second server on a
//     port in use fails to start instead of splitting the traffic.
#include <httplib.h>

#include <atomic>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

namespace SkidlarkServer {

class TlsContext;
class TlsSession;

struct HttpLimits {
    size_t maxHeadBytes = 16 * 1024;
    size_t maxBodyBytes = 16 * 1024;
    int requestSeconds = 10;
    int idleSeconds = 2;
    int maxRequestsPerConnection = 100;
    int minThreads = 8;
    int maxThreads = 256;
    int maxConnectionsPerAddress = 32; // 0: no cap
};

class GuardedHttp : public httplib::Server {
public:
    explicit GuardedHttp(const HttpLimits& limits);
    // Runs two requests (a GET and a POST without token) through the request parser on this
    // thread, before any request thread exists: the library's lazily built tables are then
    // made once, here, and not raced for by the first concurrent requests.
    void Prime();
    // After a bind: a queue of pending connections as long as the system allows.
    void WidenBacklog();
    // Makes every connection loop end at its next check; call before stop().
    void BeginStop() { m_stopping = true; }
    // Serves HTTPS with this certificate and key: every connection starts with the TLS
    // handshake, within the request time. Call before listening.
    void UseTls(std::shared_ptr<TlsContext> tls) { m_tls = std::move(tls); }
    bool Secure() const { return m_tls != nullptr; }

    // For the pre-routing handler, on the request's own thread: lets the body of the
    // request being handled be read, up to `bytes`.
    static void AllowBody(size_t bytes);
    // Closes the connection after this answer `res` (its body, if any, stays unread); the
    // answer says so ("Connection: close").
    static void CloseAfterAnswer(httplib::Response& res);
    // True when the body of the request being answered was cut for going over its limit.
    static bool OverLimit();
    // For the pre-routing handler: the request has no body (no length, no chunks), so its
    // body reads as empty at once and what follows on the connection is the next request.
    static void NoBody();
    // Why the framing of a request's head cannot be trusted ("" when it can; the rules are
    // RequestRules::FramingError). Such a request is answered 400 and its connection closed,
    // so that no byte of it is read as a request of its own.
    static std::string FramingError(const httplib::Request& req);

private:
    bool process_and_close_socket(socket_t sock) override;
    void Serve(socket_t sock, TlsSession* tls);
    void CloseGently(socket_t sock, int drainMs);
    HttpLimits m_limits;
    std::atomic<bool> m_stopping{false};
    std::shared_ptr<TlsContext> m_tls;
    socket_t m_listenSocket = -1;
    std::mutex m_addressMutex;
    std::unordered_map<std::string, int> m_perAddress;
};

} // namespace SkidlarkServer
