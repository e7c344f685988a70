/*
 * Turns a store address into an opened store, choosing the backend by the address prefix. A Redis
 * address is first split into host, port and database number, while a SQLite address is just a
 * file path. Failures come back as a null pointer, with the bad-address messages written to the
 * caller's error string.
 */
#include "server/Store.h"

#include "server/RedisStore.h"
#include "server/SqliteStore.h"

namespace SkidlarkServer {
namespace {

// An empty string fails too, so signs, spaces and missing numbers are refused before std::stoi,
// which would throw or accept some of them.
bool AllDigits(const std::string& s) { return !s.empty() && s.find_first_not_of("0123456789") == std::string::npos; }

// "redis://HOST:PORT/DB" or "redis://HOST:PORT"; a password never goes in the address
// (command lines are visible to every user of the machine).
bool ParseRedis(const std::string& address, std::string& host, int& port, int& db, std::string& error) {
    std::string rest = address.substr(8);
    if (rest.find('@') != std::string::npos) {
        error = "put the Redis password in the settings (SKIDLARK_REDIS_PASSWORD), not in the store address";
        return false;
    }
    db = 0;
    // The database part is cut off before the port is looked for: "[::1]:6380/2" gives db 2 and
    // leaves "[::1]:6380".
    size_t slash = rest.find('/');
    if (slash != std::string::npos) {
        std::string d = rest.substr(slash + 1);
        if (!AllDigits(d) || d.size() > 2) {
            error = "the Redis database number must be from 0 to 99";
            return false;
        }
        db = std::stoi(d);
        rest = rest.substr(0, slash);
    }
    // Searching from the right skips the colons inside a bracketed IPv6 host, so "[::1]:6380"
    // splits into "[::1]" and 6380.
    size_t colon = rest.rfind(':');
    port = 6379;
    host = rest;
    if (colon != std::string::npos) {
        std::string p = rest.substr(colon + 1);
        // The length test must precede std::stoi: five digits fit an int, while a longer run could
        // overflow and throw.
        if (!AllDigits(p) || p.size() > 5 || std::stoi(p) < 1 || std::stoi(p) > 65535) {
            error = "the Redis port must be from 1 to 65535";
            return false;
        }
        port = std::stoi(p);
        host = rest.substr(0, colon);
    }
    if (host.size() > 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
    if (host.empty()) {
        error = "the Redis address needs a host, as in redis://127.0.0.1:6379/0";
        return false;
    }
    return true;
}

} // namespace

std::unique_ptr<Store> Store::Open(const std::string& address, const std::string& password, std::string& error) {
    if (address.rfind("sqlite:", 0) == 0) {
        std::string path = address.substr(7);
        if (path.empty()) {
            error = "sqlite: needs a file, as in sqlite:/var/lib/skidlark/backend.db";
            return nullptr;
        }
        auto s = std::make_unique<SqliteStore>();
        // Returning here destroys the store that did not open.
        if (!s->Open(path, error)) return nullptr;
        return s;
    }
    if (address.rfind("redis://", 0) == 0) {
        std::string host;
        int port = 0, db = 0;
        if (!ParseRedis(address, host, port, db, error)) return nullptr;
        auto s = std::make_unique<RedisStore>();
        if (!s->Open(host, port, db, password, error)) return nullptr;
        return s;
    }
    error = "unknown store '" + Describe(address) + "': use sqlite:FILE or redis://HOST:PORT/DB";
    return nullptr;
}

std::string Store::Describe(const std::string& address) {
    size_t at = address.find('@');
    if (address.rfind("redis://", 0) == 0 && at != std::string::npos)
        return "redis://(hidden)@" + address.substr(at + 1);
    return address.size() > 200 ? address.substr(0, 200) + "..." : address;
}

} // namespace SkidlarkServer
