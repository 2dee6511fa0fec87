#include "app/overview_window.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>
#include <optional>
#include <vector>

#include "app/dialogs.h"
#include "app/error_text.h"
#include "app/log_follower.h"
#include "app/overview_model.h"
#include "app/text_codec.h"
#include "app/window_texts.h"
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

}  // namespace

OverviewWindow::OverviewWindow(const ListedCharacters& list, int orgTax, LogFollower& follower,
                               Dialogs& dialogs, QWidget* owner)
    : QWidget(owner, Qt::Window),
      follower_(&follower),
      dialogs_(dialogs),
      list_(list),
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

    saveButton_ = new QPushButton(this);
    saveButton_->setObjectName(QStringLiteral("saveCsvButton"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(saveButton_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(table_);
    layout->addLayout(buttons);
}

void OverviewWindow::retranslate() {
    setWindowTitle(texts::overviewTitle());
    table_->setAccessibleName(texts::overviewTitle());
    saveButton_->setText(texts::saveCsvButton());
    model_->retranslate();
}

void OverviewWindow::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange) {
        retranslate();
    }
    QWidget::changeEvent(event);
}

void OverviewWindow::sizeToContents() {
    resizing_.stop();
    if (model_->rowCount() == 0) {
        return;
    }
    // As Qt's sizing to contents would, on the few rows whose texts are the widest.
    const int grid = table_->showGrid() ? 1 : 0;
    QHeaderView& columns = *table_->horizontalHeader();
    for (int column = OverviewModel::Sales; column < OverviewModel::ColumnCount; ++column) {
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
        for (int column = 0; column < OverviewModel::ColumnCount; ++column) {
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
    resize(width, std::clamp(rowsHeight + chrome, 160, 640));
}

void OverviewWindow::placeBeside(const QWidget& owner) {
    // Beside the main window where the screen has room for it.
    if (const QScreen* screen = owner.screen()) {
        const QRect room = screen->availableGeometry();
        const QPoint beside(owner.frameGeometry().right() + 12, owner.frameGeometry().top());
        if (room.contains(QRect(beside, size()))) {
            move(beside);
        }
    }
}

void OverviewWindow::showList(const ListedCharacters& list) {
    list_ = list;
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
    const std::vector<std::string> paths = follower_->overviewLogPaths();
    std::vector<const shoplog::ShopLog*> logs;
    logs.reserve(follower_->overviewLogs().size());
    for (const auto& log : follower_->overviewLogs()) {
        logs.push_back(log->shown().get());
    }
    const shoplog::Overview sums = shoplog::summarize(
        logs, discovery::logOwners(list_.tree, list_.characters, paths), list_.characters.size());
    model_->setRows(overviewRows(sums, list_.entries, orgTax_));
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
