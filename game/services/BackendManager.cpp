/*
 * Sends the player's registration, car, scores and race times to the backend, and reads
 * leaderboards, careers and pilots from it. Calls build a JSON body and reach Send, which makes
 * sure a backend is there, starts the HTTP request and leaves a routine to run the handler once
 * the answer is in. Score posts take a longer road: they are written to an outbox in the profile
 * before they are sent, and leave it when the backend accepts them, refuses them for good, or they
 * grow too old. The outbox relies on a secret per player, which must be on disk before a request
 * carries it and confirmed by a registration before EnsurePlayerRegistered resends what is left.
 */
#include "game/services/BackendManager.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <random>

#include "engine/core/FieldTable.h"
#include "engine/app/App.h"
#include "engine/app/Console.h"
#include "engine/core/Log.h"
#include "engine/core/Prefs.h"
#include "engine/core/StringUtils.h"
#include "engine/core/Template.h"
#include "engine/platform/Application.h"
#include "game/core/ConstantKeys.h"
#include "game/core/DateHelper.h"
#include "game/core/SaveManager.h"
#include "game/services/EmbeddedBackend.h"
#include "game/services/Encryption.h"

namespace Game::Backend {

REGISTER_COMPONENT(BackendManager)

using Engine::Json;
using Engine::Log;
using Engine::Trim;

namespace {

constexpr const char* c_DefaultCar = "car_rally";

// Numbers are read through their text form as 32-bit integers: a JSON integer, an integral
// number, or a decimal text. Anything else (a fraction, a word, out of range) fails.
bool ReadInt(const Json& v, int& out) {
    int64_t value = 0;
    if (v.IsInt()) {
        value = v.AsInt64();
    } else if (v.type() == Json::Type::Double) {
        // Range first: converting a double outside int64 is undefined.
        double d = v.AsDouble();
        if (!std::isfinite(d) || d != std::floor(d) || std::fabs(d) > 4.0e9) return false;
        value = static_cast<int64_t>(d);
    } else if (v.IsString()) {
        std::string t = Trim(v.AsString());
        const char* first = t.data();
        // from_chars takes a leading minus but not a plus, so the plus is stepped over: "+12"
        // reads as 12.
        if (!t.empty() && t[0] == '+') ++first;
        auto res = std::from_chars(first, t.data() + t.size(), value);
        // The whole text must be used up: "12abc" stops at the "a" and fails.
        if (t.empty() || res.ec != std::errc() || res.ptr != t.data() + t.size()) return false;
    } else {
        return false;
    }
    // The limit for doubles above is wider than 32 bits: 3000000000 gets past it and is stopped
    // here. out is written only after this test, so a failed read leaves it as it was.
    if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max()) return false;
    out = static_cast<int>(value);
    return true;
}

// Only null takes the fallback; an empty string is kept. Other kinds become their JSON text, so an
// id sent as the number 7 reads as "7".
std::string TextOf(const Json& v, const std::string& fallback) {
    if (v.IsNull()) return fallback;
    if (v.IsString()) return v.AsString();
    return v.Dump();
}

Json Body(std::initializer_list<Json::Member> members) { return Json::MakeObject(members); }

// `bytes` random bytes from the system's secure generator, as hexadecimal digits.
std::string RandomHex(size_t bytes) {
    std::random_device rd;
    std::string out;
    char buf[3];
    for (size_t i = 0; i < bytes; ++i) {
        // Two digits for each byte, with the leading zero kept (5 gives "05"), so the length is
        // always twice `bytes`; buf holds those two and the terminator.
        std::snprintf(buf, sizeof buf, "%02x", static_cast<unsigned>(rd() & 0xFFu));
        out += buf;
    }
    return out;
}

Engine::Prefs& Profile() { return Engine::Prefs::Current(); }

// The outbox and the secret must reach the disk before the request that relies on them leaves.
void Flush() {
    if (SaveManager* s = SaveManager::Instance())
        s->ForceSave();
    else
        Profile().Save();
}

// Always returns an array, so callers index it without a check. The profile's text is the only
// lasting copy: each operation loads it again, changes it and stores it.
Json LoadOutbox() {
    Json box;
    const std::string text = Profile().GetString(BackendManager::c_OutboxKey, "");
    if (text.empty()) return Json::MakeArray();
    if (!Json::Parse(text, box) || !box.IsArray()) {
        Log::Error("[BackendManager] The outbox of score posts is unreadable and is emptied : " + text);
        return Json::MakeArray();
    }
    return box;
}

// Changes the profile's values only; the caller must Flush() to have them on disk. An empty outbox
// removes its key.
void SaveOutbox(const Json& box) {
    if (box.size() == 0)
        Profile().DeleteKey(BackendManager::c_OutboxKey);
    else
        Profile().SetString(BackendManager::c_OutboxKey, box.Dump());
}

// Removes the post of that identity; true when it was there.
bool RemoveFromOutbox(const std::string& id) {
    // The array is rebuilt without the post and stored only if something was found, so the result
    // also tells the caller whether a flush is needed.
    Json box = LoadOutbox();
    Json kept = Json::MakeArray();
    bool found = false;
    for (size_t i = 0; i < box.size(); ++i) {
        if (box[i].GetString("id") == id)
            found = true;
        else
            kept.push_back(box[i]);
    }
    if (found) SaveOutbox(kept);
    return found;
}

// Whether an answer leaves the post worth sending again: no answer, the store busy or not
// sure, the player not (yet) registered or its secret not (yet) taken, a checksum refused
// (a clock put right may mend it). Anything else (a bad body) will never be taken.
bool WorthResending(const Engine::HttpResponse& r) {
    // Status 0 is the case of no answer. A 400, for example, matches nothing here, and Deliver
    // then drops the post.
    return r.status == 0 || r.status >= 500 || r.status == 401 || r.status == 403 || r.status == 404 ||
           r.status == 408 || r.status == 429;
}

} // namespace

