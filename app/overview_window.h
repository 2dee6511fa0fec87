#pragma once

#include <QAbstractTableModel>
#include <QPointer>
#include <QString>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QWidget>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "shoplog/figures.h"
#include "shoplog/overview.h"

class MainWindow;
class QPushButton;
class QTableView;

namespace quorvane::app {

class Dialogs;
class LogFollower;

// The overview's table: one row per list entry, "Andere" when some log belongs to no listed
// character, and "Alle"; columns name, sales and the three figures. Sorts by value; the rows
// "Andere" and "Alle" stay at the end.
class OverviewModel : public QAbstractTableModel {
    Q_OBJECT

  public:
    enum Column { Name, Sales, Income, OrgShare, Profit, ColumnCount };
    enum class Kind { Character, Others, All };
    // The role sorting uses: a number for the figures (qlonglong or double), the name's text.
    static constexpr int SortRole = Qt::UserRole;
    // The income as a share of the highest character's income, 0 to 1; for the bar.
    static constexpr int BarRole = Qt::UserRole + 1;

    struct Row {
        QString name;
        Kind kind = Kind::Character;
        std::size_t sales = 0;
        // None when a number too large made the total unknown.
        std::optional<shoplog::Figures> figures;
    };

    explicit OverviewModel(QObject* parent = nullptr);

    // Shows these rows, given in list order, sorted as before.
    void setRows(std::vector<Row> rows);
    // The row shown at position i.
    const Row& shownRow(int i) const { return rows_[order_[static_cast<std::size_t>(i)]]; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    // Column -1 gives list order.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    // The table as CSV: ';' between fields, numbers without separators, CR LF line ends, UTF-8
    // with a byte-order mark; rows in the order shown.
    QByteArray csv() const;

  private:
    void applySort();
    QString text(const Row& row, int column) const;
    QVariant sortValue(const Row& row, int column) const;

    std::vector<Row> rows_;
    std::vector<std::size_t> order_;
    long double highestIncome_ = 0;
    int sortColumn_ = -1;
    Qt::SortOrder sortOrder_ = Qt::AscendingOrder;
};

// Draws the income's bar behind the cell's text.
class IncomeBarDelegate : public QStyledItemDelegate {
    Q_OBJECT

  public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
};

// The window "Übersicht": the figures of every character at once, following the org tax, the
// filter and the live log. A window of its own beside the main window, which owns it and closes
// it when it closes.
class OverviewWindow : public QWidget {
    Q_OBJECT

  public:
    OverviewWindow(MainWindow& form, LogFollower& follower, Dialogs& dialogs);
    ~OverviewWindow() override;

    QTableView* table_ = nullptr;
    QPushButton* saveButton_ = nullptr;
    OverviewModel* model_ = nullptr;

    // Asks for a file and writes the table to it as CSV.
    void onSaveRequested();
    // Shows the rows anew from the logs, the list and the org tax.
    void showRows();

  private:
    // Follows the game folder the main window has now.
    void followGameFolder();
    void fitToRows();

    MainWindow& form_;
    // The main window's; it may go first when the main window is destroyed.
    QPointer<LogFollower> follower_;
    Dialogs& dialogs_;
    std::string followedDir_;
    QTimer rowsDue_;
};

}  // namespace quorvane::app
