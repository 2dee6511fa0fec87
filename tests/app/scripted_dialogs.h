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
    enum class Kind { Message, Error, OpenFile, SaveFile, AskText, About, AboutQt };
    struct Shown {
        Kind kind;
        // The message, the error, the file-name box's text, the text asked's first text, or
        // the about box's text.
        QString text;
    };

    void queuePick(const QString& path) { answers_.push_back({true, path}); }
    void queueCancel() { answers_.push_back({false, QString()}); }
    // The next question for a text is answered with text; with nothing queued it is cancelled.
    void queueText(const QString& text) { answers_.push_back({true, text}); }
    // The next file dialog runs out of memory: it throws std::bad_alloc, as any step may.
    void queueOutOfMemory() { answers_.push_back({false, QString(), true}); }

    const std::vector<Shown>& shown() const { return shown_; }
    QStringList messages() const;
    QStringList errors() const;
    const std::vector<app::OpenFileRequest>& fileRequests() const { return requests_; }
    const std::vector<app::SaveFileRequest>& saveRequests() const { return saveRequests_; }
    const std::vector<app::TextRequest>& textRequests() const { return textRequests_; }
    const std::vector<app::AboutRequest>& aboutRequests() const { return aboutRequests_; }
    void clearShown();

    void showMessage(QWidget* parent, const QString& text) override;
    void showError(QWidget* parent, const QString& text) override;
    std::optional<QString> openFile(QWidget* parent, const app::OpenFileRequest& request) override;
    std::optional<QString> saveFile(QWidget* parent, const app::SaveFileRequest& request) override;
    std::optional<QString> askText(QWidget* parent, const app::TextRequest& request) override;
    void showAbout(QWidget* parent, const app::AboutRequest& request) override;
    void showAboutQt(QWidget* parent) override;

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
    std::vector<app::TextRequest> textRequests_;
    std::vector<app::AboutRequest> aboutRequests_;
};

}  // namespace quorvane::testing
