#include "server/GuardedHttp.h"

#include "server/RequestRules.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <functional>
#include <mutex>
#include <string_view>
#include <thread>
#include <vector>

#include "server/TlsContext.h"

namespace SkidlarkServer {
namespace {

using Clock = std::chrono::steady_clock;

// Request threads: `min` always, more while connections wait, up to `max`; extra threads
// leave after 30 s without work.
class GrowingPool : public httplib::TaskQueue {
public:
    GrowingPool(int min, int max) : m_min(min), m_max(max < min ? min : max) {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (int i = 0; i < m_min; ++i) Spawn();
    }
    void enqueue(std::function<void()> fn) override {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_jobs.push_back(std::move(fn));
        // Woken threads leave the idle count only once they run: count the waiting jobs.
        if (m_jobs.size() > static_cast<size_t>(m_idle) && m_live < m_max) Spawn();
        m_wake.notify_one();
    }
    void shutdown() override {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_shutdown = true;
        }
        m_wake.notify_all();
        for (;;) {
            std::thread t;
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                if (m_threads.empty()) break;
                t = std::move(m_threads.back());
                m_threads.pop_back();
            }
            t.join();
        }
    }

private:
    void Spawn() {
        // Threads that left are joined here (they no longer need the lock).
        for (auto id : m_finished) {
            for (size_t i = 0; i < m_threads.size(); ++i) {
                if (m_threads[i].get_id() == id) {
                    m_threads[i].join();
                    m_threads.erase(m_threads.begin() + static_cast<long>(i));
                    break;
                }
            }
        }
        m_finished.clear();
        ++m_live;
        m_threads.emplace_back([this] { Work(); });
    }
    void Work() {
        std::unique_lock<std::mutex> lock(m_mutex);
        for (;;) {
            ++m_idle;
            bool woke = m_wake.wait_for(lock, std::chrono::seconds(30),
                                        [this] { return !m_jobs.empty() || m_shutdown; });
            --m_idle;
            if (!woke && m_live > m_min) break; // an extra thread without work leaves
            if (m_jobs.empty()) {
                if (m_shutdown) break;
                continue;
            }
            auto fn = std::move(m_jobs.front());
            m_jobs.pop_front();
            lock.unlock();
            fn();
            lock.lock();
        }
        --m_live;
        if (!m_shutdown) m_finished.push_back(std::this_thread::get_id());
    }

    int m_min, m_max;
    int m_live = 0, m_idle = 0;
    bool m_shutdown = false;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_jobs;
    std::vector<std::thread> m_threads;
    std::vector<std::thread::id> m_finished;
};

// The socket of one connection, read through a small buffer, with a deadline for the
// request being read and a cap on its bytes.
class LimitedStream : public httplib::Stream {
public:
    LimitedStream(socket_t sock, const HttpLimits& limits, const std::atomic<bool>& stopping)
        : m_sock(sock), m_limits(limits), m_stopping(stopping) {}

    void StartRequest() {
        m_deadline = Clock::now() + std::chrono::seconds(m_limits.requestSeconds);
        m_budget = m_limits.maxHeadBytes;
        m_used = m_len - m_off; // bytes of this request already buffered
        m_overLimit = false;
        m_inBody = false;
        m_close = false;
        m_broken = false;
        m_noBody = false;
        m_lineDone = false;
        m_wrote = false;
        m_saidClose = false;
    }
    void NoBody() {
        m_budget = m_used;
        m_inBody = true;
        m_noBody = true;
    }
    void AllowBody(size_t bytes) {
        m_budget = m_used + bytes;
        m_inBody = true;
    }
    bool Buffered() const { return m_off < m_len || (m_tls && m_tls->Pending()); }
    // Reads and writes go through this TLS session (HTTPS).
    void UseTls(TlsSession* tls) { m_tls = tls; }

    bool is_readable() const override { return Buffered() || Wait(POLLIN, m_deadline); }
    bool is_writable() const override {
        return Wait(POLLOUT, Clock::now() + std::chrono::seconds(m_limits.requestSeconds));
    }

