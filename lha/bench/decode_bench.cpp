// Decoder throughput per method over text, structured binary, literal-heavy bytes and zeros
// (bytes of output per second). Then, side by side on one 32 MiB entry of text and one of
// binary per method: the decoder alone, the decoder with the CRC, "t", "x" and "x -j1" (in this
// process, into a folder beside the system's temporary files), and a table of the five from
// rounds that take them in turn. The packed streams are made at start-up by jlha and by our own
// encoder; the historic methods (-lh1-, -lh4-, -lzs-, -lz5-, PMarc, LHark) use corpus streams
// when the corpus is present. Whole-process figures beside lhasa and jlha: peers.sh historic.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "codec/decoder.h"
#include "codec/encoder.h"
#include "common/crc16.h"
#include "lha/unlha.h"
#include "support/files.h"
#include "support/raw_archive_for_tests.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

constexpr std::size_t kInputSize = 8u << 20;
constexpr std::size_t kEntrySize = 32u << 20;  // the side-by-side entries

// A deterministic generator with 32-bit results (keeps the arithmetic below free of casts).
struct Rng {
    using result_type = std::uint32_t;
    static constexpr result_type min() { return 0; }
    static constexpr result_type max() { return 0x7FFFFFFE; }
    result_type operator()() { return static_cast<result_type>(engine()); }
    std::minstd_rand engine{2024};
};

// Words with a Zipf-like frequency, in lines of about 70 columns.
Bytes makeText(Rng& rng, std::size_t size = kInputSize) {
    std::vector<std::string> vocab;
    static const char* const kSyl[] = {"ka",  "to",  "re",  "an",  "mi", "su", "lo", "ne", "ar",
                                       "est", "ing", "ion", "the", "or", "de", "pa", "ri", "cu"};
    for (int i = 0; i < 5000; ++i) {
        std::string w;
        const unsigned n = 1 + rng() % 4;
        for (unsigned k = 0; k < n; ++k) w += kSyl[rng() % 18];
        vocab.push_back(w);
    }
    std::vector<double> weights;
    for (std::size_t i = 0; i < vocab.size(); ++i) weights.push_back(1.0 / double(i + 1));
    std::discrete_distribution<std::size_t> pick(weights.begin(), weights.end());
    Bytes out;
    std::size_t column = 0;
    while (out.size() < size) {
        std::string w = vocab[pick(rng)];
        if (rng() % 12 == 0) w += rng() % 2 ? "," : ".";
        out.insert(out.end(), w.begin(), w.end());
        column += w.size() + 1;
        out.push_back(column > 70 ? '\n' : ' ');
        if (column > 70) column = 0;
    }
    out.resize(size);
    return out;
}

// Code-like bytes: a pool of routines (skewed opcodes, small immediates, relative offsets)
// reused with patched displacements, then tables of ascending 32-bit values and padding.
Bytes makeBinary(Rng& rng, std::size_t size = kInputSize) {
    std::vector<Bytes> routines(1500);
    static const std::uint8_t kOps[] = {0x8B, 0x89, 0xE8, 0x48, 0x83, 0x85, 0x74, 0x75, 0x0F,
                                        0xC3, 0x55, 0x5D, 0x31, 0x8D, 0xFF, 0x39, 0xEB, 0x50};
    for (auto& r : routines) {
        const unsigned n = 20 + rng() % 300;
        for (unsigned i = 0; i < n; ++i) {
            r.push_back(kOps[std::min<unsigned>(rng() % 18, rng() % 18)]);
            r.push_back(static_cast<std::uint8_t>(0xC0 + rng() % 64));
            if (rng() % 3 == 0) {
                const std::uint32_t imm =
                    rng() % 4 == 0 ? static_cast<std::uint32_t>(rng()) : rng() % 256;
                for (int k = 0; k < 4; ++k) r.push_back(static_cast<std::uint8_t>(imm >> (8 * k)));
            }
        }
    }
    Bytes out;
    while (out.size() < size) {
        if (rng() % 20 == 0) {
            std::uint32_t v = static_cast<std::uint32_t>(rng() % 65536) << 8;
            for (unsigned i = 0; i < 256; ++i, v += 16 + rng() % 64)
                for (int k = 0; k < 4; ++k) out.push_back(static_cast<std::uint8_t>(v >> (8 * k)));
            out.resize((out.size() + 4095) & ~std::size_t{4095}, 0);
            continue;
        }
        const Bytes& r =
            routines[std::min<std::size_t>(rng() % routines.size(), rng() % routines.size())];
        const std::size_t at = out.size();
        out.insert(out.end(), r.begin(), r.end());
        for (int k = 0; k < 3 && r.size() > 8; ++k) {
            const std::size_t p = at + rng() % (r.size() - 4);
            out[p] = static_cast<std::uint8_t>(rng());
        }
    }
    out.resize(size);
    return out;
}

