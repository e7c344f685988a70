#pragma once
// HTTPS for the backend's own connection loop (GuardedHttp): a certificate chain and its
// private key loaded once (TlsContext), and one TLS session per connection (TlsSession) over
// a non-blocking socket, read and written like recv and send with MSG_DONTWAIT.
// TLS 1.2 at least; HTTP/1.1 only (no ALPN protocols besides it).
#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>

struct ssl_ctx_st;
struct ssl_st;

namespace SkidlarkServer {

class TlsContext {
public:
    // Loads a PEM certificate chain (the server's certificate first) and its PEM private key;
    // null with a reason when either cannot be read or they do not belong together.
    static std::shared_ptr<TlsContext> Load(const std::string& certFile, const std::string& keyFile,
                                            std::string& error);
    ~TlsContext();
    TlsContext(const TlsContext&) = delete;
    TlsContext& operator=(const TlsContext&) = delete;
    ssl_ctx_st* Native() const { return m_ctx; }

private:
    TlsContext() = default;
    ssl_ctx_st* m_ctx = nullptr;
};

class TlsSession {
public:
    // Takes the connected socket `fd` (made non-blocking); the caller still closes it.
    TlsSession(const TlsContext& context, int fd);
    ~TlsSession();
    TlsSession(const TlsSession&) = delete;
    TlsSession& operator=(const TlsSession&) = delete;

    // The handshake, waiting for the client until `deadline` or until `stopping` is set.
    bool Accept(std::chrono::steady_clock::time_point deadline, const std::atomic<bool>& stopping);
    // Like recv and send with MSG_DONTWAIT: bytes moved, 0 when the peer closed, -1 with errno
    // EAGAIN when the socket must become ready first (or another errno on failure).
    ssize_t Recv(char* buffer, size_t size);
    ssize_t Send(const char* data, size_t size);
    // Decrypted bytes that can be read without waiting for the socket.
    bool Pending() const;
    // Sends the close notice (once, without waiting for the peer's).
    void Close();

private:
    ssize_t Finish(int result, bool reading);
    ssl_st* m_ssl = nullptr;
    int m_fd = -1;
    bool m_closed = false;
};

} // namespace SkidlarkServer