void BackendManager::Awake() {
    if (!RegisterSingleton()) return;
}

void BackendManager::OnDestroy() {
    if (m_embedded) m_embedded->Stop();
    m_embedded.reset();
}

const Engine::FieldTable& BackendManager::FieldList() {
    static const Engine::FieldTable table{
        Engine::Field("timeout", &BackendManager::m_timeout),
    };
    return table;
}

// Replaces whatever backend was in use: a running local one is stopped and the settings start
// afresh, so nothing of the earlier ones remains. Setting m_resolved keeps EnsureBackend from
// resolving the settings again over these.
void BackendManager::Configure(const std::string& endpoint, const std::string& token, const std::string& keyHex) {
    if (m_embedded) m_embedded->Stop();
    m_embedded.reset();
    m_settings = BackendSettings{};
    m_settings.endpoint = endpoint;
    m_settings.token = token;
    m_settings.keyHex = keyHex;
    m_settings.Check();
    m_resolved = true;
}

// Called before each request, and cheap once all is ready. The settings are resolved a single
// time; the local backend is started on first need, and again if it is found not running.
bool BackendManager::EnsureBackend() {
    if (!m_resolved) {
        m_resolved = true;
        std::string option;
        if (Engine::App* app = Engine::App::Instance())
            if (auto v = app->Option("--backend")) option = *v;
        m_settings = BackendSettings::Resolve(Engine::Application::ConfigDir(), option);
        if (!m_settings.error.empty()) Log::Error("[BackendManager] " + m_settings.error);
    }
    if (m_settings.embedded && (!m_embedded || !m_embedded->Running())) {
        m_embedded = std::make_shared<EmbeddedBackend>();
        std::string error;
        if (m_embedded->Start(Engine::Application::ProfileDir(), error, m_settings.rivals)) {
            // The address, token and key come from the backend just started, so code that needs
            // them must call EnsureBackend first, as MakeChecksum does before it uses the key.
            m_settings.endpoint = m_embedded->Endpoint();
            m_settings.token = m_embedded->Token();
            m_settings.keyHex = m_embedded->KeyHex();
            // Clears the message of an earlier failed start, which would otherwise keep the result
            // below false.
            m_settings.error.clear();
        } else {
            m_embedded.reset();
            m_settings.endpoint.clear();
            m_settings.error = "the local backend did not start: " + error;
            Log::Error("[BackendManager] " + m_settings.error);
            // Tried again on the next request: the cause (a full disk, say) may pass.
        }
    }
    return m_settings.error.empty() && !m_settings.endpoint.empty();
}