std::map<std::string, Bytes> makeInputs() {
    Rng rng;
    std::map<std::string, Bytes> inputs;
    inputs["text"] = makeText(rng);
    inputs["binary"] = makeBinary(rng);
    // Skewed random bytes (about 7 bits of entropy): they shrink a little, almost all literals.
    Bytes literals(kInputSize);
    for (auto& b : literals) b = static_cast<std::uint8_t>(std::min(rng() % 256, rng() % 256 + 64));
    inputs["literals"] = literals;
    inputs["zeros"] = Bytes(kInputSize, 0);
    return inputs;
}

int run(const std::vector<std::string>& args, const fs::path& cwd) {
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    if (rc != 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

struct Stream {
    lha::Method method;
    Bytes packed;
    std::uint64_t size;
};

// Counts output without keeping it, as a CRC pass or a file write would see it.
class DiscardSink final : public lha::OutputSink {
  public:
    lha::Status write(std::span<const std::uint8_t> data) override {
        benchmark::DoNotOptimize(data.data());
        return {};
    }
};

void benchDecode(benchmark::State& state, const Stream* s) {
    DiscardSink sink;
    for (auto _ : state) {
        if (lha::Status st = lha::decode(s->method, s->packed, s->size, sink); !st) {
            state.SkipWithError("decode failed");
            break;
        }
    }
    state.SetBytesProcessed(
        static_cast<std::int64_t>(static_cast<std::uint64_t>(state.iterations()) * s->size));
    state.counters["ratio%"] = 100.0 * double(s->packed.size()) / double(s->size);
}

std::vector<std::unique_ptr<Stream>> gStreams;

void registerStream(const std::string& name, lha::Method method, Bytes packed, std::uint64_t size) {
    gStreams.push_back(std::make_unique<Stream>(Stream{method, std::move(packed), size}));
    benchmark::RegisterBenchmark(name.c_str(), benchDecode, gStreams.back().get())
        ->Unit(benchmark::kMillisecond);
}

// The same inputs through our own encoder (default level): its token mix differs from jlha's.
void registerOwnStreams(const std::map<std::string, Bytes>& inputs) {
    for (lha::Method method : {lha::Method::Lh5, lha::Method::Lh6, lha::Method::Lh7}) {
        for (const auto& [name, bytes] : inputs) {
            lha::VectorSink packed;
            if (!lha::encode(bytes, {method, 5}, packed)) continue;
            registerStream(std::string(lha::methodId(method)) + "/" + name + " (ours)", method,
                           std::move(packed.bytes), bytes.size());
        }
    }
}

void registerJlhaStreams(const std::map<std::string, Bytes>& inputs) {
    std::string tmpl = (fs::temp_directory_path() / "lha-bench-XXXXXX").string();
    if (!::mkdtemp(tmpl.data())) return;
    const fs::path dir = tmpl;
    for (const auto& [name, bytes] : inputs)
        std::ofstream(dir / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
    for (const char* m : {"5", "6", "7"}) {
        const std::string archive = std::string("lh") + m + ".lzh";
        if (run({"jlha", std::string("a2o") + m, archive, "binary", "literals", "text", "zeros"},
                dir) != 0) {
            std::fprintf(stderr, "jlha failed or is not installed: no -lh5-..-lh7- benchmarks\n");
            break;
        }
        const Bytes bytes = lha::test::readFile(dir / archive);
        const char* names[] = {"binary", "literals", "text", "zeros"};
        const auto entries = lha::test::walkRawArchive(bytes);
        for (std::size_t i = 0; i < entries.size() && i < 4; ++i) {
            const auto& e = entries[i];
            // jlha stores what does not shrink; the stored copy is benchmarked as such.
            registerStream(e.method + "/" + names[i], lha::methodFromId(e.method),
                           Bytes(e.packed.begin(), e.packed.end()), e.originalSize);
        }
    }
    std::error_code ec;
    fs::remove_all(dir, ec);
}

void registerCorpusStreams() {
    const fs::path root = LHA_CORPUS_DIR;
    for (const char* file :
         {"lhasa/lengths/lh1-2m.lzh", "lhasa/lha_amiga_122/lh4_long.lzh",
          "lhasa/generated/lzs/long.lzs", "lhasa/larc333/long.lzs", "lhasa/pmarc124/pm1_long.pma",
          "lhasa/pmarc2/long.pma", "lhasa/lhark04d/lh7_long.lzh"}) {
        const Bytes bytes = lha::test::readFile(root / file);
        const auto entries = lha::test::walkRawArchive(bytes);
        if (entries.empty()) {
            std::fprintf(stderr, "corpus file %s not found: skipped\n", (root / file).c_str());
            continue;
        }
        const auto& e = entries[0];
        // LHark's stream carries the -lh7- id; the header tells it apart, not the id.
        const bool lhark = std::string(file).find("lhark") != std::string::npos;
        registerStream(
            (lhark ? "lhark" : e.method) + "/corpus:" + fs::path(file).filename().string(),
            lhark ? lha::Method::Lhark : lha::methodFromId(e.method),
            Bytes(e.packed.begin(), e.packed.end()), e.originalSize);
    }
}

// One entry of kEntrySize bytes in an archive of its own (our encoder, default level), and the
// mean time per run of each of the five ways through it; the table at the end has medians of
// rounds that take the five in turn.
struct SideBySide {
    std::string label;
    fs::path archive, out;
    Stream stream;
    std::map<std::string, double> seconds;
};
const char* const kWays[] = {"decode", "decode+crc", "t", "x", "x -j1"};
std::vector<std::unique_ptr<SideBySide>> gSides;
fs::path gSideDir;

class CrcSink final : public lha::OutputSink {
  public:
    lha::Status write(std::span<const std::uint8_t> data) override {
        crc = lha::crc16(data, crc);
        return {};
    }
    std::uint16_t crc = 0;
};

// One run of `way` through `side`: its seconds, or a negative number if it failed. The files
// that "x" writes are removed afterwards, outside the time.
double runSide(SideBySide* side, const std::string& way) {
    const std::string archive = side->archive.string(), out = side->out.string() + "/";
    const auto start = std::chrono::steady_clock::now();
    bool ok = true;
    if (way == "decode") {
        DiscardSink sink;
        ok = lha::decode(side->stream.method, side->stream.packed, side->stream.size, sink).ok();
    } else if (way == "decode+crc") {
        CrcSink sink;
        ok = lha::decode(side->stream.method, side->stream.packed, side->stream.size, sink).ok();
        benchmark::DoNotOptimize(sink.crc);
    } else {
        std::string text;
        const std::string command = way == "t"   ? "t \"" + archive + "\""
                                    : way == "x" ? "x -c \"" + archive + "\" \"" + out + "\""
                                                 : "x -c -j1 \"" + archive + "\" \"" + out + "\"";
        ok = ::UnLha(command, text) == 0;
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (way != "t") {
        // The next run writes a new file rather than replacing this one.
        std::error_code ec;
        fs::remove_all(side->out, ec);
    }
    return ok ? seconds : -1;
}

void benchSide(benchmark::State& state, SideBySide* side, const std::string& way) {
    double total = 0;
    for (auto _ : state) {
        const double seconds = runSide(side, way);
        if (seconds < 0) {
            state.SkipWithError("failed");
            break;
        }
        state.SetIterationTime(seconds);
        total += seconds;
    }
    state.SetBytesProcessed(
        static_cast<std::int64_t>(static_cast<std::uint64_t>(state.iterations()) * kEntrySize));
    if (state.iterations() > 0) side->seconds[way] = total / double(state.iterations());
}

void registerSideBySide() {
    std::string tmpl = (fs::temp_directory_path() / "lha-bench-side-XXXXXX").string();
    if (!::mkdtemp(tmpl.data())) return;
    gSideDir = tmpl;
    Rng rng;
    const std::map<std::string, Bytes> inputs = {{"text", makeText(rng, kEntrySize)},
                                                 {"binary", makeBinary(rng, kEntrySize)}};
    for (const char* method : {"lh5", "lh6", "lh7"}) {
        for (const auto& [name, bytes] : inputs) {
            auto side = std::make_unique<SideBySide>();
            side->label = std::string(method) + "/" + name;
            const fs::path folder = gSideDir / (std::string(method) + "-" + name);
            fs::create_directories(folder);
            lha::test::writeFile(folder / name, bytes);
            side->archive = gSideDir / (side->label.substr(0, 3) + "-" + name + ".lzh");
            side->out = gSideDir / (std::string(method) + "-" + name + "-out");
            std::string text;
            if (::UnLha("a -" + std::string(method) + " \"" + side->archive.string() + "\" \"" +
                            (folder / name).string() + "\"",
                        text) != 0) {
                std::fprintf(stderr, "could not make %s: %s\n", side->archive.c_str(),
                             text.c_str());
                continue;
            }
            fs::remove_all(folder);
            const Bytes archiveBytes = lha::test::readFile(side->archive);
            const auto entries = lha::test::walkRawArchive(archiveBytes);
            if (entries.empty()) continue;
            side->stream = {lha::methodFromId(entries[0].method),
                            Bytes(entries[0].packed.begin(), entries[0].packed.end()),
                            entries[0].originalSize};
            gSides.push_back(std::move(side));
            for (const char* way : kWays)
                benchmark::RegisterBenchmark(("side/" + gSides.back()->label + " " + way).c_str(),
                                             benchSide, gSides.back().get(), std::string(way))
                    ->UseManualTime()
                    ->Unit(benchmark::kMillisecond);
        }
    }
}

// The table: for each entry whose five ways ran, the median of rounds that run the five in turn
// (the first way of each round moving on), so that a change in the machine's load between the
// benchmarks above does not land on one way alone. SIDE_ROUNDS sets the rounds (default 9).
void printSideBySide() {
    if (gSides.empty()) return;
    const char* env = std::getenv("SIDE_ROUNDS");
    const int rounds = env ? std::max(1, std::atoi(env)) : 9;
    std::printf("\n%-12s %10s %12s %10s %10s %10s %10s %10s   (medians of %d rounds)\n", "32 MiB",
                "decode", "decode+crc", "t", "x", "x -j1", "x/decode", "t/decode", rounds);
    constexpr std::size_t kCount = std::size(kWays);
    for (const auto& side : gSides) {
        if (side->seconds.size() != kCount) continue;  // filtered out
        std::map<std::string, std::vector<double>> runs;
        bool failed = false;
        for (int r = 0; r < rounds && !failed; ++r) {
            for (std::size_t k = 0; k < kCount; ++k) {
                const std::string way = kWays[(k + static_cast<std::size_t>(r)) % kCount];
                const double seconds = runSide(side.get(), way);
                failed = failed || seconds < 0;
                runs[way].push_back(seconds);
            }
        }
        if (failed) {
            std::printf("%-12s failed\n", side->label.c_str());
            continue;
        }
        auto ms = [&](const char* way) {
            std::vector<double>& v = runs[way];
            std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2),
                             v.end());
            return v[v.size() / 2] * 1000;
        };
        const double decode = ms("decode");
        std::printf("%-12s %7.1f ms %9.1f ms %7.1f ms %7.1f ms %7.1f ms %9.2fx %9.2fx\n",
                    side->label.c_str(), decode, ms("decode+crc"), ms("t"), ms("x"), ms("x -j1"),
                    ms("x") / decode, ms("t") / decode);
    }
}

}  // namespace

int main(int argc, char** argv) {
    const auto inputs = makeInputs();
    registerJlhaStreams(inputs);
    registerOwnStreams(inputs);
    registerCorpusStreams();
    registerSideBySide();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    printSideBySide();
    std::error_code ec;
    if (!gSideDir.empty()) fs::remove_all(gSideDir, ec);
    return 0;
}
