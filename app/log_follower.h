#pragma once

#include <QObject>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/file_watch.h"
#include "shoplog/followed_log.h"
#include "shoplog/line_filter.h"
#include "shoplog/log_sequence.h"
#include "shoplog/shop_log.h"

namespace quorvane::app {

class LogView;

// Keeps what the log view shows up to date with the files: one character's log, or every log
// below the game folder's Prefs ("Alle"), filtered; and, while the overview asks for it, every
// log below Prefs for the overview. Looks at the files when its FileWatch says a look is due,
// and reads only what was appended. Never writes a log, and holds none open between reads.
class LogFollower : public QObject {
    Q_OBJECT

  public:
    // The view is given every line it shows and every change of them.
    explicit LogFollower(LogView& view, QObject* parent = nullptr);
    ~LogFollower() override;

    // Shows the log at logPath, or the notice as one line when there is no file. Throws
    // common::FileOpenError when the log cannot be read: the view then shows no lines, until a
    // later look reads it.
    void showCharacter(const std::string& logPath, const std::string& notice);
    // Shows every log below gameDir's Prefs ("Alle"), in the order collectShopLogs finds them.
    // Throws common::FileOpenError for the first that cannot be read, as showCharacter does.
    void showAll(const std::string& gameDir);

    // The lines the view shows, and their total (throws common::ConversionError as
    // ShopLog::total does).
    std::shared_ptr<const shoplog::LogSequence> lines() const { return sequence_; }
    std::int64_t total() const { return sequence_->total(); }

    // Shows only the lines that contain text (Windows-1252), ignoring case; all for "". The
    // view shows the new lines from the top, or from the end when it showed the end. The
    // overview's logs are filtered alike.
    void setFilter(const std::string& text);

    // Reads and follows every log below gameDir's Prefs for the overview, until
    // stopFollowingForOverview. A log that cannot be read counts as empty until it can.
    void followForOverview(const std::string& gameDir);
    void stopFollowingForOverview();
    // The logs followed for the overview, in the order "Alle" shows them, and their paths.
    const std::vector<std::shared_ptr<shoplog::FollowedLog>>& overviewLogs() const {
        return overview_.logs;
    }
    const std::vector<std::string>& overviewLogPaths() const { return overview_.paths; }

    // Looks at the files now, as after a notification: brings every followed log up to date,
    // and looks for logs that came or went when the walk is due.
    void refresh();

    // How long the slow look waits, in milliseconds.
    void setPollInterval(int milliseconds);

  signals:
    // A look changed the view's lines.
    void refreshed();
    // The overview's logs changed: some lines, which logs there are, or the filter.
    void overviewLogsChanged();

  private:
    // Every log below one game folder's Prefs.
    struct Collection {
        bool active = false;
        std::string gameDir;
        std::vector<std::string> paths;
        std::vector<std::shared_ptr<shoplog::FollowedLog>> logs;
    };

    // What one look changed.
    struct LookChanges {
        bool view = false;
        bool overview = false;
        // Which logs there are, or which of them exist, or what the view shows of them.
        bool structure = false;
    };

    enum class Mode { Nothing, Character, All };

    std::shared_ptr<shoplog::FollowedLog> followedLog(const std::string& path);
    // Forgets the logs no one follows any more.
    void forgetUnfollowed();
    // Walks gameDir's Prefs for logs; true when the list differs from the one held.
    bool collect(Collection& collection);
    void takeLogsOf(Collection& collection);
    // Runs load, then shows and follows what it read; a log that cannot be opened is followed
    // all the same, and its error goes on to the caller.
    void loadAndShow(const std::function<void()>& load);
    std::vector<shoplog::LogSequence::Part> viewParts() const;
    void showParts();
    void rebuildNotice();
    std::vector<shoplog::FollowedLog*> followedLogs() const;
    void startFollowing();
    FileWatch::Paths watchedPaths() const;

    void look(bool walk);
    void walkCollections(LookChanges& changes);
    void updateLogs(LookChanges& changes);
    // Brings one log up to date; what changed of its shown lines.
    std::optional<shoplog::LinesChange> updateLog(shoplog::FollowedLog& log, LookChanges& changes);
    // Tells the view that the lines of part changed as change says, counted within the part.
    void partChanged(std::size_t part, shoplog::LinesChange change);
    bool everyViewLogReads() const;
    // Shows the parts the view now has, telling the view which of them changed.
    void applyStructure();

    LogView& view_;
    Mode mode_ = Mode::Nothing;
    std::shared_ptr<shoplog::FollowedLog> characterLog_;
    std::string notice_;
    std::shared_ptr<shoplog::ShopLog> noticeLines_;
    std::shared_ptr<shoplog::ShopLog> noticeShown_;
    Collection viewAll_;
    Collection overview_;
    // The last show could not read a log: the view shows nothing until every log reads.
    bool showFailed_ = false;

    std::shared_ptr<shoplog::LogSequence> sequence_;
    shoplog::LineFilter filter_;
    // Logs shared by the view and the overview, by path.
    std::unordered_map<std::string, std::weak_ptr<shoplog::FollowedLog>> known_;

    FileWatch watch_;
};

}  // namespace quorvane::app