Engine::Routine BackendManager::Wait(uint64_t id) {
    // GCC 12 destroys the temporaries of a co_await expression twice: only the id crosses
    // into the coroutine and its predicate; the request's state stays in m_pending.
    co_await Engine::WaitUntil([this, id] {
        // An entry that has gone ends the wait too; the lookup is repeated after the wait because
        // the map may have changed meanwhile.
        auto it = m_pending.find(id);
        return it == m_pending.end() || it->second->done;
    });
    auto it = m_pending.find(id);
    if (it == m_pending.end()) co_return;
    std::shared_ptr<Pending> pending = it->second;
    // Erased before the handler runs, because a handler may send again (CreatePlayer's resends the
    // outbox) and so add to m_pending while the iterator is in use. The local shared_ptr keeps the
    // response alive for the handler.
    m_pending.erase(it);
    if (pending->handler) pending->handler(pending->response);
}

// The plain way through: no player secret is attached, and the caller gets the whole response,
// failures included.
void BackendManager::Call(const std::string& method, const std::string& path, const std::string& body,
                          std::function<void(const Engine::HttpResponse&)> done) {
    Send(method, path, body, "", std::move(done));
}

void BackendManager::Send(const std::string& method, const std::string& path, const std::string& body,
                          const std::string& playerSecret, std::function<void(const Engine::HttpResponse&)> done) {
    auto pending = std::make_shared<Pending>();
    pending->handler = std::move(done);
    const uint64_t id = ++m_nextPending;
    m_pending[id] = pending;
    if (!EnsureBackend()) {
        // With no backend the request is marked as done with a connection error, so the handler
        // runs through Wait just as it does for a real answer.
        pending->done = true;
        pending->response.result = Engine::HttpResult::ConnectionError;
        pending->response.error = m_settings.error.empty() ? "no backend configured" : m_settings.error;
    } else {
        Engine::HttpRequest rq;
        rq.method = method;
        rq.url = m_settings.endpoint + path;
        rq.headers = {{"Authorization", "Bearer " + m_settings.token}, {"Content-Type", "application/json"}};
        if (!playerSecret.empty()) rq.headers.push_back({"X-Player-Secret", playerSecret});
        rq.body = body;
        rq.timeoutSeconds = m_timeout;
        // The callback holds the shared state, not the manager, so a late answer still has
        // somewhere to be written. It only stores the response; the handler is run by Wait. done
        // is set last, since Wait takes it as the sign that the response is complete.
        Engine::Http::Send(std::move(rq), [pending](const Engine::HttpResponse& r) {
            pending->response = r;
            pending->done = true;
        });
    }
    StartRoutine(Wait(id));
}

void BackendManager::Request(const char* prefix, const std::string& method, const std::string& path,
                             const std::string& body, std::function<void(const std::string& error)> onError,
                             std::function<void(const std::string& body)> onOk, const std::string& playerId) {
    // With writes off, anything but a GET ends here and neither callback runs, so a caller must
    // not count on hearing back.
    if (!s_writesEnabled && method != "GET") return;
    // Copied, because the answer comes after the caller has returned: GetLeaderboard passes the
    // c_str() of a local string.
    std::string op = prefix;
    // Only requests made in a player's name carry a secret. SecretFor may create one and write it
    // to disk, which has to happen before Send.
    const std::string secret = playerId.empty() ? "" : SecretFor(playerId);
    Send(method, path, body, secret,
         [op, onError = std::move(onError), onOk = std::move(onOk)](const Engine::HttpResponse& r) {
        if (!r.ok()) {
            Log::Error(op + std::to_string(r.status) + " " + r.error);
            if (onError) onError(r.error);
            return;
        }
        if (onOk) onOk(r.body);
    });
}

// Returns an empty text when there is no backend or the encryption throws; Deliver still sends the
// post then, and the answer decides whether it stays in the outbox.
std::string BackendManager::MakeChecksum() {
    // A fresh one per post: the current Unix time, encrypted with the checksum key.
    if (!EnsureBackend()) return "";
    try {
        return Encryption::Encrypt(std::to_string(DateHelper::NowUnix()), m_settings.keyHex);
    } catch (const std::exception& e) {
        Log::Error(std::string("[BackendManager] No checksum could be made: ") + e.what());
        return "";
    }
}

