#include "app/overview_window.h"

#include <QAction>
#include <QCloseEvent>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/dialogs.h"
#include "app/error_text.h"
#include "app/log_follower.h"
#include "app/overview_model.h"
#include "app/text_codec.h"
#include "app/window_texts.h"
#include "common/ascii.h"
#include "common/error.h"
#include "discovery/log_owners.h"
#include "shoplog/overview.h"

namespace quorvane::app {

namespace {

// The columns are sized to their texts at most this often while the figures change.
constexpr int kResizeIntervalMs = 250;

// Draws the income's bar behind the cell's text.
class IncomeBarDelegate : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Fills a share of the cell first, then lets the base class draw over it. A cell 200 pixels
    // wide leaves 196 for the bar, so a share of 0.25 gives 49 pixels; a share too small for a
    // whole pixel still gets one. A missing share, or one of 0, draws no bar.
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const QVariant share = index.data(OverviewModel::BarRole);
        if (share.isValid() && share.toDouble() > 0) {
            const QRect cell = option.rect.adjusted(2, 3, -2, -3);
            const int width = std::max(1, static_cast<int>(cell.width() * share.toDouble()));
            QColor color = option.palette.color(QPalette::Highlight);
            color.setAlpha(90);
            painter->save();
            painter->setRenderHint(QPainter::Antialiasing);
            painter->setPen(Qt::NoPen);
            painter->setBrush(color);
            painter->drawRoundedRect(QRect(cell.left(), cell.top(), width, cell.height()), 2, 2);
            painter->restore();
        }
        QStyledItemDelegate::paint(painter, option, index);
    }
};

// The list with each character folder once, at its first entry: the scan lists a folder once per
// prefs.xml in its tree, and the overview counts a folder's sales once. logOwners gives a log to
// the first entry of its folder too.
ListedCharacters eachFolderOnce(const ListedCharacters& list) {
    ListedCharacters unique{list.tree, {}, {}};
    std::set<std::pair<std::string, std::string>> seen;
    for (std::size_t i = 0; i < list.characters.size(); ++i) {
        const common::Character& character = list.characters[i];
        if (seen.emplace(common::asciiLower(character.accountFolder),
                         common::asciiLower(character.characterFolder))
                .second) {
            unique.characters.push_back(character);
            unique.entries << list.entries.value(static_cast<qsizetype>(i));
        }
    }
    return unique;
}

}  // namespace

OverviewWindow::OverviewWindow(const ListedCharacters& list, int orgTax, LogFollower& follower,
                               Dialogs& dialogs, QWidget* owner)
    : QWidget(owner, Qt::Window),
      follower_(&follower),
      dialogs_(dialogs),
      list_(list),
      rows_(eachFolderOnce(list)),
      orgTax_(orgTax) {
    setObjectName(QStringLiteral("overviewWindow"));
    setAttribute(Qt::WA_DeleteOnClose);
    setFont(owner->font());
    createControls();
    retranslate();

    connect(saveButton_, &QPushButton::clicked, this, [this] { onSaveRequested(); });
    connect(follower_, &LogFollower::overviewLogsChanged, this, [this] { showRows(); });

    followTree();
    showRows();
    sizeToContents();
    fitToRows();
    placeBeside(*owner);
}

// The QPointer is null when the follower was destroyed first; there is then nothing to stop.
OverviewWindow::~OverviewWindow() {
    if (follower_) {
        follower_->stopFollowingForOverview();
    }
}

