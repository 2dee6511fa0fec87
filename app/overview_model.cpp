#include "app/overview_model.h"

#include <QDir>
#include <QFont>
#include <QLocale>
#include <algorithm>
#include <limits>
#include <string_view>
#include <type_traits>
#include <utility>

#include "app/figure_text.h"
#include "app/text_codec.h"
#include "app/window_texts.h"
#include "common/file_save.h"
#include "common/file_system.h"
#include "common/folder_listing.h"

namespace quorvane::app {

namespace {

// Every column but Income and OrgShare yields the profit, so callers must deal with Name and Sales
// before they ask.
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

// A text field of a CSV line. A text that a spreadsheet program would run as a formula (one
// starting with "=", "+", "-", "@", a tab or a CR) gets a leading "'", as OWASP advises; quoting
// alone does not stop it. Quoted when it holds the separator, a quote or a line break.
QString csvTextField(const QString& text) {
    // The test for an empty text comes first because front() needs at least one character. A name
    // such as -5;x becomes '-5;x here and is then quoted for its separator.
    const bool formula = !text.isEmpty() && QStringLiteral("=+-@\t\r").contains(text.front());
    QString field = formula ? QLatin1Char('\'') + text : text;
    if (!field.contains(QLatin1Char(';')) && !field.contains(QLatin1Char('"')) &&
        !field.contains(QLatin1Char('\n')) && !field.contains(QLatin1Char('\r'))) {
        return field;
    }
    // Inner quotes are doubled before the outer ones are added, otherwise the outer ones would be
    // doubled too: a"b becomes "a""b".
    field.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + field + QLatin1Char('"');
}

// The entry of folder (the system's bytes) shown as name, where exactly one is, or the one
// whose bytes are name's own among several; nullopt otherwise.
std::optional<std::string> entryShownAs(const std::string& folder, const QString& name) {
    const std::string own = fileNameBytes(name);
    std::optional<std::string> found;
    int matches = 0;
    for (common::FolderEntry& entry : common::readFolder(folder)) {
        if (entry.name == own) {
            return std::move(entry.name);
        }
        if (fileNameText(entry.name) == name) {
            ++matches;
            found = std::move(entry.name);
        }
    }
    return matches == 1 ? found : std::nullopt;
}

// A row of a character or "Andere" that shows no figures, as some log of it could not be read.
bool couldNotBeRead(const OverviewModel::Row& row) {
    return row.unreadable && row.kind != OverviewModel::Kind::All;
}

// The name of the row "Alle", which says when it leaves a log out.
QString allName(bool incomplete) {
    return incomplete ? texts::allEntryIncomplete() : texts::allEntry();
}

bool sameRow(const OverviewModel::Row& a, const OverviewModel::Row& b) {
    const auto sameFigures = [](const shoplog::Figures& x, const shoplog::Figures& y) {
        return x.income == y.income && x.orgShare == y.orgShare && x.profit == y.profit;
    };
    return a.name == b.name && a.kind == b.kind && a.sales == b.sales && a.newSales == b.newSales &&
           a.unreadable == b.unreadable && a.figures.has_value() == b.figures.has_value() &&
           (!a.figures || sameFigures(*a.figures, *b.figures));
}

// The income the bars are drawn against: the highest of a character or "Andere".
long double highestIncomeOf(const std::vector<OverviewModel::Row>& rows) {
    // Starting at zero means that rows with only negative or unknown income leave the result at 0,
    // for which data() gives no bar.
    long double highest = 0;
    for (const OverviewModel::Row& row : rows) {
        if (row.kind != OverviewModel::Kind::All && row.figures) {
            highest = std::max(highest, row.figures->income);
        }
    }
    return highest;
}

}  // namespace

OverviewModel::OverviewModel(QObject* parent) : QAbstractTableModel(parent) {}

void OverviewModel::setRows(std::vector<Row> rows) {
    for (Row& row : rows) {
        if (couldNotBeRead(row)) {
            // Figures without that log would pass for the character's.
            row.figures.reset();
        }
    }
    const bool showsNew =
        std::any_of(rows.begin(), rows.end(), [](const Row& row) { return row.newSales != 0; });
    if (rows.size() != rows_.size() || showsNew != showsNew_) {
        beginResetModel();
        showsNew_ = showsNew;
        rows_ = std::move(rows);
        highestIncome_ = highestIncomeOf(rows_);
        order_ = sortedOrder(rows_);
        endResetModel();
        return;
    }
    std::vector<bool> changed(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        changed[i] = !sameRow(rows[i], rows_[i]);
    }
    if (std::none_of(changed.begin(), changed.end(), [](bool c) { return c; })) {
        return;
    }
    const long double highest = highestIncomeOf(rows);
    const bool rescaled = highest != highestIncome_;
    std::vector<std::size_t> order = sortedOrder(rows);
    // A changed figure may move its row in the order sorted by; the others stay where they are.
    const bool moves = order != order_;
    if (moves) {
        emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    }
    rows_ = std::move(rows);
    highestIncome_ = highest;
    if (moves) {
        reorder(std::move(order));
        emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    }
    // Only the rows whose figures changed are measured and drawn again: with thousands of
    // characters and a live log, that is one row and "Alle".
    for (int first = 0; first < rowCount();) {
        if (!changed[order_[static_cast<std::size_t>(first)]]) {
            ++first;
            continue;
        }
        int last = first;
        while (last + 1 < rowCount() && changed[order_[static_cast<std::size_t>(last + 1)]]) {
            ++last;
        }
        emit dataChanged(index(first, 0), index(last, columnCount() - 1));
        first = last + 1;
    }
    if (rescaled) {
        emit dataChanged(index(0, Income), index(rowCount() - 1, Income), {BarRole});
    }
}

void OverviewModel::retranslate() {
    for (Row& row : rows_) {
        if (row.kind == Kind::Others) {
            row.name = texts::othersEntry();
        } else if (row.kind == Kind::All) {
            row.name = allName(row.unreadable);
        }
    }
    emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
    if (!rows_.empty()) {
        // They stay below the characters however the table is sorted; the sales tell of the
        // rows that could not be read.
        emit dataChanged(index(0, Name), index(rowCount() - 1, Sales));
    }
}

// A valid parent is a cell, and cells of a flat table have no children.
int OverviewModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int OverviewModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : showsNew_ ? ColumnCount : NewSales;
}

