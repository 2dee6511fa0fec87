#include "app/game_folder_search.h"

#include <QDir>
#include <QSettings>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <optional>
#include <thread>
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

struct GameFolderSearch::State {
    std::mutex mutex;
    std::condition_variable ended;
    std::optional<std::vector<std::string>> found;
};

GameFolderSearch::GameFolderSearch(discovery::GameSearchPlaces places,
                                   common::UserFolders userFolders)
    : state_(std::make_shared<State>()) {
    std::thread search(
        [state = state_, places = std::move(places), userFolders = std::move(userFolders)] {
            std::vector<std::string> found;
            try {
                found = discovery::byLastPlayed(discovery::findGameFolders(places), userFolders);
            } catch (const std::exception&) {
                // Out of memory: the dialog opens where it would without the search.
                found.clear();
            }
            const std::lock_guard lock(state->mutex);
            state->found = std::move(found);
            state->ended.notify_all();
        });
    search.detach();
}

GameFolderSearch::~GameFolderSearch() = default;

std::vector<std::string> GameFolderSearch::folders(std::chrono::milliseconds patience) {
    std::unique_lock lock(state_->mutex);
    if (!state_->ended.wait_for(lock, patience, [this] { return state_->found.has_value(); })) {
        return {};
    }
    return *state_->found;
}

}  // namespace quorvane::app