    ssize_t read(char* ptr, size_t size) override {
        // A bodiless request's body ends at once: the bytes after it are the next request's.
        if (m_noBody) return 0;
        if (m_off >= m_len) {
            if (m_used >= m_budget) {
                m_overLimit = true;
                m_broken = true;
                return -1;
            }
            size_t room = std::min(sizeof m_buf, m_budget - m_used);
            // Most reads find data waiting: try first, wait only when there is none.
            ssize_t n = Recv(m_buf, room);
            while (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                if (!Wait(POLLIN, m_deadline)) {
                    m_broken = true;
                    return -1;
                }
                n = Recv(m_buf, room);
                if (!m_tls) break; // plain sockets: readable means data or an end
            }
            if (n <= 0) {
                m_broken = true; // timed out, closed or failed: the rest of the request will not come
                return -1;
            }
            m_off = 0;
            m_len = static_cast<size_t>(n);
            m_used += m_len;
        }
        size_t n = std::min(size, m_len - m_off);
        std::memcpy(ptr, m_buf + m_off, n);
        if (!m_lineDone && std::memchr(m_buf + m_off, '\n', n)) m_lineDone = true;
        m_off += n;
        return static_cast<ssize_t>(n);
    }

    ssize_t write(const char* ptr, size_t size) override {
        // The library adds its own "Connection: close" to an answer that already says so.
        static constexpr std::string_view c_close = "Connection: close\r\n";
        if (std::string_view(ptr, size) == c_close) {
            if (m_saidClose) return static_cast<ssize_t>(size);
            m_saidClose = true;
        }
        m_wrote = true;
        size_t sent = 0;
        auto deadline = Clock::now() + std::chrono::seconds(m_limits.requestSeconds);
        while (sent < size) {
            ssize_t n = m_tls ? m_tls->Send(ptr + sent, size - sent)
                              : ::send(m_sock, ptr + sent, size - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                if (!Wait(POLLOUT, deadline)) return -1;
                continue;
            }
            if (n <= 0) return -1;
            sent += static_cast<size_t>(n);
        }
        return static_cast<ssize_t>(size);
    }

    void get_remote_ip_and_port(std::string& ip, int& port) const override { Address(true, ip, port); }
    void get_local_ip_and_port(std::string& ip, int& port) const override { Address(false, ip, port); }
    socket_t socket() const override { return m_sock; }

    // Waits for the next request's first byte, for at most `seconds`.
    bool WaitForRequest(int seconds) const {
        return Buffered() || Wait(POLLIN, Clock::now() + std::chrono::seconds(seconds));
    }

    bool m_overLimit = false;
    bool m_inBody = false;
    bool m_close = false;
    bool m_broken = false;
    bool m_noBody = false;
    bool m_lineDone = false; // the request line has been read whole
    bool m_wrote = false;    // something of an answer was sent
    bool m_saidClose = false;

private:
    ssize_t Recv(char* buffer, size_t size) {
        return m_tls ? m_tls->Recv(buffer, size) : ::recv(m_sock, buffer, size, MSG_DONTWAIT);
    }
    // Polls in short slices so that a stopping server is noticed.
    bool Wait(short events, Clock::time_point deadline) const {
        for (;;) {
            if (m_stopping) return false;
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0) return false;
            pollfd p{m_sock, events, 0};
            int r = ::poll(&p, 1, static_cast<int>(std::min<long long>(left, 100)));
            if (r > 0) return (p.revents & (events | POLLHUP | POLLERR)) != 0;
            if (r < 0 && errno != EINTR) return false;
        }
    }
    void Address(bool peer, std::string& ip, int& port) const {
        sockaddr_storage a{};
        socklen_t len = sizeof a;
        int r = peer ? ::getpeername(m_sock, reinterpret_cast<sockaddr*>(&a), &len)
                     : ::getsockname(m_sock, reinterpret_cast<sockaddr*>(&a), &len);
        ip.clear();
        port = 0;
        if (r != 0) return;
        char text[INET6_ADDRSTRLEN] = {0};
        if (a.ss_family == AF_INET) {
            auto* v4 = reinterpret_cast<sockaddr_in*>(&a);
            ::inet_ntop(AF_INET, &v4->sin_addr, text, sizeof text);
            port = ntohs(v4->sin_port);
        } else if (a.ss_family == AF_INET6) {
            auto* v6 = reinterpret_cast<sockaddr_in6*>(&a);
            ::inet_ntop(AF_INET6, &v6->sin6_addr, text, sizeof text);
            port = ntohs(v6->sin6_port);
        }
        ip = text;
    }

    socket_t m_sock;
    TlsSession* m_tls = nullptr;
    const HttpLimits& m_limits;
    const std::atomic<bool>& m_stopping;
    Clock::time_point m_deadline{};
    size_t m_budget = 0, m_used = 0;
    char m_buf[4096];
    size_t m_off = 0, m_len = 0;
};

