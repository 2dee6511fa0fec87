#include "app/overview_window.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QListWidget>
#include <QLocale>
#include <QPainter>
#include <QPushButton>
#include <QSaveFile>
#include <QScreen>
#include <QSpinBox>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>
#include <limits>
#include <string>
#include <utility>

#include "app/dialogs.h"
#include "app/log_follower.h"
#include "app/main_window.h"
#include "app/text_codec.h"
#include "discovery/log_owners.h"

namespace quorvane::app {

namespace {

const QString kAndere = QStringLiteral("Andere");

// A figure as the main window shows it, without the field's padding.
QString figureText(long double value) {
    const std::string separator = QLocale().groupSeparator().toStdString();
    return QString::fromStdString(shoplog::formatFigure(value, separator)).trimmed();
}

// A figure's whole number alone, with no separators: for files.
QString plainFigure(long double value) {
    QString text = QString::fromStdString(shoplog::formatFigure(value, "")).trimmed();
    text.chop(static_cast<qsizetype>(shoplog::kCreditsUnit.size()));
    return text;
}

long double figureOf(const shoplog::Figures& figures, int column) {
    switch (column) {
        case OverviewModel::Income:
            return figures.income;
        case OverviewModel::OrgShare:
            return figures.orgShare;
        default:
            return figures.profit;
    }
}

// A field of a CSV line: quoted when it holds the separator, a quote or a line break.
QString csvField(const QString& text) {
    if (!text.contains(QLatin1Char(';')) && !text.contains(QLatin1Char('"')) &&
        !text.contains(QLatin1Char('\n')) && !text.contains(QLatin1Char('\r'))) {
        return text;
    }
    QString quoted = text;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

}  // namespace

OverviewModel::OverviewModel(QObject* parent) : QAbstractTableModel(parent) {}

void OverviewModel::setRows(std::vector<Row> rows) {
    const bool sameCount = rows.size() == rows_.size();
    if (!sameCount) {
        beginResetModel();
    }
    rows_ = std::move(rows);
    highestIncome_ = 0;
    for (const Row& row : rows_) {
        if (row.kind != Kind::All && row.figures) {
            highestIncome_ = std::max(highestIncome_, row.figures->income);
        }
    }
    if (!sameCount) {
        order_.resize(rows_.size());
        applySort();
        endResetModel();
        return;
    }
    emit layoutAboutToBeChanged();
    applySort();
    emit layoutChanged();
    emit dataChanged(index(0, 0), index(rowCount() - 1, ColumnCount - 1));
}

int OverviewModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int OverviewModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QString OverviewModel::text(const Row& row, int column) const {
    switch (column) {
        case Name:
            return row.name;
        case Sales:
            return QLocale().toString(static_cast<qulonglong>(row.sales));
        default:
            return row.figures ? figureText(figureOf(*row.figures, column)) : QString();
    }
}

QVariant OverviewModel::sortValue(const Row& row, int column) const {
    switch (column) {
        case Name:
            return row.name;
        case Sales:
            return static_cast<qulonglong>(row.sales);
        default:
            // A row whose total is not known sorts below every number.
            return row.figures ? static_cast<double>(figureOf(*row.figures, column))
                               : -std::numeric_limits<double>::infinity();
    }
}

QVariant OverviewModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= ColumnCount) {
        return {};
    }
    const Row& row = shownRow(index.row());
    switch (role) {
        case Qt::DisplayRole:
        case Qt::AccessibleTextRole:
        case Qt::ToolTipRole:
            return text(row, index.column());
        case SortRole:
            return sortValue(row, index.column());
        case BarRole:
            if (index.column() == Income && row.kind != Kind::All && row.figures &&
                highestIncome_ > 0) {
                return static_cast<double>(row.figures->income / highestIncome_);
            }
            return {};
        case Qt::TextAlignmentRole:
            return index.column() == Name ? QVariant(Qt::AlignLeft | Qt::AlignVCenter)
                                          : QVariant(Qt::AlignRight | Qt::AlignVCenter);
        case Qt::FontRole:
            if (row.kind == Kind::All) {
                QFont bold;
                bold.setBold(true);
                return bold;
            }
            return {};
        default:
            return {};
    }
}

