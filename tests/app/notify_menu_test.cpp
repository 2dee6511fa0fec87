/*
 * Checks the checkable notify action of the main window against the settings file: it starts as
 * the file says, and closing the window writes a value once one was stored or the user has flipped
 * the switch. Each case writes the settings, starts the window, triggers the action, closes and
 * searches the saved bytes. The order matters, as the file is read again after the close.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <string>

#include "tests/app/window_fixture.h"
#include "tests/support/case_name.h"

namespace quorvane::testing {
namespace {

// What the settings hold of the switch, how often the user flips it, and what the close leaves.
struct SwitchCase {
    const char* name;
    const char* stored;
    bool checkedAtStart;
    int flips;
    // What the close leaves in the section; nullptr when it holds no Melden.
    const char* after;
};

class NotifyMenuTest : public WindowTest, public ::testing::WithParamInterface<SwitchCase> {};

TEST_P(NotifyMenuTest, TheSwitchShowsWhatIsStoredAndIsStoredOnlyOnceChosen) {
    const SwitchCase& c = GetParam();
    // The case's text goes last because it opens its own section; with an empty one the file ends
    // inside [AnarchyOnline].
    writeSettings(std::string("[ProgrammIntern]\r\nFirstrun=0\r\n[AnarchyOnline]\r\nVerzeichnis=") +
                  gameDir() + "\r\n" + c.stored);
    auto form = start();
    QAction& action = child<QAction>(*form, "notifyAction");
    EXPECT_TRUE(action.isCheckable());
    EXPECT_EQ(action.isChecked(), c.checkedAtStart);
    EXPECT_TRUE(child<QMenu>(*form, "optionsMenu").toolTipsVisible());
    for (int i = 0; i < c.flips; ++i) {
        action.trigger();
    }
    close(*form);
    const std::string saved = settingsBytes();
    if (c.after == nullptr) {
        EXPECT_EQ(saved.find("Melden"), std::string::npos) << saved;
    } else {
        EXPECT_NE(saved.find(c.after), std::string::npos) << saved;
    }
}

// Two flips end unchecked just as none do, yet they write Melden=0: what counts is that a choice
// was made, not that the state differs from the start.
const SwitchCase kSwitchCases[] = {
    {"OffUntilChosenAndNotWritten", "", false, 0, nullptr},
    {"TurnedOnIsStored", "", false, 1, "[Quorvane]\r\nMelden=1\r\n"},
    {"TurnedOnAndOffIsStoredOff", "", false, 2, "[Quorvane]\r\nMelden=0\r\n"},
    {"StoredOnIsCheckedAndKept", "[Quorvane]\r\nMelden=1\r\n", true, 0,
     "[Quorvane]\r\nMelden=1\r\n"},
    {"StoredOnTurnedOff", "[Quorvane]\r\nMelden=1\r\n", true, 1, "[Quorvane]\r\nMelden=0\r\n"},
};

INSTANTIATE_TEST_SUITE_P(Settings, NotifyMenuTest, ::testing::ValuesIn(kSwitchCases), CaseName());

}  // namespace
}  // namespace quorvane::testing