thread_local LimitedStream* t_stream = nullptr;

} // namespace

GuardedHttp::GuardedHttp(const HttpLimits& limits) : m_limits(limits) {
    int minThreads = limits.minThreads > 0 ? limits.minThreads : 1;
    int maxThreads = limits.maxThreads;
    new_task_queue = [minThreads, maxThreads] { return new GrowingPool(minThreads, maxThreads); };
    // Only SO_REUSEADDR (a restart may bind while old connections linger), never
    // SO_REUSEPORT: a second server on a port in use must fail, not share the port.
    set_socket_options([this](socket_t sock) {
        int yes = 1;
        ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        m_listenSocket = sock;
    });
    set_payload_max_length(limits.maxBodyBytes);
}

void GuardedHttp::Prime() {
    int sv[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0) return;
    const std::string requests = "GET /health HTTP/1.1\r\nHost: prime\r\n\r\n"
                                 "POST /players HTTP/1.1\r\nHost: prime\r\nContent-Type: application/json\r\n"
                                 "Content-Length: 2\r\n\r\n{}";
    ::send(sv[1], requests.data(), requests.size(), MSG_NOSIGNAL);
    ::shutdown(sv[1], SHUT_WR);
    {
        LimitedStream strm(sv[0], m_limits, m_stopping);
        t_stream = &strm;
        for (int i = 0; i < 2 && strm.WaitForRequest(1); ++i) {
            strm.StartRequest();
            bool closed = false;
            if (!process_request(strm, i == 1, closed, nullptr)) break;
        }
        t_stream = nullptr;
    }
    ::close(sv[0]);
    ::close(sv[1]);
}

void GuardedHttp::WidenBacklog() {
    // The library listens with a queue of 5 connections not yet accepted: a burst of new
    // connections (a thousand phones, slow ones among them) overflows it and each connection
    // past it waits a second or more for the kernel to retry. Listening again widens it.
    if (m_listenSocket >= 0) ::listen(m_listenSocket, SOMAXCONN);
}

void GuardedHttp::AllowBody(size_t bytes) {
    if (t_stream) t_stream->AllowBody(bytes);
}

void GuardedHttp::CloseAfterAnswer(httplib::Response& res) {
    // Said in the answer, so that a keep-alive client opens a new connection for its next
    // request instead of sending it into one that is being closed.
    res.set_header("Connection", "close");
    if (t_stream) t_stream->m_close = true;
}

bool GuardedHttp::OverLimit() { return t_stream && t_stream->m_overLimit && t_stream->m_inBody; }

void GuardedHttp::NoBody() {
    if (t_stream) t_stream->NoBody();
}

std::string GuardedHttp::FramingError(const httplib::Request& req) {
    RequestRules::HeaderList headers(req.headers.begin(), req.headers.end());
    return RequestRules::FramingError(req.method, req.version, headers);
}

