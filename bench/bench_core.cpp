// The core's costs next to what the machine and a script do with the same bytes: reading,
// cleaning and totalling one large log, the scan and merge of a large Prefs tree, the filter
// over every line of "Alle", and a look at a log whose unfinished last line grows.
//
//   quorvane_bench_core --data=FOLDER [Google Benchmark flags]
//
// FOLDER holds the game folders bench/run generates. Every figure is wall time; the growing line
// tells its peak memory beside it.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "common/character.h"
#include "discovery/discovery.h"
#include "shoplog/followed_log.h"
#include "shoplog/line_filter.h"
#include "shoplog/shop_log.h"

namespace bench = quorvane::bench;
namespace discovery = quorvane::discovery;
namespace shoplog = quorvane::shoplog;

namespace {

// What a player might script instead: the same cleaning (every opening markup, then every
// closing one) and the sum of each line's first number.
constexpr const char* kAwkTotal =
    "{ gsub(/<div indent=wrapped>/, \"\"); gsub(/<\\/div>/, \"\");"
    " if (match($0, /[0-9]+/)) total += substr($0, RSTART, RLENGTH) }"
    " END { printf \"%.0f\\n\", total }";

std::string gDataFolder;

// How a timed round of (a) or (c) finds its memory.
enum class Memory {
    // The buffers of the previous round, cleared: what the window's second and later clicks
    // read into, since it keeps the last log's buffers for the next.
    Reused,
    // Fresh memory, handed back to the system after each round: a program's first click.
    Fresh,
};

// (a) One log read, cleaned and totalled.
void ReadLog(benchmark::State& state, const std::string& set, Memory memory) {
    const std::string game = bench::gameFolder(gDataFolder, set);
    std::map<std::string, std::int64_t> summary;
    std::string path;
    auto log = std::make_unique<shoplog::ShopLog>();
    if (!bench::verified(state, [&] {
            summary = bench::readSummary(game);
            path = bench::findLogs(game).at(0);
            log->appendFile(path);
            bench::expectEqual(log->total(), summary.at("total"), "the total");
            bench::expectEqual(static_cast<std::int64_t>(log->lineCount()), summary.at("lines"),
                               "the line count");
            bench::expectEqual(static_cast<std::int64_t>(log->bytes().size()),
                               summary.at("cleaned_bytes"), "the cleaned size");
        })) {
        return;
    }
    for (auto _ : state) {
        if (memory == Memory::Reused) {
            // As the window does before each click; clearing keeps the buffers.
            log->clear();
        } else {
            // Giving the memory back is not part of reading; each round starts as a first click.
            state.PauseTiming();
            log.reset();
            bench::returnFreedMemory();
            log = std::make_unique<shoplog::ShopLog>();
            state.ResumeTiming();
        }
        log->appendFile(path);
        benchmark::DoNotOptimize(log->total());
    }
    state.SetBytesProcessed(state.iterations() * summary.at("log_bytes"));
    state.counters["log_bytes"] = static_cast<double>(summary.at("log_bytes"));
}

void ReadLogReused(benchmark::State& state, const std::string& set) {
    ReadLog(state, set, Memory::Reused);
}

void ReadLogFresh(benchmark::State& state, const std::string& set) {
    ReadLog(state, set, Memory::Fresh);
}

// (a) The log compared with the lines read from it, as a look does that may find it rewritten at
// its size: its bytes cleaned a piece at a time, held against the lines, and none kept.
void CompareLog(benchmark::State& state, const std::string& set) {
    const std::string game = bench::gameFolder(gDataFolder, set);
    std::map<std::string, std::int64_t> summary;
    std::string path;
    shoplog::ShopLog log;
    if (!bench::verified(state, [&] {
            summary = bench::readSummary(game);
            path = bench::findLogs(game).at(0);
            (void)log.appendCompleteLines(path, 0);
            if (!log.compareWithFile(path).same) {
                throw std::runtime_error("the log differs from its own lines");
            }
        })) {
        return;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(log.compareWithFile(path));
    }
    state.SetBytesProcessed(state.iterations() * summary.at("log_bytes"));
    state.counters["log_bytes"] = static_cast<double>(summary.at("log_bytes"));
}

// The reading limit: wc -l over the same bytes.
void WcLines(benchmark::State& state, const std::string& set) {
    bench::WcLines(state, gDataFolder, set);
}

// The script: awk with the same cleaning and total.
void AwkTotal(benchmark::State& state, const std::string& set) {
    const std::string game = bench::gameFolder(gDataFolder, set);
    std::map<std::string, std::int64_t> summary;
    std::vector<std::string> command{"awk", kAwkTotal};
    if (!bench::verified(state, [&] {
            summary = bench::readSummary(game);
            for (const std::string& log : bench::findLogs(game)) {
                command.push_back(log);
            }
            std::string output;
            bench::runCommand(command, &output);
            bench::expectEqual(std::stoll(output), summary.at("total"), "awk's total");
        })) {
        return;
    }
    for (auto _ : state) {
        bench::runCommand(command);
    }
    state.SetBytesProcessed(state.iterations() * summary.at("log_bytes"));
    state.counters["log_bytes"] = static_cast<double>(summary.at("log_bytes"));
}

// (b) The scan of Prefs and the merge of what it finds into an empty list.
void ScanMerge(benchmark::State& state, const std::string& set) {
    const std::string game = bench::gameFolder(gDataFolder, set);
    const quorvane::common::PrefsTree tree = quorvane::common::prefsTreeOf(game);
    std::map<std::string, std::int64_t> summary;
    if (!bench::verified(state, [&] {
            summary = bench::readSummary(game);
            const quorvane::common::CharacterList found = discovery::scanPrefsTree(tree);
            // Every prefs.xml but the one directly in Prefs names a character.
            bench::expectEqual(static_cast<std::int64_t>(found.size()),
                               summary.at("prefs_files") - 1, "the number found");
            quorvane::common::CharacterList list;
            bench::expectEqual(
                static_cast<std::int64_t>(discovery::mergeNewCharacters(list, found)),
                summary.at("characters"), "the number merged");
        })) {
        return;
    }
    for (auto _ : state) {
        quorvane::common::CharacterList list;
        benchmark::DoNotOptimize(
            discovery::mergeNewCharacters(list, discovery::scanPrefsTree(tree)));
    }
    state.counters["folders"] = static_cast<double>(summary.at("folders"));
}

// The walk's limit: find over the same tree, for the same name ignoring case.
void FindPrefs(benchmark::State& state, const std::string& set) {
    const std::string game = bench::gameFolder(gDataFolder, set);
    std::map<std::string, std::int64_t> summary;
    const std::vector<std::string> command{"find", game + "Prefs", "-iname", "prefs.xml"};
    if (!bench::verified(state, [&] {
            summary = bench::readSummary(game);
            bench::runCommand(command);
        })) {
        return;
    }
    for (auto _ : state) {
        bench::runCommand(command);
    }
    state.counters["folders"] = static_cast<double>(summary.at("folders"));
}

// The logs of a set as "Alle" holds them: one ShopLog each, in collection order.
std::vector<std::unique_ptr<shoplog::ShopLog>> alleLogs(const std::string& set) {
    const std::vector<std::string> paths = discovery::collectShopLogs(
        quorvane::common::prefsTreeOf(bench::gameFolder(gDataFolder, set)));
    std::vector<std::unique_ptr<shoplog::ShopLog>> logs;
    for (const std::string& path : paths) {
        logs.push_back(std::make_unique<shoplog::ShopLog>());
        logs.back()->appendFile(path);
    }
    return logs;
}

// The filter's text as the lines hold it, for the plain search.
constexpr const char* kFilterTextAsWritten = "Nano Crystal";

// (f) The filter over every line of "Alle": the lines that hold the text, ignoring case, copied
// into the shown logs (cleared first, as the window does), with their totals.
void FilterLines(benchmark::State& state, const std::string& set) {
    std::vector<std::unique_ptr<shoplog::ShopLog>> logs;
    std::vector<std::unique_ptr<shoplog::ShopLog>> shown;
    std::size_t lines = 0;
    const shoplog::LineFilter filter(bench::kFilterText);
    if (!bench::verified(state, [&] {
            logs = alleLogs(set);
            const auto summary = bench::readSummary(bench::gameFolder(gDataFolder, set));
            std::int64_t all = 0;
            for (const auto& log : logs) {
                all += static_cast<std::int64_t>(log->lineCount());
                shown.push_back(std::make_unique<shoplog::ShopLog>());
            }
            bench::expectEqual(all, summary.at("lines"), "the lines of the logs");
        })) {
        return;
    }
    for (auto _ : state) {
        lines = 0;
        std::int64_t total = 0;
        for (std::size_t i = 0; i < logs.size(); ++i) {
            shown[i]->clear();
            filter.appendMatching(*logs[i], 0, logs[i]->lineCount(), *shown[i]);
            lines += shown[i]->lineCount();
            total += shown[i]->total();
        }
        benchmark::DoNotOptimize(total);
    }
    state.counters["shown"] = static_cast<double>(lines);
}

// The baseline of (f): std::string_view::find of the text as the lines write it, line by line,
// over the same lines; it only counts them.
void FindLines(benchmark::State& state, const std::string& set) {
    std::vector<std::unique_ptr<shoplog::ShopLog>> logs;
    const shoplog::LineFilter filter(bench::kFilterText);
    if (!bench::verified(state, [&] {
            logs = alleLogs(set);
            // Both find the same lines, or the comparison means nothing.
            std::int64_t found = 0;
            std::int64_t filtered = 0;
            for (const auto& log : logs) {
                for (std::size_t i = 0; i < log->lineCount(); ++i) {
                    found += log->line(i).find(kFilterTextAsWritten) != std::string_view::npos;
                    filtered += filter.matches(log->line(i));
                }
            }
            bench::expectEqual(found, filtered, "the lines found");
        })) {
        return;
    }
    for (auto _ : state) {
        std::size_t found = 0;
        for (const auto& log : logs) {
            const std::size_t count = log->lineCount();
            for (std::size_t i = 0; i < count; ++i) {
                found += log->line(i).find(kFilterTextAsWritten) != std::string_view::npos;
            }
        }
        benchmark::DoNotOptimize(found);
    }
}

// (l) A look at a followed log whose last line has no break yet and is 1, 10, 100 or 200 MB long,
// as a log that something other than the game writes to may have: 1 KB appended to that line
// while the timer is paused, then FollowedLog::update. Once a sixteenth of the line's size (at
// least 64 looks) has been appended, the file is cut back to its first size and loaded again,
// timer paused, so that the line stays about as long. Told beside the time: the line's bytes and
// the process's peak resident memory over the run, loads included, above what it held before the
// first load. With filteredAndReadAgain, a filter that shows the line is set, and each look is
// followed by a second one, which reads the file whole again beside the lines shown, as a look
// does at a log changed right before the last read: the most that following such a line holds.
void followGrowingLine(benchmark::State& state, const std::string& size,
                       bool filteredAndReadAgain) {
    const std::size_t lineBytes = std::stoul(size) << 20;
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() /
        ("quorvane-bench-growing-line-" + std::to_string(::getpid()) + ".html");
    const std::string piece(1024, 'y');
    const auto writeLine = [&] {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << "<div indent=wrapped>";
        // A mebibyte at a time, so that writing costs the peak nothing.
        const std::string mebibyte(1 << 20, 'x');
        for (std::size_t written = 0; written < lineBytes; written += mebibyte.size()) {
            out << mebibyte;
        }
    };
    const auto append = [&] {
        std::ofstream out(path, std::ios::binary | std::ios::app);
        out << piece;
    };
    const shoplog::LineFilter filter(filteredAndReadAgain ? "xy" : "");
    std::optional<shoplog::FollowedLog> log;
    if (!bench::verified(state, [&] {
            writeLine();
            shoplog::FollowedLog check(path.string());
            check.load(filter);
            append();
            if (check.update(filter).failed || check.lines().lineCount() != 1 ||
                check.lines().line(0).size() != lineBytes + piece.size() ||
                check.shown()->lineCount() != 1) {
                throw std::runtime_error("the growing line does not show whole");
            }
        })) {
        std::filesystem::remove(path);
        return;
    }
    // After about a sixteenth of the line's size appended, and so at most that much longer.
    const std::int64_t cutBackEvery =
        static_cast<std::int64_t>(std::max<std::size_t>(64, lineBytes / (16 * piece.size())));
    bench::returnFreedMemory();
    const bench::Memory start = bench::memoryNow();
    bench::resetPeak();
    std::int64_t looks = 0;
    // The longest the line grew to, cleaned, as it was held.
    std::size_t longest = 0;
    const auto noteLength = [&] {
        if (log) {
            longest = std::max(longest, log->lines().bytes().size());
        }
    };
    for (auto _ : state) {
        state.PauseTiming();
        noteLength();
        if (looks++ % cutBackEvery == 0) {
            // Given back first, so that the writing's buffer does not count beside it.
            log.reset();
            writeLine();
            log.emplace(path.string());
            log->load(filter);
        }
        append();
        state.ResumeTiming();
        benchmark::DoNotOptimize(log->update(filter));
        if (filteredAndReadAgain) {
            benchmark::DoNotOptimize(log->update(filter));
        }
    }
    noteLength();
    const auto peakAbove = static_cast<double>(bench::memoryNow().peakKb - start.residentKb);
    state.counters["line_bytes"] = static_cast<double>(lineBytes);
    state.counters["longest_line_bytes"] = static_cast<double>(longest);
    state.counters["peak_above_MB"] = peakAbove / 1024;
    // Per byte of the longest line held, which the peak may have come with.
    state.counters["peak_per_line_byte"] = peakAbove * 1024 / static_cast<double>(longest);
    log.reset();
    std::filesystem::remove(path);
}

void GrowingLine(benchmark::State& state, const std::string& size) {
    followGrowingLine(state, size, false);
}

void GrowingLineFilteredAndReadAgain(benchmark::State& state, const std::string& size) {
    followGrowingLine(state, size, true);
}

}  // namespace

