// Reading objects of many keys: 80,000 ordinary member names, and 80,000 names made to fall
// on a few slots of an index hashed with std::hash (the same in every run): all their hashes
// share their low 12 bits. The reader's index hashes names under a key drawn per run, so the
// made names cost no more than ordinary ones. Reports milliseconds per parse.
#include <benchmark/benchmark.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/Json.h"

namespace {

constexpr size_t c_Keys = 80000;

std::string ObjectOf(const std::vector<std::string>& keys) {
    std::string text = "{";
    for (size_t i = 0; i < keys.size(); ++i) text += (i ? ",\"" : "\"") + keys[i] + "\":" + std::to_string(i);
    return text + "}";
}

const std::string& OrdinaryText() {
    static const std::string text = [] {
        std::vector<std::string> keys;
        for (size_t i = 0; i < c_Keys; ++i) keys.push_back("key_" + std::to_string(i));
        return ObjectOf(keys);
    }();
    return text;
}

// Names whose std::hash ends in twelve zero bits, found by trying names in turn (a few
// seconds on four threads, once).
const std::string& CraftedText() {
    static const std::string text = [] {
        std::vector<std::string> keys;
        std::mutex mutex;
        std::atomic<uint64_t> next{0};
        auto work = [&] {
            for (;;) {
                const uint64_t base = next.fetch_add(1u << 16);
                std::vector<std::string> found;
                for (uint64_t n = base; n < base + (1u << 16); ++n) {
                    std::string k = "k" + std::to_string(n);
                    if ((std::hash<std::string_view>{}(k)&0xFFFu) == 0) found.push_back(std::move(k));
                }
                std::lock_guard<std::mutex> lock(mutex);
                if (keys.size() >= c_Keys) return;
                for (auto& k : found)
                    if (keys.size() < c_Keys) keys.push_back(std::move(k));
            }
        };
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t) threads.emplace_back(work);
        for (auto& t : threads) t.join();
        return ObjectOf(keys);
    }();
    return text;
}

void Parse(benchmark::State& state, const std::string& text) {
    for (auto _ : state) {
        Engine::Json j;
        if (!Engine::Json::Parse(text, j) || j.size() != c_Keys) state.SkipWithError("the object did not read");
        benchmark::DoNotOptimize(j);
    }
    state.counters["bytes"] = static_cast<double>(text.size());
}

void BM_JsonOrdinaryKeys(benchmark::State& state) { Parse(state, OrdinaryText()); }
void BM_JsonCraftedKeys(benchmark::State& state) { Parse(state, CraftedText()); }

} // namespace

BENCHMARK(BM_JsonOrdinaryKeys)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JsonCraftedKeys)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
