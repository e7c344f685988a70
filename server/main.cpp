// skidlark-server: the reference backend on its own. See docs/server.md.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include <pthread.h>

#include "server/BackendServer.h"
#include "server/SettingsFile.h"
#include "server/Store.h"

namespace {

// The text is written by hand: defaults and option names here must be kept in step with
// ServerOptions and with the parsing in main. It is a printf format, so a percent sign in it would
// have to be doubled.
void PrintHelp() {
    std::printf("Usage: skidlark-server [options]\n"
                "The Skidlark backend: players, scores, leaderboards, career, random pilots and remote\n"
                "configuration over HTTP, stored in one SQLite file or in Redis; with --web, also the game\n"
                "for the browser, on the same origin. For any address other than loopback, serve HTTPS\n"
                "(--tls-cert and --tls-key) or put a TLS proxy in front of it.\n\n"
                "Usage: skidlark-server --migrate FROM TO\n"
                "Copies every player and board from one store into another, empty one, then exits.\n\n"
                "Options:\n"
                "  --store STORE          sqlite:FILE (default sqlite:skidlark-server.db) or redis://HOST:PORT/DB\n"
                "  --db FILE              the same as --store sqlite:FILE\n"
                "  --listen ADDR:PORT     address to listen on (default 127.0.0.1:8080; port 0 picks a free one)\n"
                "  --config FILE          JSON object of remote configuration values served at /config\n"
                "  --settings FILE        NAME=VALUE file with SKIDLARK_BACKEND_TOKEN and SKIDLARK_BACKEND_KEY\n"
                "  --checksum-window S    accepted clock difference of score checksums, seconds (default 600)\n"
                "  --threads N            request threads always ready (default 8)\n"
                "  --max-threads N        request threads at most, while clients wait (default 256)\n"
                "  --request-timeout S    a request must arrive whole within S seconds (default 10)\n"
                "  --web DIR              also serve the browser build of the game from DIR (scripts/build-web.sh\n"
                "                         makes build-web/); open the server's address in a browser\n"
                "  --tls-cert FILE        serve HTTPS with this PEM certificate chain ...\n"
                "  --tls-key FILE         ... and its PEM private key\n"
                "  --max-connections-per-address N  connections one client address may hold (default 32; 0: no cap)\n"
                "  --verbose              log every request (method, path, status)\n"
                "  --help                 print this help\n\n"
                "Environment: SKIDLARK_BACKEND_TOKEN (bearer token, 16+ characters), SKIDLARK_BACKEND_KEY\n"
                "(32 hexadecimal digits) and SKIDLARK_REDIS_PASSWORD (when Redis asks for one) take\n"
                "precedence over the settings file.\n");
}

// Splits at the last colon, so an IPv6 address keeps its own: "[::1]:8080" gives host "::1" and
// port 8080. `host` and `port` may already be changed when this returns false, so the caller must
// not use them then.
bool ParseListen(const std::string& text, std::string& host, int& port) {
    size_t colon = text.rfind(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 >= text.size()) return false;
    host = text.substr(0, colon);
    if (host.size() > 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
    std::string p = text.substr(colon + 1);
    // Five digits at most keep atoi within int; 99999 still gets through here and is refused by
    // the range test below. A sign or a blank is refused as well.
    if (p.size() > 5 || p.find_first_not_of("0123456789") != std::string::npos) return false;
    port = std::atoi(p.c_str());
    return port >= 0 && port <= 65535;
}

// Digits only, so "-1" and "+5" are refused, and six of them at most, so atoi cannot overflow.
// `out` is written before the range test, which means it can hold a refused value; main ends the
// program in that case.
bool ParseCount(const std::string& text, int min, int max, int& out) {
    if (text.empty() || text.size() > 6 || text.find_first_not_of("0123456789") != std::string::npos) return false;
    out = std::atoi(text.c_str());
    return out >= min && out <= max;
}

// Copies one store into another, empty, one. Exit 0 when everything was copied.
int Migrate(const std::string& from, const std::string& to, const std::string& password) {
    using namespace SkidlarkServer;
    std::string error;
    auto source = Store::Open(from, password, error);
    if (!source) {
        std::fprintf(stderr, "skidlark-server: %s\n", error.c_str());
        return 1;
    }
    // One password serves both stores, so moving between two Redis servers works only when they
    // accept the same one.
    auto target = Store::Open(to, password, error);
    if (!target) {
        std::fprintf(stderr, "skidlark-server: %s\n", error.c_str());
        return 1;
    }
    // The store calls from here on report failure by throwing; opening a store reports it through
    // a null result and `error`.
    try {
        // Tested before the first write, so that records of two stores are not mixed.
        if (target->PlayerCount() != 0) {
            std::fprintf(stderr, "skidlark-server: %s already holds players; migrate into an empty store\n",
                         Store::Describe(to).c_str());
            return 1;
        }
        int64_t players = 0, standings = 0;
        source->ExportAll(
            [&](const PlayerRecord& p, int64_t createdAt) {
            target->ImportPlayer(p, createdAt);
            ++players;
            },
            [&](const Standing& st) {
            target->ImportStanding(st);
            ++standings;
        });
        // The count of scores is a number of its own, which neither callback above delivers, so it
        // is carried over separately.
        target->ImportPostCount(source->ScoreCount());
        std::printf("migrated %lld players and %lld board places from %s to %s\n", static_cast<long long>(players),
                    static_cast<long long>(standings), Store::Describe(from).c_str(), Store::Describe(to).c_str());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "skidlark-server: migration failed: %s\n", e.what());
        return 1;
    }
    return 0;
}

// The options that take a whole number in a range.
struct CountOption {
    const char* name;
    int min, max;
    // A pointer to the member to fill, so one branch in main can store any of these options
    // through `options.*(c->field)`.
    int SkidlarkServer::ServerOptions::*field;
    const char* range; // as the fault says it
};

// Matches the whole name and gives null for an option that is not a count. The table is static, so
// the pointer returned stays valid. The limits and their wording stand side by side and must be
// changed together; a further count option needs only a row here and its line in the help.
const CountOption* FindCountOption(const std::string& name) {
    using O = SkidlarkServer::ServerOptions;
    static const CountOption c_Options[] = {
        {"--max-threads", 1, 4096, &O::maxThreads, "1 to 4096"},
        {"--max-connections-per-address", 0, 65535, &O::maxConnectionsPerAddress, "0 to 65535"},
        {"--request-timeout", 1, 3600, &O::requestSeconds, "1 to 3600 seconds"},
        {"--checksum-window", 1, 86400, &O::checksumWindowSeconds, "1 to 86400 seconds"},
        {"--threads", 1, 256, &O::threads, "1 to 256"},
    };
    for (const CountOption& c : c_Options)
        if (name == c.name) return &c;
    return nullptr;
}

} // namespace