QString OverviewModel::text(const Row& row, int column) const {
    switch (column) {
        case Name:
            return row.name;
        case Sales:
            return couldNotBeRead(row) ? texts::unreadableLogCell()
                                       : QLocale().toString(static_cast<qulonglong>(row.sales));
        case NewSales:
            return QLocale().toString(static_cast<qulonglong>(row.newSales));
        default:
            return row.figures ? trimmedFigureText(figureOf(*row.figures, column)) : QString();
    }
}

QVariant OverviewModel::sortValue(const Row& row, int column) const {
    switch (column) {
        case Name:
            return row.name;
        case Sales:
            return couldNotBeRead(row) ? QVariant() : QVariant(static_cast<qulonglong>(row.sales));
        case NewSales:
            return static_cast<qulonglong>(row.newSales);
        default:
            // A row whose total is not known sorts below every number.
            return row.figures ? static_cast<double>(figureOf(*row.figures, column))
                               : -std::numeric_limits<double>::infinity();
    }
}

QVariant OverviewModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount()) {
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
    if (orientation == Qt::Horizontal && role == Qt::InitialSortOrderRole) {
        // The first click on a number puts the highest first; names go from A.
        return static_cast<int>(section == Name ? Qt::AscendingOrder : Qt::DescendingOrder);
    }
    if (orientation != Qt::Horizontal || (role != Qt::DisplayRole && role != Qt::ToolTipRole)) {
        return QAbstractTableModel::headerData(section, orientation, role);
    }
    return section >= 0 && section < columnCount() ? texts::overviewHeaders().at(section)
                                                   : QVariant();
}

