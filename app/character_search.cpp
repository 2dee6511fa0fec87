#include "app/character_search.h"

#include <QMetaObject>
#include <condition_variable>
#include <deque>
#include <iterator>
#include <mutex>
#include <thread>
#include <utility>

#include "discovery/discovery.h"
#include "discovery/prefs_tree.h"

namespace quorvane::app {

// What the search's thread and its owner share. The thread holds it for as long as it runs, so
// that it outlives an owner that is gone before the search ends.
struct CharacterSearch::Shared {
    std::mutex mutex;
    std::condition_variable wentOn;
    std::condition_variable stepped;
    // Whom changes are told; null once it is gone.
    CharacterSearch* owner = nullptr;
    // A call to wake() is under way to the owner.
    bool wakeQueued = false;
    Progress progress;

    // Tells the owner of a change; called with the mutex held.
    void changed() {
        stepped.notify_all();
        if (owner != nullptr && !wakeQueued) {
            wakeQueued = true;
            // By name, so that no object of this thread's making crosses to the owner's.
            QMetaObject::invokeMethod(owner, "wake", Qt::QueuedConnection);
        }
    }
};

namespace {

// The owner went away while the scan ran: it stops at its next path.
struct Abandoned {};

// What one look found: the trees examined, and the looks to run right after it.
struct LookAnswer {
    std::vector<discovery::PrefsTreeCandidate> candidates;
    std::vector<discovery::PrefsTreeLook> further;
};

// What a look and the examination of the trees it finds come to.
LookAnswer answerOf(const discovery::PrefsTreeLook& look, std::int64_t now) {
    LookAnswer answer;
    std::vector<common::PrefsTree> trees;
    answer.further = look.find(trees);
    for (common::PrefsTree& tree : trees) {
        answer.candidates.push_back(discovery::examinePrefsTree(std::move(tree), now));
    }
    return answer;
}

// Runs looks one after another, each one's own looks right after it, on a thread of its own that
// takes them from a queue, so that thousands of Proton prefixes take one thread and no hand-over
// each. A look that has not ended within patience is passed over and left to that thread, which
// ends once it answers; the looks after it go on on a new thread.
class PatientLooks {
  public:
    PatientLooks(std::int64_t now, std::chrono::milliseconds patience)
        : now_(now), patience_(patience) {}

    // Appends the trees the looks find, examined, and the places of those passed over.
    void run(std::deque<discovery::PrefsTreeLook> looks,
             std::vector<discovery::PrefsTreeCandidate>& candidates,
             std::vector<std::string>& passedOver) const {
        while (!looks.empty()) {
            const auto channel = std::make_shared<Channel>();
            channel->looks = std::move(looks);
            start(channel);
            std::unique_lock lock(channel->mutex);
            for (;;) {
                if (channel->finished) {
                    if (channel->failure) {
                        std::rethrow_exception(channel->failure);
                    }
                    takeCandidates(*channel, candidates);
                    return;
                }
                const auto now = std::chrono::steady_clock::now();
                if (channel->current && now - channel->began >= patience_) {
                    passedOver.push_back(std::move(*channel->current));
                    channel->left = true;
                    takeCandidates(*channel, candidates);
                    looks = std::move(channel->looks);
                    break;
                }
                channel->ended.wait_until(lock,
                                          (channel->current ? channel->began : now) + patience_);
            }
        }
    }

  private:
    // What the thread and the search share; the thread holds it for as long as it runs.
    struct Channel {
        std::mutex mutex;
        // Told once the looks are done.
        std::condition_variable ended;
        // The looks still to run, in order.
        std::deque<discovery::PrefsTreeLook> looks;
        // The trees found so far, examined, in order.
        std::vector<discovery::PrefsTreeCandidate> candidates;
        // The place of the look under way, and when it began.
        std::optional<std::string> current;
        std::chrono::steady_clock::time_point began;
        bool finished = false;
        std::exception_ptr failure;
        // The search went on without this thread: what its look finds goes nowhere.
        bool left = false;
    };

    static void takeCandidates(Channel& channel,
                               std::vector<discovery::PrefsTreeCandidate>& candidates) {
        candidates.insert(candidates.end(), std::make_move_iterator(channel.candidates.begin()),
                          std::make_move_iterator(channel.candidates.end()));
        channel.candidates.clear();
    }

