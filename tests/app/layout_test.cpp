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
        addCharacter("Acc", "Alpha", "<div indent=wrapped>123456 credits</div>\r\n");
        writeSettings(storedSettings(gameDir(), "Orgsteuer=10\r\n"));
        auto form = start();
        click(*form, 0);
        return form;
    }
};

// How the window is resized from its first size.
struct ResizeCase {
    const char* name;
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
    const std::vector<std::pair<QWidget*, Follows>> controls = {
        {form->characterList_, Follows::GrowsDown},
        {form->logView_, Follows::GrowsBoth},
        {form->orgTaxCaption_, Follows::LeftBottom},
        {form->orgTaxSpin_, Follows::LeftBottom},
        {form->percentCaption_, Follows::LeftBottom},
        {form->nameCaption_, Follows::LeftBottom},
        {form->nameEdit_, Follows::LeftBottom},
        {form->renameButton_, Follows::LeftBottom},
        {form->incomeCaption_, Follows::RightBottom},
        {form->incomeLabel_, Follows::RightBottom},
        {form->orgShareCaption_, Follows::RightBottom},
        {form->orgShareLabel_, Follows::RightBottom},
        {form->profitRule_, Follows::RightBottom},
        {form->profitCaption_, Follows::RightBottom},
        {form->profitLabel_, Follows::RightBottom},
    };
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

    const int dx = client->width() - first.width();
    const int dy = client->height() - first.height();
    if (GetParam().toSmallest) {
        ASSERT_LT(dx, 0);
        ASSERT_LT(dy, 0);
    } else {
        ASSERT_EQ(QSize(dx, dy), GetParam().more);
    }
    for (std::size_t i = 0; i < controls.size(); ++i) {
        const auto [control, follows] = controls[i];
        const QRect was = before[i];
        const QRect now = control->geometry();
        const std::string name = control->objectName().toStdString();
        switch (follows) {
            case Follows::LeftBottom:
                EXPECT_EQ(now, was.translated(0, dy)) << name;
                break;
            case Follows::RightBottom:
                EXPECT_EQ(now, was.translated(dx, dy)) << name;
                break;
            case Follows::GrowsDown:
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
    for (QWidget* control :
         {static_cast<QWidget*>(form->characterList_), static_cast<QWidget*>(form->logView_),
          static_cast<QWidget*>(form->orgTaxSpin_), static_cast<QWidget*>(form->nameEdit_),
          static_cast<QWidget*>(form->renameButton_), static_cast<QWidget*>(form->profitRule_)}) {
        EXPECT_TRUE(area.contains(control->geometry())) << control->objectName().toStdString();
    }
    EXPECT_FALSE(form->characterList_->geometry().intersects(form->logView_->geometry()));
    const int listBottom = form->characterList_->geometry().bottom();
    for (QWidget* below :
         {static_cast<QWidget*>(form->orgTaxCaption_), static_cast<QWidget*>(form->nameCaption_),
          static_cast<QWidget*>(form->incomeCaption_)}) {
        EXPECT_GT(below->geometry().top(), listBottom) << below->objectName().toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, ResizeTest, ::testing::ValuesIn(kResizes), CaseName());

TEST_F(LayoutTest, FiguresEndAtTheRuleShowTheWholeNumberAndAWiderOneGrowsToTheLeft) {
    const GermanDigits digits;
    addCharacter("Acc", "Alpha", "<div indent=wrapped>15 x</div>\r\n");
    addCharacter("Acc", "Beta", "2000000000 credits\r\n");
    addCharacter("Acc", "Gamma", "2000000000 credits\r\n");
    writeSettings(storedSettings(gameDir(), "Orgsteuer=10\r\n"));
    auto form = start();
    click(*form, 0);
    EXPECT_EQ(figures(*form), (QStringList{"15 Credits", "2 Credits", "14 Credits"}));
    const int ruleRight = form->profitRule_->geometry().right();
    for (QLabel* label : {form->incomeLabel_, form->orgShareLabel_, form->profitLabel_}) {
        EXPECT_EQ(label->geometry().right(), ruleRight) << label->objectName().toStdString();
        EXPECT_GE(label->width(), label->sizeHint().width()) << label->objectName().toStdString();
    }
    const QRect narrow = form->incomeLabel_->geometry();

    click(*form, 3);

    EXPECT_EQ(figures(*form).front(), QStringLiteral("4.000.000.015 Credits"));
    const QRect wide = form->incomeLabel_->geometry();
    EXPECT_EQ(wide.right(), narrow.right());
    EXPECT_LT(wide.left(), narrow.left());
    EXPECT_GE(wide.width(), form->incomeLabel_->sizeHint().width());
}

// The accessible object with that role and name, searched below root; null when none.
QAccessibleInterface* findAccessible(QAccessibleInterface* root, QAccessible::Role role,
                                     const QString& name) {
    if (root == nullptr) {
        return nullptr;
    }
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
        QObject* control;
    } expected[] = {
        {QAccessible::List, QStringLiteral("Chars"), form->characterList_},
        {QAccessible::EditableText, QStringLiteral("Playershoplog"), form->logView_},
        {QAccessible::SpinBox, QStringLiteral("Orgsteuer:"), form->orgTaxSpin_},
        {QAccessible::EditableText, QStringLiteral("Charname:"), form->nameEdit_},
        {QAccessible::Button, QStringLiteral("Ok"), form->renameButton_},
        {QAccessible::MenuBar, QString(), form->menuBar_},
    };
    for (const auto& [role, name, control] : expected) {
        QAccessibleInterface* found = findAccessible(window, role, name);
        ASSERT_NE(found, nullptr) << name.toStdString();
        EXPECT_EQ(found->object(), control) << name.toStdString();
    }
    // Each figure is read with the caption before it.
    for (QLabel* figure : {form->incomeLabel_, form->orgShareLabel_, form->profitLabel_}) {
        QAccessibleInterface* found =
            findAccessible(window, QAccessible::StaticText, figure->text());
        ASSERT_NE(found, nullptr) << figure->objectName().toStdString();
        EXPECT_EQ(found->object(), figure);
        EXPECT_FALSE(found->text(QAccessible::Description).isEmpty());
    }
    EXPECT_EQ(findAccessible(window, QAccessible::StaticText, form->incomeLabel_->text())
                  ->text(QAccessible::Description),
              QStringLiteral("Einnahmen:"));
}

}  // namespace
}  // namespace quorvane::testing
