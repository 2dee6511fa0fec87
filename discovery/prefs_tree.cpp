#include "discovery/prefs_tree.h"

#include <algorithm>
#include <chrono>
#include <initializer_list>
#include <limits>
#include <memory>
#include <string_view>
#include <utility>

#include "common/file_system.h"
#include "common/folder_listing.h"

namespace quorvane::discovery {

namespace {

using common::kPathSeparator;

// Below the local application data: Funcom/Anarchy Online/<installation id>/Anarchy Online/Prefs.
constexpr std::string_view kVendorFolder = "Funcom";
constexpr std::string_view kGameFolder = "Anarchy Online";
constexpr std::size_t kInstallationIdLength = 8;
constexpr std::string_view kVirtualStoreFolder = "VirtualStore";
// How today's client spells a character's prefs.xml.
constexpr std::string_view kTodaysPrefsFileName = "Prefs.xml";

using Trees = std::vector<common::PrefsTree>;
using Looks = std::vector<PrefsTreeLook>;

bool isInstallationId(std::string_view name) {
    return name.size() == kInstallationIdLength &&
           std::all_of(name.begin(), name.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
           });
}

bool startsWithIgnoringCase(std::string_view text, std::string_view start) {
    return text.size() >= start.size() &&
           common::equalsIgnoreCase(text.substr(0, start.size()), start);
}

// The folder below folder reached through each of names in turn (at least one), each as
// subFolder finds it.
common::OpenFolder descend(const common::OpenFolder& folder,
                           std::initializer_list<std::string_view> names) {
    const auto* name = names.begin();
    common::OpenFolder reached = folder.subFolder(*name);
    while (++name != names.end()) {
        reached = reached.subFolder(*name);
    }
    return reached;
}

std::vector<std::string> subFolderNames(const common::OpenFolder& folder) {
    std::vector<std::string> names;
    for (common::FolderEntry& entry : folder.entries()) {
        if (entry.kind == common::EntryKind::kFolder) {
            names.push_back(std::move(entry.name));
        }
    }
    return names;
}

// Appends the tree of each installation below the local application data localAppData.
void appendInstallationTrees(const common::OpenFolder& localAppData, Trees& trees) {
    const common::OpenFolder games = descend(localAppData, {kVendorFolder, kGameFolder});
    for (const std::string& id : subFolderNames(games)) {
        if (!isInstallationId(id)) {
            continue;
        }
        const common::OpenFolder prefs =
            descend(common::OpenFolder(games, id), {kGameFolder, common::kPrefsFolderName});
        if (prefs.isOpen()) {
            trees.push_back({prefs.path()});
        }
    }
}

// Appends the game folder's Prefs as Windows keeps it for an old client whose writes below a
// protected folder it redirects into the user's VirtualStore.
void appendVirtualStoreTree(const std::string& gameDir, const common::UserFolders& folders,
                            Trees& trees) {
    const bool redirected =
        std::any_of(folders.redirectedFolders.begin(), folders.redirectedFolders.end(),
                    [&](const std::string& folder) {
                        return !folder.empty() && startsWithIgnoringCase(gameDir, folder);
                    });
    // The store holds the path below the drive: C:\Program Files\x\ as VirtualStore\Program
    // Files\x\.
    const bool onDrive =
        gameDir.size() >= 3 && gameDir[1] == ':' && (gameDir[2] == '\\' || gameDir[2] == '/');
    if (folders.localAppData.empty() || !redirected || !onDrive) {
        return;
    }
    common::OpenFolder folder =
        common::OpenFolder(folders.localAppData).subFolder(kVirtualStoreFolder);
    for (std::size_t begin = 3; begin < gameDir.size();) {
        std::size_t end = gameDir.find_first_of("\\/", begin);
        if (end == std::string::npos) {
            end = gameDir.size();
        }
        if (end > begin) {
            folder = folder.subFolder(std::string_view(gameDir).substr(begin, end - begin));
        }
        begin = end + 1;
    }
    folder = folder.subFolder(common::kPrefsFolderName);
    if (folder.isOpen()) {
        trees.push_back({folder.path()});
    }
}

#ifndef _WIN32
// As descend, but first looks for the whole path as written, in one look: for paths that mostly
// are so, where a step each would take twice the looks.
common::OpenFolder descendExpected(const common::OpenFolder& folder,
                                   std::initializer_list<std::string_view> names) {
    std::string path;
    for (const std::string_view name : names) {
        path = common::joinPath(std::move(path), name);
    }
    common::OpenFolder written(folder, path);
    return written.isOpen() ? std::move(written) : descend(folder, names);
}

// Appends each installation's tree in the local application data of each user of a Wine prefix,
// below the prefix's drive_c/users/ folder users.
void appendWineUsersTrees(const common::OpenFolder& users, Trees& trees) {
    for (const std::string& user : subFolderNames(users)) {
        // The folder all users share is no one's profile and holds no application data; a
        // Steam library has hundreds of them.
        if (common::equalsIgnoreCase(user, "Public")) {
            continue;
        }
        // Today's Wine, then older Wine; the user's other folders, often links into the home
        // folder, are never entered.
        const std::vector<common::OpenFolder> folders =
            common::OpenFolder(users, user).subFolders({"AppData", "Local Settings"});
        appendInstallationTrees(folders[0].subFolder("Local"), trees);
        appendInstallationTrees(folders[1].subFolder("Application Data"), trees);
    }
}

// The look into one Proton prefix of the Steam library whose compatdata folder is prefixes.
PrefsTreeLook protonPrefixLook(const std::shared_ptr<const common::OpenFolder>& prefixes,
                               const std::string& prefix) {
    return {prefixes->path() + prefix, [prefixes, prefix](Trees& trees) {
                appendWineUsersTrees(
                    descendExpected(*prefixes, {prefix, "pfx", "drive_c", "users"}), trees);
                return Looks{};
            }};
}

// The look into the Wine prefixes Proton keeps in the Steam library whose steamapps folder is
// steamApps: one look more for each prefix, which a prefix on a mount that hangs holds up alone.
PrefsTreeLook steamLibraryLook(const std::string& steamApps) {
    return {common::joinPath(steamApps, "compatdata"), [steamApps](Trees&) {
                auto prefixes = std::make_shared<const common::OpenFolder>(
                    common::OpenFolder(steamApps).subFolder("compatdata"));
                Looks looks;
                for (const std::string& prefix : subFolderNames(*prefixes)) {
                    looks.push_back(protonPrefixLook(prefixes, prefix));
                }
                return looks;
            }};
}

// Appends the looks into the Wine prefixes and Steam libraries that hold the game folder, as its
// path names them: a folder drive_c, or steamapps/common/ above it.
void appendLooksAroundGameFolder(const std::string& gameDir, Looks& looks) {
    struct Component {
        std::string_view name;
        std::size_t end;
    };
    std::vector<Component> components;
    for (std::size_t begin = 0; begin < gameDir.size();) {
        std::size_t end = gameDir.find(kPathSeparator, begin);
        if (end == std::string::npos) {
            end = gameDir.size();
        }
        if (end > begin) {
            components.push_back({std::string_view(gameDir).substr(begin, end - begin), end});
        }
        begin = end + 1;
    }
    for (std::size_t i = 0; i < components.size(); ++i) {
        std::string folder = gameDir.substr(0, components[i].end);
        if (common::equalsIgnoreCase(components[i].name, "drive_c")) {
            looks.push_back({common::joinPath(folder, "users"), [folder](Trees& trees) {
                                 appendWineUsersTrees(common::OpenFolder(folder).subFolder("users"),
                                                      trees);
                                 return Looks{};
                             }});
        }
        if (common::equalsIgnoreCase(components[i].name, "steamapps") &&
            i + 2 < components.size() &&
            common::equalsIgnoreCase(components[i + 1].name, "common")) {
            looks.push_back(steamLibraryLook(folder));
        }
    }
}
#endif

// When the prefs.xml of the character folder name in account (its name ignoring case) last
// changed; nullopt also where the folder cannot be listed, as the scan then finds none in it.
std::optional<std::int64_t> prefsFileModified(const common::OpenFolder& account,
                                              const std::string& name) {
    // Opened as the scan's walk opens it, which takes the right to list it: a folder that may
    // only be passed through still answers for a name.
    const common::OpenFolder character(account, name);
    if (!character.isOpen()) {
        return std::nullopt;
    }
    // The names older and today's clients give it first: one look each, where a listing takes
    // four, and characters are many.
    for (const std::string_view spelling : {common::kPrefsFileName, kTodaysPrefsFileName}) {
        if (std::optional<std::int64_t> modified = character.fileModified(spelling)) {
            return modified;
        }
    }
    const std::optional<std::string> file = character.findFile(common::kPrefsFileName);
    return file ? character.fileModified(*file) : std::nullopt;
}

// Examines the tree; a prefs.xml dated after latest counts as dated ahead.
PrefsTreeCandidate examine(common::PrefsTree tree, std::int64_t latest) {
    PrefsTreeCandidate candidate{
        .tree = std::move(tree), .characters = 0, .newest = std::nullopt, .newestAhead = {}};
    // The game folder's tree stands as written, as its readers take it.
    const common::OpenFolder prefs(common::resolvePath(candidate.tree.folder));
    for (const std::string& accountName : subFolderNames(prefs)) {
        const common::OpenFolder account(prefs, accountName);
        for (const std::string& character : subFolderNames(account)) {
            // As the scan: "Char0" in exactly this case is no character.
            if (character == "Char0") {
                continue;
            }
            if (const std::optional<std::int64_t> modified =
                    prefsFileModified(account, character)) {
                ++candidate.characters;
                std::optional<std::int64_t>& newest =
                    *modified > latest ? candidate.newestAhead : candidate.newest;
                newest = std::max(newest.value_or(*modified), *modified);
            }
        }
    }
    return candidate;
}

// Removes each element whose tree came before it; the first, the game folder's tree as written,
// stands for its folder resolved too.
template <typename T, typename TreeOf>
void removeRepeats(std::vector<T>& elements, TreeOf treeOf) {
    if (elements.empty()) {
        return;
    }
    std::vector<std::string> seen{common::resolvePath(treeOf(elements.front()).folder)};
    std::vector<T> unique;
    unique.push_back(std::move(elements.front()));
    for (std::size_t i = 1; i < elements.size(); ++i) {
        const std::string& folder = treeOf(elements[i]).folder;
        if (std::find(seen.begin(), seen.end(), folder) == seen.end()) {
            seen.push_back(folder);
            unique.push_back(std::move(elements[i]));
        }
    }
    elements = std::move(unique);
}

}  // namespace

