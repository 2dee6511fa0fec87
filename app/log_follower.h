#pragma once

#include <QObject>
#include <QString>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "app/failure_ledger.h"
#include "app/file_watch.h"
#include "app/followed_log_set.h"
#include "app/log_subscription.h"
#include "app/spare_logs.h"
#include "app/walk_schedule.h"
#include "common/character.h"
#include "common/file_system.h"
#include "shoplog/followed_log.h"
#include "shoplog/line_filter.h"
#include "shoplog/log_sequence.h"
#include "shoplog/shop_log.h"

namespace quorvane::app {

class LogView;

// Keeps what the log view shows up to date with the files: one character's log, or every log
// below a Prefs tree ("Alle"), filtered. The view's logs and, while the overview asks for it,
// the overview's are subscribers of one FollowedLogSet, which shares a log between them. Looks
// at the files when its FileWatch says a look is due, and reads only what was appended; the
// walks for logs that came or went run off this thread (WalkSchedule), and a later look takes
// what they found; each failure is told once (FailureLedger). Never writes a log, and holds none
// open between reads.
class LogFollower : public QObject {
    Q_OBJECT

  public:
    // The view is given every line it shows and every change of them.
    explicit LogFollower(LogView& view, QObject* parent = nullptr);
    ~LogFollower() override;

    // Shows the log at logPath, or the notice as one line when there is no file. Throws
    // common::FileOpenError when the log cannot be read: the view then shows no lines, until a
    // later look reads it. Any other error of the read (a log too large for the memory) throws
    // std::runtime_error with a text of the same form, naming the log, whose lines are given
    // back; it is read again when its file changes.
    void showCharacter(const std::string& logPath, const std::string& notice);
    // Shows every log below the tree ("Alle"), in the order collectShopLogs finds them, walking
    // the tree on this thread, and those that appear there later. Throws for the first that
    // cannot be read, as showCharacter does.
    void showAll(const common::PrefsTree& tree);

    // The lines the view shows, and their total (throws common::ConversionError as
    // ShopLog::total does).
    std::shared_ptr<const shoplog::LogSequence> lines() const { return sequence_; }
    std::int64_t total() const { return sequence_->total(); }

    // Shows only the lines the filter shows. The view shows the new lines from the top, or from
    // the end when it showed the end. The overview's logs are filtered alike.
    void setFilter(shoplog::LineFilter filter);

    // Reads and follows every log below the tree for the overview, walking the tree on this
    // thread, and those that appear there later, until stopFollowingForOverview. A log that
    // cannot be read is readFailed until it reads; any other error of its read is told by
    // lookFailed.
    void followForOverview(const common::PrefsTree& tree);
    void stopFollowingForOverview();
    // The logs followed for the overview, in the order "Alle" shows them, and their paths.
    const std::vector<std::shared_ptr<shoplog::FollowedLog>>& overviewLogs() const {
        return overview_.logs;
    }
    const std::vector<std::string>& overviewLogPaths() const { return overview_.paths; }
    // Whether the last read of log failed, by its file or as lookFailed tells: it shows no lines
    // or those of an earlier read, until a read succeeds. Its subscribers are told when that
    // changes.
    bool readFailed(const shoplog::FollowedLog& log) const;

    // Reads and follows every log below the tree for the notifier of sales, as for the overview,
    // until stopFollowingForNotifier.
    void followForNotifier(const common::PrefsTree& tree);
    void stopFollowingForNotifier();
    // The logs followed for the notifier, in the order "Alle" shows them, and their paths.
    const std::vector<std::shared_ptr<shoplog::FollowedLog>>& notifierLogs() const {
        return notifier_.logs;
    }
    const std::vector<std::string>& notifierLogPaths() const { return notifier_.paths; }

    // Looks at the files now, as after a notification (a little later while a modal dialog
    // waits): brings every followed log up to date, and starts a walk for logs that came or went
    // when one is due, which a look after its end takes. Its FileWatch makes the window's looks;
    // the tests and benchmarks look when they have changed a file, rather than wait for one.
    void refresh();

    // How long the slow look waits, in milliseconds (two seconds unless set). The window keeps
    // the default; the tests set it to tell the slow look from the notifications.
    void setPollInterval(int milliseconds);

    // How many threads read the logs of a click or of the overview's opening at once; 0 (the
    // default) for as many as the machine has cores, which the window keeps. The benchmarks
    // compare the counts.
    void setReaderThreads(std::size_t threads);
    // How long the logs the view lets go of stay, for a quick return to them (SpareLogs); 30 s
    // unless set, 0 for none, to time the first click.
    void setSparesKeptFor(std::chrono::milliseconds keptFor);

  signals:
    // A look changed the view's lines.
    void refreshed();
    // The overview's logs changed: some lines, which logs there are, whether they read (also
    // by a click's read of them), or the filter.
    void overviewLogsChanged();
    // The notifier's logs changed: some lines, or which logs there are.
    void notifierLogsChanged();
    // A look, or the first read of the overview's logs, failed other than by a file that
    // cannot be opened (which stays quiet): text is the error's, for the error box, naming the
    // log. Its lines are given back, and it counts as empty until it reads; it is read again
    // when its file changes, and told of again only after it has read.
    void lookFailed(const QString& text);

