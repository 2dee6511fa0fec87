#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "common/user_folders.h"

// Where the game is usually installed, for the game-folder dialog to open in. Only the folders
// named below are looked at, none walked, so the search ends quickly on any machine.
namespace quorvane::discovery {

// The places of one user's machine the search starts from. Each folder ends in the separator;
// an empty one is not known.
struct GameSearchPlaces {
    // The user's home folder (Linux): its Wine prefix ~/.wine, the prefixes Lutris keeps in
    // ~/Games/<game>/, and the Steam installations ~/.steam/steam,
    // ~/.local/share/Steam and Flatpak's ~/.var/app/com.valvesoftware.Steam/.local/share/Steam.
    std::string home;
    // The system drive's root (Windows: "C:\"), where the game's own installer puts it.
    std::string systemDrive;
    // Program Files and Program Files (x86) (Windows).
    std::vector<std::string> programFiles;
    // Further Steam installations (Windows: the one the registry names).
    std::vector<std::string> steamFolders;

    friend bool operator==(const GameSearchPlaces&, const GameSearchPlaces&) = default;
};

// The library folders a Steam libraryfolders.vdf lists, in file order: the "path" of each
// library, or, in the older form, the value of each numbered key; escapes (\\ and \") undone,
// each ending in the separator. Text that is no such file gives what could be read of it.
// Throws nothing but std::bad_alloc.
std::vector<std::string> steamLibraryFolders(std::string_view vdf);

// The game folders that exist at the usual places, each ending in the separator, each once
// (as the system identifies folders), in this order: for each Wine prefix (~/.wine, then the
// Lutris prefixes in listing order, at most 256) and the system drive, drive_c/Funcom/Anarchy
// Online, then Anarchy Online and Funcom/Anarchy Online in Program Files and Program Files
// (x86); then steamapps/common/Anarchy Online of each Steam library: each Steam installation,
// followed by the libraries its steamapps/libraryfolders.vdf lists (at most 1 MiB of it read).
// Names are matched ignoring ASCII case below home; what cannot be read is passed over.
// Throws nothing but std::bad_alloc.
std::vector<std::string> findGameFolders(const GameSearchPlaces& places);

// folders in the order that puts the installation played last first, as choosePrefsTree sees
// it: by the newest character prefs.xml of each folder's Prefs tree in use, folders without
// characters last, the search's order kept among equals. Throws nothing but std::bad_alloc.
std::vector<std::string> byLastPlayed(std::vector<std::string> folders,
                                      const common::UserFolders& userFolders);

}  // namespace quorvane::discovery
