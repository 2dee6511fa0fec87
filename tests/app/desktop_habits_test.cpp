#include <QAction>
#include <QApplication>
#include <QKeySequence>
#include <QPointer>
#include <QTest>

#include "app/overview_window.h"
#include "tests/app/window_fixture.h"

// What users of a desktop program expect of it beside the work it does: the usual keys, the
// context menus, the help menu.
namespace quorvane::testing {
namespace {

// Presses the platform's first key for a standard command in the active window.
void press(QWidget& window, QKeySequence::StandardKey command) {
    const QList<QKeySequence> keys = QKeySequence::keyBindings(command);
    ASSERT_FALSE(keys.isEmpty()) << "the platform has no key for command " << command;
    QTest::keySequence(&window, keys.constFirst());
}

// Shows window in front, where its shortcuts work.
void activate(QWidget& window) {
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
}

class KeysTest : public WindowTest {
  protected:
    void SetUp() override {
        addCharacter("Acc", "Alpha", "9 credits: Robot Junk\r\n1 credits: Nano Crystal\r\n");
        writeSettings(storedSettings(gameDir()));
    }
};

TEST_F(KeysTest, TheQuitKeyClosesTheWindowAndSavesAsTheMenuDoes) {
    auto form = start();
    activate(*form);
    // The platform's key where it has one; Ctrl+Q everywhere.
    const QList<QKeySequence> keys = child<QAction>(*form, "quitAction").shortcuts();
    for (const QKeySequence& key : QKeySequence::keyBindings(QKeySequence::Quit)) {
        EXPECT_TRUE(keys.contains(key)) << key.toString().toStdString();
    }
    QTest::keySequence(form.get(), QKeySequence(Qt::CTRL | Qt::Key_Q));
    EXPECT_FALSE(form->isVisible());
    EXPECT_NE(settingsBytes().find("[Charcount]\r\nChars=1\r\n"), std::string::npos)
        << settingsBytes();
}

TEST_F(KeysTest, TheFindKeyPutsTheCursorInTheFilterWithItsTextSelectedAndEscapeEmptiesIt) {
    auto form = start();
    activate(*form);
    click(*form, 0);
    filterEdit(*form).setText(QStringLiteral("robot"));
    characterList(*form).setFocus();
    ASSERT_EQ(logView(*form).lineCount(), 1u);

    press(*form, QKeySequence::Find);
    EXPECT_TRUE(filterEdit(*form).hasFocus());
    EXPECT_EQ(filterEdit(*form).selectedText(), QStringLiteral("robot"));
    // Typing replaces the old filter.
    QTest::keyClicks(&filterEdit(*form), QStringLiteral("nano"));
    EXPECT_EQ(shownLines(*form), QStringList{"1 credits: Nano Crystal"});
    QTest::keyClick(&filterEdit(*form), Qt::Key_Escape);
    EXPECT_EQ(filterEdit(*form).text(), QString());
    EXPECT_EQ(logView(*form).lineCount(), 2u);
}

struct CloseKey {
    const char* name;
    QKeySequence keys;
};

void PrintTo(const CloseKey& entry, std::ostream* out) {
    *out << entry.name;
}

class OverviewKeysTest : public KeysTest, public ::testing::WithParamInterface<CloseKey> {};

TEST_P(OverviewKeysTest, CloseTheOverviewAndLeaveTheMainWindowOpen) {
    auto form = start();
    trigger(*form, "overviewAction");
    QPointer<app::OverviewWindow> overview =
        form->findChild<app::OverviewWindow*>(QStringLiteral("overviewWindow"));
    ASSERT_NE(overview, nullptr);
    activate(*overview);
    QTest::keySequence(overview.data(), GetParam().keys);
    EXPECT_TRUE(overview.isNull() || !overview->isVisible());
    EXPECT_TRUE(form->isVisible());
}

INSTANTIATE_TEST_SUITE_P(
    Keys, OverviewKeysTest,
    ::testing::Values(CloseKey{"Escape", QKeySequence(Qt::Key_Escape)},
                      CloseKey{"TheCloseKey", QKeySequence::keyBindings(QKeySequence::Close)
                                                  .value(0, QKeySequence(Qt::Key_Escape))}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quorvane::testing