// The default car stands in both when no source of the equipped car was set and when that source
// returns an empty id.
std::string BackendManager::EquippedCar() const {
    std::string car = m_equippedCar ? m_equippedCar() : "";
    return car.empty() ? c_DefaultCar : car;
}

// --- writes ------------------------------------------------------------------------------

namespace {
// A write's answer is not read: success is the status alone.
std::function<void(const std::string&)> OkOf(const ErrorCallback& cb) {
    return [cb](const std::string&) {
        // An empty text means success to an ErrorCallback; failures pass the error's text through
        // ErrorOf. Both hold a copy of cb, since they run after the call that made them has
        // returned.
        if (cb) cb("");
    };
}
std::function<void(const std::string&)> ErrorOf(const ErrorCallback& cb) {
    return [cb](const std::string& e) {
        if (cb) cb(e);
    };
}
} // namespace

std::string BackendManager::SecretFor(const std::string& playerId) {
    Engine::Prefs& p = Profile();
    std::string secret = p.GetString(c_SecretKey + playerId, "");
    // RandomHex(32) below makes 64 digits, so a stored secret passes this test; a missing or cut
    // one is replaced.
    if (secret.size() >= 32) return secret;
    // A new player (or a profile from before secrets): a secret of its own, on disk before
    // the first request that carries it, so that a lost answer never leaves it unknown here.
    secret = RandomHex(32);
    p.SetString(c_SecretKey + playerId, secret);
    // A new secret is not known to the backend yet. The mark is cleared with it, in the same
    // flush, so that EnsurePlayerRegistered registers again before it resends scores.
    p.SetInt(c_SecretConfirmedKey + playerId, 0);
    Flush();
    return secret;
}

// Also used to register a known player again. The id is passed on as Request's playerId too, so
// the secret travels with the registration and the backend can tie the two together.
void BackendManager::CreatePlayer(const std::string& uniqueId, const std::string& nickname, const std::string& country,
                                  const ErrorCallback& cb) {
    Json body = Body({{"uniqueId", uniqueId}, {"name", nickname}, {"country", country}});
    Request(
        "create player error : ", "POST", "/players", body.Dump(2),
        [uniqueId, cb](const std::string& e) {
        if (e.find("403") != std::string::npos)
            Log::Error("[BackendManager] The backend holds player " + uniqueId +
                       " with another secret: this profile cannot change it or post its scores");
        if (cb) cb(e);
        },
        [this, uniqueId, cb](const std::string&) {
        // The backend has the secret now: the posts that waited for it can go.
        Engine::Prefs& p = Profile();
        // Written only on the first confirmation, which spares a disk write when the player
        // registers again.
        if (p.GetInt(c_SecretConfirmedKey + uniqueId, 0) != 1) {
            p.SetInt(c_SecretConfirmedKey + uniqueId, 1);
            Flush();
        }
        ResendPending();
        if (cb) cb("");
    },
        uniqueId);
}

void BackendManager::UpdatePlayer(const std::string& uniqueId, const std::string& nickname, const std::string& country,
                                  const ErrorCallback& cb) {
    Json body = Body({{"name", nickname}, {"country", country}});
    Request("update player error : ", "PUT", "/players/" + Engine::Http::EncodePathSegment(uniqueId), body.Dump(2),
            ErrorOf(cb), OkOf(cb), uniqueId);
}

// The color goes out as text; ParsePlayer reads colorCar back through ReadInt, which takes a
// decimal text as well as a number.
void BackendManager::UpdateCar(const std::string& uniqueId, const std::string& carId, const std::string& color,
                               const std::string& stickerId, const ErrorCallback& cb) {
    Json body = Body({{"idCar", carId}, {"colorCar", color}, {"idSticker", stickerId}});
    Request("update car error : ", "PUT", "/players/" + Engine::Http::EncodePathSegment(uniqueId) + "/car",
            body.Dump(2), ErrorOf(cb), OkOf(cb), uniqueId);
}