QVariant OverviewModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || (role != Qt::DisplayRole && role != Qt::ToolTipRole)) {
        return QAbstractTableModel::headerData(section, orientation, role);
    }
    static const QString titles[ColumnCount] = {
        QStringLiteral("Charakter"), QStringLiteral("Verkäufe"), QStringLiteral("Einnahmen"),
        QStringLiteral("An die Org"), QStringLiteral("Gewinn")};
    return section >= 0 && section < ColumnCount ? titles[section] : QVariant();
}

void OverviewModel::sort(int column, Qt::SortOrder order) {
    sortColumn_ = column;
    sortOrder_ = order;
    emit layoutAboutToBeChanged();
    applySort();
    emit layoutChanged();
}

void OverviewModel::applySort() {
    order_.resize(rows_.size());
    for (std::size_t i = 0; i < order_.size(); ++i) {
        order_[i] = i;
    }
    if (sortColumn_ < 0 || sortColumn_ >= ColumnCount) {
        return;
    }
    // The characters sort among themselves; "Andere" and "Alle" stay below them.
    const auto end = std::stable_partition(order_.begin(), order_.end(), [this](std::size_t i) {
        return rows_[i].kind == Kind::Character;
    });
    const auto less = [this](std::size_t a, std::size_t b) {
        const QVariant x = sortValue(rows_[a], sortColumn_);
        const QVariant y = sortValue(rows_[b], sortColumn_);
        if (sortColumn_ == Name) {
            return x.toString().compare(y.toString(), Qt::CaseInsensitive) < 0;
        }
        if (sortColumn_ == Sales) {
            return x.toULongLong() < y.toULongLong();
        }
        return x.toDouble() < y.toDouble();
    };
    std::stable_sort(order_.begin(), end, [&](std::size_t a, std::size_t b) {
        return sortOrder_ == Qt::AscendingOrder ? less(a, b) : less(b, a);
    });
}

QByteArray OverviewModel::csv() const {
    QString text;
    for (int column = 0; column < ColumnCount; ++column) {
        text += (column == 0 ? QString() : QStringLiteral(";")) +
                csvField(headerData(column, Qt::Horizontal).toString());
    }
    text += QStringLiteral("\r\n");
    for (int i = 0; i < rowCount(); ++i) {
        const Row& row = shownRow(i);
        text += csvField(row.name) + QLatin1Char(';') + QString::number(row.sales);
        for (const int column : {Income, OrgShare, Profit}) {
            text += QLatin1Char(';');
            if (row.figures) {
                text += plainFigure(figureOf(*row.figures, column));
            }
        }
        text += QStringLiteral("\r\n");
    }
    // The mark tells spreadsheet programs that the text is UTF-8.
    return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
}

void IncomeBarDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const {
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

OverviewWindow::OverviewWindow(MainWindow& form, LogFollower& follower, Dialogs& dialogs)
    : QWidget(&form, Qt::Window), form_(form), follower_(&follower), dialogs_(dialogs) {
    setObjectName(QStringLiteral("overviewWindow"));
    setWindowTitle(QStringLiteral("Übersicht"));
    setAttribute(Qt::WA_DeleteOnClose);
    setFont(form.font());

    model_ = new OverviewModel(this);
    table_ = new QTableView(this);
    table_->setObjectName(QStringLiteral("overviewTable"));
    table_->setAccessibleName(QStringLiteral("Übersicht"));
    table_->setModel(model_);
    table_->setItemDelegateForColumn(OverviewModel::Income, new IncomeBarDelegate(table_));
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->verticalHeader()->hide();
    table_->setWordWrap(false);
    // The figures take the room their texts need; the names take what is left.
    table_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    table_->horizontalHeader()->setSectionResizeMode(OverviewModel::Name, QHeaderView::Stretch);
    table_->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // List order until the user sorts.
    table_->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    table_->setSortingEnabled(true);

    saveButton_ = new QPushButton(QStringLiteral("Als CSV speichern …"), this);
    saveButton_->setObjectName(QStringLiteral("saveCsvButton"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(saveButton_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(table_);
    layout->addLayout(buttons);

    rowsDue_.setSingleShot(true);
    rowsDue_.setInterval(0);
    connect(&rowsDue_, &QTimer::timeout, this, [this] { showRows(); });
    connect(saveButton_, &QPushButton::clicked, this, [this] { onSaveRequested(); });
    connect(follower_, &LogFollower::overviewLogsChanged, this, [this] { showRows(); });
    connect(form_.orgTaxSpin_, &QSpinBox::valueChanged, this, [this] { showRows(); });
    // The list changes when it is filled again or an entry is renamed.
    QAbstractItemModel* list = form_.characterList_->model();
    connect(list, &QAbstractItemModel::modelReset, this, [this] { rowsDue_.start(); });
    connect(list, &QAbstractItemModel::rowsInserted, this, [this] { rowsDue_.start(); });
    connect(list, &QAbstractItemModel::rowsRemoved, this, [this] { rowsDue_.start(); });
    connect(list, &QAbstractItemModel::dataChanged, this, [this] { rowsDue_.start(); });

    followGameFolder();
    showRows();
    fitToRows();
    // Beside the main window where the screen has room for it.
    if (const QScreen* screen = form.screen()) {
        const QRect room = screen->availableGeometry();
        const QPoint beside(form.frameGeometry().right() + 12, form.frameGeometry().top());
        if (room.contains(QRect(beside, size()))) {
            move(beside);
        }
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

OverviewWindow::~OverviewWindow() {
    if (follower_) {
        follower_->stopFollowingForOverview();
    }
}

void OverviewWindow::followGameFolder() {
    followedDir_ = form_.gameDir();
    if (followedDir_.empty()) {
        follower_->stopFollowingForOverview();
    } else {
        follower_->followForOverview(followedDir_);
    }
}

void OverviewWindow::showRows() {
    if (!follower_) {
        return;
    }
    if (form_.gameDir() != followedDir_) {
        // The game-folder command chose another folder.
        followGameFolder();
    }
    if (form_.gameDir().empty()) {
        model_->setRows({});
        return;
    }
    const std::vector<std::string> paths = follower_->overviewLogPaths();
    const common::CharacterList& characters = form_.characters();
    std::vector<const shoplog::ShopLog*> logs;
    logs.reserve(follower_->overviewLogs().size());
    for (const auto& log : follower_->overviewLogs()) {
        logs.push_back(log->shown().get());
    }
    const shoplog::Overview overview = shoplog::summarize(
        logs, discovery::logOwners(form_.gameDir(), characters, paths), characters.size());

    const int orgTax = form_.orgTax();
    const auto rowOf = [orgTax](QString name, OverviewModel::Kind kind,
                                const shoplog::OverviewRow& sums) {
        OverviewModel::Row row{std::move(name), kind, sums.sales, std::nullopt};
        if (!sums.error) {
            row.figures = shoplog::computeFigures(sums.total, orgTax);
        }
        return row;
    };
    std::vector<OverviewModel::Row> rows;
    rows.reserve(characters.size() + 2);
    for (std::size_t i = 0; i < characters.size(); ++i) {
        const QListWidgetItem* item = form_.characterList_->item(static_cast<int>(i));
        const QString name =
            item != nullptr ? item->text() : fileNameText(characters[i].characterFolder);
        rows.push_back(rowOf(name, OverviewModel::Kind::Character, overview.characters[i]));
    }
    if (overview.others) {
        rows.push_back(rowOf(kAndere, OverviewModel::Kind::Others, *overview.others));
    }
    rows.push_back(rowOf(MainWindow::kAllEntryText, OverviewModel::Kind::All, overview.all));
    model_->setRows(std::move(rows));
}

void OverviewWindow::onSaveRequested() {
    const std::optional<QString> path =
        dialogs_.saveFile(this, {QStringLiteral("Als CSV speichern"), QStringLiteral("CSV"),
                                 QStringLiteral("Übersicht.csv"), QStringLiteral("csv")});
    if (!path) {
        return;
    }
    const QByteArray bytes = model_->csv();
    QSaveFile file(*path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        dialogs_.showError(this, errorBoxText(QStringLiteral("Unable to write to ") + *path));
    }
}

}  // namespace quorvane::app
