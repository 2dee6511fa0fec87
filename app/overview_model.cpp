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

namespace quorvane::app {

namespace {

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
    const bool formula = !text.isEmpty() && QStringLiteral("=+-@\t\r").contains(text.front());
    QString field = formula ? QLatin1Char('\'') + text : text;
    if (!field.contains(QLatin1Char(';')) && !field.contains(QLatin1Char('"')) &&
        !field.contains(QLatin1Char('\n')) && !field.contains(QLatin1Char('\r'))) {
        return field;
    }
    field.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + field + QLatin1Char('"');
}

// The entry of folder (the system's bytes) shown as name, where exactly one is, or the one
// whose bytes are name's own among several; nullopt otherwise.
std::optional<std::string> entryShownAs(const std::string& folder, const QString& name) {
    const std::string own = fileNameBytes(name);
    std::optional<std::string> found;
    int matches = 0;
    for (std::string& entry : common::folderEntryNames(folder)) {
        if (entry == own) {
            return entry;
        }
        if (fileNameText(entry) == name) {
            ++matches;
            found = std::move(entry);
        }
    }
    return matches == 1 ? found : std::nullopt;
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
            return row.figures ? trimmedFigureText(figureOf(*row.figures, column)) : QString();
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
    return section >= 0 && section < ColumnCount ? texts::overviewHeaders().at(section)
                                                 : QVariant();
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
    const QStringList header = texts::csvHeader();
    for (qsizetype column = 0; column < header.size(); ++column) {
        text += (column == 0 ? QString() : QStringLiteral(";")) + csvTextField(header[column]);
    }
    text += QStringLiteral("\r\n");
    for (int i = 0; i < rowCount(); ++i) {
        const Row& row = shownRow(i);
        text += csvTextField(row.name) + QLatin1Char(';') + QString::number(row.sales);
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
        OverviewModel::Row shown{std::move(name), kind, row.sales, std::nullopt};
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
    rows.push_back(rowOf(texts::allEntry(), OverviewModel::Kind::All, sums.all));
    return rows;
}

std::filesystem::path fileSystemPath(const QString& path) {
    const QString native = QDir::toNativeSeparators(path);
    if constexpr (std::is_same_v<std::filesystem::path::value_type, wchar_t>) {
        // Windows names files in UTF-16, as the dialog does.
        return native.toStdWString();
    }
    if (!native.contains(QChar::ReplacementCharacter)) {
        return fileNameBytes(native);
    }
    // Name by name from the start, each unreadable one looked up in the folder found so far.
    std::string found;
    const QStringList names = native.split(QDir::separator());
    for (qsizetype i = 0; i < names.size(); ++i) {
        if (i > 0) {
            found += common::kPathSeparator;
        }
        const std::string folder = i == 0 ? std::string(".") : found;
        const QString& name = names[i];
        const std::optional<std::string> entry =
            name.contains(QChar::ReplacementCharacter) ? entryShownAs(folder, name) : std::nullopt;
        found += entry ? *entry : fileNameBytes(name);
    }
    return found;
}

void writeCsvFile(const OverviewModel& model, const std::filesystem::path& path) {
    const QByteArray bytes = model.csv();
    common::saveFile(path,
                     std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

}  // namespace quorvane::app