void BackendManager::SendScore(const std::string& uniqueId, const std::string& country, const std::string& arena,
                               int score, ErrorCallback cb, const std::string& postId) {
    // A score of zero or less makes no post at all: nothing enters the outbox and cb is not
    // called.
    if (score <= 0) return;
    Post("kills", uniqueId, country, arena, score, std::move(cb), postId);
}

void BackendManager::SendRaceTime(const std::string& uniqueId, const std::string& country, const std::string& arena,
                                  int time, ErrorCallback cb, const std::string& postId) {
    // Times share the outbox with the kills; the kind stored in the post is what later tells
    // Deliver which address to use.
    Post("times", uniqueId, country, arena, time, std::move(cb), postId);
}

size_t BackendManager::OutboxSize() { return LoadOutbox().size(); }

// Stores first and sends second. A caller that may repeat itself passes its own postId: a post
// already waiting under that identity is delivered again rather than added twice. Without one, a
// random identity of 32 digits is made.
void BackendManager::Post(const char* kind, const std::string& uniqueId, const std::string& country,
                          const std::string& arena, int score, ErrorCallback cb, const std::string& postId) {
    Json box = LoadOutbox();
    // Counted again after a flush that never reached the disk: the same identity, once.
    for (size_t i = 0; !postId.empty() && i < box.size(); ++i)
        if (box[i].GetString("id") == postId) return Deliver(box[i], std::move(cb));
    // Everything needed to send the post again after a restart is kept here except the checksum
    // and the secret, which Deliver fetches for each sending. "made" is the time in seconds from
    // which ResendPending works out the age.
    Json post = Body({{"id", postId.empty() ? RandomHex(16) : postId},
                      {"kind", kind},
                      {"player", uniqueId},
                      {"country", country},
                      {"arena", arena},
                      {"score", score},
                      {"made", static_cast<int64_t>(DateHelper::NowUnix())}});
    Json kept = Json::MakeArray();
    // Room for the new one: the oldest go first (each was tried at least once).
    const size_t skip = box.size() >= c_OutboxMax ? box.size() - c_OutboxMax + 1 : 0;
    if (skip > 0)
        Log::Warning("[BackendManager] The outbox is full: " + std::to_string(skip) + " old score posts are given up");
    for (size_t i = skip; i < box.size(); ++i) kept.push_back(box[i]);
    kept.push_back(post);
    SaveOutbox(kept);
    // On disk before the sending starts, so a crash while waiting for the answer leaves the post
    // to be sent again.
    Flush();
    Deliver(post, std::move(cb));
}

// Sends one stored post and settles its place in the outbox from the answer. The post is read only
// during this call: the handler keeps just the identity, so the caller's Json may go away.
void BackendManager::Deliver(const Json& post, ErrorCallback cb) {
    const std::string id = post.GetString("id");
    // One sending at a time for each identity: ResendPending may come across a post whose first
    // request is still waiting. The second call ends here, without using its cb.
    if (!m_inFlight.insert(id).second) return;
    const std::string kind = post.GetString("kind");
    const bool kills = kind == "kills";
    // A fresh checksum for every sending; the identity stays, so the backend counts it once.
    Json body = Body({{"checksum", MakeChecksum()},
                      {"uniqueId", post.GetString("player")},
                      {"country", post.GetString("country")},
                      {"arena", post.GetString("arena")},
                      {"score", post.GetInt("score")},
                      {"postId", id}});
    const std::string prefix = kills ? "send score error : " : "send time error : ";
    Send("POST", std::string("/scores/") + (kills ? "kills" : "times"), body.Dump(2),
         SecretFor(post.GetString("player")), [this, id, prefix, cb = std::move(cb)](const Engine::HttpResponse& r) {
             // Taken out first, whatever the answer, so that the post can be sent again later,
             // even from within cb.
             m_inFlight.erase(id);
             if (r.ok()) {
                 // The outbox is loaded again by identity, since other posts may have come or gone
                 // while this one was under way; the disk is written only if the post was still
                 // there.
                 if (RemoveFromOutbox(id)) Flush(); // the "posted" mark
                 if (cb) cb("");
                 return;
             }
             Log::Error(prefix + std::to_string(r.status) + " " + r.error);
             // The order matters: a post worth resending stops the test before RemoveFromOutbox
             // runs, and so stays for the next ResendPending.
             if (!WorthResending(r) && RemoveFromOutbox(id)) {
                 Flush();
                 Log::Error("[BackendManager] The backend refused a score post for good (" + std::to_string(r.status) +
                            "); it is not sent again");
             }
             // The caller hears of the error even when the post stays in the outbox and may still
             // be accepted later.
             if (cb) cb(r.error);
         });
}