std::vector<PrefsTreeLook> prefsTreeLooks(const std::string& gameDir,
                                          const common::UserFolders& folders) {
    Looks looks;
    const common::PrefsTree gameTree = common::prefsTreeOf(gameDir);
    looks.push_back({gameTree.folder, [gameTree](Trees& trees) {
                         trees.push_back(gameTree);
                         return Looks{};
                     }});
    if (!folders.localAppData.empty()) {
        const std::string local = folders.localAppData;
        looks.push_back({local, [local](Trees& trees) {
                             appendInstallationTrees(common::OpenFolder(local), trees);
                             return Looks{};
                         }});
    }
    looks.push_back({common::joinPath(folders.localAppData, kVirtualStoreFolder),
                     [gameDir, folders](Trees& trees) {
                         appendVirtualStoreTree(gameDir, folders, trees);
                         return Looks{};
                     }});
#ifndef _WIN32
    appendLooksAroundGameFolder(gameDir, looks);
#endif
    return looks;
}

std::vector<common::PrefsTree> prefsTreeCandidates(const std::string& gameDir,
                                                   const common::UserFolders& folders) {
    Trees trees;
    Looks looks = prefsTreeLooks(gameDir, folders);
    // Each look's own looks come right after it.
    std::reverse(looks.begin(), looks.end());
    while (!looks.empty()) {
        const PrefsTreeLook look = std::move(looks.back());
        looks.pop_back();
        Looks further = look.find(trees);
        looks.insert(looks.end(), std::make_move_iterator(further.rbegin()),
                     std::make_move_iterator(further.rend()));
    }
    removeRepeats(trees,
                  [](const common::PrefsTree& tree) -> const common::PrefsTree& { return tree; });
    return trees;
}

