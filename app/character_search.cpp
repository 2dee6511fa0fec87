#include "app/character_search.h"

#include <condition_variable>
#include <deque>
#include <iterator>
#include <mutex>
#include <thread>
#include <utility>

#include "discovery/discovery.h"
#include "discovery/prefs_tree.h"

namespace quorvane::app {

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
    PatientLooks(common::clockNow(), patience)
        .run(std::deque<discovery::PrefsTreeLook>(std::make_move_iterator(first.begin()),
                                                  std::make_move_iterator(first.end())),
             candidates, passedOver);
    return discovery::chooseAmong(gameDir, std::move(candidates)).tree;
}

}  // namespace

CharacterSearch::CharacterSearch(std::string gameDir, common::UserFolders folders,
                                 std::chrono::milliseconds patience, QObject* parent)
    // Nothing to do when woken: the queued call's arrival alone wakes the owner's event loop.
    : QObject(parent), search_([] {}) {
    search_.start([gameDir = std::move(gameDir), folders = std::move(folders),
                   patience](auto& share) {
        try {
            std::vector<std::string> passedOver;
            const common::PrefsTree tree = choosePatiently(gameDir, folders, patience, passedOver);
            share.tell([&](Progress& progress) {
                progress.tree = tree;
                progress.passedOver = std::move(passedOver);
            });
            discovery::ScanProgress told;
            told.collected = [&share](std::size_t paths) {
                // Told with the first path.
                share.locked([paths](Progress& progress) { progress.collected = paths; });
            };
            told.onPath = [&share] {
                share.tell([](Progress& progress) { progress.waitingToGoOn = true; });
                if (!share.awaitOwner(
                        [](const Progress& progress) { return !progress.waitingToGoOn; })) {
                    throw Abandoned{};
                }
            };
            common::CharacterList found = discovery::scanStorableCharacters(tree, told);
            share.tell([&found](Progress& progress) {
                progress.found = std::move(found);
                progress.ended = true;
            });
        } catch (const Abandoned&) {
        } catch (...) {
            share.tell([failure = std::current_exception()](Progress& progress) {
                progress.failure = failure;
                progress.ended = true;
            });
        }
    });
}

// search_ tells the scan that its owner is gone: it stops at its next path.
CharacterSearch::~CharacterSearch() = default;

CharacterSearch::Progress CharacterSearch::progress() {
    return search_.locked([](Progress& shared) {
        Progress progress;
        progress.tree = shared.tree;
        progress.passedOver = shared.passedOver;
        progress.collected = shared.collected;
        progress.waitingToGoOn = shared.waitingToGoOn;
        progress.ended = shared.ended;
        progress.found = std::move(shared.found);
        progress.failure = shared.failure;
        return progress;
    });
}

void CharacterSearch::goOn() {
    search_.tell([](Progress& progress) { progress.waitingToGoOn = false; });
}

bool CharacterSearch::awaitStep(std::chrono::milliseconds patience) {
    return search_.await(patience, [](const Progress& progress) {
        return progress.waitingToGoOn || progress.ended;
    });
}

}  // namespace quorvane::app