// Drops the posts that are too old or have no identity, then sends the rest. Posts already under
// way are skipped by Deliver, so it may be called at any time, as it is after each successful
// registration.
void BackendManager::ResendPending() {
    Json box = LoadOutbox();
    if (box.size() == 0) return;
    const int64_t now = DateHelper::NowUnix();
    Json kept = Json::MakeArray();
    for (size_t i = 0; i < box.size(); ++i) {
        const Json& post = box[i];
        const int64_t made = post.At("made").AsInt64();
        // The age is in seconds, 86400 to a day, so a limit of 2 days would be 172800. A post
        // dated ahead of the present clock has a negative age and is kept.
        if (!post.IsObject() || post.GetString("id").empty() || now - made > c_OutboxDays * 24 * 3600) {
            Log::Warning("[BackendManager] A score post waited too long and is given up : " + post.Dump());
            continue;
        }
        kept.push_back(post);
    }
    // The disk is written only when something was dropped.
    if (kept.size() != box.size()) {
        SaveOutbox(kept);
        Flush();
    }
    if (kept.size() > 0)
        Log::Info("[BackendManager] Sending " + std::to_string(kept.size()) + " score posts that were not answered");
    // No callback here: the outcome shows only in the log and the outbox. Posts leave the stored
    // outbox one by one as their answers come.
    for (size_t i = 0; i < kept.size(); ++i) Deliver(kept[i], nullptr);
}

void BackendManager::EnsurePlayerRegistered() {
    Engine::Prefs& p = Profile();
    const std::string id = p.GetString(ConstantKeys::PP_PlayerUniqueId, "");
    if (id.empty()) return; // a new profile registers when it is made
    // Both are needed: a secret on its own may have been made for a registration that was never
    // answered. Once confirmed, only the outbox is left to deal with.
    if (p.HasKey(c_SecretKey + id) && p.GetInt(c_SecretConfirmedKey + id, 0) == 1) {
        ResendPending();
        return;
    }
    // Registered before players had secrets, or the answer never came: (re)register with the
    // secret, which claims the player once; the outbox follows.
    CreatePlayer(id, p.GetString(SaveManager::c_PlayerName, "Player"), Engine::Application::SystemCountry(), nullptr);
}

// --- reads -------------------------------------------------------------------------------

namespace {
// Reads the body of a 200 answer: JSON first, then read(json, error) for its shape. When
// either fails, logs "<prefix>200 <reason>", hands the reason to fail and returns false; what
// names the expected shape for a reader that fails without a reason of its own.
bool ParseAnswer(const std::string& prefix, const std::string& text, const char* what,
                 const std::function<bool(const Json&, std::string&)>& read,
                 const std::function<void(const std::string&)>& fail) {
    Json json;
    std::string error;
    // An answer is text from outside: at most Json::Outside()'s members an object.
    if (!Json::Parse(text, json, &error, Json::Outside())) {
        error = "the answer is not valid JSON (" + error + ")";
    } else if (!read(json, error)) {
        // A reader may fail without giving a reason, as when an array comes where an object is
        // expected; the message is then, for example, "the answer is not a leaderboard".
        if (error.empty()) error = std::string("the answer is not ") + what;
    } else {
        return true;
    }
    Log::Error(prefix + "200 " + error);
    fail(error);
    return false;
}
} // namespace