  private:
    // What one look changed.
    struct LookChanges {
        explicit LookChanges(std::size_t subscribers) : subscribers(subscribers, false) {}

        // Keeps text for the error box unless an earlier failure of the look was kept.
        void tell(QString text) {
            if (failure.isEmpty()) {
                failure = std::move(text);
            }
        }
        void changedEverySubscriber() { subscribers.assign(subscribers.size(), true); }

        bool view = false;
        // Which subscribers' logs changed, in the order of FollowedLogSet::subscribers.
        std::vector<bool> subscribers;
        // The logs whose shown lines changed, or whether they read.
        std::unordered_set<const shoplog::FollowedLog*> logs;
        // Which logs there are, or which of them exist, or what the view shows of them.
        bool structure = false;
        // The first failure not told of before, for the error box.
        QString failure;
    };

    // A read that failed other than by its file: the error's text, naming the log, for the
    // caller and for the error box; and whether that is news (FailureLedger::logFailed).
    struct ReadFailure {
        std::string text;
        QString message;
        bool news = false;
    };

    enum class Mode { Nothing, Character, All };

    // Has subscriber follow every log below tree, read now, as followForOverview says; and
    // follow nothing any more.
    void followBelow(LogSubscription& subscriber, const common::PrefsTree& tree);
    void stopFollowing(LogSubscription& subscriber);
    // The subscriber's logs, which the view lets go of, kept as spares.
    void keepAsSpares(LogSubscription& subscriber);
    // Walks the subscriber's tree for logs on this thread and gives it what it found.
    void walkHere(LogSubscription& subscriber);
    // The threads a read of many logs takes: those asked for, or one per core.
    std::size_t readers() const;
    // Reads the logs, then shows and follows them; a log that cannot be read is followed all
    // the same, and its error goes on to the caller.
    void loadAndShow(std::vector<std::shared_ptr<shoplog::FollowedLog>> logs);
    // Runs read, a load or an update of log. Any error but common::FileOpenError, which goes
    // on to the caller, gives the log's lines back and leaves it unread until its file
    // changes; then log is gone, and what failed is returned.
    std::optional<ReadFailure> readGuarded(shoplog::FollowedLog& log,
                                           const std::function<void()>& read);
    std::vector<shoplog::LogSequence::Part> viewParts() const;
    void showParts();
    void rebuildNotice();
    void startFollowing();
    // Calls the subscribers that changed, as changed says, in their order.
    void tellSubscribers(const std::vector<bool>& changed);
    // Calls the subscribers that follow any of logs, which were just read anew.
    void tellFollowersOf(const std::vector<std::shared_ptr<shoplog::FollowedLog>>& logs);

    // Looks at the files; an error it meets is told by lookFailed, once.
    void look(bool walk);
    void readChanges(bool walk, LookChanges& changes);
    // Starts a walk of the trees followed, unless one runs: then another is wanted after it.
    void startWalk(LookChanges& changes);
    // Gives each subscriber what the last walk found below its tree, unless it was given its
    // logs since the walk began.
    void takeWalked(LookChanges& changes);
    void updateLogs(LookChanges& changes);
    // Brings one log up to date; what changed of its shown lines.
    std::optional<shoplog::LinesChange> updateLog(shoplog::FollowedLog& log, LookChanges& changes);
    // Tells the view that the lines of part changed as change says, counted within the part.
    void partChanged(std::size_t part, shoplog::LinesChange change);
    bool everyViewLogReads() const;
    // Shows the parts the view now has, telling the view which of them changed.
    void applyStructure();
    // After an error in the middle of a look: shows what the logs hold now, from the top.
    void recoverView();
    // What a failure outside one log's read names: the view's log, or the first tree followed.
    std::string lookSubject() const;
    // Emits lookFailed from the event loop.
    void tell(const QString& failure);

    LogView& view_;
    Mode mode_ = Mode::Nothing;
    std::string notice_;
    std::shared_ptr<shoplog::ShopLog> noticeLines_;
    std::shared_ptr<shoplog::ShopLog> noticeShown_;
    // The subscribers: the view's one character, the view's "Alle", the overview, the notifier.
    LogSubscription character_;
    LogSubscription viewAll_;
    LogSubscription overview_;
    LogSubscription notifier_;
    // The last show could not read a log: the view shows nothing until every log reads.
    bool showFailed_ = false;
    // As setReaderThreads was given: 0 for one per core.
    std::size_t readerThreads_ = 0;

    std::shared_ptr<shoplog::LogSequence> sequence_;
    shoplog::LineFilter filter_;
    FailureLedger failures_;
    FollowedLogSet logs_;
    SpareLogs spares_;
    FileWatch watch_;
    // Last, so that it is gone first: what a walk under way finds then goes nowhere.
    WalkSchedule walks_;
};

}  // namespace quorvane::app
