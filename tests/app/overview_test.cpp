/*
 * Tests the overview, a table of sales and figures per character, from the log files on disk to
 * the cells, the sort order, the CSV file and the screen reader's texts. The window tests write a
 * game folder and settings first, start the main window, open the overview through its menu
 * command and compare rows as text. Changes to a log on disk take time to reach the table, so
 * tests of them wait with a deadline. Dialogs are scripted: a pick is queued before the save
 * button is clicked, and errors are collected for comparison. Two tests fill the model directly.
 */
#ifdef __linux__
#include <sys/mount.h>
#endif

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <ostream>
#include <set>
#include <string>

#include "app/filter_edit.h"
#include "app/overview_model.h"
#include "app/overview_window.h"
#include "app/text_codec.h"
#include "shoplog/figures.h"
#include "tests/app/window_fixture.h"
#include "tests/support/case_name.h"
#include "tests/support/full_disk_test.h"
#include "tests/support/mounts.h"

namespace quorvane::testing {
namespace {

using app::OverviewModel;
using app::OverviewWindow;

#ifndef _WIN32
// The names in folder.
std::set<std::string> entriesOf(const std::filesystem::path& folder) {
    // A set, so a comparison does not depend on the order in which the directory iterator gives
    // the names, which the standard leaves open. Subfolders count by name and are not entered.
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

// True when file starts as the overview's CSV file does.
bool isOverviewCsv(const std::filesystem::path& file) {
    // The UTF-8 byte order mark followed by the first header cell; an empty or cut-off file
    // shorter than that gives false.
    return readFileBytes(file).starts_with(
        "\xEF\xBB\xBF"
        "Charakter;");
}
#endif

#ifdef __linux__
// Runs in a child process: the overview saves over a CSV file on a small full file system, and
// to a new file there. Reports every difference from the expected on stderr.
int saveOnFullDisk() {
    // The small file system is mounted on the first folder alone. Settings and game data lie
    // outside it, so filling the disk does not take away the space they need.
    TempDir disk;
    TempDir settingsFolder;
    TempDir game;
    // A failed mount ends the child with a code of its own before any expectation is made, so a
    // machine that allows no mount does not look like a failed save.
    if (!mountSmallFileSystem(disk.path())) {
        return kNoSmallFileSystem;
    }
    ChildExpectations expect;
    game.writeFile("Prefs/Acc/Alpha/prefs.xml", "");
    game.writeFile("Prefs/Acc/Alpha/Playershoplog.html", "5 credits: Robot Junk\r\n");
    settingsFolder.writeFile("QuorvaneCfg.ini", storedSettings(game.folder()));
    const std::string oldBytes =
        "\xEF\xBB\xBF"
        "Charakter;Verk\xC3\xA4ufe\r\nAlt;1\r\n";
    // Written before the filler, while there is still room. Its bytes differ from those of a fresh
    // overview, so an overwrite would show.
    const std::filesystem::path old = disk.writeFile("Übersicht.csv", oldBytes);
    expect(fillUp(disk.path() / "filler"), "the file system did not fill up");
    {
        ScriptedDialogs dialogs;
        app::Translations translations{QStringList()};
        MainWindow form(settingsFolder.folder(), dialogs, translations);
        form.show();
        // The rows depend on the characters found, so the search has to end before the overview is
        // opened.
        expect(charactersSearched(form), "the characters' search did not end");
        trigger(form, "overviewAction");
        auto* overview = form.findChild<OverviewWindow*>(QStringLiteral("overviewWindow"));
        expect(overview != nullptr, "no overview");
        if (overview != nullptr) {
            // First an existing file, then a new name. Each pick is queued just before the click
            // that uses it, and both saves have to fail, which gives two errors in this order.
            for (const std::filesystem::path& file : {old, disk.path() / "neu.csv"}) {
                dialogs.queuePick(QString::fromStdString(file.string()));
                QTest::mouseClick(&child<QPushButton>(*overview, "saveCsvButton"), Qt::LeftButton);
            }
        }
        // The reason is spelled out in English here and not taken from strerror(), so the child
        // has to run with English system messages.
        QStringList expected;
        for (const char* name : {"Übersicht.csv", "neu.csv"}) {
            expected << "Unable to write to " +
                            QString::fromStdString((disk.path() / name).string()) +
                            ". No space left on device.";
        }
        expect(dialogs.errors() == expected,
               "errors shown: " + dialogs.errors().join(QStringLiteral(" | ")).toStdString());
    }
    // Read after the block above has destroyed the window, so a write made on closing would be
    // noticed too.
    expect(readFileBytes(old) == oldBytes, "the old file changed");
    // Neither neu.csv nor a temporary may be left: even a file of no bytes would add a name to the
    // set.
    expect(entriesOf(disk.path()) == std::set<std::string>{"Übersicht.csv", "filler"},
           "the full disk holds more than the old file and the filler");
    ::umount2(disk.path().c_str(), MNT_DETACH);
    return expect.exitCode();
}
#endif  // __linux__

// The model's rows in the order shown, each cell's text joined by " | ".
QStringList rowsOf(const QAbstractItemModel& model) {
    QStringList lines;
    for (int row = 0; row < model.rowCount(); ++row) {
        QStringList cells;
        for (int column = 0; column < model.columnCount(); ++column) {
            // No role is given, so data() is asked for Qt::DisplayRole: numbers come grouped and
            // with their unit, as in "1.010 Credits", and an empty cell leaves nothing between its
            // separators.
            cells << model.data(model.index(row, column)).toString();
        }
        lines << cells.join(QStringLiteral(" | "));
    }
    return lines;
}

// A game folder of two listed characters, a Char0 and an account the list does not know, with
// German digit grouping.
class OverviewTest : public WindowTest {
  protected:
    void SetUp() override {
        // Alpha has 9 + 1 credits here and 1000 in the nested log, 1010 from 3 sales; the line
        // without a price counts as none. Beta has 10 from 1 sale. Char0's 20 and Char7's 300 make
        // the 320 of "Andere", and "Alle" comes to 1340 from 6 sales. Many expected rows below
        // rest on these sums, so changing a log here changes them too.
        addCharacter("Acc", "Alpha",
                     "<div indent=wrapped>9 credits: Robot Junk</div>\r\n"
                     "<div indent=wrapped>1 credits: Nano Crystal</div>\r\n"
                     "no sale here\r\n");
        game.writeFile("Prefs/Acc/Alpha/Chat/Playershoplog.html", "1000 credits: nested\r\n");
        addCharacter("Acc", "Beta", "<div indent=wrapped>10 credits: Nano Crystal</div>\r\n");
        addCharacter("Acc", "Char0", "<div indent=wrapped>20 credits: zero</div>\r\n");
        game.writeFile("Prefs/Gone/Char7/Playershoplog.html", "300 credits: unlisted\r\n");
        // Orgsteuer=10 takes a tenth of the income: 1010 gives 101 and leaves 909. In [Char1] the
        // third field is the name shown, so Alpha appears as "Mirela"; in [Char2] it is empty, so
        // Beta goes by its own name.
        writeSettings(
            storedSettings(gameDir(),
                           "Orgsteuer=10\r\n[Charcount]\r\nChars=2\r\n[Char1]\r\nChars=Alpha,Acc,"
                           "Mirela\r\n[Char2]\r\nChars=Beta,Acc,\r\n"));
    }

    // Opens the overview as its command does; null when the command shows none.
    static OverviewWindow* open(const MainWindow& form) {
        trigger(form, "overviewAction");
        return overviewOf(form);
    }

    // The overview while it is open; null otherwise.
    static OverviewWindow* overviewOf(const MainWindow& form) {
        // Found as a child of the main window by its object name, so a change of that name breaks
        // these tests. The caller does not own the pointer and must not use it once the form is
        // gone.
        return form.findChild<OverviewWindow*>(QStringLiteral("overviewWindow"));
    }

    static QTableView& table(const OverviewWindow& overview) {
        return child<QTableView>(overview, "overviewTable");
    }

    // Taken from the view and not built by the test: row numbers are those on the screen, and they
    // change with the sort.
    static QAbstractItemModel& model(const OverviewWindow& overview) {
        return *table(overview).model();
    }

    static QPushButton& saveButton(const OverviewWindow& overview) {
        return child<QPushButton>(overview, "saveCsvButton");
    }

    // The table as shown, row by row, each cell's text joined by " | ".
    static QStringList rows(const OverviewWindow& overview) {
        return rowsOf(OverviewTest::model(overview));
    }

    static QStringList names(const OverviewWindow& overview) {
        QStringList shown;
        // The local named model hides the member function of the same name, so the call needs the
        // class name in front.
        const QAbstractItemModel& model = OverviewTest::model(overview);
        for (int row = 0; row < model.rowCount(); ++row) {
            shown << model.data(model.index(row, 0)).toString();
        }
        return shown;
    }

    // A member, so it is built before SetUp runs and lasts until the test object is destroyed;
    // texts with grouping dots such as "1.010 Credits" depend on it.
    const GermanDigits digits;
};

TEST_F(OverviewTest, MenuCommandOpensOneOverviewBesideTheWindowThatClosesWithIt) {
    auto form = start();
    ASSERT_NE(open(*form), nullptr);
    OverviewWindow& overview = *overviewOf(*form);
    EXPECT_EQ(overview.windowTitle(), QStringLiteral("Übersicht"));
    EXPECT_TRUE(overview.isVisible());
    EXPECT_TRUE(overview.isWindow());
    EXPECT_EQ(overview.windowModality(), Qt::NonModal);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    // The main window still takes clicks.
    click(*form, 1);
    // Entries count from 0: Mirela, Beta, "Alle". Entry 1 is therefore Beta, whose log holds this
    // one line.
    EXPECT_EQ(shownLines(*form), QStringList{"10 credits: Nano Crystal"});

    // A second command while the overview is open must lead to the first one again: the same
    // address, and still one child of that type.
    trigger(*form, "overviewAction");
    EXPECT_EQ(overviewOf(*form), &overview);
    EXPECT_EQ(form->findChildren<OverviewWindow*>().size(), 1);

    // Closing the main window ends the program's event loop, as closing its last window does.
    const QPointer<OverviewWindow> kept(&overview);
    // Queued, because exec() has to be running when the window closes; a close before it would
    // have no loop to end.
    QTimer::singleShot(0, form.get(), [&] { close(*form); });
    QTimer deadline;
    // If the loop does not end by itself, this ends it with 1, so the test fails at the comparison
    // with 0 instead of hanging.
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, [] { QApplication::exit(1); });
    deadline.start(kDeadlineMs);
    EXPECT_EQ(QApplication::exec(), 0);
    // Either outcome will do: the overview deleted along with its window, which clears the
    // QPointer, or still there but hidden.
    EXPECT_TRUE(kept.isNull() || !kept->isVisible());
}

TEST_F(OverviewTest, RowsShowEveryEntryTheOtherLogsAndAllWithTheFiguresOfTheMainWindow) {
    auto form = start();
    ASSERT_NE(open(*form), nullptr);
    OverviewWindow& overview = *overviewOf(*form);
    // Without a sort the rows come in the order of the list, then "Andere", then "Alle", whose 6
    // sales are 3 + 1 + 2.
    EXPECT_EQ(rows(overview), (QStringList{
                                  "Mirela | 3 | 1.010 Credits | 101 Credits | 909 Credits",
                                  "Beta | 1 | 10 Credits | 1 Credits | 9 Credits",
                                  "Andere | 2 | 320 Credits | 32 Credits | 288 Credits",
                                  "Alle | 6 | 1.340 Credits | 134 Credits | 1.206 Credits",
                              }));
    const QStringList headers = [&] {
        QStringList titles;
        for (int column = 0; column < model(overview).columnCount(); ++column) {
            titles << model(overview).headerData(column, Qt::Horizontal).toString();
        }
        return titles;
    }();
    EXPECT_EQ(headers, (QStringList{"Charakter", "Verkäufe", "Einnahmen", "An die Org", "Gewinn"}));

    // Entry 2 is "Alle". Its figures in the main window must equal the overview's last row, so
    // both sums have to cover the same logs, unlisted ones included.
    click(*form, 2);
    EXPECT_EQ(figures(*form), (QStringList{"1.340 Credits", "134 Credits", "1.206 Credits"}));
}

TEST_F(OverviewTest, AndereRowIsThereOnlyWhenSomeLogBelongsToNoListedCharacter) {
    // These two logs are the whole of "Andere", and they go before the start. An "Andere" whose
    // logs exist but have no line matching the filter is another case: it keeps its row and shows
    // zeros.
    std::filesystem::remove(game.path() / "Prefs/Acc/Char0/Playershoplog.html");
    std::filesystem::remove(game.path() / "Prefs/Gone/Char7/Playershoplog.html");
    auto form = start();
    ASSERT_NE(open(*form), nullptr);
    EXPECT_EQ(names(*overviewOf(*form)), (QStringList{"Mirela", "Beta", "Alle"}));
}

TEST_F(OverviewTest, SortsEveryColumnByValueWithAndereAndAlleLast) {
    auto form = start();
    ASSERT_NE(open(*form), nullptr);
    OverviewWindow& overview = *overviewOf(*form);
    QTableView& table = OverviewTest::table(overview);
    // As text "9 Credits" would come after "10 Credits" and "1.010 Credits".
    table.sortByColumn(OverviewModel::Income, Qt::AscendingOrder);
    EXPECT_EQ(names(overview), (QStringList{"Beta", "Mirela", "Andere", "Alle"}));
    // By value alone "Alle" with 1340 would come first and "Andere" with 320 would come before
    // Beta with 10. The two stay at the end in both directions.
    table.sortByColumn(OverviewModel::Income, Qt::DescendingOrder);
    EXPECT_EQ(names(overview), (QStringList{"Mirela", "Beta", "Andere", "Alle"}));
    table.sortByColumn(OverviewModel::Sales, Qt::AscendingOrder);
    EXPECT_EQ(names(overview), (QStringList{"Beta", "Mirela", "Andere", "Alle"}));
    // By the alphabet alone "Alle" and "Andere" would both come before "Beta".
    table.sortByColumn(OverviewModel::Name, Qt::AscendingOrder);
    EXPECT_EQ(names(overview), (QStringList{"Beta", "Mirela", "Andere", "Alle"}));
    table.sortByColumn(OverviewModel::Profit, Qt::DescendingOrder);
    EXPECT_EQ(names(overview), (QStringList{"Mirela", "Beta", "Andere", "Alle"}));

    const QAbstractItemModel& cells = model(overview);
    const auto cell = [&](int row, int column, int role) {
        return cells.data(cells.index(row, column), role);
    };
    // Row 0 is Mirela after the last sort. SortRole gives the plain number behind the text "1.010
    // Credits", without grouping or unit.
    EXPECT_EQ(cell(0, OverviewModel::Income, OverviewModel::SortRole).toDouble(), 1010.0);
    EXPECT_EQ(cell(0, OverviewModel::Sales, OverviewModel::SortRole).toULongLong(), 3u);
    // The best earner's bar is the longest; "Alle" has none.
    EXPECT_EQ(cell(0, OverviewModel::Income, OverviewModel::BarRole).toDouble(), 1.0);
    // A bar is the row's income divided by that of the best earner: 10 / 1010 for Beta, about
    // 0.0099. The tolerance allows for the rounding of the division.
    EXPECT_NEAR(cell(1, OverviewModel::Income, OverviewModel::BarRole).toDouble(), 10.0 / 1010.0,
                1e-9);
    EXPECT_FALSE(cell(3, OverviewModel::Income, OverviewModel::BarRole).isValid());

    // The sort stays when the figures change.
    typeOrgTax(*form, 50);
    EXPECT_EQ(names(overview), (QStringList{"Mirela", "Beta", "Andere", "Alle"}));
}

TEST_F(OverviewTest, FollowsTheOrgTaxTheFilterTheLiveLogAndTheList) {
    auto form = start();
    ASSERT_NE(open(*form), nullptr);
    OverviewWindow& overview = *overviewOf(*form);
    typeOrgTax(*form, 50);
    EXPECT_EQ(rows(overview).front(),
              QStringLiteral("Mirela | 3 | 1.010 Credits | 505 Credits | 505 Credits"));

    retype(filterEdit(*form), QStringLiteral("nano"));
    // Tax and profit are rounded for display one by one: half of 1 credit is 0.5 for each and
    // shows as 1 twice, and 11 gives 5.5 and 5.5, shown as 6 and 6. The parts shown can thus add
    // up to more than the income. "Andere" has no match but keeps its row.
    EXPECT_EQ(rows(overview), (QStringList{
                                  "Mirela | 1 | 1 Credits | 1 Credits | 1 Credits",
                                  "Beta | 1 | 10 Credits | 5 Credits | 5 Credits",
                                  "Andere | 0 | 0 Credits | 0 Credits | 0 Credits",
                                  "Alle | 2 | 11 Credits | 6 Credits | 6 Credits",
                              }));

    // The new line holds "Nano Crystal", so it passes the filter still set, and Beta goes from 10
    // to 100. "Alle" then has 1 + 100 = 101, and half of that, 50.5, shows as 51.
    game.appendFile("Prefs/Acc/Beta/Playershoplog.html",
                    "<div indent=wrapped>90 credits: Nano Crystal</div>\r\n");
    // qWaitFor() keeps the event loop running until the row matches or the deadline passes; a
    // plain comparison right after the append could come before the change is noticed.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return rows(overview)[1] == "Beta | 2 | 100 Credits | 50 Credits | 50 Credits"; },
        kDeadlineMs))
        << rows(overview)[1].toStdString();
    EXPECT_EQ(rows(overview).back(),
              QStringLiteral("Alle | 3 | 101 Credits | 51 Credits | 51 Credits"));

