#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "app/detached_work.h"
#include "common/user_folders.h"
#include "discovery/game_folders.h"

// The search for the game's folder that the game-folder dialog opens in, run so that a share or
// a mount that hangs keeps nothing waiting.
namespace quorvane::app {

// This user's places to search: the home folder (not on Windows); on Windows the system drive,
// Program Files and Program Files (x86), and the Steam folder the registry names
// (HKCU\Software\Valve\Steam, SteamPath). Throws nothing but std::bad_alloc.
discovery::GameSearchPlaces currentSearchPlaces();

// One search, started when made, on a thread of its own, which reads only the folders the
// search names. The thread is never joined: one that hangs on a folder ends when the folder
// answers, and what it finds then goes nowhere.
class GameFolderSearch {
  public:
    GameFolderSearch(discovery::GameSearchPlaces places, common::UserFolders userFolders);
    ~GameFolderSearch();
    GameFolderSearch(const GameFolderSearch&) = delete;
    GameFolderSearch& operator=(const GameFolderSearch&) = delete;

    // The folders found (discovery::findGameFolders, then byLastPlayed), waiting at most
    // patience for the search to end; none when it has not. Throws nothing but std::bad_alloc.
    std::vector<std::string> folders(std::chrono::milliseconds patience);

  private:
    // The folders found, once the search has ended.
    DetachedWork<std::optional<std::vector<std::string>>> search_;
};

}  // namespace quorvane::app
