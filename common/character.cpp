#include "common/character.h"

#include "common/file_system.h"

namespace quorvane::common {

std::string prefsFolder(const std::string& gameDir) {
    std::string path = gameDir;
    path += "Prefs";
    path += kPathSeparator;
    return path;
}

std::string characterLogPath(const std::string& gameDir, const TCharacter& character) {
    std::string path = prefsFolder(gameDir);
    path += character.AccountFolder;
    path += kPathSeparator;
    path += character.CharFolder;
    path += kPathSeparator;
    path += "Playershoplog.html";
    return path;
}

}  // namespace quorvane::common