void OverviewWindow::createControls() {
    model_ = new OverviewModel(this);
    table_ = new QTableView(this);
    table_->setObjectName(QStringLiteral("overviewTable"));
    table_->setModel(model_);
    table_->setItemDelegateForColumn(OverviewModel::Income, new IncomeBarDelegate(table_));
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->verticalHeader()->hide();
    table_->setWordWrap(false);
    // The figures take the room their texts need; the names take what is left. Sized by
    // sizeToContents: Qt's own sizing to contents would measure every cell at each change.
    table_->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table_->horizontalHeader()->setSectionResizeMode(OverviewModel::Name, QHeaderView::Stretch);
    table_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    resizing_.setSingleShot(true);
    resizing_.setInterval(kResizeIntervalMs);
    connect(&resizing_, &QTimer::timeout, this, [this] { sizeToContents(); });
    const auto resizeSoon = [this] {
        if (!resizing_.isActive()) {
            resizing_.start();
        }
    };
    connect(model_, &QAbstractItemModel::dataChanged, this, resizeSoon);
    connect(model_, &QAbstractItemModel::modelReset, this, resizeSoon);
    connect(model_, &QAbstractItemModel::headerDataChanged, this, resizeSoon);
    // List order until the user sorts.
    table_->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    table_->setSortingEnabled(true);

    // Escape and the platform's key for closing a window (Ctrl+W, Ctrl+F4) close it, as they
    // close a program's second window.
    auto* closeAction = new QAction(this);
    closeAction->setObjectName(QStringLiteral("closeOverviewAction"));
    QList<QKeySequence> closeKeys{QKeySequence(Qt::Key_Escape)};
    closeKeys += QKeySequence::keyBindings(QKeySequence::Close);
    closeAction->setShortcuts(closeKeys);
    addAction(closeAction);
    connect(closeAction, &QAction::triggered, this, [this] { close(); });

    saveButton_ = new QPushButton(this);
    saveButton_->setObjectName(QStringLiteral("saveCsvButton"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(saveButton_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(table_);
    layout->addLayout(buttons);
}

void OverviewWindow::showFilter(const QString& filter) {
    filter_ = filter;
    setWindowTitle(filter_.isEmpty() ? texts::overviewTitle()
                                     : texts::overviewTitleFiltered(filter_));
}

void OverviewWindow::retranslate() {
    showFilter(filter_);
    table_->setAccessibleName(texts::overviewTitle());
    saveButton_->setText(texts::saveCsvButton());
    model_->retranslate();
}

// setFont in the constructor can bring a font change here before the controls exist, so only the
// language branch may touch them.
void OverviewWindow::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange) {
        retranslate();
    }
    QWidget::changeEvent(event);
}

void OverviewWindow::closeEvent(QCloseEvent* event) {
    emit closing();
    QWidget::closeEvent(event);
}

void OverviewWindow::sizeToContents() {
    resizing_.stop();
    if (model_->rowCount() == 0) {
        return;
    }
    // As Qt's sizing to contents would, on the few rows whose texts are the widest.
    const int grid = table_->showGrid() ? 1 : 0;
    QHeaderView& columns = *table_->horizontalHeader();
    for (int column = OverviewModel::Sales; column < model_->columnCount(); ++column) {
        int width = columns.sectionSizeHint(column);
        for (const int row : model_->widestTextRows(column)) {
            width = std::max(width,
                             table_->sizeHintForIndex(model_->index(row, column)).width() + grid);
        }
        width = std::clamp(width, columns.minimumSectionSize(), columns.maximumSectionSize());
        if (columns.sectionSize(column) != width) {
            columns.resizeSection(column, width);
        }
    }
    // Every row holds one line: the first, and "Alle" in bold, tell how high.
    int height = 0;
    for (const int row : {0, model_->rowCount() - 1}) {
        for (int column = 0; column < model_->columnCount(); ++column) {
            height = std::max(height,
                              table_->sizeHintForIndex(model_->index(row, column)).height() + grid);
        }
    }
    QHeaderView& rows = *table_->verticalHeader();
    height = std::clamp(height, rows.minimumSectionSize(), rows.maximumSectionSize());
    if (rows.defaultSectionSize() != height) {
        rows.setDefaultSectionSize(height);
    }
}

void OverviewWindow::fitToRows() {
    // Tall enough for the rows there are, within reason; the user may make it larger.
    const int rowsHeight = table_->horizontalHeader()->sizeHint().height() +
                           table_->verticalHeader()->length() + 2 * table_->frameWidth() + 2;
    const int chrome = saveButton_->sizeHint().height() + 3 * layout()->spacing() +
                       layout()->contentsMargins().top() + layout()->contentsMargins().bottom();
    const int width = std::max(640, table_->horizontalHeader()->length() + 40);
    // Every row on screen where the screen has room for them, "Alle" too; the frame's title bar
    // takes its share of the screen's height.
    int tallest = 640;
    if (const QScreen* screen = this->screen()) {
        const int frame = std::max(frameGeometry().height() - height(),
                                   style()->pixelMetric(QStyle::PM_TitleBarHeight));
        tallest = std::max(160, screen->availableGeometry().height() - frame);
    }
    resize(width, std::clamp(rowsHeight + chrome, 160, tallest));
}

void OverviewWindow::placeBeside(const QWidget& owner) {
    // Beside the main window where the screen has room for it.
    if (const QScreen* screen = owner.screen()) {
        // The window moves only if it fits whole. On a free area 1920 wide, an owner ending at x
        // 1199 puts a window of width 640 at 1211 to 1850, which fits; an owner ending at 1300
        // would need 1951, and the position is left to the window system.
        const QRect room = screen->availableGeometry();
        const QPoint beside(owner.frameGeometry().right() + 12, owner.frameGeometry().top());
        if (room.contains(QRect(beside, size()))) {
            move(beside);
        }
    }
}

void OverviewWindow::showList(const ListedCharacters& list) {
    list_ = list;
    rows_ = eachFolderOnce(list_);
    // The owners go with the characters.
    ownedPaths_.clear();
    if (list_.tree != followedTree_) {
        // The game-folder command chose another folder, or the same with another tree in use.
        followTree();
    }
    showRows();
}

void OverviewWindow::showOrgTax(int orgTax) {
    orgTax_ = orgTax;
    showRows();
}

// Remembers the tree asked for, so that showList can tell a change of tree from a change of
// characters and leave the following alone in the second case.
void OverviewWindow::followTree() {
    followedTree_ = list_.tree;
    if (followedTree_.folder.empty()) {
        follower_->stopFollowingForOverview();
    } else {
        follower_->followForOverview(followedTree_);
    }
}

void OverviewWindow::showRows() {
    if (!follower_) {
        return;
    }
    if (list_.tree.folder.empty()) {
        model_->setRows({});
        return;
    }
    const std::vector<std::string>& paths = follower_->overviewLogPaths();
    std::vector<const shoplog::ShopLog*> logs;
    logs.reserve(follower_->overviewLogs().size());
    for (const auto& log : follower_->overviewLogs()) {
        // One that could not be read is no empty log: its row says so.
        logs.push_back(follower_->readFailed(*log) ? nullptr : log->shown().get());
    }
    const ListedCharacters& rows = rows_;
    if (ownedPaths_.empty() || ownedPaths_ != paths) {
        owners_ = discovery::logOwners(rows.tree, rows.characters, paths);
        ownedPaths_ = paths;
    }
    const std::vector<std::optional<std::size_t>>& owners = owners_;
    const shoplog::Overview sums = shoplog::summarize(logs, owners, rows.characters.size());
    std::vector<OverviewModel::Row> shown = overviewRows(sums, rows.entries, orgTax_);
    // "Andere" stands after the characters when there is such a row, "Alle" last.
    for (std::size_t i = 0; i < paths.size() && !newSales_.empty(); ++i) {
        const auto found = newSales_.find(paths[i]);
        if (found == newSales_.end()) {
            continue;
        }
        const std::size_t row = owners[i] ? *owners[i] : rows.characters.size();
        if (row + 1 < shown.size()) {
            shown[row].newSales += found->second;
        }
        shown.back().newSales += found->second;
    }
    model_->setRows(std::move(shown));
}

void OverviewWindow::showNewSales(std::unordered_map<std::string, std::size_t> byLog) {
    newSales_ = std::move(byLog);
    showRows();
}

void OverviewWindow::onSaveRequested() {
    try {
        const std::optional<QString> path =
            dialogs_.saveFile(this, {texts::saveCsvTitle(), texts::csvFilterTitle(),
                                     texts::csvInitialName(), QStringLiteral("csv")});
        if (path) {
            writeCsvFile(*model_, fileSystemPath(*path));
        }
    } catch (const std::exception& error) {
        dialogs_.showError(this, errorBoxText(errorMessage(error)));
    }
}

}  // namespace quorvane::app
