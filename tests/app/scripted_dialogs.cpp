/*
 * Plays the user in window tests: a call from the window is noted in shown_, and one that carries
 * a request also keeps it in a list of its own. The three questions then take their answer from
 * nextAnswer, which uses up answers_ from the front. File and text questions share that queue, so
 * a test fills it before the action that asks, in the order of the questions.
 */
#include "tests/app/scripted_dialogs.h"

#include <new>

namespace quorvane::testing {

QStringList ScriptedDialogs::texts(Kind kind) const {
    QStringList result;
    for (const Shown& s : shown_) {
        if (s.kind == kind) {
            result << s.text;
        }
    }
    return result;
}

QStringList ScriptedDialogs::messages() const {
    return texts(Kind::Message);
}

QStringList ScriptedDialogs::errors() const {
    return texts(Kind::Error);
}

// Leaves answers_ alone: an answer queued but not yet used still goes to a later question.
void ScriptedDialogs::clearShown() {
    shown_.clear();
    requests_.clear();
    saveRequests_.clear();
    textRequests_.clear();
    aboutRequests_.clear();
}

void ScriptedDialogs::showMessage(QWidget*, const QString& text) {
    shown_.push_back({Kind::Message, text});
}

void ScriptedDialogs::showError(QWidget*, const QString& text) {
    shown_.push_back({Kind::Error, text});
}

std::optional<QString> ScriptedDialogs::openFile(QWidget*, const app::OpenFileRequest& request) {
    // Noted before the answer is taken, so a request that ends in std::bad_alloc is on record too.
    shown_.push_back({Kind::OpenFile, request.fileName});
    requests_.push_back(request);
    return nextAnswer();
}

std::optional<QString> ScriptedDialogs::saveFile(QWidget*, const app::SaveFileRequest& request) {
    shown_.push_back({Kind::SaveFile, request.fileName});
    saveRequests_.push_back(request);
    return nextAnswer();
}

std::optional<QString> ScriptedDialogs::askText(QWidget*, const app::TextRequest& request) {
    shown_.push_back({Kind::AskText, request.text});
    textRequests_.push_back(request);
    return nextAnswer();
}

void ScriptedDialogs::showAbout(QWidget*, const app::AboutRequest& request) {
    shown_.push_back({Kind::About, request.text});
    aboutRequests_.push_back(request);
}

void ScriptedDialogs::showAboutQt(QWidget*) {
    shown_.push_back({Kind::AboutQt, QString()});
}

std::optional<QString> ScriptedDialogs::nextAnswer() {
    if (answers_.empty()) {
        return std::nullopt;
    }
    const Answer answer = answers_.front();
    // Taken off before the throw below, so that the failure meets one question and not the next as
    // well.
    answers_.pop_front();
    if (answer.outOfMemory) {
        throw std::bad_alloc();
    }
    if (!answer.picked) {
        return std::nullopt;
    }
    return answer.path;
}

}  // namespace quorvane::testing
