/*
 * Checks where the main window's controls sit and how a screen reader finds them. The resize tests
 * note each control's rectangle, resize the window and compare the new rectangle with the old one
 * moved or stretched by the client area's change. Another test follows the figures at the profit
 * rule as a number gets longer. The last searches the accessibility tree by role and name and
 * checks that the object found is the expected widget.
 */
#include <QAccessible>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPushButton>
#include <QSpinBox>
#include <ostream>
#include <string>
#include <vector>

#include "app/log_view.h"
#include "tests/app/window_fixture.h"
#include "tests/support/case_name.h"

namespace quorvane::testing {
namespace {

// A window on a game folder with one character whose log gives all three figures.
class LayoutTest : public WindowTest {
  protected:
    std::unique_ptr<MainWindow> startWithFigures() {
        // With the 10 percent tax set below, the share is 12345.6 and the profit 111110.4 before
        // rounding. The three figures therefore differ, which the screen reader test needs because
        // it finds each label by its text.
        addCharacter("Acc", "Alpha", "<div indent=wrapped>123456 credits</div>\r\n");
        writeSettings(storedSettings(gameDir(), "Orgsteuer=10\r\n"));
        auto form = start();
        // The figures belong to the entry clicked; row 0 is Alpha.
        click(*form, 0);
        return form;
    }
};

// How the window is resized from its first size.
struct ResizeCase {
    const char* name;
    // Added to the window's size; not read when toSmallest is set, so the "Smallest" case leaves
    // it at QSize's invalid default.
    QSize more;
    bool toSmallest;
};

const ResizeCase kResizes[] = {
    {"Wider", {250, 0}, false},
    {"Taller", {0, 180}, false},
    {"LargerBothWays", {400, 300}, false},
    {"Smallest", {}, true},
};

void PrintTo(const ResizeCase& entry, std::ostream* out) {
    *out << entry.name;
}

class ResizeTest : public LayoutTest, public ::testing::WithParamInterface<ResizeCase> {};

// What a control's place should do when the client area grows by dx and dy.
enum class Follows { LeftBottom, RightBottom, GrowsDown, GrowsBoth };

TEST_P(ResizeTest, ListAndLogGrowWithTheWindowAndTheControlsBelowStayAtTheirEdges) {
    auto form = startWithFigures();
    QWidget* client = form->centralWidget();
    // Each control by its object name, and how its place follows the window.
    const std::pair<const char*, Follows> placed[] = {
        {"characterList", Follows::GrowsDown},
        {"logView", Follows::GrowsBoth},
        {"orgTaxCaption", Follows::LeftBottom},
        {"orgTaxSpin", Follows::LeftBottom},
        {"percentCaption", Follows::LeftBottom},
        {"nameCaption", Follows::LeftBottom},
        {"nameEdit", Follows::LeftBottom},
        {"renameButton", Follows::LeftBottom},
        {"incomeCaption", Follows::RightBottom},
        {"incomeLabel", Follows::RightBottom},
        {"orgShareCaption", Follows::RightBottom},
        {"orgShareLabel", Follows::RightBottom},
        {"profitRule", Follows::RightBottom},
        {"profitCaption", Follows::RightBottom},
        {"profitLabel", Follows::RightBottom},
    };
    // Looks the widgets up once, so that the rectangles in before and the controls share their
    // indexes.
    std::vector<std::pair<QWidget*, Follows>> controls;
    for (const auto& [name, follows] : placed) {
        controls.emplace_back(&child<QWidget>(*form, name), follows);
    }
    const QSize first = client->size();
    std::vector<QRect> before;
    for (const auto& [control, follows] : controls) {
        before.push_back(control->geometry());
    }

    if (GetParam().toSmallest) {
        form->resize(form->minimumSize());
    } else {
        form->resize(form->size() + GetParam().more);
    }

    // Measured on the client area, in which the controls are placed, and not on the window, which
    // also holds the menu bar.
    const int dx = client->width() - first.width();
    const int dy = client->height() - first.height();
    if (GetParam().toSmallest) {
        // The window must really shrink both ways, or the checks below would say nothing about the
        // smallest size.
        ASSERT_LT(dx, 0);
        ASSERT_LT(dy, 0);
    } else {
        // The client area has to take up the whole growth; a menu bar that changed its height
        // would show here.
        ASSERT_EQ(QSize(dx, dy), GetParam().more);
    }
    for (std::size_t i = 0; i < controls.size(); ++i) {
        const auto [control, follows] = controls[i];
        const QRect was = before[i];
        const QRect now = control->geometry();
        const std::string name = control->objectName().toStdString();
        switch (follows) {
            case Follows::LeftBottom:
                // With the "Taller" case dy is 180: the control sits 180 pixels lower, with the
                // same size and left edge.
                EXPECT_EQ(now, was.translated(0, dy)) << name;
                break;
            case Follows::RightBottom:
                EXPECT_EQ(now, was.translated(dx, dy)) << name;
                break;
            case Follows::GrowsDown:
                // adjusted() moves only the bottom edge here, so a dy of 180 adds 180 to the
                // height, and a negative dy takes height away.
                EXPECT_EQ(now, was.adjusted(0, 0, 0, dy)) << name;
                break;
            case Follows::GrowsBoth:
                EXPECT_EQ(now, was.adjusted(0, 0, dx, dy)) << name;
                break;
        }
    }
    // Nothing reaches out of the window, and the controls below stay clear of the list and the
    // log, down to the smallest size.
    const QRect area = client->rect();
    for (const char* name :
         {"characterList", "logView", "orgTaxSpin", "nameEdit", "renameButton", "profitRule"}) {
        EXPECT_TRUE(area.contains(child<QWidget>(*form, name).geometry())) << name;
    }
    EXPECT_FALSE(characterList(*form).geometry().intersects(logView(*form).geometry()));
    const int listBottom = characterList(*form).geometry().bottom();
    for (const char* below : {"orgTaxCaption", "nameCaption", "incomeCaption"}) {
        // QRect::bottom() is the last pixel row inside the rectangle, so a caption directly below
        // it is already greater.
        EXPECT_GT(label(*form, below).geometry().top(), listBottom) << below;
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, ResizeTest, ::testing::ValuesIn(kResizes), CaseName());

TEST_F(LayoutTest, FiguresEndAtTheRuleShowTheWholeNumberAndAWiderOneGrowsToTheLeft) {
    // Lives to the end of the test, as the long number expected below is grouped with German dots.
    const GermanDigits digits;
    addCharacter("Acc", "Alpha", "<div indent=wrapped>15 x</div>\r\n");
    // With Gamma's equal amount and Alpha's 15 this makes 4000000015, more than a signed 32-bit
    // number can hold.
    addCharacter("Acc", "Beta", "2000000000 credits\r\n");
    addCharacter("Acc", "Gamma", "2000000000 credits\r\n");
    writeSettings(storedSettings(gameDir(), "Orgsteuer=10\r\n"));
    auto form = start();
    click(*form, 0);
    // Ten percent of 15 is 1.5, shown as 2, and the remaining 13.5 is shown as 14. Each figure is
    // rounded by itself, so the two add up to 16 and not 15.
    EXPECT_EQ(figures(*form), (QStringList{"15 Credits", "2 Credits", "14 Credits"}));
    const int ruleRight = child<QFrame>(*form, "profitRule").geometry().right();
    for (const char* name : {"incomeLabel", "orgShareLabel", "profitLabel"}) {
        const QLabel& figure = label(*form, name);
        EXPECT_EQ(figure.geometry().right(), ruleRight) << name;
        // A label narrower than its size hint would cut off part of the number.
        EXPECT_GE(figure.width(), figure.sizeHint().width()) << name;
    }
    const QLabel& income = label(*form, "incomeLabel");
    // A copy, because the label itself gets new geometry with the next click.
    const QRect narrow = income.geometry();

    // Row 3 follows the three characters and adds up every log.
    click(*form, 3);

    EXPECT_EQ(figures(*form).front(), QStringLiteral("4.000.000.015 Credits"));
    const QRect wide = income.geometry();
    EXPECT_EQ(wide.right(), narrow.right());
    EXPECT_LT(wide.left(), narrow.left());
    EXPECT_GE(wide.width(), income.sizeHint().width());
}

// The accessible object with that role and name, searched below root; null when none.
QAccessibleInterface* findAccessible(QAccessibleInterface* root, QAccessible::Role role,
                                     const QString& name) {
    // Also covers a child that Qt gives as null, so the recursion needs no check of its own.
    if (root == nullptr) {
        return nullptr;
    }
    // Looks at the root before its children, depth first. If several objects match, the first in
    // that order is returned; Qt owns it, so callers must not delete it.
    if (root->role() == role && root->text(QAccessible::Name) == name) {
        return root;
    }
    for (int i = 0; i < root->childCount(); ++i) {
        if (QAccessibleInterface* found = findAccessible(root->child(i), role, name)) {
            return found;
        }
    }
    return nullptr;
}

TEST_F(LayoutTest, AScreenReaderFindsEveryControlByItsRoleAndName) {
    auto form = startWithFigures();
    QAccessibleInterface* window = QAccessible::queryAccessibleInterface(form.get());
    ASSERT_NE(window, nullptr);
    const struct {
        QAccessible::Role role;
        QString name;
        const char* control;
    } expected[] = {
        {QAccessible::List, QStringLiteral("Chars"), "characterList"},
        {QAccessible::EditableText, QStringLiteral("Playershoplog"), "logView"},
        {QAccessible::SpinBox, QStringLiteral("Orgsteuer:"), "orgTaxSpin"},
        {QAccessible::EditableText, QStringLiteral("Charname:"), "nameEdit"},
        {QAccessible::Button, QStringLiteral("Ok"), "renameButton"},
        {QAccessible::MenuBar, QString(), "menuBar"},
    };
    for (const auto& [role, name, control] : expected) {
        QAccessibleInterface* found = findAccessible(window, role, name);
        // Has to stop the test, since the next line reads through the pointer.
        ASSERT_NE(found, nullptr) << name.toStdString();
        // Role and name could also fit another widget, so the object itself is compared.
        EXPECT_EQ(found->object(), &child<QWidget>(*form, control)) << name.toStdString();
    }
    // Each figure is read with the caption before it.
    for (const char* name : {"incomeLabel", "orgShareLabel", "profitLabel"}) {
        QLabel& figure = label(*form, name);
        // A label's accessible name is its text, so the figure shown serves as the search key.
        QAccessibleInterface* found =
            findAccessible(window, QAccessible::StaticText, figure.text());
        ASSERT_NE(found, nullptr) << name;
        EXPECT_EQ(found->object(), &figure);
        EXPECT_FALSE(found->text(QAccessible::Description).isEmpty());
    }
    // Needs no null check, as the loop above has already stopped the test if this figure was not
    // found.
    EXPECT_EQ(findAccessible(window, QAccessible::StaticText, label(*form, "incomeLabel").text())
                  ->text(QAccessible::Description),
              QStringLiteral("Einnahmen:"));
}

}  // namespace
}  // namespace quorvane::testing
