/*
 * Prepares, checks and measures around the benchmarks' timed loops. A data folder and a set name
 * become a game folder path, from which the expected figures and the log paths are read. Failures
 * are thrown as exceptions, which verified() turns into a skipped benchmark when they occur inside
 * its check. Child processes go through posix_spawnp and memory figures through /proc/self, which
 * ties the code to Linux. A program takes its own options out of argv and registers its benchmarks
 * before it calls runRegistered, which refuses flags left over.
 */
#include "bench/bench_support.h"

#include <fcntl.h>
#include <malloc.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>

extern char** environ;

namespace quorvane::bench {

void expectEqual(std::int64_t got, std::int64_t expected, const char* what) {
    if (got != expected) {
        throw std::runtime_error(std::string(what) + " is " + std::to_string(got) + ", expected " +
                                 std::to_string(expected));
    }
}

void WcLines(benchmark::State& state, const std::string& dataFolder, const std::string& set) {
    const std::string game = gameFolder(dataFolder, set);
    std::map<std::string, std::int64_t> summary;
    std::vector<std::string> command{"wc", "-l"};
    // One untimed run makes a missing wc or an unreadable log fail the benchmark before anything
    // is measured.
    if (!verified(state, [&] {
            summary = readSummary(game);
            for (const std::string& log : findLogs(game)) {
                command.push_back(log);
            }
            runCommand(command);
        })) {
        return;
    }
    for (auto _ : state) {
        runCommand(command);
    }
    state.SetBytesProcessed(state.iterations() * summary.at("log_bytes"));
    state.counters["log_bytes"] = static_cast<double>(summary.at("log_bytes"));
}

// Compacts argv in place, keeping argv[0] and the order of the rest: {prog, --data=x, --foo}
// becomes {prog, --foo} with argc 2. Of repeated options the last wins, and "--data=" yields an
// empty string, not nullopt.
std::optional<std::string> takeOption(int& argc, char** argv, std::string_view name) {
    const std::string prefix = "--" + std::string(name) + "=";
    std::optional<std::string> value;
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument(argv[i]);
        if (argument.starts_with(prefix)) {
            value = std::string(argument.substr(prefix.size()));
        } else {
            argv[kept++] = argv[i];
        }
    }
    argc = kept;
    // argv must stay null-terminated at its new, possibly shorter length.
    argv[argc] = nullptr;
    return value;
}

std::string gameFolder(const std::string& dataFolder, std::string_view name) {
    std::string folder = dataFolder;
    // An empty data folder gets no slash, since that would turn the relative path into one from
    // the root.
    if (!folder.empty() && folder.back() != '/') {
        folder += '/';
    }
    return folder.append(name) + '/';
}

std::map<std::string, std::int64_t> readSummary(const std::string& gameFolder) {
    const std::string path = gameFolder + "summary.txt";
    std::ifstream file(path);
    if (!file) {
        throw std::runtime_error("no summary at " + path + ": run bench/generate first");
    }
    std::map<std::string, std::int64_t> summary;
    std::string line;
    while (std::getline(file, line)) {
        // Splits at the first '='; lines without one are skipped and a repeated key keeps its last
        // value. A value that does not start with a number makes std::stoll throw.
        const std::size_t equals = line.find('=');
        if (equals != std::string::npos) {
            summary[line.substr(0, equals)] = std::stoll(line.substr(equals + 1));
        }
    }
    return summary;
}

std::vector<std::string> findLogs(const std::string& gameFolder) {
    std::vector<std::string> logs;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(gameFolder + "Prefs")) {
        if (entry.is_regular_file() && entry.path().filename() == "Playershoplog.html") {
            logs.push_back(entry.path().string());
        }
    }
    // Directory iteration has no specified order; sorting gives the same sequence on every run.
    std::sort(logs.begin(), logs.end());
    return logs;
}

namespace {

// Closes a descriptor at the end of a scope.
class Descriptor {
  public:
    explicit Descriptor(int fd = -1) : fd_(fd) {}
    ~Descriptor() { reset(); }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    int get() const { return fd_; }
    // Closes the descriptor held before taking the new one; without an argument it closes early
    // and leaves nothing to the destructor.
    void reset(int fd = -1) {
        if (fd_ >= 0) {
            ::close(fd_);
        }
        fd_ = fd;
    }