void BackendManager::GetLeaderboard(const std::string& uniqueId, const std::string& country, bool monthly,
                                    bool raceTimes, const std::string& arena, const LeaderboardCallback& cb) {
    const std::string prefix = "get leaderboard error : ";
    // The arena is used for race times only. With country "FR", player "abc", monthly set and
    // raceTimes not, the path is /scores/FR/monthly/player/abc/kills.
    std::string board = raceTimes ? "times/" + Engine::Http::EncodePathSegment(Trim(arena)) : "kills";
    std::string path = "/scores/" + Engine::Http::EncodePathSegment(country) + "/" + (monthly ? "monthly" : "global") +
                       "/player/" + Engine::Http::EncodePathSegment(uniqueId) + "/" + board;
    // Read when the request is made, so cb gets the car equipped at that moment even if the player
    // changes it before the answer comes.
    std::string car = EquippedCar();
    auto fail = [cb](const std::string& e) {
        // A failure gives rank -1 and score 0, the same values as an unranked player; the error
        // text is what tells the two apart.
        if (cb) cb(e, -1, 0, "", {});
    };
    Request(prefix.c_str(), "GET", path, "", fail, [cb, fail, car, prefix](const std::string& text) {
        int rank = -1, score = 0;
        std::vector<RankedPlayerData> list;
        // The reader fills the locals by reference; ParseAnswer calls it before returning, so they
        // are still alive.
        auto read = [&](const Json& json, std::string& error) {
            return json.IsObject() && ParseBoard(json, c_MaxLeaderboardEntries, rank, score, list, error);
        };
        if (!ParseAnswer(prefix, text, "a leaderboard", read, fail)) return;
        if (cb) cb("", rank, score, car, list);
    });
}

void BackendManager::GetCareer(const std::string& uniqueId, const std::string& country, bool monthly,
                               const std::vector<std::string>& raceList, const CareerCallback& cb) {
    const std::string prefix = "get career error : ";
    std::string path = std::string("/scores/career/") + (monthly ? "monthly" : "global");
    Json arenas = Json::MakeArray();
    for (const std::string& r : raceList) arenas.push_back(r);
    Json body = Body({{"uniqueId", uniqueId}, {"country", country}, {"arenas", arenas}});
    // EnsureBackend comes first so that the address logged is the one used: a local backend's is
    // known only once it has started.
    if (EnsureBackend()) Log::Info(m_settings.endpoint + path);
    auto fail = [cb](const std::string& e) {
        if (cb) cb(e, {});
    };
    Request(prefix.c_str(), "POST", path, body.Dump(2), fail, [cb, fail, prefix](const std::string& text) {
        std::vector<RaceTopData> boards;
        // The kills board, then one per race arena; a bad board fails the whole answer.
        auto read = [&](const Json& json, std::string& error) {
            RaceTopData kills;
            // The kills board is required; without a readable one the whole answer is refused.
            if (!json.IsObject() || !ParseTopData(json.At("kills"), "kills", kills, error)) return false;
            boards.push_back(std::move(kills));
            const Json& times = json.At("times");
            // An answer without race times still counts: the result is then the kills board alone.
            if (!times.IsObject()) return true;
            for (const auto& [name, board] : times.members()) {
                RaceTopData top;
                // The member's name becomes the board's LevelId, which ties each board to its
                // arena.
                if (!ParseTopData(board, name, top, error)) return false;
                boards.push_back(std::move(top));
            }
            return true;
        };
        if (!ParseAnswer(prefix, text, "a career summary", read, fail)) return;
        if (cb) cb("", boards);
    });
}

void BackendManager::GetPilots(int size, const PilotsCallback& cb) {
    const std::string prefix = "get pilots error : ";
    auto fail = [cb](const std::string& e) {
        if (cb) cb(e, {});
    };
    Request(prefix.c_str(), "GET", "/players/random/" + std::to_string(size), "", fail,
            [cb, fail, prefix, size](const std::string& text) {
        std::vector<RankedPlayerData> pilots;
        // The first size players; the list ends at the first one that does not read.
        auto read = [&](const Json& json, std::string&) {
            if (!json.IsArray()) return false;
            // Never more than size players, even if the answer holds more; a size of zero or less
            // gives an empty list.
            for (int i = 0; i < size && static_cast<size_t>(i) < json.size(); ++i) {
                RankedPlayerData p;
                // What was read so far is kept and the call still succeeds, so cb can get fewer
                // players than asked for, or none, with no error.
                if (!ParsePlayer(json[static_cast<size_t>(i)], p)) break;
                pilots.push_back(std::move(p));
            }
            return true;
        };
        if (!ParseAnswer(prefix, text, "a list of players", read, fail)) return;
        if (cb) cb("", pilots);
    });
}

