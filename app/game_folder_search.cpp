/*
 * Gathers the places to search, runs the search on its own thread and hands the result over
 * through an optional slot. An empty slot means the search still runs; a slot with an empty list
 * means it ended without a find. folders() waits for the slot to be filled and returns an empty
 * list in either of these cases.
 */
#include "app/game_folder_search.h"

#include <QDir>
#include <QSettings>
#include <exception>
#include <utility>

#include "app/text_codec.h"
#include "common/file_system.h"

namespace quorvane::app {
namespace {

// A folder of the system as the core takes it, ending in the separator; empty stays empty.
std::string coreFolder(const QString& folder) {
    if (folder.isEmpty()) {
        return {};
    }
    std::string bytes = fileNameBytes(QDir::toNativeSeparators(folder));
    // "C:" without a separator would mean the current folder of that drive, so it becomes "C:\"; a
    // folder that already ends in one, such as "/", stays as it is.
    if (bytes.back() != common::kPathSeparator) {
        bytes += common::kPathSeparator;
    }
    return bytes;
}

}  // namespace

discovery::GameSearchPlaces currentSearchPlaces() {
    discovery::GameSearchPlaces places;
#ifdef _WIN32
    places.systemDrive = coreFolder(qEnvironmentVariable("SystemDrive", QStringLiteral("C:")));
    for (const char* name : {"ProgramFiles", "ProgramFiles(x86)"}) {
        // A variable that is not set reads as empty and adds no place.
        if (const QString folder = qEnvironmentVariable(name); !folder.isEmpty()) {
            places.programFiles.push_back(coreFolder(folder));
        }
    }
    const QSettings steam(QStringLiteral("HKEY_CURRENT_USER\\Software\\Valve\\Steam"),
                          QSettings::NativeFormat);
    if (const QString folder = steam.value(QStringLiteral("SteamPath")).toString();
        !folder.isEmpty()) {
        places.steamFolders.push_back(coreFolder(folder));
    }
#else
    places.home = coreFolder(QDir::homePath());
#endif
    return places;
}

GameFolderSearch::GameFolderSearch(discovery::GameSearchPlaces places,
                                   common::UserFolders userFolders) {
    // The thread can outlive this object, so the lambda owns its places and folders and captures
    // no this.
    search_.start([places = std::move(places), userFolders = std::move(userFolders)](auto& share) {
        std::vector<std::string> found;
        try {
            found = discovery::byLastPlayed(discovery::findGameFolders(places), userFolders);
        } catch (const std::exception&) {
            // Out of memory: the dialog opens where it would without the search.
            found.clear();
        }
        // Told even when nothing was found, so that folders() need not wait out its patience.
        share.tell(
            [&found](std::optional<std::vector<std::string>>& slot) { slot = std::move(found); });
    });
}

GameFolderSearch::~GameFolderSearch() = default;

std::vector<std::string> GameFolderSearch::folders(std::chrono::milliseconds patience) {
    using Found = std::optional<std::vector<std::string>>;
    if (!search_.await(patience, [](const Found& found) { return found.has_value(); })) {
        return {};
    }
    // Copied, not moved out, so a later call gets the same folders again.
    return search_.locked([](const Found& found) { return *found; });
}

}  // namespace quorvane::app
