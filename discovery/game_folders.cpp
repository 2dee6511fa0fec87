/*
 * Builds the paths where the game may be installed, keeps those that exist, and can sort them by
 * last play. findGameFolders gathers candidates from Wine prefixes, the system drive and Steam
 * libraries, then resolves each, tests it and drops repeats. The order in which candidates are
 * added is the order of the result, so moving a step changes which folder is offered first.
 * byLastPlayed takes such a list and asks choosePrefsTree for a date per folder, falling back on
 * the given order for ties.
 */
#include "discovery/game_folders.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <utility>

#include "common/file_system.h"
#include "common/folder_listing.h"
#include "discovery/prefs_tree.h"

namespace quorvane::discovery {
namespace {

constexpr std::string_view kGameFolder = "Anarchy Online";
constexpr std::size_t kMostLutrisPrefixes = 256;
constexpr std::size_t kMostVdfBytes = 1024 * 1024;

// folder joined with the names, one by one, ending in the separator.
std::string below(std::string folder, std::initializer_list<std::string_view> names) {
    for (const std::string_view name : names) {
        folder = common::joinPath(std::move(folder), name);
    }
    return common::joinPath(std::move(folder), "");
}

// path as the folders are spelled, letter case aside, past home, which is taken as it stands.
std::string resolvedBelow(std::string path, const std::string& home) {
    while (path.size() > 1 && (path.back() == common::kPathSeparator || path.back() == '/')) {
        path.pop_back();
    }
    // As home ends in the separator, "/home/al/" fixes 9 characters of "/home/al/Games" but none
    // of "/home/alan/Games".
    const std::size_t fixed = !home.empty() && path.starts_with(home) ? home.size() : 0;
    return common::resolvePath(path, fixed);
}

// The places where a Windows installer puts the game, on one drive_c or system drive.
void addWindowsPlaces(const std::string& drive, const std::vector<std::string>& programFiles,
                      std::vector<std::string>& candidates) {
    candidates.push_back(below(drive, {"Funcom", kGameFolder}));
    for (const std::string& folder : programFiles) {
        candidates.push_back(below(folder, {kGameFolder}));
        candidates.push_back(below(folder, {"Funcom", kGameFolder}));
    }
}

// Adds five candidates per prefix, one below drive_c and two in each Program Files folder, without
// testing whether the prefix exists.
void addWinePrefix(const std::string& prefix, std::vector<std::string>& candidates) {
    const std::string drive = below(prefix, {"drive_c"});
    addWindowsPlaces(drive,
                     {below(drive, {"Program Files"}), below(drive, {"Program Files (x86)"})},
                     candidates);
}

// The folders in ~/Games, where Lutris keeps a prefix per game, in listing order, as the scan of
// the Prefs tree takes folders; hidden ones left out.
std::vector<std::string> lutrisPrefixes(const std::string& home) {
    std::vector<std::string> prefixes;
    const common::OpenFolder games(resolvedBelow(below(home, {"Games"}), home));
    for (const common::FolderEntry& entry : games.entries()) {
        if (entry.kind != common::EntryKind::kFolder) {
            continue;
        }
        prefixes.push_back(common::joinPath(games.path() + entry.name, ""));
        // Counts folders taken, not entries seen, so plain files in the listing don't use up the
        // limit. At 256 prefixes the caller gets 1280 candidates to test.
        if (prefixes.size() == kMostLutrisPrefixes) {
            break;
        }
    }
    return prefixes;
}

// Gives at most the first most bytes, and an empty string when the file can't be opened, which the
// vdf parser reads as no libraries.
std::string readStart(const std::string& path, std::size_t most) {
    // As a log is opened: a FIFO or device put there is refused rather than waited on.
    const common::OpenedFile opened = common::openToRead(path);
    if (opened.file == nullptr) {
        return {};
    }
    std::string bytes(most, '\0');
    // Cuts the buffer to what was really read; otherwise the parser would run through the padding
    // zeros.
    bytes.resize(std::fread(bytes.data(), 1, most, opened.file));
    std::fclose(opened.file);
    return bytes;
}

// A quoted token of a vdf file from position i, its escapes undone; i then after it.
std::optional<std::string> quoted(std::string_view text, std::size_t& i) {
    std::string token;
    // On entry i stands on the opening quote, which the first step skips. A backslash yields the
    // character after it, so C:\\Games in the file becomes C:\Games, and an escaped quote doesn't
    // end the token.
    for (++i; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size()) {
            token += text[++i];
        } else if (text[i] == '"') {
            ++i;
            return token;
        } else {
            token += text[i];
        }
    }
    // The text ended inside the quotes, as when the size limit cuts the file; half a path must not
    // pass for a whole one.
    return std::nullopt;
}

bool allDigits(std::string_view text) {
    // all_of holds for empty text, so without this test an empty key would count as a number.
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

std::vector<std::string> steamLibraryFolders(std::string_view vdf) {
    std::vector<std::string> folders;
    int depth = 0;
    // The string still waiting for its value. In "libraryfolders" { "0" { "path" "/mnt/g" } } each
    // brace clears the name before it, "path" is then kept at depth 2, and "/mnt/g" completes the
    // pair, giving "/mnt/g/".
    std::optional<std::string> key;
    std::size_t i = 0;
    while (i < vdf.size()) {
        const char c = vdf[i];
        if (c == '{') {
            ++depth;
            key.reset();
            ++i;
        } else if (c == '}') {
            --depth;
            key.reset();
            ++i;
        } else if (c == '"') {
            std::optional<std::string> token = quoted(vdf, i);
            if (!token) {
                break;
            }
            if (!key) {
                key = std::move(token);
                // Skips the reset below, which would drop the key just stored.
                continue;
            }
            // A key and its value: "path" in a library's block, or a numbered library of the
            // older form.
            if ((*key == "path" && depth >= 2) || (depth == 1 && allDigits(*key))) {
                if (!token->empty()) {
                    folders.push_back(common::joinPath(std::move(*token), ""));
                }
            }
            key.reset();
        } else if (c == '/' && i + 1 < vdf.size() && vdf[i + 1] == '/') {
            // Without a further newline find returns npos, and min turns that into the end of the
            // text. Slashes inside quotes never get here, as quoted consumes them.
            i = std::min(vdf.size(), vdf.find('\n', i));
        } else {
            ++i;
        }
    }
    return folders;
}

std::vector<std::string> findGameFolders(const GameSearchPlaces& places) {
    std::vector<std::string> candidates;
    std::vector<std::string> steam = places.steamFolders;
    if (!places.home.empty()) {
        addWinePrefix(below(places.home, {".wine"}), candidates);
        for (const std::string& prefix : lutrisPrefixes(places.home)) {
            addWinePrefix(prefix, candidates);
        }
        // Put in front, so the installations below home come before those the caller names.
        steam.insert(steam.begin(), {below(places.home, {".steam", "steam"}),
                                     below(places.home, {".local", "share", "Steam"}),
                                     below(places.home, {".var", "app", "com.valvesoftware.Steam",
                                                         ".local", "share", "Steam"})});
    }
    // Without a system drive, programFiles is not looked at either.
    if (!places.systemDrive.empty()) {
        addWindowsPlaces(common::joinPath(places.systemDrive, ""), places.programFiles, candidates);
    }
    std::vector<std::string> libraries;
    for (const std::string& installation : steam) {
        // An installation is a library itself, even if its vdf can't be read. Where the vdf lists
        // it again, the repeat falls out below.
        libraries.push_back(installation);
        const std::string vdf =
            resolvedBelow(below(installation, {"steamapps"}) + "libraryfolders.vdf", places.home);
        for (std::string& library : steamLibraryFolders(readStart(vdf, kMostVdfBytes))) {
            libraries.push_back(std::move(library));
        }
    }
    for (const std::string& library : libraries) {
        candidates.push_back(below(library, {"steamapps", "common", kGameFolder}));
    }

    std::vector<std::string> found;
    for (const std::string& candidate : candidates) {
        const std::string folder = common::joinPath(resolvedBelow(candidate, places.home), "");
        if (!common::folderExists(folder)) {
            continue;
        }
        // Compares the folders rather than their spelling, since one installation can be reached
        // by two paths, for example through a symbolic link. The path found first stays.
        const bool known = std::any_of(found.begin(), found.end(), [&](const std::string& other) {
            return common::sameFolder(other, folder);
        });
        if (!known) {
            found.push_back(folder);
        }
    }
    return found;
}

std::vector<std::string> byLastPlayed(std::vector<std::string> folders,
                                      const common::UserFolders& userFolders) {
    std::vector<std::pair<std::optional<std::int64_t>, std::string>> played;
    played.reserve(folders.size());
    for (std::string& folder : folders) {
        const PrefsTreeChoice choice = choosePrefsTree(folder, userFolders);
        // The folder is moved only after choosePrefsTree has read it. The index is valid even for
        // a folder without characters, because chooseAmong puts in the game folder's own tree when
        // it is missing.
        played.emplace_back(choice.candidates.at(choice.chosen).newest, std::move(folder));
    }
    std::stable_sort(played.begin(), played.end(), [](const auto& a, const auto& b) {
        // A missing date counts as the smallest number, so dates 5, none, 9 come out as 9, 5,
        // none. The strict comparison leaves equal dates to the stable sort.
        return a.first.value_or(INT64_MIN) > b.first.value_or(INT64_MIN);
    });
    folders.clear();
    for (auto& entry : played) {
        folders.push_back(std::move(entry.second));
    }
    return folders;
}

}  // namespace quorvane::discovery