// --- parsers -----------------------------------------------------------------------------

bool BackendManager::ParsePlayer(const Json& json, RankedPlayerData& out) {
    if (!json.IsObject()) return false;
    const Json* car = json.Find("car");
    // An entry without a car object is refused, whereas a null name or car id takes its default.
    if (!car || !car->IsObject()) return false;
    RankedPlayerData p;
    p.Nickname = TextOf(json.At("name"), "Player");
    p.CarId = TextOf(car->At("idCar"), c_DefaultCar);
    p.StickerId = TextOf(car->At("idSticker"), "");
    // Color, rank and score may be absent or null and then keep their initial values; one that is
    // present but does not read as a 32-bit integer refuses the entire entry.
    if (const Json* c = car->Find("colorCar"); c && !c->IsNull() && !ReadInt(*c, p.Color)) return false;
    if (const Json* r = json.Find("rank"); r && !r->IsNull() && !ReadInt(*r, p.Rank)) return false;
    if (const Json* s = json.Find("score"); s && !s->IsNull() && !ReadInt(*s, p.Score)) return false;
    out = std::move(p);
    return true;
}

// Reads the player's own standing, then the entries up to maxEntries. On failure rank, score and
// list may be partly written, so callers use them only after true.
bool BackendManager::ParseBoard(const Json& json, int maxEntries, int& rank, int& score,
                                std::vector<RankedPlayerData>& list, std::string& error) {
    if (!json.IsObject()) {
        error = "a board is not an object";
        return false;
    }
    const Json& pr = json.At("playerRank");
    // Two forms mean unranked, the text "no ranking" and an empty object; both become rank -1 and
    // score 0.
    if ((pr.IsString() && pr.AsString() == "no ranking") || (pr.IsObject() && pr.members().empty())) {
        rank = -1;
        score = 0;
    } else if (pr.IsObject() && ReadInt(pr.At("rank"), rank) && ReadInt(pr.At("score"), score)) {
        // ranked
    } else {
        error = "\"playerRank\" is neither \"no ranking\" nor { \"rank\", \"score\" }";
        return false;
    }
    list.clear();
    // A board whose "leaderboard" is not an array is accepted with an empty list; only the
    // player's standing is required.
    const Json& entries = json.At("leaderboard");
    if (entries.IsArray()) {
        for (size_t i = 0; i < entries.size() && static_cast<int>(i) < maxEntries; ++i) {
            RankedPlayerData p;
            // Stops rather than skips, so the list stays an unbroken run from the top: with a bad
            // third entry out of five, the first two are kept.
            if (!ParsePlayer(entries[i], p)) break;
            list.push_back(std::move(p));
        }
    }
    return true;
}

bool BackendManager::ParseTopData(const Json& json, const std::string& id, RaceTopData& out, std::string& error) {
    RaceTopData top;
    top.LevelId = id;
    if (!ParseBoard(json, c_CareerTopEntries, top.PlayerRank, top.PlayerScore, top.Ranking, error)) {
        // Names the board in the reason, as in "board 'kills': a board is not an object", since a
        // career answer holds several.
        error = "board '" + id + "': " + error;
        return false;
    }
    out = std::move(top);
    return true;
}

// --- console -----------------------------------------------------------------------------

void BackendManager::RegisterConsoleCommands() {
    Engine::Console::Register(
        "backend",
        [](const Json&) {
        // Looked up on each run and not captured, so the command does not hold on to a manager
        // that has since been destroyed.
        BackendManager* b = BackendManager::Instance();
        if (!b) throw Engine::ConsoleError("no BackendManager in the scene");
        // Runs before the fields below are read, since it resolves the settings and may start the
        // local backend; asking for the state can therefore start it.
        bool usable = b->EnsureBackend();
        Json r = Json::MakeObject();
        r["endpoint"] = b->Endpoint();
        r["embedded"] = b->IsEmbedded();
        r["usable"] = usable;
        r["problem"] = b->ConfigurationError();
        return r;
        },
        "the backend address in use, whether it is the game's own local backend, and whether it can be used");
}

} // namespace Game::Backend
