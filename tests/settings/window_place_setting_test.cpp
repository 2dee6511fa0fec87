/*
 * Checks the stored places of the main window and the overview, kept in the [Quorvane] section
 * under Hauptfenster and Uebersicht. A place is five integers joined by commas: two coordinates,
 * width, height and 0 or 1 for maximized. Load rows pin which texts count as a place; the tests
 * after them pin where a close writes places and that it leaves the file alone when it has none.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

#include "settings/settings.h"
#include "tests/settings/settings_file_test.h"
#include "tests/support/case_name.h"

namespace quorvane::settings {
namespace {

class WindowPlaceSettingTest : public SettingsFileTest {};

struct LoadCase {
    const char* name;
    const char* value;  // of Quorvane/Hauptfenster
    std::optional<WindowPlace> place;
};

class LoadingAPlace : public WindowPlaceSettingTest,
                      public ::testing::WithParamInterface<LoadCase> {};

// An unusable value gives nullopt instead of an error or a partly filled place. The overview is
// asked as well, to show that the main window's entry does not answer for it.
TEST_P(LoadingAPlace, ReadsFiveIntegersOfAPositiveSizeAndNothingElse) {
    store(std::string("[Quorvane]\r\nHauptfenster=") + GetParam().value + "\r\n");
    EXPECT_EQ(settings.loadWindowPlace(PlacedWindow::Main), GetParam().place);
    EXPECT_EQ(settings.loadWindowPlace(PlacedWindow::Overview), std::nullopt);
}

// Negative coordinates are valid, as on a screen left of the primary one, but width and height
// must be above zero. 99999999999 does not fit a 32-bit integer, so the whole place is dropped.
const LoadCase kLoadCases[] = {
    {"Normal", "10,20,610,600,0", WindowPlace{10, 20, 610, 600, false}},
    {"Maximized", "0,0,800,600,1", WindowPlace{0, 0, 800, 600, true}},
    {"LeftOfThePrimaryScreen", "-1900,-30,700,500,0", WindowPlace{-1900, -30, 700, 500, false}},
    {"Empty", "", std::nullopt},
    {"FourNumbers", "10,20,610,600", std::nullopt},
    {"SixNumbers", "10,20,610,600,0,0", std::nullopt},
    {"NoWidth", "10,20,0,600,0", std::nullopt},
    {"NegativeHeight", "10,20,610,-1,0", std::nullopt},
    {"NotANumber", "10,twenty,610,600,0", std::nullopt},
    {"MaximizedNeitherZeroNorOne", "10,20,610,600,2", std::nullopt},
    {"TooLarge", "10,20,99999999999,600,0", std::nullopt},
};

INSTANTIATE_TEST_SUITE_P(Values, LoadingAPlace, ::testing::ValuesIn(kLoadCases),
                         testing::CaseName());

TEST_F(WindowPlaceSettingTest, AFileWithoutPlacesHasNone) {
    EXPECT_EQ(settings.loadWindowPlace(PlacedWindow::Main), std::nullopt);
    store("[AnarchyOnline]\r\nVerzeichnis=/games/ao/\r\n");
    EXPECT_EQ(settings.loadWindowPlace(PlacedWindow::Overview), std::nullopt);
}

// The new Hauptfenster line goes to the end of [Quorvane], ahead of [Char9], not to the end of the
// file. Uebersicht keeps 1,2,3,4,0 because overviewPlace is unset in the first save.
TEST_F(WindowPlaceSettingTest, TheCloseWritesThePlacesAfterTheLanguageInTheOwnSection) {
    store("[Quorvane]\r\nSprache=en\r\nUebersicht=1,2,3,4,0\r\n[Char9]\r\nChars=x,y,\r\n");
    SaveState state;
    state.gameDir = "/games/ao/";
    state.mainWindowPlace = WindowPlace{-5, 30, 700, 500, true};
    settings.saveAll(state);
    EXPECT_EQ(stored(),
              "[Quorvane]\r\nSprache=en\r\nUebersicht=1,2,3,4,0\r\nHauptfenster=-5,30,700,500,1\r\n"
              "[Char9]\r\nChars=x,y,\r\n[ProgrammIntern]\r\nFirstrun=0\r\n[AnarchyOnline]\r\n"
              "Verzeichnis=/games/ao/\r\n");

    // The second save replaces that stored overview place and must not disturb the main window's.
    state.overviewPlace = WindowPlace{100, 200, 640, 480, false};
    settings.saveAll(state);
    EXPECT_EQ(settings.loadWindowPlace(PlacedWindow::Overview),
              (WindowPlace{100, 200, 640, 480, false}));
    EXPECT_EQ(settings.loadWindowPlace(PlacedWindow::Main), (WindowPlace{-5, 30, 700, 500, true}));
}

// With no place and no language set, saveAll must not even add an empty [Quorvane] section.
TEST_F(WindowPlaceSettingTest, ACloseWithoutPlacesLeavesAFileWithoutThemAsItWas) {
    const std::string closed =
        "[ProgrammIntern]\r\nFirstrun=0\r\n[AnarchyOnline]\r\nVerzeichnis=/games/ao/\r\n";
    store(closed);
    SaveState state;
    state.gameDir = "/games/ao/";
    settings.saveAll(state);
    EXPECT_EQ(stored(), closed);
}

}  // namespace
}  // namespace quorvane::settings
