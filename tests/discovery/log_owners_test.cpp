/*
 * Checks how logOwners matches shop log paths to characters: its result holds, at each log's
 * position, the index of the owning character or nullopt. The paths are plain strings and nothing
 * is written to disk; prefsTreeOf turns a game folder into the tree they are matched against.
 */
#include "discovery/log_owners.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace quorvane::discovery {
namespace {

using common::CharacterList;
using testing::nativePath;
using Owners = std::vector<std::optional<std::size_t>>;

TEST(LogOwners, EachLogBelongsToTheListedCharacterWhoseFolderHoldsItMostClosely) {
    const std::string game = nativePath("/games/ao/");
    const CharacterList characters = {
        {.displayName = "Mirela", .characterFolder = "Char1", .accountFolder = "Acc"},
        {.displayName = {}, .characterFolder = "Char2", .accountFolder = "Acc"},
        {.displayName = "Again", .characterFolder = "Char1", .accountFolder = "Acc"},
        {.displayName = {}, .characterFolder = "Char3", .accountFolder = "Other"},
    };
    const std::vector<std::string> logs = {
        nativePath("/games/ao/Prefs/Acc/Char1/Playershoplog.html"),
        nativePath("/games/ao/Prefs/Acc/Char1/Chat/sub/playershoplog.html"),
        nativePath("/games/ao/prefs/acc/CHAR2/PLAYERSHOPLOG.HTML"),
        nativePath("/games/ao/Prefs/Acc/Char0/Playershoplog.html"),
        nativePath("/games/ao/Prefs/Acc/Char10/Playershoplog.html"),
        nativePath("/games/ao/Prefs/Acc/Playershoplog.html"),
        nativePath("/games/ao/Prefs/Other/Char3/Playershoplog.html"),
        nativePath("/games/ao/Prefs/Acc/Char3/Playershoplog.html"),
    };
    // Character 2 repeats character 0, and the lower index wins. A log deeper down, in Chat/sub,
    // still goes to 0, CHAR2 matches Char2, and Char10 is not taken for Char1 although its path
    // starts the same.
    EXPECT_EQ(logOwners(common::prefsTreeOf(game), characters, logs),
              (Owners{0, 0, 1, std::nullopt, std::nullopt, std::nullopt, 3, std::nullopt}));
}

TEST(LogOwners, NoCharactersOwnNothing) {
    const std::vector<std::string> logs = {nativePath("/g/Prefs/A/B/Playershoplog.html")};
    const common::PrefsTree tree = common::prefsTreeOf(nativePath("/g/"));
    EXPECT_EQ(logOwners(tree, {}, logs), (Owners{std::nullopt}));
    // Without logs the result is empty, not a single nullopt.
    EXPECT_EQ(logOwners(tree, {}, {}), Owners{});
}

}  // namespace
}  // namespace quorvane::discovery
