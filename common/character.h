#pragma once

#include <string>
#include <vector>

namespace quorvane::common {

// One character of the player: the name the user gave it (empty until named), the folder the
// game made for it, and the account folder that holds that folder. Texts are Windows-1252 bytes.
struct TCharacter {
    std::string DisplayName;
    std::string CharFolder;
    std::string AccountFolder;

    friend bool operator==(const TCharacter&, const TCharacter&) = default;
};

using CharacterList = std::vector<TCharacter>;

}  // namespace quorvane::common

namespace quorvane::common {

// GameDir + "Prefs" + sep + AccountFolder + sep + CharFolder + sep + "Playershoplog.html".
std::string characterLogPath(const std::string& gameDir, const TCharacter& character);

// The folder that holds every account: GameDir + "Prefs" + sep.
std::string prefsFolder(const std::string& gameDir);

}  // namespace quorvane::common