// Reads all options first, then the settings, and only then blocks signals and starts the server.
// Exit status 2 means a wrong command line or missing settings, 1 a store or server that failed, 0
// a normal end.
int main(int argc, char** argv) {
    SkidlarkServer::ServerOptions options;
    std::string settingsPath, migrateFrom, migrateTo;
    bool migrate = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Moves `i` on to the value, so the loop does not take it for an option. The next argument
        // is taken as it is: "--db --verbose" names a file "--verbose".
        auto value = [&](std::string& out) {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "skidlark-server: %s needs a value\n", a.c_str());
                std::exit(2);
            }
            out = argv[++i];
        };
        std::string v;
        if (a == "--help" || a == "-h") {
            PrintHelp();
            return 0;
        } else if (a == "--db") {
            value(options.dbPath);
            // A non-empty store wins over dbPath further down, so clearing it makes the later of
            // --db and --store count.
            options.store.clear();
        } else if (a == "--store") {
            value(options.store);
        } else if (a == "--migrate") {
            // Called twice because the option takes two arguments, FROM and then TO; if either is
            // absent the program ends with status 2.
            value(migrateFrom);
            value(migrateTo);
            migrate = true;
        } else if (const CountOption* c = FindCountOption(a)) {
            value(v);
            if (!ParseCount(v, c->min, c->max, options.*(c->field))) {
                std::fprintf(stderr, "skidlark-server: %s takes %s\n", c->name, c->range);
                return 2;
            }
        } else if (a == "--listen") {
            value(v);
            if (!ParseListen(v, options.host, options.port)) {
                std::fprintf(stderr, "skidlark-server: --listen takes ADDR:PORT, for example 127.0.0.1:8080\n");
                return 2;
            }
        } else if (a == "--config") {
            value(options.configPath);
        } else if (a == "--settings") {
            value(settingsPath);
        } else if (a == "--web") {
            value(options.webRoot);
        } else if (a == "--tls-cert") {
            value(options.tlsCert);
        } else if (a == "--tls-key") {
            value(options.tlsKey);
        } else if (a == "--verbose") {
            options.logRequests = true;
        } else {
            std::fprintf(stderr, "skidlark-server: unknown option %s (see --help)\n", a.c_str());
            return 2;
        }
    }

    std::map<std::string, std::string> settings;
    // Loaded after the loop, so --settings may stand anywhere among the options. Without it the
    // map stays empty and the lookups below have only the environment to go by.
    if (!settingsPath.empty()) {
        std::string error;
        if (!SkidlarkServer::SettingsFile::Load(settingsPath, settings, error)) {
            std::fprintf(stderr, "skidlark-server: %s\n", error.c_str());
            return 2;
        }
    }
    options.storePassword = SkidlarkServer::SettingsFile::Lookup("SKIDLARK_REDIS_PASSWORD", settings);
    // Placed between the lookups on purpose: a migration needs the store password but neither the
    // token nor the key, so it must not be stopped by the test for those.
    if (migrate) return Migrate(migrateFrom, migrateTo, options.storePassword);
    options.token = SkidlarkServer::SettingsFile::Lookup("SKIDLARK_BACKEND_TOKEN", settings);
    options.keyHex = SkidlarkServer::SettingsFile::Lookup("SKIDLARK_BACKEND_KEY", settings);
    if (options.token.empty() || options.keyHex.empty()) {
        std::fprintf(stderr, "skidlark-server: set SKIDLARK_BACKEND_TOKEN and SKIDLARK_BACKEND_KEY "
                             "(environment or --settings FILE)\n");
        return 2;
    }

    // Signals are taken by this thread alone (sigwait), so the request threads never see them.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    // Must come before Start, because new threads inherit the mask of the thread that creates
    // them. In a thread with these signals unblocked, the default action would end the process
    // without Stop.
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    // A write to a connection the client has closed then fails with EPIPE instead of killing the
    // whole server.
    std::signal(SIGPIPE, SIG_IGN);

    SkidlarkServer::BackendServer server;
    std::string error;
    if (!server.Start(options, error)) {
        std::fprintf(stderr, "skidlark-server: %s\n", error.c_str());
        return 1;
    }
    // Used for the message only. An empty store means the SQLite file in dbPath, the same form
    // --store would take: with --db a.db it reads "sqlite:a.db".
    const std::string store = options.store.empty() ? "sqlite:" + options.dbPath : options.store;
    std::fprintf(stderr, "[skidlark-server] info: listening on %s (store %s)\n", server.BaseUrl().c_str(),
                 SkidlarkServer::Store::Describe(store).c_str());
    if (!options.webRoot.empty())
        std::fprintf(stderr, "[skidlark-server] info: the game is at %s/ (files from %s)\n", server.BaseUrl().c_str(),
                     options.webRoot.c_str());
    // Tools that start us with port 0 read the address from this line.
    std::printf("listening %s\n", server.BaseUrl().c_str());
    // Standard output to a pipe is buffered, and the thread now sleeps in sigwait, so without the
    // flush a waiting tool would not see the address. The other messages go to stderr and leave
    // this line alone on stdout.
    std::fflush(stdout);
    int sig = 0;
    // Sleeps until SIGINT or SIGTERM. One that came during Start has stayed pending and is taken
    // at once. Both remain blocked afterwards, so a second Ctrl-C does not cut Stop short.
    sigwait(&signals, &sig);
    std::fprintf(stderr, "[skidlark-server] info: stopping (signal %d)\n", sig);
    server.Stop();
    return 0;
}