int main(int argc, char** argv) {
    const std::optional<std::string> data = bench::takeOption(argc, argv, "data");
    if (!data) {
        std::fprintf(stderr, "usage: %s --data=FOLDER [benchmark flags]\n", argv[0]);
        return 2;
    }
    gDataFolder = *data;
    for (const char* set : bench::kLogSets) {
        bench::addTimed("ReadLog", ReadLogReused, set);
        bench::addTimed("WcLines", WcLines, set);
        bench::addTimed("AwkTotal", AwkTotal, set);
    }
    // The first read into fresh memory is timed at the full size only: it is told, not held to
    // a target.
    bench::addTimed("ReadLogFresh", ReadLogFresh, bench::kLogSets[0]);
    bench::addTimed("CompareLog", CompareLog, bench::kLogSets[0]);
    for (const char* set : bench::kPrefsSets) {
        bench::addTimed("ScanMerge", ScanMerge, set);
        bench::addTimed("FindPrefs", FindPrefs, set);
    }
    bench::addTimed("FilterLines", FilterLines, bench::kAlleSets[0]);
    bench::addTimed("FindLines", FindLines, bench::kAlleSets[0]);
    for (const char* megabytes : {"200", "100", "10", "1"}) {
        bench::addTimed("GrowingLine", GrowingLine, megabytes);
    }
    for (const char* megabytes : {"200", "100"}) {
        bench::addTimed("GrowingLineFilteredAndReadAgain", GrowingLineFilteredAndReadAgain,
                        megabytes);
    }
    return bench::runRegistered(argc, argv);
}
