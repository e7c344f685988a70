// Replays every committed fuzz input (the seeds and each crash the fuzzers found, kept as
// regression cases) through the same entry functions the fuzzers call: a crash or a broken
// invariant aborts the test program.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz/entries/FuzzEntries.h"

namespace {
namespace fs = std::filesystem;

struct Target {
    const char* folder;
    int (*entry)(const uint8_t*, size_t);
};

size_t Replay(const Target& t) {
    size_t n = 0;
    const fs::path dir = fs::path(SKIDLARK_FUZZ_CORPUS) / t.folder;
    std::vector<fs::path> files;
    for (auto& e : fs::directory_iterator(dir))
        if (e.is_regular_file()) files.push_back(e.path());
    std::sort(files.begin(), files.end());
    for (const fs::path& p : files) {
        SCOPED_TRACE(p.string());
        std::ifstream in(p, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        t.entry(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
        ++n;
    }
    return n;
}
} // namespace

TEST(FuzzCorpus, EveryCommittedInputRunsCleanThroughItsTarget) {
    const Target targets[] = {
        {"json_reader", &Fuzz::JsonReader},   {"console_line", &Fuzz::ConsoleLine},
        {"content_file", &Fuzz::ContentFile}, {"backend_answer", &Fuzz::BackendAnswer},
        {"game_console", &Fuzz::GameConsole}, {"http_head", &Fuzz::HttpHead},
    };
    for (const Target& t : targets) {
        SCOPED_TRACE(t.folder);
        EXPECT_GT(Replay(t), 0u) << "an empty corpus replays nothing";
    }
    Fuzz::GameConsoleEnd();
}
