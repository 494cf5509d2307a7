// Encoder throughput and output size per method and level (bytes of input per second), over
// text, structured binary, random bytes and zeros made in memory. With LHA_ENCODE_SETS set
// ("text=DIR:exe=DIR") it measures every file of those folders instead, one run per
// repetition, as encode_peers.sh uses it; LHA_ENCODE_LEVELS picks the levels (default "5,9").
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "codec/encoder.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// Size of each input made in memory. The text and binary loops run past it by part of a block and
// then cut back, so that these inputs all have the same length.
constexpr std::size_t kSyntheticSize = 4u << 20;

// Counts output without keeping it: the sink is not what is measured.
class CountingSink final : public lha::OutputSink {
  public:
    lha::Status write(std::span<const std::uint8_t> data) override {
        bytes += data.size();
        return {};
    }
    std::size_t bytes = 0;
};

// Skewed word frequencies give the encoder both frequent short repeats and rare words. The fixed
// seed repeats the same bytes from run to run, so packed sizes can be compared;
// std::discrete_distribution is not specified bit for bit, so another standard library may give
// different text.
Bytes makeText() {
    std::mt19937 rng(11);
    static const char* const kSyl[] = {"ka",  "to",  "re",  "an",  "mi", "su", "lo", "ne", "ar",
                                       "est", "ing", "ion", "the", "or", "de", "pa", "ri", "cu"};
    std::vector<std::string> vocab;
    for (int i = 0; i < 5000; ++i) {
        std::string w;
        for (unsigned k = 0, n = 1 + rng() % 4; k < n; ++k) w += kSyl[rng() % 18];
        vocab.push_back(w);
    }
    std::vector<double> weights;
    // The first word weighs 1, the second 1/2 and the last 1/5000.
    for (std::size_t i = 0; i < vocab.size(); ++i)
        weights.push_back(1.0 / static_cast<double>(i + 1));
    std::discrete_distribution<std::size_t> pick(weights.begin(), weights.end());
    Bytes out;
    std::size_t column = 0;
    while (out.size() < kSyntheticSize) {
        const std::string& w = vocab[pick(rng)];
        out.insert(out.end(), w.begin(), w.end());
        // The column counts the word and its separator: at column 66 a five-letter word brings it
        // to 72, so the line ends with a full stop and a newline.
        column += w.size() + 1;
        if (column > 70) {
            out.push_back('.');
            out.push_back('\n');
            column = 0;
        } else {
            out.push_back(' ');
        }
    }
    out.resize(kSyntheticSize);
    return out;
}

// Mixes four kinds of block, drawn with equal chance but of unequal length: 40 bytes of records, 8
// to 63 zeros, a copy of 4 to 63 earlier bytes, or 16 random bytes.
Bytes makeBinary() {
    std::mt19937 rng(12);
    Bytes out;
    std::uint32_t address = 0x401000;
    while (out.size() < kSyntheticSize) {
        switch (rng() % 4) {
            case 0:
                for (int i = 0; i < 8; ++i) {
                    // The address carries over from block to block and grows by at most 31, so the
                    // upper bytes of neighbouring records mostly agree. A value of 0x401010 is
                    // written low byte first, as E8 10 10 40 00.
                    address += static_cast<std::uint32_t>(rng() % 32);
                    out.push_back(0xE8);
                    for (int k = 0; k < 4; ++k)
                        out.push_back(static_cast<std::uint8_t>(address >> (8 * k)));
                }
                break;
            case 1:
                out.insert(out.end(), 8 + rng() % 56, 0);
                break;
            case 2:
                // The copy starts 1 to 4000 bytes back; without this guard the unsigned
                // subtraction could wrap while the output is still short.
                if (out.size() > 4096) {
                    const std::size_t from = out.size() - 1 - rng() % 4000;
                    // Appending as it reads lets the copy overlap itself: from 3 bytes back with a
                    // length of 10, the last three bytes repeat.
                    for (std::size_t k = 0, n = 4 + rng() % 60; k < n; ++k)
                        out.push_back(out[from + k]);
                }
                break;
            default:
                for (int i = 0; i < 16; ++i) out.push_back(static_cast<std::uint8_t>(rng() >> 24));
        }
    }
    out.resize(kSyntheticSize);
    return out;
}

Bytes makeRandom() {
    std::mt19937 rng(13);
    Bytes out(kSyntheticSize);
    for (auto& b : out) b = static_cast<std::uint8_t>(rng() >> 24);
    return out;
}

struct Job {
    std::vector<Bytes> files;
    std::size_t totalBytes = 0;
    lha::Method method;
    int level;
};