    // The new name has to reach the first column while the overview is open, with the row staying
    // in its place.
    rename(*form, 1, QStringLiteral("Bärbel"));
    EXPECT_EQ(names(overview)[1], QStringLiteral("Bärbel"));
}

TEST_F(OverviewTest, LiveChangeToOneLogChangesOnlyItsRowAndAlle) {
    auto form = start();
    ASSERT_NE(open(*form), nullptr);
    OverviewWindow& overview = *overviewOf(*form);
    const QAbstractItemModel& cells = model(overview);
    // The spies are set up after the overview is filled and before the log grows, so they record
    // the signals of the live change and not those of the first fill.
    QSignalSpy changed(&cells, &QAbstractItemModel::dataChanged);
    QSignalSpy reset(&cells, &QAbstractItemModel::modelReset);
    QSignalSpy moved(&cells, &QAbstractItemModel::layoutChanged);

    game.appendFile("Prefs/Acc/Beta/Playershoplog.html",
                    "<div indent=wrapped>90 credits: Nano Crystal</div>\r\n");
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return rows(overview)[1] == "Beta | 2 | 100 Credits | 10 Credits | 90 Credits"; },
        kDeadlineMs))
        << rows(overview)[1].toStdString();

    // Each signal as "first row-last row, first column-last column".
    QStringList ranges;
    // The first two arguments of dataChanged are the top left and the bottom right index of the
    // changed block.
    for (const QList<QVariant>& signal : changed) {
        const auto from = signal.at(0).toModelIndex();
        const auto to = signal.at(1).toModelIndex();
        ranges << QStringLiteral("%1-%2,%3-%4")
                      .arg(from.row())
                      .arg(to.row())
                      .arg(from.column())
                      .arg(to.column());
    }
    // Row 1 is Beta and row 3 is "Alle", with all five columns each. Mirela and "Andere" must give
    // no signal, so a single range over rows 1 to 3 would fail as well.
    EXPECT_EQ(ranges, (QStringList{"1-1,0-4", "3-3,0-4"}));
    // A reset would make the view drop its selection, so a change to one log must not be passed on
    // that way.
    EXPECT_EQ(reset.count(), 0);
    EXPECT_EQ(moved.count(), 0);
    EXPECT_EQ(rows(overview).back(),
              QStringLiteral("Alle | 7 | 1.430 Credits | 143 Credits | 1.287 Credits"));
}

