#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/character.h"
#include "common/file_system.h"
#include "common/user_folders.h"

// Which Prefs tree is in use. Older game clients keep it in the game folder; today's keeps one per
// installation in the user's local application data:
//   <local app data>/Funcom/Anarchy Online/<installation id>/Anarchy Online/Prefs/
// where the installation id is a folder of 8 hexadecimal digits. Under Wine or Proton that folder
// lies in the Wine prefix that holds the game.
namespace quorvane::discovery {

// One Prefs tree looked at in choosing the one in use.
struct PrefsTreeCandidate {
    common::PrefsTree tree;
    // How many characters of the tree hold a prefs.xml: <account>/<character>/prefs.xml, names
    // ignoring case, the character not exactly "Char0".
    std::size_t characters = 0;
    // When the newest of those prefs.xml last changed, as common::FileStamp::modified counts it,
    // of those dated at most kClockSkew ahead of the clock; nullopt when the tree has none. Of a
    // character with several spellings of it, the one spelled "prefs.xml", else "Prefs.xml" (as
    // today's client spells it), else the first in listing order counts.
    std::optional<std::int64_t> newest;
    // As newest, of those dated further ahead (a clock set wrong, a backup from one).
    std::optional<std::int64_t> newestAhead;

    friend bool operator==(const PrefsTreeCandidate&, const PrefsTreeCandidate&) = default;
};

struct PrefsTreeChoice {
    // The tree in use.
    common::PrefsTree tree;
    // Every tree looked at, in the order of prefsTreeCandidates; the game folder's comes first.
    std::vector<PrefsTreeCandidate> candidates;
    // The position of the tree in use among the candidates.
    std::size_t chosen = 0;
};

// One part of the search for those trees that reads below one folder, which a file system that
// hangs (a network share, a FUSE mount) may leave unanswered: a caller can run each on a thread
// of its own and pass over one that does not end. A look holds copies of all it reads.
struct PrefsTreeLook {
    // The folder it reads below, to name it when it does not answer.
    std::string place;
    // Appends the trees it finds, and returns the looks to run right after it, in order. Throws
    // nothing but std::bad_alloc.
    std::function<std::vector<PrefsTreeLook>(std::vector<common::PrefsTree>& trees)> find;
};

// The looks that find prefsTreeCandidates' trees: the game folder's Prefs (which reads
// nothing), the user's installations, the VirtualStore, the users of the Wine prefix that holds
// the game, the Steam library's Proton prefixes (a look more for each prefix). Run in order, each
// one's looks right after it, they find those trees, repeats not yet removed. Reads nothing.
std::vector<PrefsTreeLook> prefsTreeLooks(const std::string& gameDir,
                                          const common::UserFolders& folders);

// The Prefs trees that may be in use for the game folder (ending in the separator), in this order:
// - prefsTreeOf(gameDir), always, as written;
// - each installation's tree below folders.localAppData, and where gameDir lies below one of
//   folders.redirectedFolders, the game folder's Prefs in the VirtualStore below
//   folders.localAppData (gameDir without its drive);
// - on Linux, where gameDir lies in a Wine prefix (a folder drive_c holds it), each
//   installation's tree in that prefix's local application data of each user below
//   drive_c/users/ (but Public, which all users share): <user>/AppData/Local/ and, as older
//   Wine has it, <user>/Local Settings/Application Data/; where gameDir lies in a Steam library
//   (below steamapps/common/), the same in every prefix steamapps/compatdata/<n>/pfx/drive_c/.
// Every tree but the first exists, as a folder, with names as found (ignoring ASCII case). Only
// the folders named are entered, none walked; what cannot be read is passed over. No tree twice.
// Throws nothing but std::bad_alloc.
std::vector<common::PrefsTree> prefsTreeCandidates(const std::string& gameDir,
                                                   const common::UserFolders& folders);

// How far ahead of the clock a prefs.xml may be dated and still tell when it was played: clocks of
// machines that share a tree differ by minutes, time zones by hours.
inline constexpr std::int64_t kClockSkew = std::int64_t{24} * 60 * 60 * 1'000'000'000;

// The Prefs tree in use for the game folder: of prefsTreeCandidates, the one holding the newest
// character prefs.xml (the installation played last), the earlier one where two are as new;
// prefsTreeOf(gameDir) when none holds a character. A prefs.xml dated more than kClockSkew after
// now counts only where no candidate has one dated otherwise. Lists only the accounts and
// characters of each tree; an account or character that cannot be read is passed over, and so is
// a character whose folder cannot be listed, as the scan cannot find its prefs.xml. Throws
// nothing but std::bad_alloc.
PrefsTreeChoice choosePrefsTree(const std::string& gameDir, const common::UserFolders& folders,
                                std::int64_t now = common::clockNow());

// How the tree counts in the choice, a prefs.xml dated more than kClockSkew after now counting
// as ahead; reads as choosePrefsTree does. Throws nothing but std::bad_alloc.
PrefsTreeCandidate examinePrefsTree(common::PrefsTree tree, std::int64_t now);

// choosePrefsTree among the trees examined, in the order of prefsTreeCandidates (repeats are
// removed here), some of which may be missing (a look that did not answer): the game folder's
// Prefs counts as holding no character where it is missing. Throws nothing but std::bad_alloc.
PrefsTreeChoice chooseAmong(const std::string& gameDir, std::vector<PrefsTreeCandidate> candidates);

}  // namespace quorvane::discovery
