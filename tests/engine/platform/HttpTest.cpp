/*
 * Checks path encoding, the rule for which addresses may be used, and how requests end. Requests
 * that need an answer go to a RawServer run by the test itself, which also records what it
 * received. Responses reach their callback through a pump, so a test has to keep pumping before it
 * can say that none came.
 */
#include <gtest/gtest.h>

#include "engine/platform/Http.h"
#include "tests/support/BackendTestSupport.h"

using Engine::Http;

TEST(Http, PathSegmentsArePercentEncoded) {
    EXPECT_EQ(Http::EncodePathSegment("abc-XYZ_0.9~"), "abc-XYZ_0.9~");
    // Left as they are, "/", "?" and "#" would end the segment, and a bare "%" would be read as
    // the start of an escape.
    EXPECT_EQ(Http::EncodePathSegment("a b/c?d#e%f"), "a%20b%2Fc%3Fd%23e%25f");
    EXPECT_EQ(Http::EncodePathSegment(".."), "..");
    // One letter but two UTF-8 bytes, each encoded by itself.
    EXPECT_EQ(Http::EncodePathSegment("é"), "%C3%A9");
}

TEST(Http, PlainHttpOnlyToLoopbackAndOnlyHttpSchemes) {
    struct Case {
        const char* url;
        bool ok;
    } cases[] = {
        {"https://backend.example.org", true},
        {"http://127.0.0.1:8080", true},
        {"http://localhost:1/x", true},
        {"http://[::1]:80", true},
        {"http://127.9.9.9", true},
        {"http://example.org", false},
        {"http://10.0.0.1", false},
        {"http://127.0.0.1.example.org", false},
        {"ftp://127.0.0.1", false},
        {"file:///etc/passwd", false},
        {"not a url", false},
    };
    // CheckUrl returns an empty text for an accepted address. The host is judged whole, so
    // 127.0.0.1.example.org is refused though it begins like loopback.
    for (const Case& c : cases) EXPECT_EQ(Http::CheckUrl(c.url).empty(), c.ok) << c.url;
}

TEST(Http, RefusedAddressesFailWithoutNetworkAndStatusCodesComeThrough) {
    auto r = TestSupport::Fetch("GET", "http://192.0.2.7/x");
    EXPECT_EQ(r.result, Engine::HttpResult::ConnectionError);
    EXPECT_NE(r.error.find("loopback"), std::string::npos) << r.error;

    TestSupport::RawServer raw(
        [](const std::string&) { return TestSupport::RawServer::Answer(404, "{\"error\":\"no\"}", "Not Found"); });
    r = TestSupport::Fetch("PUT", raw.Url() + "/a", "{\"x\":1}");
    // An error status still fills in status and body, so the caller can read the server's own
    // message.
    EXPECT_EQ(r.result, Engine::HttpResult::ProtocolError);
    EXPECT_EQ(r.status, 404);
    EXPECT_EQ(r.error, "HTTP/1.1 404 Not Found");
    EXPECT_EQ(r.body, "{\"error\":\"no\"}");
    ASSERT_EQ(raw.Requests().size(), 1u);
    // rfind from position 0 can match only at the start, so this tests the beginning of the
    // request.
    EXPECT_EQ(raw.Requests()[0].rfind("PUT /a HTTP/1.1\r\n", 0), 0u);
    EXPECT_EQ(raw.Requests()[0].substr(raw.Requests()[0].size() - 7), "{\"x\":1}");
}

TEST(Http, ACancelledRequestNeverCallsBack) {
    TestSupport::RawServer raw([](const std::string&) { return TestSupport::RawServer::Answer(200, "{}"); });
    bool called = false;
    uint64_t id = Http::Send({"GET", raw.Url(), {}, "", 5.0}, [&](const Engine::HttpResponse&) { called = true; });
    Http::Cancel(id);
    // Gives a stray completion up to 20 * 0.01 = 0.2 s to show itself.
    for (int i = 0; i < 20; ++i) Http::PumpCompletions(0.01);
    EXPECT_FALSE(called);
    EXPECT_EQ(Http::Pending(), 0);
}