TEST_F(OverviewTest, LiveChangeMovesItsRowInTheSortOrderWithItsSelectionAndRescalesTheBars) {
    auto form = start();
    ASSERT_NE(open(*form), nullptr);
    OverviewWindow& overview = *overviewOf(*form);
    QTableView& table = OverviewTest::table(overview);
    table.sortByColumn(OverviewModel::Income, Qt::DescendingOrder);
    // Row 1 is Beta, selected before the change so that the test can follow the selection to the
    // row's new place.
    table.selectRow(1);
    ASSERT_EQ(names(overview), (QStringList{"Mirela", "Beta", "Andere", "Alle"}));

    // Takes Beta from 10 to 2010 credits, past Mirela's 1010.
    game.appendFile("Prefs/Acc/Beta/Playershoplog.html",
                    "<div indent=wrapped>2000 credits: Nano Crystal</div>\r\n");
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return names(overview) == QStringList{"Beta", "Mirela", "Andere", "Alle"};
        },
        kDeadlineMs))
        << names(overview).join(' ').toStdString();
    const QAbstractItemModel& cells = model(overview);
    const auto bar = [&](int row) {
        return cells.data(cells.index(row, OverviewModel::Income), OverviewModel::BarRole);
    };
    EXPECT_EQ(bar(0).toDouble(), 1.0);
    // The longest bar now stands for 2010, so Mirela's shrinks from 1 to 1010 / 2010, about 0.50,
    // though the figures in that row did not change. A model that refreshed Beta's row alone would
    // leave the old length.
    EXPECT_NEAR(bar(1).toDouble(), 1010.0 / 2010.0, 1e-9);
    EXPECT_NEAR(bar(2).toDouble(), 320.0 / 2010.0, 1e-9);
    EXPECT_FALSE(bar(3).isValid());
    // The selection belongs to the character and not to the row number: Beta was selected at row 1
    // and must now be found at row 0.
    const QModelIndexList selected = table.selectionModel()->selectedRows();
    ASSERT_EQ(selected.size(), 1);
    EXPECT_EQ(selected.front().row(), 0);
}

