#pragma once

#include <QLabel>
#include <QStatusBar>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "common/character.h"
#include "shoplog/read_marks.h"

namespace quorvane::app {

// What the shop logs of the tree in use gained since the program last closed, by the marks the
// close left beside the settings file (shoplog/read_marks.h).
struct SinceLastStart {
    // Each log of the tree, in walk order, and what it gained.
    std::vector<std::string> paths;
    std::vector<shoplog::NewSales> logs;
    std::size_t sales = 0;
    std::int64_t credits = 0;
};

// The marks' file beside the settings file at settingsPath.
std::string readMarksPath(const std::string& settingsPath);

// What every log below tree gained since the marks of the file at marksPath: nothing at all when
// there is no such file, or it is damaged or of another form (as at the first start); a log
// without a mark counts whole. Walks the tree on this thread; throws nothing but std::bad_alloc.
SinceLastStart countSinceLastStart(const std::string& marksPath, const common::PrefsTree& tree);

// Keeps in the file at marksPath how far each log below tree reaches now. A file that cannot be
// written is left as it was, and the next close tries again; throws nothing but std::bad_alloc.
void keepReadMarks(const std::string& marksPath, const common::PrefsTree& tree);

// The status line below the controls, "Seit dem letzten Start: N Verkäufe, X Credits" in its
// label "sinceLastStartLabel": shown while something is new, until the user shows a character
// or "Alle"; hidden otherwise.
class SinceLastStartBar : public QStatusBar {
    Q_OBJECT

  public:
    explicit SinceLastStartBar(QWidget* parent = nullptr);

    // Shows what since holds, or hides when nothing is new.
    void showSince(const SinceLastStart& since);
    // The line's text in the language installed, also the start's one notification; empty
    // while nothing is new.
    QString summary() const;
    // The user chose what to see: the line goes for this run.
    void dismiss();
    // Sets the text anew in the language installed.
    void retranslate();

  private:
    QLabel* label_ = nullptr;
    std::size_t sales_ = 0;
    std::int64_t credits_ = 0;
};

}  // namespace quorvane::app
