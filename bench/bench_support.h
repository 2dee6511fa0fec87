#pragma once

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <exception>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// What the benchmark programs share. Plain C++ and POSIX, no Qt.
namespace quorvane::bench {

// The data sets bench/run generates, by size: the first is the full size, the next 10 and 100
// times smaller. Each is a game folder named so below the data folder.
inline constexpr const char* kLogSets[] = {"log-100MB", "log-10MB", "log-1MB"};
inline constexpr const char* kPrefsSets[] = {"prefs-2000", "prefs-200", "prefs-20"};
// "Alle" over a smaller game folder is fewer characters, and so fewer folders, with their logs:
// 40 characters of 25,000 lines, 4 of 25,000, 1 of 10,000.
inline constexpr const char* kAlleSets[] = {"alle-40x25000", "alle-4x25000", "alle-1x10000"};
// The numbers of threads the click on "Alle" is timed with, reading its logs at once.
inline constexpr std::size_t kReaderThreads[] = {1, 2, 4, 8};
// The 1,000-line view the org-tax change is compared with.
inline constexpr const char* kSmallAlleSet = "alle-25";

// The text the filter benchmarks of both programs look for: a few per cent of the generated lines
// hold it. The report compares the window's filter with the core's plain search, so both take it
// from here.
inline constexpr const char* kFilterText = "nano crystal";

// Runs check once before a benchmark's timed loop and returns true when it throws nothing;
// otherwise marks the benchmark as failed with the error's text, since a figure measured on a
// wrong result means nothing.
template <typename Check>
bool verified(benchmark::State& state, Check check) {
    try {
        check();
        return true;
    } catch (const std::exception& error) {
        state.SkipWithError(error.what());
        return false;
    }
}

// Throws std::runtime_error naming what, got and expected when they differ.
void expectEqual(std::int64_t got, std::int64_t expected, const char* what);

// The reading limit: `wc -l` over every log of the data set, timed as a benchmark.
void WcLines(benchmark::State& state, const std::string& dataFolder, const std::string& set);

// Removes --name=value from argv (so Google Benchmark sees only its own flags) and returns the
// value; nullopt when it is not there.
std::optional<std::string> takeOption(int& argc, char** argv, std::string_view name);

// The folder of one data set: dataFolder/name/, ending in '/', as the window keeps a game folder.
std::string gameFolder(const std::string& dataFolder, std::string_view name);

// The generator's summary.txt of a game folder, key to value. Throws std::runtime_error when it
// cannot be read.
std::map<std::string, std::int64_t> readSummary(const std::string& gameFolder);

// Every Playershoplog.html below the game folder's Prefs, sorted by path.
std::vector<std::string> findLogs(const std::string& gameFolder);

// Runs the program argv[0] (looked up in PATH) with the other arguments and waits for it. Its
// output goes into *output, or nowhere when output is null. Throws std::runtime_error when it
// cannot be started or does not exit with 0.
void runCommand(const std::vector<std::string>& argv, std::string* output = nullptr);

// Gives the memory the program has freed back to the system, so that what runs next gets fresh
// memory, as in a program that has just started. Benchmarks call it while their timer is paused.
void returnFreedMemory();

// Registers function(state, set) as "name/set", timed by the wall clock, in milliseconds.
void addTimed(const std::string& name, void (*function)(benchmark::State&, const std::string&),
              const std::string& set);

// Runs the benchmarks registered, with Google Benchmark's flags from argv; 2 when argv holds a
// flag it does not know, else 0.
int runRegistered(int argc, char** argv);

// The process's resident and peak resident memory, in kB.
struct Memory {
    std::int64_t residentKb = 0;
    std::int64_t peakKb = 0;
};
Memory memoryNow();

// Sets the peak to the present resident size, so a following peak belongs to what follows.
// False when the system does not allow it.
bool resetPeak();

}  // namespace quorvane::bench