TEST_F(OverviewTest, SaveWritesTheTableAsShownAsSemicolonSeparatedUtf8) {
    auto form = start();
    ASSERT_NE(open(*form), nullptr);
    OverviewWindow& overview = *overviewOf(*form);
    // A sort unlike the order of the list, so that the file can be seen to follow the table: Beta
    // now comes before Mirela.
    table(overview).sortByColumn(OverviewModel::Income, Qt::AscendingOrder);
    const std::filesystem::path file = settingsFolder.path() / "Übersicht.csv";
    // Queued before the click, since the click runs the whole save, dialog included, before it
    // returns.
    dialogs.queuePick(QString::fromStdString(file.string()));
    QTest::mouseClick(&saveButton(overview), Qt::LeftButton);

    ASSERT_EQ(dialogs.saveRequests().size(), 1u);
    EXPECT_EQ(dialogs.saveRequests().front().defaultSuffix, QStringLiteral("csv"));
    // The file holds bare numbers, 1010 where the table shows "1.010 Credits", and \r\n ends each
    // line, the last one too.
    EXPECT_EQ(readFileBytes(file),
              "\xEF\xBB\xBF"
              "Charakter;Verk\xC3\xA4ufe;Einnahmen;An die Org;Gewinn\r\n"
              "Beta;1;10;1;9\r\n"
              "Mirela;3;1010;101;909\r\n"
              "Andere;2;320;32;288\r\n"
              "Alle;6;1340;134;1206\r\n");
    EXPECT_TRUE(dialogs.errors().empty());

    // A cancelled dialog writes nothing.
    std::filesystem::remove(file);
    // Nothing is queued this time, which the scripted dialog answers as a cancel. The file of the
    // first save is removed beforehand, so a new one would be noticed.
    QTest::mouseClick(&saveButton(overview), Qt::LeftButton);
    EXPECT_FALSE(std::filesystem::exists(file));
}

TEST_F(OverviewTest, NamesWithTheSeparatorOrQuotesAreQuotedInTheFile) {
    // The name shown is the third field of Chars and holds both the separator and quotes. No
    // Orgsteuer is written here, so the expected row has 0 for the org and the whole 1010 as
    // profit.
    writeSettings(storedSettings(gameDir(),
                                 "[Charcount]\r\nChars=1\r\n[Char1]\r\nChars=Alpha,Acc,"
                                 "Ab;\"C\"\r\n"));
    auto form = start();
    ASSERT_NE(open(*form), nullptr);
    OverviewWindow& overview = *overviewOf(*form);
    const std::filesystem::path file = settingsFolder.path() / "out.csv";
    dialogs.queuePick(QString::fromStdString(file.string()));
    QTest::mouseClick(&saveButton(overview), Qt::LeftButton);
    const std::string bytes = readFileBytes(file);
    // The field is put in quotes for its semicolon, and each quote inside is doubled: Ab;"C"
    // becomes "Ab;""C""". The \r\n in front ties the match to the start of a line.
    EXPECT_NE(bytes.find("\r\n\"Ab;\"\"C\"\"\";3;1010;0;1010\r\n"), std::string::npos) << bytes;
}

// A text cell that starts as a formula, the text the file holds for it: a leading "'" keeps a
// spreadsheet program from running it.
struct FormulaCase {
    // The character's name as the model gets it, without any escaping.
    const char* name;
    // The same name as the first cell of its CSV line, quoting included.
    const char* field;
};

// The leading quote goes in before =, -, +, @, a tab and a carriage return, and just at the start:
// Mira=Gold-1 stays as it is, and 'Zitat gets no second one. Putting the field in double quotes is
// a separate step: the first case needs it for its semicolon and quotes, the one with \r for the
// carriage return, while a tab does not call for it.
const FormulaCase kFormulaCases[] = {
    {"=HYPERLINK(\"http://x.invalid\";\"Klick\")",
     "\"'=HYPERLINK(\"\"http://x.invalid\"\";\"\"Klick\"\")\""},
    {"-2+3", "'-2+3"},
    {"+1", "'+1"},
    {"@SUM(1+1)*cmd|' -C calc'!A0", "'@SUM(1+1)*cmd|' -C calc'!A0"},
    {"\tTab", "'\tTab"},
    {"\rReturn", "\"'\rReturn\""},
    {"Mira=Gold-1", "Mira=Gold-1"},
    {"'Zitat", "'Zitat"},
};

TEST(OverviewCsv, TextThatAFormulaWouldStartWithGetsALeadingQuoteAndNumbersStayNumbers) {
    std::vector<OverviewModel::Row> rows;
    for (const FormulaCase& entry : kFormulaCases) {
        // One sale of 5 credits at no tax gives the figures 5, 0 and 5 for each case, so these
        // lines differ in the name alone.
        rows.push_back({QString::fromUtf8(entry.name), OverviewModel::Kind::Character, 1,
                        shoplog::computeFigures(5, 0)});
    }
    // A negative number starts with a minus as well but must stay -5, so that a spreadsheet still
    // reads it as a number: the rule is for text cells.
    rows.push_back({QStringLiteral("Minus"), OverviewModel::Kind::Character, 2,
                    shoplog::computeFigures(-5, 0)});
    // With no figures the last three cells stay empty, but their separators are still written:
    // Alle;10;;;
    rows.push_back({QStringLiteral("Alle"), OverviewModel::Kind::All, 10, std::nullopt});
    OverviewModel model;
    model.setRows(std::move(rows));
    const QByteArray csv = model.csv();
    // Cuts off the header line with its byte order mark. Splitting at \n alone leaves the \r at
    // the end of each line, which the expected texts include, and keeps the name with a \r inside
    // in one piece.
    QList<QByteArray> lines = csv.mid(csv.indexOf("\r\n") + 2).split('\n');
    // The 3 are the "Minus" line, the "Alle" line and the empty piece after the last line end;
    // with 8 cases that makes 11. An ASSERT, since the indexing below would run past the end of a
    // shorter list.
    ASSERT_EQ(lines.size(), static_cast<qsizetype>(std::size(kFormulaCases)) + 3);
    for (std::size_t i = 0; i < std::size(kFormulaCases); ++i) {
        EXPECT_EQ(lines[static_cast<qsizetype>(i)].toStdString(),
                  std::string(kFormulaCases[i].field) + ";1;5;0;5\r");
    }
    EXPECT_EQ(lines[std::size(kFormulaCases)].toStdString(), "Minus;2;-5;0;-5\r");
    EXPECT_EQ(lines[std::size(kFormulaCases) + 1].toStdString(), "Alle;10;;;\r");
}

