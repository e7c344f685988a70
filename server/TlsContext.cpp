/*
 * Runs the server side of TLS over non-blocking sockets. Load builds the OpenSSL context that
 * sessions are made from; a session must get through Accept before Recv and Send carry data, and
 * both hand their OpenSSL result to Finish, which turns it into the conventions of recv and send.
 * m_closed records that no close notice may be sent any more. OpenSSL's error queue belongs to the
 * thread, so it is emptied after failures to keep one session's error from being read as
 * another's.
 */
#include "server/TlsContext.h"

#include <fcntl.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>

#include <cerrno>

namespace SkidlarkServer {
namespace {

std::string OpenSslError() {
    unsigned long e = ERR_get_error();
    // Only the oldest queued error is reported; the rest are dropped so that they cannot colour a
    // later call on this thread.
    ERR_clear_error();
    if (e == 0) return "unknown TLS error";
    char text[256];
    ERR_error_string_n(e, text, sizeof text);
    return text;
}

bool WaitFor(int fd, short events, int milliseconds) {
    pollfd p{fd, events, 0};
    int r = ::poll(&p, 1, milliseconds);
    return r > 0;
}

} // namespace

std::shared_ptr<TlsContext> TlsContext::Load(const std::string& certFile, const std::string& keyFile,
                                             std::string& error) {
    if (certFile.empty() || keyFile.empty()) {
        error = "HTTPS needs both a certificate (--tls-cert) and its private key (--tls-key)";
        return nullptr;
    }
    // Owned from here on, so each early return below frees the context through the destructor.
    std::shared_ptr<TlsContext> context(new TlsContext());
    context->m_ctx = SSL_CTX_new(TLS_server_method());
    SSL_CTX* ctx = context->m_ctx;
    if (!ctx) {
        error = "cannot set up TLS: " + OpenSslError();
        return nullptr;
    }
    SSL_CTX_set_min_proto_version(ctx, TLS1_2_VERSION);
    SSL_CTX_set_options(ctx, SSL_OP_NO_COMPRESSION | SSL_OP_NO_RENEGOTIATION | SSL_OP_CIPHER_SERVER_PREFERENCE);
    // Partial writes let Send return a short count as send does; the moving buffer lets a retry
    // after EAGAIN pass the same bytes from another address.
    SSL_CTX_set_mode(ctx, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
    if (SSL_CTX_use_certificate_chain_file(ctx, certFile.c_str()) != 1) {
        error = "cannot load the certificate " + certFile + ": " + OpenSslError();
        return nullptr;
    }
    if (SSL_CTX_use_PrivateKey_file(ctx, keyFile.c_str(), SSL_FILETYPE_PEM) != 1) {
        error = "cannot load the private key " + keyFile + ": " + OpenSslError();
        return nullptr;
    }
    if (SSL_CTX_check_private_key(ctx) != 1) {
        error = "the private key " + keyFile + " does not belong to the certificate " + certFile;
        ERR_clear_error();
        return nullptr;
    }
    return context;
}

TlsContext::~TlsContext() {
    if (m_ctx) SSL_CTX_free(m_ctx);
}

TlsSession::TlsSession(const TlsContext& context, int fd) : m_fd(fd) {
    int flags = ::fcntl(fd, F_GETFL, 0);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    // On failure m_ssl stays null, which Accept, Recv and Send each report as a failure of their
    // own.
    m_ssl = SSL_new(context.Native());
    if (m_ssl) SSL_set_fd(m_ssl, fd);
}

TlsSession::~TlsSession() {
    if (m_ssl) SSL_free(m_ssl);
    ERR_clear_error();
}

bool TlsSession::Accept(std::chrono::steady_clock::time_point deadline, const std::atomic<bool>& stopping) {
    if (!m_ssl) return false;
    for (;;) {
        int r = SSL_accept(m_ssl);
        if (r == 1) return true;
        int e = SSL_get_error(m_ssl, r);
        short events = e == SSL_ERROR_WANT_READ ? POLLIN : e == SSL_ERROR_WANT_WRITE ? POLLOUT : 0;
        if (events == 0) {
            ERR_clear_error();
            m_closed = true; // a failed handshake gets no close notice
            return false;
        }
        // Short slices, so that a stopping server is noticed.
        for (;;) {
            if (stopping) return false;
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                              std::chrono::steady_clock::now());
            if (left.count() <= 0) return false;
            // With 250 ms left this polls for 100, 100 and about 50 ms. Readiness leads back to
            // SSL_accept; a slice that runs out leads only to the two checks above.
            if (WaitFor(m_fd, events, static_cast<int>(std::min<long long>(left.count(), 100)))) break;
        }
    }
}

ssize_t TlsSession::Finish(int result, bool reading) {
    if (result > 0) return result;
    int e = SSL_get_error(m_ssl, result);
    if (e == SSL_ERROR_WANT_READ || e == SSL_ERROR_WANT_WRITE) {
        // A read that must write first (or the reverse) waits here a little for that side,
        // since the caller only waits for its own.
        if ((e == SSL_ERROR_WANT_WRITE) == reading) WaitFor(m_fd, reading ? POLLOUT : POLLIN, 100);
        errno = EAGAIN;
        return -1;
    }
    ERR_clear_error();
    if (e == SSL_ERROR_ZERO_RETURN) return 0; // the peer's close notice
    m_closed = true;                          // broken: no close notice on it
    // Recv and Send zeroed errno, so 0 means there was no system reason. EAGAIN left here would
    // make the caller retry a dead session.
    if (errno == 0 || errno == EAGAIN) errno = ECONNRESET;
    return -1;
}

ssize_t TlsSession::Recv(char* buffer, size_t size) {
    if (!m_ssl) return -1;
    errno = 0;
    return Finish(SSL_read(m_ssl, buffer, static_cast<int>(std::min<size_t>(size, 1 << 30))), true);
}

ssize_t TlsSession::Send(const char* data, size_t size) {
    if (!m_ssl) return -1;
    errno = 0;
    return Finish(SSL_write(m_ssl, data, static_cast<int>(std::min<size_t>(size, 1 << 30))), false);
}

// Bytes already decrypted no longer show up in a poll of the socket, so ask this before waiting
// there.
bool TlsSession::Pending() const { return m_ssl && SSL_pending(m_ssl) > 0; }

void TlsSession::Close() {
    if (!m_ssl || m_closed) return;
    m_closed = true;
    SSL_shutdown(m_ssl);
    ERR_clear_error();
}

} // namespace SkidlarkServer