void OverviewModel::sort(int column, Qt::SortOrder order) {
    // Stored even when the order turns out the same, since setRows sorts later rows by these two
    // members.
    sortColumn_ = column;
    sortOrder_ = order;
    std::vector<std::size_t> sorted = sortedOrder(rows_);
    if (sorted == order_) {
        return;
    }
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    reorder(std::move(sorted));
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

// Call it only between layoutAboutToBeChanged and layoutChanged, and with order_ still unchanged;
// it replaces order_ as its last step.
void OverviewModel::reorder(std::vector<std::size_t> order) {
    // The selection and the current cell go with their rows.
    std::vector<int> position(order.size());
    // Inverts the new order, from row to shown position. With order_ 0, 1, 2 and the new order 2,
    // 0, 1, position becomes 1, 2, 0, so a selection on the first shown row moves to the second.
    for (std::size_t shown = 0; shown < order.size(); ++shown) {
        position[order[shown]] = static_cast<int>(shown);
    }
    const QModelIndexList from = persistentIndexList();
    QModelIndexList to;
    to.reserve(from.size());
    for (const QModelIndex& kept : from) {
        to << index(position[order_[static_cast<std::size_t>(kept.row())]], kept.column());
    }
    changePersistentIndexList(from, to);
    order_ = std::move(order);
}

std::vector<std::size_t> OverviewModel::sortedOrder(const std::vector<Row>& rows) const {
    std::vector<std::size_t> order(rows.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        order[i] = i;
    }
    if (sortColumn_ < 0 || sortColumn_ >= ColumnCount) {
        return order;
    }
    // The characters sort among themselves; "Andere" and "Alle" stay below them.
    const auto end = std::stable_partition(order.begin(), order.end(), [&rows](std::size_t i) {
        return rows[i].kind == Kind::Character;
    });
    const auto less = [this, &rows](std::size_t a, std::size_t b) {
        const QVariant x = sortValue(rows[a], sortColumn_);
        const QVariant y = sortValue(rows[b], sortColumn_);
        if (sortColumn_ == Name) {
            return x.toString().compare(y.toString(), Qt::CaseInsensitive) < 0;
        }
        if (sortColumn_ == Sales) {
            // A row that could not be read sorts below every number, as an unknown total does.
            if (couldNotBeRead(rows[a]) != couldNotBeRead(rows[b])) {
                return couldNotBeRead(rows[a]);
            }
            return x.toULongLong() < y.toULongLong();
        }
        return x.toDouble() < y.toDouble();
    };
    std::stable_sort(order.begin(), end, [&](std::size_t a, std::size_t b) {
        return sortOrder_ == Qt::AscendingOrder ? less(a, b) : less(b, a);
    });
    return order;
}

std::vector<int> OverviewModel::widestTextRows(int column) const {
    std::vector<int> widest;
    if (column <= Name || column >= columnCount() || rows_.empty()) {
        return widest;
    }
    // A text grows with its number's digits and its sign; digits are of one width in the fonts
    // the window shows. So the highest and the lowest number have the longest texts.
    std::optional<int> highest;
    std::optional<int> lowest;
    bool unreadableTaken = false;
    const auto value = [this, column](int shown) {
        const Row& row = shownRow(shown);
        return column == Sales      ? static_cast<long double>(row.sales)
               : column == NewSales ? static_cast<long double>(row.newSales)
                                    : figureOf(*row.figures, column);
    };
    for (int shown = 0; shown < rowCount(); ++shown) {
        const Row& row = shownRow(shown);
        if (row.kind == Kind::All) {
            widest.push_back(shown);
            continue;
        }
        if (couldNotBeRead(row)) {
            // Its sales cell holds a word, which may be wider than every number.
            if (column == Sales && !unreadableTaken) {
                widest.push_back(shown);
                unreadableTaken = true;
            }
            continue;
        }
        if (column != Sales && column != NewSales && !row.figures) {
            continue;
        }
        if (!highest || value(shown) > value(*highest)) {
            highest = shown;
        }
        if (!lowest || value(shown) < value(*lowest)) {
            lowest = shown;
        }
    }
    for (const std::optional<int>& row : {highest, lowest}) {
        if (row && std::find(widest.begin(), widest.end(), *row) == widest.end()) {
            widest.push_back(*row);
        }
    }
    return widest;
}

QByteArray OverviewModel::csv() const {
    QString text;
    const QStringList header = texts::csvHeader();
    for (qsizetype column = 0; column < header.size(); ++column) {
        text += (column == 0 ? QString() : QStringLiteral(";")) + csvTextField(header[column]);
    }
    text += QStringLiteral("\r\n");
    for (int i = 0; i < rowCount(); ++i) {
        const Row& row = shownRow(i);
        text += csvTextField(row.name) + QLatin1Char(';') +
                (couldNotBeRead(row) ? csvTextField(texts::unreadableLogCell())
                                     : QString::number(row.sales));
        for (const int column : {Income, OrgShare, Profit}) {
            text += QLatin1Char(';');
            if (row.figures) {
                text += plainFigureText(figureOf(*row.figures, column));
            }
        }
        text += QStringLiteral("\r\n");
    }
    // The mark tells spreadsheet programs that the text is UTF-8.
    return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
}

std::vector<OverviewModel::Row> overviewRows(const shoplog::Overview& sums,
                                             const QStringList& entries, int orgTax) {
    const auto rowOf = [orgTax](QString name, OverviewModel::Kind kind,
                                const shoplog::OverviewRow& row) {
        OverviewModel::Row shown{std::move(name), kind, row.sales, std::nullopt,
                                 row.unreadable > 0};
        if (!row.error) {
            shown.figures = shoplog::computeFigures(row.total, orgTax);
        }
        return shown;
    };
    std::vector<OverviewModel::Row> rows;
    rows.reserve(sums.characters.size() + 2);
    for (std::size_t i = 0; i < sums.characters.size(); ++i) {
        rows.push_back(rowOf(entries.value(static_cast<qsizetype>(i)),
                             OverviewModel::Kind::Character, sums.characters[i]));
    }
    if (sums.others) {
        rows.push_back(rowOf(texts::othersEntry(), OverviewModel::Kind::Others, *sums.others));
    }
    rows.push_back(rowOf(allName(sums.all.unreadable > 0), OverviewModel::Kind::All, sums.all));
    return rows;
}

std::filesystem::path fileSystemPath(const QString& path) {
    const QString native = QDir::toNativeSeparators(path);
    if constexpr (std::is_same_v<std::filesystem::path::value_type, wchar_t>) {
        // Windows names files in UTF-16, as the dialog does.
        return native.toStdWString();
    }
    // Without a replacement character every name was decoded in full, and the text can be
    // converted back directly.
    if (!native.contains(QChar::ReplacementCharacter)) {
        return fileNameBytes(native);
    }
    // Name by name from the start, each unreadable one looked up in the folder found so far.
    std::string found;
    // An absolute path splits into an empty first name, so /a/b gives "", a and b, and the
    // separator added before the second name restores the root.
    const QStringList names = native.split(QDir::separator());
    for (qsizetype i = 0; i < names.size(); ++i) {
        if (i > 0) {
            found += common::kPathSeparator;
        }
        // A relative path's first name is looked up in the current folder. Later names use found,
        // which already ends in the separator.
        const std::string folder = i == 0 ? std::string(".") : found;
        const QString& name = names[i];
        const std::optional<std::string> entry =
            name.contains(QChar::ReplacementCharacter) ? entryShownAs(folder, name) : std::nullopt;
        // A name with no single matching entry is converted as it reads.
        found += entry ? *entry : fileNameBytes(name);
    }
    return found;
}

void writeCsvFile(const OverviewModel& model, const std::filesystem::path& path) {
    const QByteArray bytes = model.csv();
    // The view only points into bytes, which therefore has to live until saveFile returns.
    common::saveFile(path,
                     std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

}  // namespace quorvane::app