TEST(OverviewModelRows, ARowWithALogThatCouldNotBeReadShowsAWordAndAlleSaysItIsIncomplete) {
    shoplog::Overview sums;
    // The last number counts the logs that could not be read. Beta still has 2 sales and 50
    // credits from what was read, yet its row must show none of it, while the total of 5 and 150
    // keeps them.
    sums.characters = {{3, 100, std::nullopt, 0}, {2, 50, std::nullopt, 1}};
    sums.all = {5, 150, std::nullopt, 1};
    OverviewModel model;
    model.setRows(app::overviewRows(sums, {"Alpha", "Beta"}, 10));
    EXPECT_EQ(rowsOf(model),
              (QStringList{
                  "Alpha | 3 | 100 Credits | 10 Credits | 90 Credits",
                  "Beta | nicht lesbar |  |  | ",
                  "Alle (unvollständig) | 5 | 150 Credits | 15 Credits | 135 Credits",
              }));
    EXPECT_EQ(model.csv().toStdString(),
              "\xEF\xBB\xBF"
              "Charakter;Verk\xC3\xA4ufe;Einnahmen;An die Org;Gewinn\r\n"
              "Alpha;3;100;10;90\r\n"
              "Beta;nicht lesbar;;;\r\n"
              "Alle (unvollst\xC3\xA4ndig);5;150;15;135\r\n");
    // Invalid rather than 0, so that an unread row cannot pass for one with no sales.
    EXPECT_FALSE(
        model.data(model.index(1, OverviewModel::Sales), OverviewModel::SortRole).isValid());
    EXPECT_FALSE(
        model.data(model.index(1, OverviewModel::Income), OverviewModel::BarRole).isValid());
    // The row with the word comes first, before the one-digit counts of rows 2 and 0: a column
    // sized for the numbers alone would cut the word off.
    EXPECT_EQ(model.widestTextRows(OverviewModel::Sales), (std::vector<int>{1, 2, 0}));

    // Below every number, whichever way a number column is sorted.
    const auto names = [&model] {
        QStringList shownNames;
        for (int row = 0; row < model.rowCount(); ++row) {
            shownNames << model.data(model.index(row, OverviewModel::Name)).toString();
        }
        return shownNames.join(u'|');
    };
    // Both directions are needed: Beta second when descending and first when ascending shows that
    // it ranks below Alpha and is not just kept at one end as "Alle" is.
    for (const int column : {int{OverviewModel::Sales}, int{OverviewModel::Profit}}) {
        model.sort(column, Qt::DescendingOrder);
        EXPECT_EQ(names(), QStringLiteral("Alpha|Beta|Alle (unvollständig)")) << column;
        model.sort(column, Qt::AscendingOrder);
        EXPECT_EQ(names(), QStringLiteral("Beta|Alpha|Alle (unvollständig)")) << column;
    }

    // Read again: the figures, and "Alle" whole.
    sums.characters[1].unreadable = 0;
    // Both counts have to go back to 0: Beta's brings its figures back, and the one of the total
    // takes the addition off "Alle".
    sums.all.unreadable = 0;
    // -1 takes the sort away. With Profit ascending still set, Beta's 45 would come before Alpha's
    // 90, and the rows would not be in the order expected below.
    model.sort(-1);
    model.setRows(app::overviewRows(sums, {"Alpha", "Beta"}, 10));
    EXPECT_EQ(rowsOf(model), (QStringList{
                                 "Alpha | 3 | 100 Credits | 10 Credits | 90 Credits",
                                 "Beta | 2 | 50 Credits | 5 Credits | 45 Credits",
                                 "Alle | 5 | 150 Credits | 15 Credits | 135 Credits",
                             }));
}

TEST_F(OverviewTest, SaveThatFailsOrRunsOutOfMemoryShowsTheSystemsReasonAndTheOverviewGoesOn) {
    auto form = start();
    ASSERT_NE(open(*form), nullptr);
    OverviewWindow& overview = *overviewOf(*form);
    // The folder "missing" does not exist, so the system's answer is ENOENT; the save must not
    // create the folder either.
    const std::string file = (settingsFolder.path() / "missing" / "x.csv").string();
    dialogs.queuePick(QString::fromStdString(file));
    QTest::mouseClick(&saveButton(overview), Qt::LeftButton);
    // The reason is the system's, in its language.
    EXPECT_EQ(dialogs.errors(),
              QStringList{"Unable to write to " + QString::fromStdString(file) + ". " +
                          QString::fromLocal8Bit(std::strerror(ENOENT)) + "."});
    EXPECT_FALSE(std::filesystem::exists(settingsFolder.path() / "missing"));

    // Out of memory in the dialog's step is told as the system's reason, and the overview goes on.
    dialogs.clearShown();
    dialogs.queueOutOfMemory();
    QTest::mouseClick(&saveButton(overview), Qt::LeftButton);
    // This message names no path, unlike the one above: the memory ran out in the dialog's step,
    // before a file was chosen.
    EXPECT_EQ(dialogs.errors(), QStringList{QString::fromLocal8Bit(std::strerror(ENOMEM)) + "."});
    EXPECT_TRUE(overview.isVisible());
}

TEST_F(OverviewTest, SaveOverAReadOnlyFileOrToAFolderNamedWithASeparatorIsRefusedSayingWhy) {
    // In the system's separators, as the dialog gives a path and the box names it.
    const std::filesystem::path old =
        std::filesystem::path(settingsFolder.writeFile("csv/alt.csv", "old")).make_preferred();
    // Read-only for its owner too, while the folder stays writable. On POSIX systems a rename over
    // the file would still succeed, so the refusal has to come from a look at the file's own
    // permissions.
    std::filesystem::permissions(old, std::filesystem::perms::owner_read);
    auto form = start();
    ASSERT_NE(open(*form), nullptr);
    OverviewWindow& overview = *overviewOf(*form);
    // The separator at the end makes the picked path name the folder itself and not a file in it,
    // and the expected reason is then EISDIR.
    const QString folder =
        QString::fromStdString((settingsFolder.path() / "csv").string() + testing::nativePath("/"));
    {
        // As any user meets it: root's right to write any file set aside on this thread.
        const testing::WithoutFileOverrides asUser;
        // Queued and used one at a time, so the errors come in the order expected below: the
        // read-only file, then the folder.
        dialogs.queuePick(QString::fromStdString(old.string()));
        QTest::mouseClick(&saveButton(overview), Qt::LeftButton);
        dialogs.queuePick(folder);
        QTest::mouseClick(&saveButton(overview), Qt::LeftButton);
    }
    EXPECT_EQ(dialogs.errors(),
              (QStringList{"Unable to write to " + QString::fromStdString(old.string()) +
                               ". The file is read-only.",
                           "Unable to write to " + folder + ". " +
                               QString::fromLocal8Bit(std::strerror(EISDIR)) + "."}));
    EXPECT_EQ(readFileBytes(old), "old");
    // No temporary beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(old.parent_path()),
                            std::filesystem::directory_iterator()),
              1);
    EXPECT_TRUE(overview.isVisible());
}

