#pragma once

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "common/character.h"

class QPushButton;
class QTableView;

namespace quorvane::app {

class Dialogs;
class LogFollower;
class OverviewModel;

// The main window's list as the overview is told of it.
struct ListedCharacters {
    // The Prefs tree in use, which the characters' folders are relative to; its folder is empty
    // while no game folder is known.
    common::PrefsTree tree;
    // In list order.
    common::CharacterList characters;
    // What the list shows for each character, entries[i] for characters[i].
    QStringList entries;
};

// The window "Übersicht": the figures of every character folder at once (a folder the list holds
// twice is one row; one with a log that could not be read says so), following the org tax, the
// filter, the live log and the language. A window of its own beside its owner, the main window,
// which closes it when it closes. The table is named "overviewTable", its button "saveCsvButton".
class OverviewWindow : public QWidget {
    Q_OBJECT

  public:
    // Shows list at orgTax percent and follows every log below list.tree through follower while
    // it lives; questions go through dialogs.
    OverviewWindow(const ListedCharacters& list, int orgTax, LogFollower& follower,
                   Dialogs& dialogs, QWidget* owner);
    ~OverviewWindow() override;

    // The main window's list changed: its tree, its characters or their entries.
    void showList(const ListedCharacters& list);
    // The org tax changed.
    void showOrgTax(int orgTax);
    // The filter the figures follow changed; the title names it while it holds a text.
    void showFilter(const QString& filter);
    // The sales each log (by its path) gained since the last start, for the column "Neu".
    void showNewSales(std::unordered_map<std::string, std::size_t> byLog);

  signals:
    // The window is closing, in its last place.
    void closing();

  protected:
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

  private:
    void createControls();
    // Sets the title, the button's and the table's texts in the language installed.
    void retranslate();
    // Asks for a file and writes the table to it as CSV.
    void onSaveRequested();
    // Shows the rows anew from the followed logs, the list and the org tax.
    void showRows();
    // Follows the logs of list_'s tree.
    void followTree();
    // Sizes the figure columns to their widest texts and the rows to one line of text.
    void sizeToContents();
    void fitToRows();
    void placeBeside(const QWidget& owner);

    // The main window's; it may go first when the main window is destroyed.
    QPointer<LogFollower> follower_;
    Dialogs& dialogs_;
    ListedCharacters list_;
    // The list with each character folder once, a row each; and the rows of the logs of
    // ownedPaths_, learnt anew when the logs or the list change.
    ListedCharacters rows_;
    std::vector<std::string> ownedPaths_;
    std::vector<std::optional<std::size_t>> owners_;
    int orgTax_ = 0;
    QString filter_;
    std::unordered_map<std::string, std::size_t> newSales_;
    common::PrefsTree followedTree_;
    OverviewModel* model_ = nullptr;
    QTableView* table_ = nullptr;
    QPushButton* saveButton_ = nullptr;
    // Sizes the columns a little after the figures change.
    QTimer resizing_;
};

}  // namespace quorvane::app
