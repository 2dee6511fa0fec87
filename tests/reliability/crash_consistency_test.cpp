#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <random>
#include <regex>
#include <string>
#include <thread>

#include "settings/settings.h"
#include "tests/reliability/two_states.h"
#include "tests/support/temp_dir.h"

namespace quorvane::testing {
namespace {

constexpr int kKills = 200;
// Long enough to span several saves, so the kills land in every phase of one.
constexpr int kMaxDelayMicroseconds = 3000;

// The file after a save of each state, once both were saved: the first state's count of 2 hides
// the second's Char3 and Char4, which stay.
const std::string kFirstBytes =
    "[ProgrammIntern]\r\nFirstrun=0\r\n"
    "[Charcount]\r\nChars=2\r\n"
    "[Char1]\r\nChars=Alpha,Acc,Al\r\n"
    "[Char2]\r\nChars=Beta,Acc,\r\n"
    "[AnarchyOnline]\r\nOrgsteuer=10\r\nVerzeichnis=/games/ao-one/\r\n"
    "[Char3]\r\nChars=Alpha,Acc,Neu\r\n"
    "[Char4]\r\nChars=Epsilon,Acc,\r\n";
const std::string kSecondBytes =
    "[ProgrammIntern]\r\nFirstrun=0\r\n"
    "[Charcount]\r\nChars=4\r\n"
    "[Char1]\r\nChars=Gamma,Other,Gam, ma\r\n"
    "[Char2]\r\nChars=Delta,Other,Dee\r\n"
    "[AnarchyOnline]\r\nOrgsteuer=25\r\nVerzeichnis=/games/ao-two/\r\n"
    "[Char3]\r\nChars=Alpha,Acc,Neu\r\n"
    "[Char4]\r\nChars=Epsilon,Acc,\r\n";

// Starts a saver on folder and returns once its first save is done and its loop runs.
::testing::AssertionResult startSaver(const std::filesystem::path& folder, pid_t& saver) {
    int ready[2];
    if (::pipe2(ready, O_CLOEXEC) != 0) {
        return ::testing::AssertionFailure() << "pipe: " << std::strerror(errno);
    }
    const std::string program = QUORVANE_CRASH_SAVER;
    const std::string argument = folder.string();
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(ready[1], STDOUT_FILENO);
        char* const argv[] = {const_cast<char*>(program.c_str()),
                              const_cast<char*>(argument.c_str()), nullptr};
        ::execv(program.c_str(), argv);
        ::_exit(127);
    }
    ::close(ready[1]);
    if (pid < 0) {
        ::close(ready[0]);
        return ::testing::AssertionFailure() << "fork: " << std::strerror(errno);
    }
    char byte = 0;
    ssize_t got;
    do {
        got = ::read(ready[0], &byte, 1);
    } while (got < 0 && errno == EINTR);
    ::close(ready[0]);
    saver = pid;
    if (got != 1) {
        int status = 0;
        ::waitpid(pid, &status, 0);
        return ::testing::AssertionFailure()
               << "the saver stopped before its first save, status " << status;
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult killSaver(pid_t saver) {
    ::kill(saver, SIGKILL);
    int status = 0;
    if (::waitpid(saver, &status, 0) != saver) {
        return ::testing::AssertionFailure() << "waitpid: " << std::strerror(errno);
    }
    if (!WIFSIGNALED(status) || WTERMSIG(status) != SIGKILL) {
        return ::testing::AssertionFailure() << "the saver ended by itself, status " << status;
    }
    return ::testing::AssertionSuccess();
}

// The file reads back, through the settings operations, as exactly one of the two states.
::testing::AssertionResult readsBackAsOneState(const settings::Settings& settings) {
    const auto states = twoStates();
    if (settings.isFirstRun()) {
        return ::testing::AssertionFailure() << "reads as a first run";
    }
    const common::CharacterList characters = settings.loadCharacters();
    const int orgTax = settings.loadOrgTax();
    const std::string gameDir = settings.loadGameFolder();
    for (const settings::SaveState& state : states) {
        if (characters == *state.characters && orgTax == *state.orgTax &&
            gameDir == state.gameDir) {
            return ::testing::AssertionSuccess();
        }
    }
    return ::testing::AssertionFailure()
           << characters.size() << " characters, org tax " << orgTax << ", folder " << gameDir;
}

bool isTemporaryName(const std::string& name) {
    static const std::regex temporary(R"(QuorvaneCfg\.ini\.[0-9a-f]{16}\.tmp)");
    return std::regex_match(name, temporary);
}

// The folder holds the settings file and, at most, temporaries of killed saves.
::testing::AssertionResult holdsOnlySettingsAndTemporaries(const std::filesystem::path& folder,
                                                           int& temporaries) {
    temporaries = 0;
    bool settingsFile = false;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name == settings::kFileName) {
            settingsFile = true;
        } else if (isTemporaryName(name) && entry.is_regular_file()) {
            ++temporaries;
        } else {
            return ::testing::AssertionFailure() << "unexpected entry " << name;
        }
    }
    if (!settingsFile) {
        return ::testing::AssertionFailure() << "the settings file is gone";
    }
    return ::testing::AssertionSuccess();
}

TEST(CrashConsistency, SaveKilledAtAnyMomentLeavesOneWholeStateAndNoObstacleToTheNextSave) {
    TempDir folder;
    settings::Settings settings(folder.folder());
    const auto states = twoStates();
    // Once each state was saved, the file keeps its layout and every save only swaps values.
    settings.saveAll(states[0]);
    settings.saveAll(states[1]);
    ASSERT_EQ(readFileBytes(settings.path()), kSecondBytes);
    settings.saveAll(states[0]);
    ASSERT_EQ(readFileBytes(settings.path()), kFirstBytes);

    const unsigned seed = std::random_device()();
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> delay(0, kMaxDelayMicroseconds);
    int temporaries = 0;
    for (int kill = 1; kill <= kKills; ++kill) {
        SCOPED_TRACE("kill " + std::to_string(kill) + ", seed " + std::to_string(seed));
        pid_t saver = -1;
        ASSERT_TRUE(startSaver(folder.path(), saver));
        std::this_thread::sleep_for(std::chrono::microseconds(delay(random)));
        ASSERT_TRUE(killSaver(saver));

        const std::string bytes = readFileBytes(settings.path());
        ASSERT_TRUE(bytes == kFirstBytes || bytes == kSecondBytes) << bytes;
        ASSERT_TRUE(readsBackAsOneState(settings));
        ASSERT_TRUE(holdsOnlySettingsAndTemporaries(folder.path(), temporaries));
    }
    // A killed save leaves its temporary behind; nothing removes it, but a new save picks
    // another name and is not hindered.
    RecordProperty("leftover_temporaries", temporaries);
    settings.saveAll(states[1]);
    EXPECT_EQ(readFileBytes(settings.path()), kSecondBytes);
}

}  // namespace
}  // namespace quorvane::testing
