// What choosing the Prefs tree in use adds to the start-up: the choice alone and the start-up's
// core (choice, scan of the tree in use, merge into an empty list) on today's layouts, next to
// the start-up's scan and merge on the older layout as it was before there was a choice.
//
//   quorvane_bench_prefs_tree --data=FOLDER [Google Benchmark flags]
//
// FOLDER holds the game folders bench/generate makes with these arguments:
//   tree-game-50          --seed 21 --accounts 5 --characters 50
//   tree-game-500         --seed 22 --accounts 10 --characters 500
//   tree-wine-10x50       --seed 23 --accounts 5 --characters 50 --layout wine --installations 10
//   tree-steam-200x10x50  --seed 24 --accounts 5 --characters 50 --layout steam --installations 10
//                         --prefixes 200
// The older layout with 50 characters is what a player of today's client has in the tree in use
// (one installation of 50); with 500, all ten installations' characters in one tree. Every
// figure is wall time, with the folders in the system's cache, as at a second start.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>

#include "bench/bench_support.h"
#include "common/character.h"
#include "common/file_system.h"
#include "common/user_folders.h"
#include "discovery/discovery.h"
#include "discovery/prefs_tree.h"

namespace bench = quorvane::bench;
namespace common = quorvane::common;
namespace discovery = quorvane::discovery;

namespace {

constexpr const char* kOlderSets[] = {"tree-game-50", "tree-game-500"};
constexpr const char* kTodaysSets[] = {"tree-wine-10x50", "tree-steam-200x10x50"};

std::string gDataFolder;

// A set's game folder and its tree in use, from the generator's paths.txt.
struct SetPaths {
    std::string gameFolder;
    std::string treeInUse;
};

SetPaths readPaths(const std::string& set) {
    const std::string folder = bench::gameFolder(gDataFolder, set);
    std::ifstream file(folder + "paths.txt");
    if (!file) {
        throw std::runtime_error("no paths.txt in " + folder + ": run bench/generate first");
    }
    std::map<std::string, std::string> paths;
    std::string line;
    while (std::getline(file, line)) {
        const std::size_t equals = line.find('=');
        if (equals != std::string::npos) {
            paths[line.substr(0, equals)] = line.substr(equals + 1);
        }
    }
    return {folder + paths.at("game_folder"), folder + paths.at("tree_in_use")};
}

// Checks that the choice and the scan find the tree and the characters the generator made.
void verifyStartUp(const std::string& set) {
    const SetPaths paths = readPaths(set);
    const auto summary = bench::readSummary(bench::gameFolder(gDataFolder, set));
    const discovery::PrefsTreeChoice choice =
        discovery::choosePrefsTree(paths.gameFolder, common::currentUserFolders());
    if (common::resolvePath(choice.tree.folder) != paths.treeInUse) {
        throw std::runtime_error("the tree chosen is " + choice.tree.folder + ", expected " +
                                 paths.treeInUse);
    }
    bench::expectEqual(static_cast<std::int64_t>(choice.candidates[choice.chosen].characters),
                       summary.at("characters"), "the characters of the tree chosen");
    const common::CharacterList found = discovery::scanPrefsTree(choice.tree);
    // Every prefs.xml but the one directly in Prefs names a character.
    bench::expectEqual(static_cast<std::int64_t>(found.size()), summary.at("prefs_files") - 1,
                       "the number found");
    common::CharacterList list;
    bench::expectEqual(static_cast<std::int64_t>(discovery::mergeNewCharacters(list, found)),
                       summary.at("characters"), "the number merged");
}

// The choice alone.
void ChoosePrefsTree(benchmark::State& state, const std::string& set) {
    SetPaths paths;
    if (!bench::verified(state, [&] {
            paths = readPaths(set);
            verifyStartUp(set);
        })) {
        return;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            discovery::choosePrefsTree(paths.gameFolder, common::currentUserFolders()));
    }
}

// The start-up's core: the choice, the scan of the tree in use and the merge into an empty list.
void StartUp(benchmark::State& state, const std::string& set) {
    SetPaths paths;
    if (!bench::verified(state, [&] {
            paths = readPaths(set);
            verifyStartUp(set);
        })) {
        return;
    }
    for (auto _ : state) {
        const discovery::PrefsTreeChoice choice =
            discovery::choosePrefsTree(paths.gameFolder, common::currentUserFolders());
        common::CharacterList list;
        benchmark::DoNotOptimize(
            discovery::mergeNewCharacters(list, discovery::scanPrefsTree(choice.tree)));
    }
}

// The baseline: the start-up's scan and merge of the game folder's Prefs, as before the choice.
void StartUpWithoutChoice(benchmark::State& state, const std::string& set) {
    SetPaths paths;
    if (!bench::verified(state, [&] {
            paths = readPaths(set);
            verifyStartUp(set);
        })) {
        return;
    }
    for (auto _ : state) {
        common::CharacterList list;
        benchmark::DoNotOptimize(discovery::mergeNewCharacters(
            list, discovery::scanPrefsTree(common::prefsTreeOf(paths.gameFolder))));
    }
}

}  // namespace

int main(int argc, char** argv) {
    const std::optional<std::string> data = bench::takeOption(argc, argv, "data");
    if (!data) {
        std::fprintf(stderr, "usage: %s --data=FOLDER [benchmark flags]\n", argv[0]);
        return 2;
    }
    gDataFolder = *data;
    for (const char* set : kOlderSets) {
        bench::addTimed("StartUpWithoutChoice", StartUpWithoutChoice, set);
        bench::addTimed("StartUp", StartUp, set);
        bench::addTimed("ChoosePrefsTree", ChoosePrefsTree, set);
    }
    for (const char* set : kTodaysSets) {
        bench::addTimed("StartUp", StartUp, set);
        bench::addTimed("ChoosePrefsTree", ChoosePrefsTree, set);
    }
    return bench::runRegistered(argc, argv);
}