    void start(const std::shared_ptr<Channel>& channel) const {
        std::thread([channel, now = now_] {
            std::unique_lock lock(channel->mutex);
            while (!channel->looks.empty()) {
                const discovery::PrefsTreeLook look = std::move(channel->looks.front());
                channel->looks.pop_front();
                channel->current = look.place;
                channel->began = std::chrono::steady_clock::now();
                lock.unlock();
                std::optional<LookAnswer> answer;
                std::exception_ptr failure;
                try {
                    answer = answerOf(look, now);
                } catch (...) {
                    failure = std::current_exception();
                }
                lock.lock();
                if (channel->left) {
                    return;
                }
                channel->current.reset();
                if (failure) {
                    channel->failure = failure;
                    break;
                }
                channel->candidates.insert(channel->candidates.end(),
                                           std::make_move_iterator(answer->candidates.begin()),
                                           std::make_move_iterator(answer->candidates.end()));
                // Its own looks come right after it, as the trees they find do.
                channel->looks.insert(channel->looks.begin(),
                                      std::make_move_iterator(answer->further.begin()),
                                      std::make_move_iterator(answer->further.end()));
            }
            channel->finished = true;
            channel->ended.notify_all();
        }).detach();
    }

    std::int64_t now_;
    std::chrono::milliseconds patience_;
};

// discovery::choosePrefsTree, each look with patience; the places of the looks passed over are
// appended to passedOver.
common::PrefsTree choosePatiently(const std::string& gameDir, const common::UserFolders& folders,
                                  std::chrono::milliseconds patience,
                                  std::vector<std::string>& passedOver) {
    std::vector<discovery::PrefsTreeLook> first = discovery::prefsTreeLooks(gameDir, folders);
    std::vector<discovery::PrefsTreeCandidate> candidates;
    PatientLooks(discovery::clockNow(), patience)
        .run(std::deque<discovery::PrefsTreeLook>(std::make_move_iterator(first.begin()),
                                                  std::make_move_iterator(first.end())),
             candidates, passedOver);
    return discovery::chooseAmong(gameDir, std::move(candidates)).tree;
}

}  // namespace

CharacterSearch::CharacterSearch(std::string gameDir, common::UserFolders folders,
                                 std::chrono::milliseconds patience, QObject* parent)
    : QObject(parent), shared_(std::make_shared<Shared>()) {
    shared_->owner = this;
    std::thread search([shared = shared_, gameDir = std::move(gameDir),
                        folders = std::move(folders), patience] {
        try {
            std::vector<std::string> passedOver;
            const common::PrefsTree tree = choosePatiently(gameDir, folders, patience, passedOver);
            {
                const std::lock_guard lock(shared->mutex);
                shared->progress.tree = tree;
                shared->progress.passedOver = std::move(passedOver);
                shared->changed();
            }
            discovery::ScanProgress told;
            told.collected = [&shared](std::size_t paths) {
                const std::lock_guard lock(shared->mutex);
                // Told with the first path.
                shared->progress.collected = paths;
            };
            told.onPath = [&shared] {
                std::unique_lock lock(shared->mutex);
                if (shared->owner == nullptr) {
                    throw Abandoned{};
                }
                shared->progress.waitingToGoOn = true;
                shared->changed();
                shared->wentOn.wait(lock, [&] {
                    return !shared->progress.waitingToGoOn || shared->owner == nullptr;
                });
                if (shared->owner == nullptr) {
                    throw Abandoned{};
                }
            };
            common::CharacterList found = discovery::scanStorableCharacters(tree, told);
            const std::lock_guard lock(shared->mutex);
            shared->progress.found = std::move(found);
            shared->progress.ended = true;
            shared->changed();
        } catch (const Abandoned&) {
        } catch (...) {
            const std::lock_guard lock(shared->mutex);
            shared->progress.failure = std::current_exception();
            shared->progress.ended = true;
            shared->changed();
        }
    });
    // Never joined, so that nothing waits for a look at a file system that hangs.
    search.detach();
}

CharacterSearch::~CharacterSearch() {
    const std::lock_guard lock(shared_->mutex);
    shared_->owner = nullptr;
    shared_->wentOn.notify_all();
}

CharacterSearch::Progress CharacterSearch::progress() {
    const std::lock_guard lock(shared_->mutex);
    Progress progress;
    progress.tree = shared_->progress.tree;
    progress.passedOver = shared_->progress.passedOver;
    progress.collected = shared_->progress.collected;
    progress.waitingToGoOn = shared_->progress.waitingToGoOn;
    progress.ended = shared_->progress.ended;
    progress.found = std::move(shared_->progress.found);
    progress.failure = shared_->progress.failure;
    return progress;
}

void CharacterSearch::goOn() {
    const std::lock_guard lock(shared_->mutex);
    shared_->progress.waitingToGoOn = false;
    shared_->wentOn.notify_all();
}

bool CharacterSearch::awaitStep(std::chrono::milliseconds patience) {
    std::unique_lock lock(shared_->mutex);
    return shared_->stepped.wait_for(lock, patience, [this] {
        return shared_->progress.waitingToGoOn || shared_->progress.ended;
    });
}

void CharacterSearch::wake() {
    const std::lock_guard lock(shared_->mutex);
    shared_->wakeQueued = false;
}

}  // namespace quorvane::app
