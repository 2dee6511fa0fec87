/*
 * Checks where windows open, in two layers. The table-driven part calls fittedGeometry on made-up
 * screens and compares exact rectangles, so it doesn't depend on the screen the tests run on. The
 * other part runs real windows through the settings file: a place is either written there
 * beforehand or left by a window that was closed, and a window started afterwards must take it up.
 * Those tests measure against the actual screen's available area.
 */
#include "app/window_place.h"

#include <QPointer>
#include <QRect>
#include <QScreen>
#include <ostream>
#include <string>

#include "app/overview_window.h"
#include "tests/app/window_fixture.h"

namespace quorvane::testing {
namespace {

using app::fittedGeometry;

// A client area wanted, on made-up screens (the primary's first), and where it opens.
struct FitCase {
    // Ends up in the test's name, so it must be unique and hold only letters, digits and
    // underscores.
    const char* name;
    QRect wanted;
    QList<QRect> screens;
    QRect fitted;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in FitCase's namespace;
// otherwise a failure would print the struct's raw bytes.
void PrintTo(const FitCase& entry, std::ostream* out) {
    *out << entry.name;
}

// A title bar of 30 and borders of 5.
const QMargins kFrame(5, 30, 5, 5);
const QRect kPrimary(0, 0, 1280, 770);  // 1280 x 800 below a panel of 30
// Starts 200 above the primary, so a negative y can be a valid place on it.
const QRect kRightOfIt(1280, -200, 1920, 1200);
// 1280 x 800 at 200 %: 640 x 400 device-independent pixels, a panel of 15.
const QRect kScaled(0, 15, 640, 385);

// Both rectangles are client areas, without the frame. Shrunk to kPrimary, one is 1280 - 10 by 770
// - 35, or 1270 x 735. Pushed back from the right edge, x is 1280 - 5 - 610 = 665. Centred, 800 x
// 600 is 810 x 635 with its frame, so x is 235 + 5 = 240 and y is 67 + 30 = 97, the half pixel
// dropped.
const FitCase kFitCases[] = {
    {"WhatFitsStaysWhereItWas", {100, 80, 610, 600}, {kPrimary}, {100, 80, 610, 600}},
    {"TheTopLeftCornerGoesBelowThePanel", {0, 0, 610, 600}, {kScaled}, {5, 45, 610, 350}},
    {"AtTwoHundredPercentTheDesignSizeShrinksToTheScreen",
     {5, 30, 610, 600},
     {kScaled},
     {5, 45, 610, 350}},
    {"LargerThanTheScreenShrinksToItsAvailableArea",
     {0, 0, 3000, 2000},
     {kPrimary},
     {5, 30, 1270, 735}},
    {"PartlyPastTheRightEdgeComesBackIn", {1000, 100, 610, 600}, {kPrimary}, {665, 100, 610, 600}},
    {"AboveTheTopComesDownSoThatTheTitleBarCanBeReached",
     {100, -100, 610, 600},
     {kPrimary},
     {100, 30, 610, 600}},
    {"OnTheSecondScreenStaysThere",
     {1500, 0, 800, 600},
     {kPrimary, kRightOfIt},
     {1500, 0, 800, 600}},
    {"MostlyOnTheSecondScreenGoesToIt",
     {1200, 100, 800, 600},
     {kPrimary, kRightOfIt},
     {1285, 100, 800, 600}},
    {"WhereNoScreenIsAnyMoreItIsCentredOnThePrimary",
     {1500, 0, 800, 600},
     {kPrimary},
     {240, 97, 800, 600}},
    {"CentredAndShrunkWhenTooLargeForThePrimary",
     {-5000, 0, 2000, 1000},
     {kScaled},
     {5, 45, 630, 350}},
    {"WithoutScreensAsWanted", {1500, 0, 800, 600}, {}, {1500, 0, 800, 600}},
};

class FittingToScreens : public ::testing::TestWithParam<FitCase> {};

TEST_P(FittingToScreens, TheWholeFramedWindowLiesOnAScreenThatIsThere) {
    const FitCase& c = GetParam();
    const QRect fitted = fittedGeometry(c.wanted, kFrame, c.screens);
    EXPECT_EQ(fitted, c.fitted) << fitted.x() << "," << fitted.y() << " " << fitted.width() << "x"
                                << fitted.height();
    // Without screens there is nothing to lie on, and the comparison above is the whole check.
    if (!c.screens.isEmpty()) {
        bool onOne = false;
        for (const QRect& screen : c.screens) {
            // The frame is added back, as a client area that fits could still have its title bar
            // off the screen. One screen must hold it all; lying across two doesn't count.
            onOne = onOne || screen.contains(fitted.marginsAdded(kFrame));
        }
        EXPECT_TRUE(onOne);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, FittingToScreens, ::testing::ValuesIn(kFitCases),
                         [](const auto& info) { return std::string(info.param.name); });

class WindowPlaceTest : public WindowTest {
  protected:
    // Runs before each test's body, so a test that needs a stored place writes the settings again
    // before it calls start.
    void SetUp() override {
        addCharacter("Acc", "Alpha", "9 credits: Robot Junk\r\n");
        writeSettings(storedSettings(gameDir()));
    }

    static QRect available(const QWidget& window) { return window.screen()->availableGeometry(); }
};

TEST_F(WindowPlaceTest, TheMainWindowOpensWhereItWasClosedAndTheFileSaysWhere) {
    auto form = start();
    // setGeometry and geometry both leave out the frame, so the numbers set, stored and compared
    // later are the same four.
    form->setGeometry(QRect(60, 70, 700, 520));
    close(*form);
    EXPECT_NE(settingsBytes().find("[Quorvane]\r\nHauptfenster=60,70,700,520,0\r\n"),
              std::string::npos)
        << settingsBytes();
    // The first window is destroyed before the second starts, so the place can only come from the
    // file.
    form.reset();
    form = start();
    EXPECT_EQ(form->geometry(), QRect(60, 70, 700, 520));
    EXPECT_EQ(characterList(*form).count(), 2);
}

TEST_F(WindowPlaceTest, AWindowLargerThanTheScreenOpensWithinItsAvailableArea) {
    writeSettings(storedSettings(gameDir(), "[Quorvane]\r\nHauptfenster=-40,-40,5000,4000,0\r\n"));
    auto form = start();
    const QRect room = available(*form);
    EXPECT_TRUE(room.contains(form->frameGeometry()))
        << form->frameGeometry().width() << "x" << form->frameGeometry().height();
    // Shrinking too far would also pass the check above; the width must come within 40 pixels of
    // the screen's, which leaves room for the borders.
    EXPECT_GT(form->width(), room.width() - 40);
    // The controls at the bottom right are on the screen.
    const QLabel& profit = label(*form, "profitLabel");
    // The label's position is relative to its parent, so its corner is mapped to the screen before
    // comparing.
    EXPECT_TRUE(room.contains(QRect(profit.mapToGlobal(QPoint()), profit.size())));
}

TEST_F(WindowPlaceTest, AWindowOfAScreenThatIsGoneOpensCentredOnThePrimary) {
    writeSettings(storedSettings(gameDir(), "[Quorvane]\r\nHauptfenster=9000,200,640,500,0\r\n"));
    auto form = start();
    const QPoint offset = form->frameGeometry().center() - available(*form).center();
    // The length adds both axes: 10 across and 15 down make 25 and pass.
    EXPECT_LE(offset.manhattanLength(), 30) << offset.x() << "," << offset.y();
    EXPECT_EQ(form->size(), QSize(640, 500));
}

TEST_F(WindowPlaceTest, TheOverviewOpensWhereItWasClosed) {
    auto form = start();
    trigger(*form, "overviewAction");
    QPointer<app::OverviewWindow> overview =
        form->findChild<app::OverviewWindow*>(QStringLiteral("overviewWindow"));
    ASSERT_NE(overview, nullptr);
    overview->setGeometry(QRect(150, 90, 500, 300));
    overview->close();
    close(*form);
    EXPECT_NE(settingsBytes().find("Uebersicht=150,90,500,300,0\r\n"), std::string::npos)
        << settingsBytes();
    // The main window never moved: its place is not kept.
    EXPECT_EQ(settingsBytes().find("Hauptfenster"), std::string::npos) << settingsBytes();
    // The overview was found among the form's children and goes with it, which sets the QPointer
    // to null; it is looked up anew below.
    form.reset();

    form = start();
    trigger(*form, "overviewAction");
    overview = form->findChild<app::OverviewWindow*>(QStringLiteral("overviewWindow"));
    ASSERT_NE(overview, nullptr);
    EXPECT_EQ(overview->geometry(), QRect(150, 90, 500, 300));
}

}  // namespace
}  // namespace quorvane::testing
