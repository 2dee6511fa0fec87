#include <QAbstractItemModel>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <filesystem>
#include <string>

#include "app/overview_window.h"
#include "tests/app/window_fixture.h"
#include "tests/support/process_locale.h"

// Run once in each locale players have (tests/app/CMakeLists.txt), with the C library's locale
// set from it as QApplication sets it, and the digit grouping of the user's regional settings.
namespace quorvane::testing {
namespace {

// What the figures show in one locale: 1,001 credits at 50 %, 146,877,013 credits at 15 %, and
// both logs together at 15 %.
struct RegionalCase {
    const char* locale;
    QStringList small;
    QStringList big;
    QStringList both;
};

// U+202F, the narrow no-break space, is the French digit grouping in Qt's data.
const RegionalCase kCases[] = {
    {"C",
     {"1,001", "501", "501"},
     {"146,877,013", "22,031,552", "124,845,461"},
     {"146,878,014", "22,031,702", "124,846,312"}},
    {"de_DE.UTF-8",
     {"1.001", "501", "501"},
     {"146.877.013", "22.031.552", "124.845.461"},
     {"146.878.014", "22.031.702", "124.846.312"}},
    {"en_US.UTF-8",
     {"1,001", "501", "501"},
     {"146,877,013", "22,031,552", "124,845,461"},
     {"146,878,014", "22,031,702", "124,846,312"}},
    {"fr_FR.UTF-8",
     {"1\u202F001", "501", "501"},
     {"146\u202F877\u202F013", "22\u202F031\u202F552", "124\u202F845\u202F461"},
     {"146\u202F878\u202F014", "22\u202F031\u202F702", "124\u202F846\u202F312"}},
    {"tr_TR.UTF-8",
     {"1.001", "501", "501"},
     {"146.877.013", "22.031.552", "124.845.461"},
     {"146.878.014", "22.031.702", "124.846.312"}},
};

QStringList withUnit(const QStringList& numbers) {
    QStringList texts;
    for (const QString& number : numbers) {
        texts << number + QStringLiteral(" Credits");
    }
    return texts;
}

// Two characters whose game folder spells its names in capitals: in Turkish case rules "I"
// lowers to a dotless i, and the names must still be found.
class RegionalFiguresTest : public WindowTest {
  protected:
    void SetUp() override {
        const std::string locale = testLocale();
        for (const RegionalCase& entry : kCases) {
            if (locale == entry.locale) {
                expected = &entry;
            }
        }
        ASSERT_NE(expected, nullptr) << "no figures are written down for the locale " << locale;
        game.writeFile("PREFS/ACCOUNT/Alpha/PREFS.XML", "<prefs/>");
        game.writeFile("PREFS/ACCOUNT/Alpha/PLAYERSHOPLOG.HTML",
                       "<div indent=wrapped>1001 credits: Nano Crystal</div>\r\n");
        game.writeFile("PREFS/ACCOUNT/Beta/PREFS.XML", "<prefs/>");
        game.writeFile("PREFS/ACCOUNT/Beta/PLAYERSHOPLOG.HTML",
                       "<div indent=wrapped>146877013 credits: Implant Disassembly</div>\r\n");
        writeSettings(storedSettings(gameDir()));
    }

    const RegionalCase* expected = nullptr;
};

TEST_F(RegionalFiguresTest, FiguresHaveTheRegionalDigitGroupingAndNothingElseOfTheLocale) {
    auto form = start();
    ASSERT_EQ(listEntries(*form), (QStringList{"Alpha", "Beta", "Alle"}));

    typeOrgTax(*form, 50);
    click(*form, 0);
    EXPECT_EQ(figures(*form), withUnit(expected->small));
    EXPECT_EQ(label(*form, "incomeLabel").text().size(), 100 + 8)
        << "the narrow no-break space counts as one character of the field";

    typeOrgTax(*form, 15);
    click(*form, 1);
    EXPECT_EQ(figures(*form), withUnit(expected->big));
    click(*form, 2);
    EXPECT_EQ(figures(*form), withUnit(expected->both));
}

TEST_F(RegionalFiguresTest, OverviewShowsTheRegionalGroupingAndItsFileNone) {
    writeSettings(storedSettings(gameDir(), "Orgsteuer=15\r\n"));
    auto form = start();
    trigger(*form, "overviewAction");
    auto* overview = form->findChild<app::OverviewWindow*>(QStringLiteral("overviewWindow"));
    ASSERT_NE(overview, nullptr);
    const QAbstractItemModel& model = *child<QTableView>(*overview, "overviewTable").model();
    ASSERT_EQ(model.rowCount(), 3);
    QStringList alle;
    for (int column = 2; column < model.columnCount(); ++column) {
        alle << model.data(model.index(2, column)).toString();
    }
    EXPECT_EQ(alle, withUnit(expected->both));

    const std::filesystem::path file = settingsFolder.path() / "overview.csv";
    dialogs.queuePick(QString::fromStdString(file.string()));
    QTest::mouseClick(&child<QPushButton>(*overview, "saveCsvButton"), Qt::LeftButton);
    EXPECT_EQ(readFileBytes(file),
              "\xEF\xBB\xBF"
              "Charakter;Verk\xC3\xA4ufe;Einnahmen;An die Org;Gewinn\r\n"
              "Alpha;1;1001;150;851\r\n"
              "Beta;1;146877013;22031552;124845461\r\n"
              "Alle;2;146878014;22031702;124846312\r\n");
}

}  // namespace
}  // namespace quorvane::testing