  private:
    // Negative while nothing is held.
    int fd_;
};

// The spawn's file actions, destroyed at the end of a scope.
class FileActions {
  public:
    FileActions() { ::posix_spawn_file_actions_init(&actions_); }
    ~FileActions() { ::posix_spawn_file_actions_destroy(&actions_); }
    FileActions(const FileActions&) = delete;
    FileActions& operator=(const FileActions&) = delete;

    posix_spawn_file_actions_t* get() { return &actions_; }

  private:
    posix_spawn_file_actions_t actions_;
};

// Takes the error as a value because posix_spawnp returns its error number instead of setting
// errno.
[[noreturn]] void fail(const std::string& what, int error) {
    throw std::runtime_error(what + ": " + std::strerror(error));
}

}  // namespace

void runCommand(const std::vector<std::string>& argv, std::string* output) {
    std::vector<char*> arguments;
    for (const std::string& argument : argv) {
        arguments.push_back(const_cast<char*>(argument.c_str()));
    }
    arguments.push_back(nullptr);

    FileActions actions;
    Descriptor readEnd;
    Descriptor writeEnd;
    if (output != nullptr) {
        int ends[2];
        // With O_CLOEXEC the child does not inherit the pipe's own ends; the copy that dup2 makes
        // as its standard output stays open.
        if (::pipe2(ends, O_CLOEXEC) != 0) {
            fail("pipe", errno);
        }
        readEnd.reset(ends[0]);
        writeEnd.reset(ends[1]);
        ::posix_spawn_file_actions_adddup2(actions.get(), writeEnd.get(), STDOUT_FILENO);
    } else {
        ::posix_spawn_file_actions_addopen(actions.get(), STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    }

    pid_t child = 0;
    if (const int error =
            ::posix_spawnp(&child, arguments[0], actions.get(), nullptr, arguments.data(), environ);
        error != 0) {
        fail("cannot start " + argv[0], error);
    }
    // The parent's write end must be closed before reading, or read would never report the end of
    // the output.
    writeEnd.reset();
    if (output != nullptr) {
        output->clear();
        char buffer[4096];
        for (;;) {
            const ssize_t got = ::read(readEnd.get(), buffer, sizeof buffer);
            if (got > 0) {
                output->append(buffer, static_cast<std::size_t>(got));
            } else if (got == 0 || errno != EINTR) {
                break;
            }
        }
    }
    // Waiting comes after the output is drained: a child blocked on a full pipe would never exit.
    int status = 0;
    while (::waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) {
            fail("waitpid", errno);
        }
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        throw std::runtime_error(argv[0] + " failed");
    }
}

void returnFreedMemory() {
    ::malloc_trim(0);
}

Memory memoryNow() {
    std::ifstream status("/proc/self/status");
    Memory memory;
    std::string key;
    while (status >> key) {
        if (key == "VmRSS:") {
            status >> memory.residentKb;
        } else if (key == "VmHWM:") {
            status >> memory.peakKb;
        }
        // Drops the rest of the line, such as the unit, so that the next word read is a key again.
        // A key that never appears leaves its field at 0.
        status.ignore(1 << 20, '\n');
    }
    return memory;
}

bool resetPeak() {
    std::ofstream clearRefs("/proc/self/clear_refs");
    // 5 resets the peak resident size (Linux 4.0 and later).
    clearRefs << "5" << std::flush;
    // The flush above forces the write, so a refused open or write shows in the stream's state
    // here.
    return static_cast<bool>(clearRefs);
}

void addTimed(const std::string& name, void (*function)(benchmark::State&, const std::string&),
              const std::string& set) {
    // Wall-clock time also covers work done in a child process, such as wc, which this process's
    // own CPU time leaves out.
    benchmark::RegisterBenchmark((name + "/" + set).c_str(), function, set)
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
}

int runRegistered(int argc, char** argv) {
    // Initialize removes the flags it knows from argv, so whatever remains after the program name
    // is unrecognized.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 2;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

}  // namespace quorvane::bench
