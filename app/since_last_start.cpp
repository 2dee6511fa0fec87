/*
 * Counts what the shop logs gained between two runs and shows it in a status line. keepReadMarks
 * leaves one mark per log in a file; the next start's countSinceLastStart loads that file, walks
 * the tree anew and asks shoplog::salesSince for each log's gain. The bar copies only the two
 * totals from the result, so it can rebuild its text after a language change without the logs.
 */
#include "app/since_last_start.h"

#include <exception>

#include "app/figure_text.h"
#include "app/window_texts.h"
#include "common/file_system.h"
#include "discovery/discovery.h"

namespace quorvane::app {

std::string readMarksPath(const std::string& settingsPath) {
    return common::joinPath(common::folderOf(settingsPath), shoplog::kReadMarksFileName);
}

SinceLastStart countSinceLastStart(const std::string& marksPath, const common::PrefsTree& tree) {
    SinceLastStart since;
    // Marks are loaded before the walk, so a start without usable ones reads no folder and returns
    // empty lists and zero totals.
    const std::optional<shoplog::ReadMarks> marks = shoplog::loadReadMarks(marksPath);
    if (!marks || tree.folder.empty()) {
        return since;
    }
    since.paths = discovery::collectShopLogs(tree);
    since.logs.reserve(since.paths.size());
    for (const std::string& path : since.paths) {
        const auto mark = marks->find(path);
        // One entry is added per path, in the same order, so logs[i] belongs to paths[i].
        since.logs.push_back(shoplog::salesSince(
            path, mark == marks->end() ? std::nullopt : std::optional(mark->second)));
        since.sales += since.logs.back().sales;
        since.credits += since.logs.back().credits;
    }
    return since;
}

void keepReadMarks(const std::string& marksPath, const common::PrefsTree& tree) {
    if (tree.folder.empty()) {
        return;
    }
    shoplog::ReadMarks marks;
    for (const std::string& path : discovery::collectShopLogs(tree)) {
        // A log markOf gives nothing for gets no entry, so the next start counts it whole.
        if (auto mark = shoplog::markOf(path)) {
            marks.emplace(path, std::move(*mark));
        }
    }
    try {
        shoplog::saveReadMarks(marksPath, marks);
    } catch (const std::runtime_error&) {
        // The next close tries again; until then the next start counts from the older marks.
    }
}

SinceLastStartBar::SinceLastStartBar(QWidget* parent)
    : QStatusBar(parent), label_(new QLabel(this)) {
    setObjectName(QStringLiteral("sinceLastStartBar"));
    label_->setObjectName(QStringLiteral("sinceLastStartLabel"));
    label_->setTextFormat(Qt::PlainText);
    addWidget(label_, 1);
    setSizeGripEnabled(false);
    hide();
}

void SinceLastStartBar::showSince(const SinceLastStart& since) {
    sales_ = since.sales;
    credits_ = since.credits;
    retranslate();
    // Sales alone decide: credits without a sale leave the line hidden.
    setVisible(sales_ != 0);
}

QString SinceLastStartBar::summary() const {
    if (sales_ == 0) {
        return {};
    }
    return texts::sinceLastStart(static_cast<qint64>(sales_),
                                 trimmedFigureText(static_cast<long double>(credits_)));
}

void SinceLastStartBar::dismiss() {
    sales_ = 0;
    credits_ = 0;
    label_->clear();
    hide();
}

void SinceLastStartBar::retranslate() {
    label_->setText(summary());
}

}  // namespace quorvane::app
