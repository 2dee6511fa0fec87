/*
 * Matches each log to a character by text alone: the character folders go into a map under their
 * lower-cased paths, and each log's path is then cut back one folder at a time until one is found
 * there.
 */
#include "discovery/log_owners.h"

#include <string_view>
#include <unordered_map>

#include "common/ascii.h"
#include "common/file_system.h"

namespace quorvane::discovery {

std::vector<std::optional<std::size_t>> logOwners(const common::PrefsTree& tree,
                                                  const common::CharacterList& characters,
                                                  const std::vector<std::string>& logPaths) {
    const std::string& prefs = tree.folder;
    std::unordered_map<std::string, std::size_t> folders;
    folders.reserve(characters.size());
    for (std::size_t i = 0; i < characters.size(); ++i) {
        const common::Character& character = characters[i];
        // Ends in the separator because the lookups below keep it.
        std::string folder = prefs + character.accountFolder + common::kPathSeparator +
                             character.characterFolder + common::kPathSeparator;
        folders.emplace(common::asciiLower(folder), i);
    }
    std::vector<std::optional<std::size_t>> owners;
    owners.reserve(logPaths.size());
    for (const std::string& path : logPaths) {
        const std::string lower = common::asciiLower(path);
        std::optional<std::size_t> owner;
        // The folders holding the log, the closest first.
        for (std::size_t end = lower.rfind(common::kPathSeparator);
             end != std::string::npos && !owner;
             end = end == 0 ? std::string::npos : lower.rfind(common::kPathSeparator, end - 1)) {
            // For "p/a/c/x.html" the lookups are "p/a/c/", "p/a/", "p/". A separator at 0 ends the
            // loop, as end - 1 would wrap round and restart the search from the path's end.
            const auto found = folders.find(lower.substr(0, end + 1));
            if (found != folders.end()) {
                owner = found->second;
            }
        }
        // Pushed even when empty, so owners stays in step with logPaths.
        owners.push_back(owner);
    }
    return owners;
}

}  // namespace quorvane::discovery
