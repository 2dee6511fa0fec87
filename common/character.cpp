/*
 * Builds paths below a Prefs tree by plain concatenation: the folder passed in must already end in
 * a separator, since none is added after it, and nothing here checks that a path exists.
 */
#include "common/character.h"

#include "common/file_system.h"

namespace quorvane::common {

std::string prefsFolder(const std::string& gameDir) {
    std::string path = gameDir;
    path += kPrefsFolderName;
    path += kPathSeparator;
    return path;
}

PrefsTree prefsTreeOf(const std::string& gameDir) {
    return {prefsFolder(gameDir)};
}

std::string characterLogPath(const PrefsTree& tree, const Character& character) {
    std::string path = tree.folder;
    path += character.accountFolder;
    path += kPathSeparator;
    path += character.characterFolder;
    path += kPathSeparator;
    path += kShopLogFileName;
    return path;
}

}  // namespace quorvane::common
