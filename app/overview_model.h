#pragma once

#include <QAbstractTableModel>
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "shoplog/figures.h"
#include "shoplog/overview.h"

namespace quorvane::app {

// The overview's table: one row per list entry, "Andere" when some log belongs to no listed
// character, and "Alle"; columns name, sales, the three figures, and while any row has some, the
// sales new since the last start. A row with a log that could not be read shows "nicht lesbar"
// for its sales and no figures, and "Alle" then says that it is incomplete. Sorts by value; the
// rows "Andere" and "Alle" stay at the end.
class OverviewModel : public QAbstractTableModel {
    Q_OBJECT

  public:
    enum Column { Name, Sales, Income, OrgShare, Profit, NewSales, ColumnCount };
    enum class Kind { Character, Others, All };
    // The role sorting uses: a number for the figures (qlonglong or double), the name's text;
    // none for the sales of a row that could not be read.
    static constexpr int SortRole = Qt::UserRole;
    // The income as a share of the highest character's income, 0 to 1; for the bar.
    static constexpr int BarRole = Qt::UserRole + 1;

    struct Row {
        QString name;
        Kind kind = Kind::Character;
        std::size_t sales = 0;
        // None when a number too large made the total unknown.
        std::optional<shoplog::Figures> figures;
        // Some log of the row could not be read: a character's row and "Andere" show no figures
        // then, "Alle" those of the other logs.
        bool unreadable = false;
        // The sales its logs gained since the last start.
        std::size_t newSales = 0;
    };

    explicit OverviewModel(QObject* parent = nullptr);

    // Shows these rows, given in list order, sorted as before. Where their number stays, tells
    // the view of the rows that changed alone (and of the bars, when the highest income
    // changed), and moves rows only where the sort order asks for it; otherwise resets.
    void setRows(std::vector<Row> rows);
    // The row shown at position i.
    const Row& shownRow(int i) const { return rows_[order_[static_cast<std::size_t>(i)]]; }
    // The language changed: the headers, the names of the rows "Andere" and "Alle" and the cells
    // of rows that could not be read, in the one installed now.
    void retranslate();

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    // Column -1 gives list order.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    // The shown rows whose texts in a column of numbers are the widest: those of its highest
    // and its lowest number, and "Alle"; none for the names.
    std::vector<int> widestTextRows(int column) const;

    // The table as CSV, without the new sales: ';' between fields, numbers without separators, CR
    // LF line ends, UTF-8 with a byte-order mark; rows in the order shown, a row that could not be
    // read with its cells' texts.
    QByteArray csv() const;

  private:
    // The positions of rows in the order sorted by, list order where not sorted.
    std::vector<std::size_t> sortedOrder(const std::vector<Row>& rows) const;
    // Shows the rows in order, moving the view's selection with them.
    void reorder(std::vector<std::size_t> order);
    QString text(const Row& row, int column) const;
    QVariant sortValue(const Row& row, int column) const;

    std::vector<Row> rows_;
    std::vector<std::size_t> order_;
    long double highestIncome_ = 0;
    // The column NewSales is there.
    bool showsNew_ = false;
    int sortColumn_ = -1;
    Qt::SortOrder sortOrder_ = Qt::AscendingOrder;
};

// The model's rows for sums: sums.characters[i] named entries[i] (one entry per character),
// then "Andere" when sums has such logs, then "Alle"; figures at orgTax percent, none for a row
// whose total is unknown; unreadable where a row counts a log that could not be read.
std::vector<OverviewModel::Row> overviewRows(const shoplog::Overview& sums,
                                             const QStringList& entries, int orgTax);

// The path the file system knows by a path a file dialog gives, in the system's own form:
// UTF-16 on Windows; on POSIX the system's bytes, also for a folder or file whose name is not in
// the system's encoding, which the dialog shows with a U+FFFD for each byte it could not read;
// such a name is the one entry of its folder that shows so. Throws nothing but std::bad_alloc.
std::filesystem::path fileSystemPath(const QString& path);

// Writes model.csv() to path, replacing a file there in one step. Throws common::WriteError with
// the system's reason when it cannot: a file there then keeps every byte, and none is made.
void writeCsvFile(const OverviewModel& model, const std::filesystem::path& path);

}  // namespace quorvane::app
