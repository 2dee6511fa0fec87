#pragma once

#include <string>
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

}  // namespace quorvane::common

namespace quorvane::common {

// gameDir_ + "Prefs" + sep + accountFolder + sep + characterFolder + sep + "Playershoplog.html".
std::string characterLogPath(const std::string& gameDir, const Character& character);

// The folder that holds every account: gameDir_ + "Prefs" + sep.
std::string prefsFolder(const std::string& gameDir);

}  // namespace quorvane::common