// Each file is encoded on its own into a fresh sink, and the sizes are added up.
void benchEncode(benchmark::State& state, const Job* job) {
    std::size_t packed = 0;
    for (auto _ : state) {
        // Reset on every iteration, so the counters show the size of one pass however many
        // iterations the library chooses.
        packed = 0;
        for (const Bytes& file : job->files) {
            CountingSink sink;
            if (!lha::encode(file, {job->method, job->level}, sink))
                state.SkipWithError("encode failed");
            packed += sink.bytes;
        }
        benchmark::DoNotOptimize(packed);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(job->totalBytes));
    state.counters["packed"] = static_cast<double>(packed);
    state.counters["ratio_pct"] =
        100.0 * static_cast<double>(packed) / static_cast<double>(job->totalBytes);
}

// Owns the jobs for the whole run, as the registered benchmarks keep raw pointers to them. Growing
// the vector moves the unique_ptrs, not the jobs. It must stay defined above kRegistered, whose
// initializer fills it.
std::vector<std::unique_ptr<Job>> gJobs;

// With repetitions at 0 the library chooses the iteration count; a positive value fixes one pass
// per repetition and reports just the aggregates.
void addJob(const std::string& name, std::vector<Bytes> files, lha::Method method, int level,
            int repetitions) {
    auto job = std::make_unique<Job>();
    for (const Bytes& f : files) job->totalBytes += f.size();
    job->files = std::move(files);
    job->method = method;
    job->level = level;
    auto* b = benchmark::RegisterBenchmark(name.c_str(), benchEncode, job.get());
    b->Unit(benchmark::kMillisecond)->UseRealTime();
    if (repetitions > 0) b->Iterations(1)->Repetitions(repetitions)->ReportAggregatesOnly(true);
    gJobs.push_back(std::move(job));
}

std::vector<Bytes> readFolder(const fs::path& dir) {
    std::vector<fs::path> paths;
    for (const auto& e : fs::recursive_directory_iterator(dir)) {
        if (e.is_regular_file()) paths.push_back(e.path());
    }
    // Directory iteration has no specified order; sorting keeps the order of the files the same
    // between runs.
    std::sort(paths.begin(), paths.end());
    std::vector<Bytes> files;
    for (const auto& p : paths) {
        std::ifstream f(p, std::ios::binary);
        files.emplace_back(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    }
    return files;
}

std::vector<std::string> split(const std::string& s, char sep) {
    std::vector<std::string> parts;
    std::stringstream in(s);
    for (std::string part; std::getline(in, part, sep);) {
        // Empty parts are dropped, so "5,,9" gives "5" and "9".
        if (!part.empty()) parts.push_back(part);
    }
    return parts;
}

const lha::Method kMethods[] = {lha::Method::Lh5, lha::Method::Lh6, lha::Method::Lh7};

std::string methodName(lha::Method m) {
    // Cuts the dashes off the id: "-lh5-" becomes "lh5".
    return std::string(lha::methodId(m).substr(1, 3));
}

// Registration runs before the benchmark library's main parses its flags.
const bool kRegistered = [] {
    if (const char* sets = std::getenv("LHA_ENCODE_SETS")) {
        const char* levelsEnv = std::getenv("LHA_ENCODE_LEVELS");
        const char* repsEnv = std::getenv("LHA_ENCODE_REPS");
        // Zero or text that is not a number becomes 1, because addJob takes 0 to mean that the
        // library sets the iterations.
        const int reps = repsEnv ? std::max(1, std::atoi(repsEnv)) : 3;
        for (const std::string& set : split(sets, ':')) {
            const auto eq = set.find('=');
            if (eq == std::string::npos) continue;
            const std::vector<Bytes> files = readFolder(set.substr(eq + 1));
            for (lha::Method m : kMethods) {
                for (const std::string& level : split(levelsEnv ? levelsEnv : "5,9", ',')) {
                    // Each job takes its own copy of the files: with three methods and the two
                    // default levels, a folder is held six times besides the original.
                    addJob("encodefile/" + set.substr(0, eq) + "/" + methodName(m) + "/L" + level,
                           files, m, std::atoi(level.c_str()), reps);
                }
            }
        }
        return true;
    }
    const std::pair<const char*, Bytes> kinds[] = {{"text", makeText()},
                                                   {"binary", makeBinary()},
                                                   {"random", makeRandom()},
                                                   {"zeros", Bytes(kSyntheticSize, 0)}};
    for (const auto& [kind, bytes] : kinds) {
        for (lha::Method m : kMethods) {
            // Four inputs, three methods and three levels make 36 benchmarks.
            for (int level : {1, 5, 9}) {
                addJob(std::string("encode/") + methodName(m) + "/L" + std::to_string(level) + "/" +
                           kind,
                       {bytes}, m, level, 0);
            }
        }
    }
    return true;
}();

}  // namespace