#ifndef _WIN32
// Names are in the ANSI code page on Windows, and any byte is a character there.
TEST_F(OverviewTest, SavesIntoAFolderAndOverAFileWhoseNamesAreNotUtf8) {
    // The bytes \xE4 and \xFC are not valid UTF-8 where they stand, so these names cannot pass
    // through a QString decoded as UTF-8 and come back unchanged.
    const std::filesystem::path folder = settingsFolder.makeFolder("Ordner\xE4");
    const std::filesystem::path old = settingsFolder.writeFile("Ordner\xE4/alt\xFC.csv", "old");
    auto form = start();
    ASSERT_NE(open(*form), nullptr);
    OverviewWindow& overview = *overviewOf(*form);
    for (const std::filesystem::path& file : {old, folder / "neu.csv"}) {
        // As the file dialog shows such a path: each byte that is not UTF-8 a U+FFFD.
        dialogs.queuePick(app::fileNameText(file.string()));
        // The picked text no longer holds the original byte, so the save has to get from the text
        // back to the entry on disk. A file or folder made under the literal text would show up as
        // an extra name in the lists below.
        QTest::mouseClick(&saveButton(overview), Qt::LeftButton);
        EXPECT_EQ(readFileBytes(file).rfind("\xEF\xBB\xBF"
                                            "Charakter;",
                                            0),
                  0u)
            << file;
    }
    EXPECT_TRUE(dialogs.errors().empty()) << dialogs.errors().join(' ').toStdString();
    // No second folder with a U+FFFD in its name may have appeared beside the real one, and no
    // temporary either.
    EXPECT_EQ(entriesOf(settingsFolder.path()),
              (std::set<std::string>{"Ordner\xE4", "QuorvaneCfg.ini"}));
    EXPECT_EQ(entriesOf(folder), (std::set<std::string>{"alt\xFC.csv", "neu.csv"}));

    // Two folders the dialog shows alike: neither is guessed at.
    const std::filesystem::path twin = settingsFolder.makeFolder("Ordner\xF6");
    // Ordner\xE4 and Ordner\xF6 both read as Ordner followed by U+FFFD, so the pick fits two
    // folders. The save must give one error, leave the new folder empty and the earlier neu.csv in
    // place.
    dialogs.queuePick(app::fileNameText((twin / "neu.csv").string()));
    QTest::mouseClick(&saveButton(overview), Qt::LeftButton);
    EXPECT_EQ(dialogs.errors().size(), 1);
    EXPECT_TRUE(std::filesystem::is_empty(twin));
    EXPECT_TRUE(isOverviewCsv(folder / "neu.csv"));
}
#endif

// The old file and a new one on a full disk: one error each, and the disk as it was.
TEST(OverviewFullDiskDeathTest, SaveOnAFullDiskTellsWhyAndLeavesTheOldFileByteForByte) {
#ifdef __linux__
    expectAsExpectedOnAFullDisk(saveOnFullDisk);
#else
    GTEST_SKIP() << "the full disk is a mount, which Windows lacks";
#endif
}

TEST_F(OverviewTest, ScreenReadersReadTheCellsTexts) {
    auto form = start();
    ASSERT_NE(open(*form), nullptr);
    OverviewWindow& overview = *overviewOf(*form);
    // Qt keeps ownership of the interfaces it hands out here, so the test deletes none of them.
    QAccessibleInterface* shown = QAccessible::queryAccessibleInterface(&table(overview));
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->text(QAccessible::Name), QStringLiteral("Übersicht"));
    QAccessibleTableInterface* cells = shown->tableInterface();
    ASSERT_NE(cells, nullptr);
    EXPECT_EQ(cells->rowCount(), 4);
    QAccessibleInterface* cell = cells->cellAt(0, OverviewModel::Income);
    ASSERT_NE(cell, nullptr);
    // Row 0 is Mirela with 1010 credits. A screen reader must get the grouped text with its unit
    // and not the bare number of SortRole.
    EXPECT_EQ(cell->text(QAccessible::Name), QStringLiteral("1.010 Credits"));
    ASSERT_NE(cell->tableCellInterface(), nullptr);
    // value(0) gives null for an empty list, where an index would be out of range, so a missing
    // header fails at the ASSERT below and does not crash the test.
    QAccessibleInterface* header = cell->tableCellInterface()->columnHeaderCells().value(0);
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->text(QAccessible::Name), QStringLiteral("Einnahmen"));
}

TEST_F(OverviewTest, OverviewWithoutAGameFolderShowsNoRows) {
    // Replaces the settings of SetUp by ones that name no game folder. The table must then be
    // empty, without even an "Alle" of zeros.
    writeSettings("[ProgrammIntern]\r\nFirstrun=0\r\n");
    auto form = start();
    ASSERT_NE(open(*form), nullptr);
    EXPECT_EQ(model(*overviewOf(*form)).rowCount(), 0);
}

TEST_F(OverviewTest, TheFirstClickOnANumberSortsFromTheLargestAndOnTheNamesFromA) {
    auto form = start();
    ASSERT_NE(open(*form), nullptr);
    OverviewWindow& overview = *overviewOf(*form);
    QHeaderView& header = *table(overview).horizontalHeader();
    const auto clickHeader = [&](int column) {
        // A QHeaderView takes its mouse events on the viewport. The position is worked out from
        // where the section starts, plus 5 pixels, at half the header's height, so the click finds
        // its column whatever the widths before it.
        QTest::mouseClick(header.viewport(), Qt::LeftButton, {},
                          QPoint(header.sectionViewportPosition(column) + 5, header.height() / 2));
    };
    clickHeader(OverviewModel::Sales);
    EXPECT_EQ(header.sortIndicatorOrder(), Qt::DescendingOrder);
    EXPECT_EQ(names(overview), (QStringList{"Mirela", "Beta", "Andere", "Alle"}));
    // A second click on the same column turns the order round. A click on another column starts
    // with that column's own first order, which is why Income is descending again after Sales was
    // ascending.
    clickHeader(OverviewModel::Sales);
    EXPECT_EQ(names(overview), (QStringList{"Beta", "Mirela", "Andere", "Alle"}));
    clickHeader(OverviewModel::Income);
    EXPECT_EQ(names(overview), (QStringList{"Mirela", "Beta", "Andere", "Alle"}));
    clickHeader(OverviewModel::Name);
    EXPECT_EQ(header.sortIndicatorOrder(), Qt::AscendingOrder);
    EXPECT_EQ(names(overview), (QStringList{"Beta", "Mirela", "Andere", "Alle"}));
}

TEST_F(OverviewTest, TheTitleNamesTheFilterWhileItHoldsAText) {
    auto form = start();
    // Typed before the overview exists, so its first title must take in a filter already set; the
    // later changes have to reach the title while the window is open.
    retype(filterEdit(*form), QStringLiteral("nano"));
    ASSERT_NE(open(*form), nullptr);
    OverviewWindow& overview = *overviewOf(*form);
    EXPECT_EQ(overview.windowTitle(), QStringLiteral("Übersicht – Filter: „nano“"));
    retype(filterEdit(*form), QStringLiteral("robot"));
    EXPECT_EQ(overview.windowTitle(), QStringLiteral("Übersicht – Filter: „robot“"));
    // Escape in the filter edit empties it, and the title then loses the whole addition, not just
    // the text between the quotes.
    QTest::keyClick(&filterEdit(*form), Qt::Key_Escape);
    EXPECT_EQ(overview.windowTitle(), QStringLiteral("Übersicht"));
}