bool GuardedHttp::process_and_close_socket(socket_t sock) {
    std::string address;
    bool refused = false;
    if (m_limits.maxConnectionsPerAddress > 0) {
        int port = 0;
        LimitedStream(sock, m_limits, m_stopping).get_remote_ip_and_port(address, port);
        std::lock_guard<std::mutex> lock(m_addressMutex);
        int& held = m_perAddress[address];
        if (held >= m_limits.maxConnectionsPerAddress)
            refused = true;
        else
            ++held;
        if (held == 0) m_perAddress.erase(address);
    }
    if (refused) {
        // A plain-text answer means nothing to a client that starts with a TLS handshake:
        // that one is only closed.
        if (!m_tls) {
            static const std::string body = "{\"error\":\"too many connections from this address\"}";
            static const std::string answer = "HTTP/1.1 503 Service Unavailable\r\nContent-Type: application/json\r\n"
                                              "Retry-After: 1\r\nConnection: close\r\nContent-Length: " +
                                              std::to_string(body.size()) + "\r\n\r\n" + body;
            LimitedStream strm(sock, m_limits, m_stopping);
            strm.write(answer.data(), answer.size());
        }
        CloseGently(sock, 20); // no more of a thread's time than that for a refused one
        return true;
    }
    std::unique_ptr<TlsSession> tls;
    bool handshaken = true;
    if (m_tls) {
        tls = std::make_unique<TlsSession>(*m_tls, sock);
        handshaken = tls->Accept(Clock::now() + std::chrono::seconds(m_limits.requestSeconds), m_stopping);
    }
    if (handshaken) Serve(sock, tls.get());
    if (tls && handshaken) tls->Close();
    tls.reset();
    if (m_limits.maxConnectionsPerAddress > 0) {
        std::lock_guard<std::mutex> lock(m_addressMutex);
        auto it = m_perAddress.find(address);
        if (it != m_perAddress.end() && --it->second <= 0) m_perAddress.erase(it);
    }
    if (handshaken)
        CloseGently(sock, 200);
    else
        ::close(sock);
    return true;
}

void GuardedHttp::Serve(socket_t sock, TlsSession* tls) {
    {
        LimitedStream strm(sock, m_limits, m_stopping);
        strm.UseTls(tls);
        t_stream = &strm;
        int left = m_limits.maxRequestsPerConnection > 0 ? m_limits.maxRequestsPerConnection : 1;
        // The first request may take the whole request time to start; later ones must come
        // within the idle time.
        int wait = m_limits.requestSeconds;
        while (left > 0 && !m_stopping && strm.WaitForRequest(wait)) {
            strm.StartRequest();
            bool closed = false;
            bool ok = process_request(strm, left == 1, closed, nullptr);
            if (!ok && !strm.m_wrote && strm.m_overLimit && !strm.m_inBody) {
                // The head went past its limit before the library could answer: a request
                // line too long for it gets 414, headers 431, and the connection ends.
                const char* answer = strm.m_lineDone ? "HTTP/1.1 431 Request Header Fields Too Large\r\n"
                                                     : "HTTP/1.1 414 URI Too Long\r\n";
                const std::string body = strm.m_lineDone ? "{\"error\":\"request head too large\"}"
                                                         : "{\"error\":\"request line too long\"}";
                std::string out = std::string(answer) +
                                  "Content-Type: application/json\r\nConnection: close\r\nContent-Length: " +
                                  std::to_string(body.size()) + "\r\n\r\n" + body;
                strm.write(out.data(), out.size());
            }
            if (!ok || closed || strm.m_close || strm.m_broken) break;
            --left;
            wait = m_limits.idleSeconds;
        }
        t_stream = nullptr;
    }
}

void GuardedHttp::CloseGently(socket_t sock, int drainMs) {
    // Let the answer reach the client before the close: stop sending, then drop what the
    // client still sends for a moment (closing with unread data would reset the connection).
    ::shutdown(sock, SHUT_WR);
    char sink[4096];
    auto until = Clock::now() + std::chrono::milliseconds(m_stopping ? 0 : drainMs);
    size_t drained = 0;
    while (drained < 256 * 1024 && Clock::now() < until) {
        pollfd p{sock, POLLIN, 0};
        if (::poll(&p, 1, 50) <= 0) continue;
        ssize_t n = ::recv(sock, sink, sizeof sink, 0);
        if (n <= 0) break;
        drained += static_cast<size_t>(n);
    }
    ::close(sock);
}

} // namespace SkidlarkServer
