#pragma once

#include <QObject>
#include <chrono>
#include <cstddef>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "app/detached_work.h"
#include "common/character.h"
#include "common/user_folders.h"

namespace quorvane::app {

// The search for the list's characters once a game folder is known: the choice of the Prefs
// tree in use, then the scan of that tree, on a thread of their own, so that a file system that
// hangs (a network share, a FUSE mount) holds up neither the window nor its close. A look of the
// choice (discovery::PrefsTreeLook) that has not ended within its patience is passed over, on a
// thread of its own that is left to end when it can: the tree in use is chosen among the trees
// that answered. The scan examines each path only once the window has said it may go on, so
// that the window handles its pending events and shows its progress path by path, as a scan on
// its own thread would. No thread is ever joined: each reads only its own copies of the folders,
// and hands back what it found behind a lock, telling its owner by a queued call that goes
// nowhere once the owner is gone.
class CharacterSearch : public QObject {
    Q_OBJECT

  public:
    // Where the search has come, as the owner takes it.
    struct Progress {
        // The tree chosen, once it is.
        std::optional<common::PrefsTree> tree;
        // The folders whose look was passed over, in the order looked at.
        std::vector<std::string> passedOver;
        // How many paths the scan collected, once it has.
        std::optional<std::size_t> collected;
        // The scan is about to examine a path, and waits for goOn().
        bool waitingToGoOn = false;
        // The search has ended: found holds the characters (discovery::scanStorableCharacters),
        // unless failure holds why it failed (std::bad_alloc).
        bool ended = false;
        common::CharacterList found;
        std::exception_ptr failure;
    };

    // Starts the search for gameDir (ending in the separator) with the user's folders. Each
    // change of its progress is told by a queued call to this object's thread, which wakes its
    // event loop: an owner waiting in QEventLoop::WaitForMoreEvents then looks at progress().
    // Throws std::system_error when no thread can be started, or std::bad_alloc.
    CharacterSearch(std::string gameDir, common::UserFolders folders,
                    std::chrono::milliseconds patience, QObject* parent = nullptr);
    // Waits for nothing: the scan stops at its next path, a look goes on until it answers, and
    // what either finds goes nowhere.
    ~CharacterSearch() override;

    CharacterSearch(const CharacterSearch&) = delete;
    CharacterSearch& operator=(const CharacterSearch&) = delete;

    // The progress so far; found is moved out once the search has ended.
    Progress progress();
    // Lets the scan examine the path it waits at.
    void goOn();
    // Waits at most patience for the scan to wait at its next path, or the search to end; true
    // when it does. Does not handle events.
    bool awaitStep(std::chrono::milliseconds patience);

  private:
    DetachedWork<Progress> search_;
};

}  // namespace quorvane::app