struct RowsCase {
    const char* name;
    int characters;
};

// GoogleTest finds this by argument-dependent lookup and prints the case with it; without it a
// failure would show the raw bytes of the struct.
void PrintTo(const RowsCase& entry, std::ostream* out) {
    *out << entry.name;
}

class OverviewHeightTest : public WindowTest, public ::testing::WithParamInterface<RowsCase> {};

TEST_P(OverviewHeightTest, OpensTallEnoughForEveryRowUpToTheScreensHeight) {
    for (int i = 0; i < GetParam().characters; ++i) {
        addCharacter("Acc", "Char" + std::to_string(i + 1), "1 credits: x\r\n");
    }
    writeSettings(storedSettings(gameDir()));
    auto form = start();
    trigger(*form, "overviewAction");
    auto* overview = form->findChild<OverviewWindow*>(QStringLiteral("overviewWindow"));
    ASSERT_NE(overview, nullptr);
    // The space the desktop leaves free, without its bars. frameGeometry() counts the title bar as
    // well, so the whole window has to fit.
    const QRect room = overview->screen()->availableGeometry();
    EXPECT_LE(overview->frameGeometry().height(), room.height());
    const QTableView& table = child<QTableView>(*overview, "overviewTable");
    const int rows = table.model()->rowCount();
    // One row for each character and one for "Alle", which makes 12 and 61. There is no "Andere"
    // here.
    ASSERT_EQ(rows, GetParam().characters + 1);
    // The heights of all rows added up, whether they are in sight or not.
    const int rowsHeight = table.verticalHeader()->length();
    // Which branch runs depends on the screen and the row height, not on the case alone. The 120
    // pixels allow for the window's other parts. Where the rows do not fit, the window must come
    // within 80 pixels of the free height, while the check above still keeps it from growing past
    // the screen.
    if (rowsHeight + table.horizontalHeader()->height() + 120 < room.height()) {
        // Every row, "Alle" the last, is in sight without scrolling.
        EXPECT_GE(table.viewport()->height(), rowsHeight);
    } else {
        EXPECT_GE(overview->height(), room.height() - 80);
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, OverviewHeightTest,
                         ::testing::Values(RowsCase{"Eleven", 11}, RowsCase{"Sixty", 60}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(OverviewTest, ACharacterTheScanListsTwiceIsOneRowWithItsSales) {
    // A second prefs.xml in Alpha's tree: the game-folder command lists Alpha twice.
    game.writeFile("Prefs/Acc/Alpha/Chat/prefs.xml", "<prefs/>");
    auto form = start();
    // The list of SetUp comes from the settings, so the command is needed to make the window scan
    // the folder and meet the second prefs.xml.
    dialogs.queuePick(exePath());
    trigger(*form, "gameFolderAction");
    // An entry for Alpha may bear the name from the settings, Mirela, or its own. Adding both
    // counts leaves open which, and for the same reason the first row is compared below by its
    // ending alone.
    ASSERT_EQ(listEntries(*form).count(QStringLiteral("Mirela")) +
                  listEntries(*form).count(QStringLiteral("Alpha")),
              2)
        << listEntries(*form).join(u'|').toStdString();
    ASSERT_NE(open(*form), nullptr);
    const QStringList shown = rows(*overviewOf(*form));
    ASSERT_EQ(shown.size(), 4) << shown.join(u'/').toStdString();
    EXPECT_TRUE(
        shown[0].endsWith(QStringLiteral(" | 3 | 1.010 Credits | 101 Credits | 909 Credits")))
        << shown[0].toStdString();
    // Counting Alpha's logs once for each of its two entries would give 9 sales and 2350 credits
    // here.
    EXPECT_EQ(shown.back(),
              QStringLiteral("Alle | 6 | 1.340 Credits | 134 Credits | 1.206 Credits"));
}

// A log the overview cannot read, and the table and the CSV file's rows that show it.
struct UnreadableRowCase {
    const char* name;
    // Below the game folder.
    const char* log;
    // The four rows while the log cannot be read, in the order of the list. The word stands in the
    // sales column, and the three figures after it are empty.
    const char* rows[4];
    // The CSV lines below the header for the same state, with bare numbers.
    const char* csvRows;
};

void PrintTo(const UnreadableRowCase& entry, std::ostream* out) {
    *out << entry.name;
}

// In each case "Alle" is the 6 sales and 1340 credits of the whole folder less the one unreadable
// log. Without Beta's that is 5 and 1330. In the second case the nested 1000 are missing: the 340
// left include Alpha's other 10 credits, although that row shows none. In the third Char7's 300
// are missing, and Char0's 20 are part of the 1040 but not shown under "Andere".
const UnreadableRowCase kUnreadableRows[] = {
    {"CharactersLog",
     "Prefs/Acc/Beta/Playershoplog.html",
     {"Mirela | 3 | 1.010 Credits | 101 Credits | 909 Credits", "Beta | nicht lesbar |  |  | ",
      "Andere | 2 | 320 Credits | 32 Credits | 288 Credits",
      "Alle (unvollständig) | 5 | 1.330 Credits | 133 Credits | 1.197 Credits"},
     "Mirela;3;1010;101;909\r\n"
     "Beta;nicht lesbar;;;\r\n"
     "Andere;2;320;32;288\r\n"
     "Alle (unvollst\xC3\xA4ndig);5;1330;133;1197\r\n"},
    // The character's other log is read, but its row shows no figures without this one.
    {"OneOfTheTwoLogsOfACharacter",
     "Prefs/Acc/Alpha/Chat/Playershoplog.html",
     {"Mirela | nicht lesbar |  |  | ", "Beta | 1 | 10 Credits | 1 Credits | 9 Credits",
      "Andere | 2 | 320 Credits | 32 Credits | 288 Credits",
      "Alle (unvollständig) | 5 | 340 Credits | 34 Credits | 306 Credits"},
     "Mirela;nicht lesbar;;;\r\n"
     "Beta;1;10;1;9\r\n"
     "Andere;2;320;32;288\r\n"
     "Alle (unvollst\xC3\xA4ndig);5;340;34;306\r\n"},
    {"LogOfNoListedCharacter",
     "Prefs/Gone/Char7/Playershoplog.html",
     {"Mirela | 3 | 1.010 Credits | 101 Credits | 909 Credits",
      "Beta | 1 | 10 Credits | 1 Credits | 9 Credits", "Andere | nicht lesbar |  |  | ",
      "Alle (unvollständig) | 5 | 1.040 Credits | 104 Credits | 936 Credits"},
     "Mirela;3;1010;101;909\r\n"
     "Beta;1;10;1;9\r\n"
     "Andere;nicht lesbar;;;\r\n"
     "Alle (unvollst\xC3\xA4ndig);5;1040;104;936\r\n"},
};

// Takes the folder, the settings and the digit grouping from OverviewTest, so the numbers in the
// cases rest on its SetUp.
class OverviewUnreadableLogTest : public OverviewTest,
                                  public ::testing::WithParamInterface<UnreadableRowCase> {};

TEST_P(OverviewUnreadableLogTest, ItsRowSaysSoAlleThatItIsIncompleteUntilItReadsAgain) {
    const std::filesystem::path log = game.path() / GetParam().log;
    // Kept so that the same log can be put back twice further down.
    const std::string bytes = readFileBytes(log);
    std::filesystem::remove(log);
    // An optional, so that the test can end the unreadable state with reset() and bring it back
    // with emplace(). The log itself is removed first both times.
    std::optional<UnreadableFile> unreadable(std::in_place, log);
    ASSERT_TRUE(unreadable->ok());
    auto form = start();
    ASSERT_NE(open(*form), nullptr);
    OverviewWindow& overview = *overviewOf(*form);
    const QStringList unreadableRows(std::begin(GetParam().rows), std::end(GetParam().rows));
    EXPECT_EQ(rows(overview), unreadableRows);
    // Opening the overview on a log it cannot read must bring no error box; the row itself is the
    // message.
    EXPECT_TRUE(dialogs.errors().empty()) << dialogs.errors().join(' ').toStdString();
    // The word fits its column as the numbers do.
    const int row = static_cast<int>(
        std::find_if(unreadableRows.begin(), unreadableRows.end(),
                     [](const QString& shown) { return shown.contains("nicht lesbar"); }) -
        unreadableRows.begin());
    QTableView& table = OverviewTest::table(overview);
    // sizeHintForIndex() gives the room the cell asks for to show the word, so a narrower column
    // would cut it off.
    EXPECT_GE(table.columnWidth(OverviewModel::Sales),
              table.sizeHintForIndex(model(overview).index(row, OverviewModel::Sales)).width());

    // "Alle" of the main window meets the log as it did: the box, and no lines.
    click(*form, 2);
    EXPECT_EQ(dialogs.errors().size(), 1) << dialogs.errors().join(' ').toStdString();
    EXPECT_TRUE(dialogs.errors().value(0).startsWith("Cannot open file \""));
    EXPECT_EQ(logView(*form).lineCount(), 0u);
    EXPECT_EQ(rows(overview), unreadableRows);

    const std::filesystem::path file = settingsFolder.path() / "Übersicht.csv";
    dialogs.queuePick(QString::fromStdString(file.string()));
    QTest::mouseClick(&saveButton(overview), Qt::LeftButton);
    EXPECT_EQ(readFileBytes(file), std::string("\xEF\xBB\xBF"
                                               "Charakter;Verk\xC3\xA4ufe;Einnahmen;An die "
                                               "Org;Gewinn\r\n") +
                                       GetParam().csvRows);

    // Readable again, it is read when its file changes, by the overview and "Alle" alike.
    unreadable.reset();
    // The unreadable file is given up first, then the log comes back with its old bytes. The
    // overview has to notice this by itself, without a click.
    game.writeFile(GetParam().log, bytes);
    const QStringList readableRows = {
        "Mirela | 3 | 1.010 Credits | 101 Credits | 909 Credits",
        "Beta | 1 | 10 Credits | 1 Credits | 9 Credits",
        "Andere | 2 | 320 Credits | 32 Credits | 288 Credits",
        "Alle | 6 | 1.340 Credits | 134 Credits | 1.206 Credits",
    };
    EXPECT_TRUE(QTest::qWaitFor([&] { return rows(overview) == readableRows; }, kDeadlineMs))
        << rows(overview).join(u'/').toStdString();
    // There are 7 lines for 6 sales: the main window, still on "Alle" from the click above, also
    // shows Alpha's "no sale here".
    EXPECT_TRUE(QTest::qWaitFor([&] { return shownLines(*form).size() == 7; }, kDeadlineMs))
        << shownLines(*form).join(u'/').toStdString();
    EXPECT_EQ(figures(*form), (QStringList{"1.340 Credits", "134 Credits", "1.206 Credits"}));

    // Unreadable once more while it is followed.
    std::filesystem::remove(log);
    unreadable.emplace(log);
    ASSERT_TRUE(unreadable->ok());
    EXPECT_TRUE(QTest::qWaitFor([&] { return rows(overview) == unreadableRows; }, kDeadlineMs))
        << rows(overview).join(u'/').toStdString();
    // Still the one box from the click on "Alle": a followed log that turns unreadable shows in
    // the rows and raises no box of its own.
    EXPECT_EQ(dialogs.errors().size(), 1) << dialogs.errors().join(' ').toStdString();

    // Read by a click on "Alle" before a look: the overview learns of it from the click.
    unreadable.reset();
    game.writeFile(GetParam().log, bytes);
    click(*form, 2);
    EXPECT_EQ(shownLines(*form).size(), 7);
    // Compared without a wait: when the click returns, the overview must already have the figures.
    EXPECT_EQ(rows(overview), readableRows);
    EXPECT_EQ(dialogs.errors().size(), 1) << dialogs.errors().join(' ').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Logs, OverviewUnreadableLogTest, ::testing::ValuesIn(kUnreadableRows),
                         CaseName());

#ifndef _WIN32
// Windows has no such permission bits; a log held open by another program is the case above.
TEST_F(OverviewTest, ALogShutByItsPermissionsAsItGrowsSaysSoUntilTheyLetItBeReadAgain) {
    auto form = start();
    ASSERT_NE(open(*form), nullptr);
    OverviewWindow& overview = *overviewOf(*form);
    const std::filesystem::path log = game.path() / "Prefs/Acc/Beta/Playershoplog.html";
    {
        // As any user but root meets a file of mode 000.
        const WithoutFileOverrides asUser;
        // The log grows and is shut before the test next runs the event loop, which happens in the
        // wait below.
        game.appendFile("Prefs/Acc/Beta/Playershoplog.html", "90 credits: grown\r\n");
        std::filesystem::permissions(log, std::filesystem::perms::none);
        // A user whom the permissions do not stop would never see the row change, so the test is
        // skipped after a real attempt to open the file. The bits are set back first, since
        // nothing after the skip runs in this test.
        if (std::ifstream(log).is_open()) {
            std::filesystem::permissions(log, std::filesystem::perms::owner_all);
            GTEST_SKIP() << "this user reads files regardless of their permissions";
        }
        // The lines read before stay, but the row shows none of them.
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return rows(overview)[1] == QStringLiteral("Beta | nicht lesbar |  |  | "); },
            kDeadlineMs))
            << rows(overview).join(u'/').toStdString();
        // Beta's sale from before the growth leaves the total too: 6 - 1 = 5 sales and 1340 - 10 =
        // 1330 credits.
        EXPECT_EQ(rows(overview).back(),
                  QStringLiteral("Alle (unvollständig) | 5 | 1.330 Credits | 133 Credits | "
                                 "1.197 Credits"));

        // Nothing is written to the log here. The change of permissions alone has to bring the row
        // back, now with the line added just before the log was shut: 10 + 90 = 100.
        std::filesystem::permissions(
            log, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                return rows(overview)[1] ==
                       QStringLiteral("Beta | 2 | 100 Credits | 10 Credits | 90 Credits");
            },
            kDeadlineMs))
            << rows(overview).join(u'/').toStdString();
        EXPECT_EQ(rows(overview).back(),
                  QStringLiteral("Alle | 7 | 1.430 Credits | 143 Credits | 1.287 Credits"));
    }
    // Neither losing the log nor getting it back may raise an error box.
    EXPECT_TRUE(dialogs.errors().empty()) << dialogs.errors().join(' ').toStdString();
}
#endif

}  // namespace
}  // namespace quorvane::testing
