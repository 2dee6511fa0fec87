#pragma once

#include <cstddef>
#include <functional>
#include <stop_token>
#include <string>
#include <vector>

#include "common/character.h"

// Finding character folders below a Prefs tree (the game folder's Prefs, or the tree
// discovery/prefs_tree.h chooses).
namespace quorvane::discovery {

// Appends the full path of every file matching the file-name part of patternPath (ignoring
// case) in the folder of patternPath and all folders below it: a folder's own matches first,
// then its sub-folders, depth first, each in listing order. Hidden files count, system entries
// and folders do not; hidden folders are not entered, nor is any folder twice in one walk; a
// folder that cannot be read is passed over. Nothing is cleared first. Once stop is requested
// the walk opens no further folder and returns, list holding what it found so far. Throws
// nothing but std::bad_alloc.
void collectFiles(const std::string& patternPath, std::vector<std::string>& list,
                  const std::stop_token& stop = {});

// Called once for every examined path, so a window can handle its pending events.
using PathHook = std::function<void()>;

// Turns collected prefs.xml paths below the tree into characters, in order and with repeats:
// account and character are the first two pieces after the tree's folder, taken when that
// character folder exists and is not exactly "Char0". Only the folder fields are set; there is no
// limit on how many. Calls onPath first for each path.
common::CharacterList charactersFromPaths(const common::PrefsTree& tree,
                                          const std::vector<std::string>& paths,
                                          const PathHook& onPath = {});

// Every prefs.xml below the tree, in walk order: the paths a scan examines.
std::vector<std::string> collectPrefsFiles(const common::PrefsTree& tree);

// Every shop log below the tree, in walk order: the logs of "Alle". Once stop is requested it
// returns what it found so far, as collectFiles does.
std::vector<std::string> collectShopLogs(const common::PrefsTree& tree,
                                         const std::stop_token& stop = {});

// collectPrefsFiles, then charactersFromPaths on its paths.
common::CharacterList scanPrefsTree(const common::PrefsTree& tree, const PathHook& onPath = {});

// What a window is told while it waits for a scan: how many paths the walk collected, once,
// before they are examined; and onPath once per examined path.
struct ScanProgress {
    std::function<void(std::size_t paths)> collected;
    PathHook onPath;
};

// scanPrefsTree without the characters whose account or character folder name holds a line
// break (common::holdsLineBreak): the settings file could not store them, though their logs are
// still below the tree. The scan the start-up and the game-folder command run on the tree in use.
common::CharacterList scanStorableCharacters(const common::PrefsTree& tree,
                                             const ScanProgress& progress = {});

// Appends to list, in order, each found character whose characterFolder (exact) is not yet in it;
// a new entry has no displayName. Returns how many were appended.
std::size_t mergeNewCharacters(common::CharacterList& list, const common::CharacterList& found);

// The list after the game-folder command: the found characters in scan order, with repeats;
// each keeps the displayName of the first entry of previous with the same characterFolder.
common::CharacterList rebuildCharacters(const common::CharacterList& previous,
                                        const common::CharacterList& found);

}  // namespace quorvane::discovery
