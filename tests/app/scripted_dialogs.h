#pragma once

#include <QString>
#include <QStringList>
#include <deque>
#include <optional>
#include <vector>

#include "app/dialogs.h"

namespace quorvane::testing {

// Answers from a queue and records what was shown, in order. A file dialog with nothing queued
// is cancelled.
class ScriptedDialogs : public app::Dialogs {
  public:
    enum class Kind { Message, Error, OpenFile, SaveFile };
    struct Shown {
        Kind kind;
        QString text;  // the message, the error, or the file-name box's text
    };

    void queuePick(const QString& path) { answers_.push_back({true, path}); }
    void queueCancel() { answers_.push_back({false, QString()}); }
    // The next file dialog runs out of memory: it throws std::bad_alloc, as any step may.
    void queueOutOfMemory() { answers_.push_back({false, QString(), true}); }

    const std::vector<Shown>& shown() const { return shown_; }
    QStringList messages() const;
    QStringList errors() const;
    const std::vector<app::OpenFileRequest>& fileRequests() const { return requests_; }
    const std::vector<app::SaveFileRequest>& saveRequests() const { return saveRequests_; }
    void clearShown();

    void showMessage(QWidget* parent, const QString& text) override;
    void showError(QWidget* parent, const QString& text) override;
    std::optional<QString> openFile(QWidget* parent, const app::OpenFileRequest& request) override;
    std::optional<QString> saveFile(QWidget* parent, const app::SaveFileRequest& request) override;

  private:
    QStringList texts(Kind kind) const;
    std::optional<QString> nextAnswer();

    struct Answer {
        bool picked;
        QString path;
        bool outOfMemory = false;
    };
    std::deque<Answer> answers_;
    std::vector<Shown> shown_;
    std::vector<app::OpenFileRequest> requests_;
    std::vector<app::SaveFileRequest> saveRequests_;
};

}  // namespace quorvane::testing
