#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quorvane::common {

// One character of the player: the name the user gave it (empty until named), the folder the
// game made for it, and the account folder that holds that folder. Texts are Windows-1252 bytes.
struct Character {
    std::string displayName;
    std::string characterFolder;
    std::string accountFolder;

    friend bool operator==(const Character&, const Character&) = default;
};

using CharacterList = std::vector<Character>;

// The names the game gives below its folder: Prefs/<account>/<character>/ holds each
// character's prefs.xml and its shop log. The game's platform matches names ignoring case, and
// so does the program (common/file_system.h), so one spelling of each serves.
inline constexpr std::string_view kPrefsFolderName = "Prefs";
inline constexpr std::string_view kPrefsFileName = "prefs.xml";
inline constexpr std::string_view kShopLogFileName = "Playershoplog.html";

// The folder that holds every account: gameDir + "Prefs" + sep.
std::string prefsFolder(const std::string& gameDir);

// A Prefs tree: the folder that holds every account, ending in the separator. Older clients keep
// it in the game folder; today's keeps one per installation in the user's local application data
// (discovery/prefs_tree.h chooses the one in use). A character's folders are relative to it.
struct PrefsTree {
    std::string folder;

    friend bool operator==(const PrefsTree&, const PrefsTree&) = default;
};

// The tree older clients keep in the game folder: prefsFolder(gameDir).
PrefsTree prefsTreeOf(const std::string& gameDir);

// tree.folder + accountFolder + sep + characterFolder + sep + "Playershoplog.html".
std::string characterLogPath(const PrefsTree& tree, const Character& character);

}  // namespace quorvane::common
