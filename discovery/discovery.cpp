/*
 * Finds files below a Prefs tree by name and turns the paths of its prefs.xml files into character
 * entries. collectFiles does the walking for prefs files and shop logs alike; charactersFromPaths
 * reads account and character from the path text and goes back to disk only to test the character
 * folder. The scans chain the two. mergeNewCharacters and rebuildCharacters then combine a scan's
 * result with an earlier list in memory, matching on characterFolder and ignoring the account.
 */
#include "discovery/discovery.h"

#include <algorithm>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "common/file_system.h"
#include "common/line_break.h"
#include "common/text_pattern.h"

namespace quorvane::discovery {

namespace {

constexpr std::string_view kSeparator(&common::kPathSeparator, 1);

}  // namespace

void collectFiles(const std::string& patternPath, std::vector<std::string>& list,
                  const std::stop_token& stop) {
    const std::size_t separator = patternPath.rfind(common::kPathSeparator);
    // The separator stays with the folder part: "a/b/prefs.xml" splits into "a/b/" and
    // "prefs.xml". Without a separator the folder part is empty and the whole text is the name.
    const std::size_t nameStart = separator == std::string::npos ? 0 : separator + 1;
    const std::string_view whole(patternPath);
    common::collectMatchingFiles(common::resolvePath(whole.substr(0, nameStart)),
                                 whole.substr(nameStart), list, stop);
}

common::CharacterList charactersFromPaths(const common::PrefsTree& tree,
                                          const std::vector<std::string>& paths,
                                          const PathHook& onPath) {
    // The collected paths begin with the searched folder, the tree's folder resolved; resolving
    // keeps lengths, so its written length tells where the accounts begin.
    const std::string prefs = common::resolvePath(tree.folder);
    const std::size_t searchedLength = prefs.size();
    common::CharacterList found;
    std::vector<std::string> pieces;
    // Paths of one character come in a row; its folder is tested once per run.
    std::string lastAccount;
    std::string lastCharacter;
    bool lastAccepted = false;
    // Tells the first path from a repeat: without it, a first pair of empty names would equal the
    // initial strings and go untested.
    bool haveLast = false;
    for (const std::string& path : paths) {
        if (onPath) {
            onPath();
        }
        // substr throws when its start lies past the end, so the start is capped; a path shorter
        // than the folder leaves an empty rest.
        const std::string_view rest =
            std::string_view(path).substr(std::min(searchedLength, path.size()));
        pieces.clear();
        common::splitAt(rest, kSeparator, pieces);
        if (pieces.size() < 2) {
            continue;
        }
        const std::string& account = pieces[0];
        const std::string& character = pieces[1];
        if (!haveLast || account != lastAccount || character != lastCharacter) {
            // The name is compared first, which spares "Char0" the look on disk.
            lastAccepted =
                character != "Char0" &&
                common::folderExists(prefs + account + common::kPathSeparator + character);
            lastAccount = account;
            lastCharacter = character;
            haveLast = true;
        }
        if (lastAccepted) {
            found.push_back(
                {.displayName = {}, .characterFolder = character, .accountFolder = account});
        }
    }
    return found;
}

std::vector<std::string> collectPrefsFiles(const common::PrefsTree& tree) {
    std::vector<std::string> paths;
    // The name is joined on directly, so tree.folder must end in the separator: "x/Prefs" would
    // make the walk look in "x/" for "Prefsprefs.xml".
    collectFiles(tree.folder + std::string(common::kPrefsFileName), paths);
    return paths;
}

std::vector<std::string> collectShopLogs(const common::PrefsTree& tree,
                                         const std::stop_token& stop) {
    std::vector<std::string> paths;
    collectFiles(tree.folder + std::string(common::kShopLogFileName), paths, stop);
    return paths;
}

common::CharacterList scanPrefsTree(const common::PrefsTree& tree, const PathHook& onPath) {
    return charactersFromPaths(tree, collectPrefsFiles(tree), onPath);
}

common::CharacterList scanStorableCharacters(const common::PrefsTree& tree,
                                             const ScanProgress& progress) {
    const std::vector<std::string> paths = collectPrefsFiles(tree);
    if (progress.collected) {
        progress.collected(paths.size());
    }
    common::CharacterList found = charactersFromPaths(tree, paths, progress.onPath);
    // Dropped only after the conversion, so onPath has still run once for each path counted in
    // collected.
    std::erase_if(found, [](const common::Character& character) {
        return common::holdsLineBreak(character.characterFolder) ||
               common::holdsLineBreak(character.accountFolder);
    });
    return found;
}

std::size_t mergeNewCharacters(common::CharacterList& list, const common::CharacterList& found) {
    // Owns copies of the names, since push_back below may move the list's strings and leave views
    // dangling.
    std::unordered_set<std::string> known;
    known.reserve(list.size() + found.size());
    for (const common::Character& character : list) {
        known.insert(character.characterFolder);
    }
    std::size_t appended = 0;
    for (const common::Character& character : found) {
        // A name inserted here also blocks later repeats in found: with "A" listed, found "B",
        // "A", "B" appends one entry.
        if (known.insert(character.characterFolder).second) {
            list.push_back({.displayName = {},
                            .characterFolder = character.characterFolder,
                            .accountFolder = character.accountFolder});
            ++appended;
        }
    }
    return appended;
}

common::CharacterList rebuildCharacters(const common::CharacterList& previous,
                                        const common::CharacterList& found) {
    // The views point into previous, which stays unchanged while the map is in use.
    std::unordered_map<std::string_view, std::string_view> names;
    names.reserve(previous.size());
    for (const common::Character& character : previous) {
        // emplace leaves an existing key alone, which is what makes the first entry win.
        names.emplace(character.characterFolder, character.displayName);
    }
    common::CharacterList rebuilt;
    rebuilt.reserve(found.size());
    for (const common::Character& character : found) {
        const auto name = names.find(character.characterFolder);
        rebuilt.push_back(
            {.displayName = name != names.end() ? std::string(name->second) : std::string(),
             .characterFolder = character.characterFolder,
             .accountFolder = character.accountFolder});
    }
    return rebuilt;
}

}  // namespace quorvane::discovery