PrefsTreeCandidate examinePrefsTree(common::PrefsTree tree, std::int64_t now) {
    const std::int64_t latest = now > std::numeric_limits<std::int64_t>::max() - kClockSkew
                                    ? std::numeric_limits<std::int64_t>::max()
                                    : now + kClockSkew;
    return examine(std::move(tree), latest);
}

PrefsTreeChoice chooseAmong(const std::string& gameDir,
                            std::vector<PrefsTreeCandidate> candidates) {
    const common::PrefsTree gameTree = common::prefsTreeOf(gameDir);
    if (candidates.empty() || candidates.front().tree != gameTree) {
        candidates.insert(candidates.begin(), PrefsTreeCandidate{.tree = gameTree,
                                                                 .characters = 0,
                                                                 .newest = std::nullopt,
                                                                 .newestAhead = std::nullopt});
    }
    removeRepeats(candidates, [](const PrefsTreeCandidate& candidate) -> const common::PrefsTree& {
        return candidate.tree;
    });
    PrefsTreeChoice choice;
    choice.candidates = std::move(candidates);
    // One date from the future would win every start for years: such dates count only where
    // no tree has another.
    const bool anyDated =
        std::any_of(choice.candidates.begin(), choice.candidates.end(),
                    [](const PrefsTreeCandidate& candidate) { return candidate.newest; });
    const auto dateOf = [anyDated](const PrefsTreeCandidate& candidate) {
        return anyDated ? candidate.newest : candidate.newestAhead;
    };
    for (std::size_t i = 1; i < choice.candidates.size(); ++i) {
        const std::optional<std::int64_t> newest = dateOf(choice.candidates[i]);
        const std::optional<std::int64_t> best = dateOf(choice.candidates[choice.chosen]);
        if (newest && (!best || *newest > *best)) {
            choice.chosen = i;
        }
    }
    choice.tree = choice.candidates[choice.chosen].tree;
    return choice;
}

PrefsTreeChoice choosePrefsTree(const std::string& gameDir, const common::UserFolders& folders,
                                std::int64_t now) {
    std::vector<PrefsTreeCandidate> candidates;
    for (common::PrefsTree& tree : prefsTreeCandidates(gameDir, folders)) {
        candidates.push_back(examinePrefsTree(std::move(tree), now));
    }
    return chooseAmong(gameDir, std::move(candidates));
}

}  // namespace quorvane::discovery
