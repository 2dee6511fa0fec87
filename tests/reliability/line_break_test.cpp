/*
 * Checks that a line break in a character name or a folder path stays out of the settings file,
 * whose lines end in CR LF. The window tests bring one in through the name edit or a picked game
 * folder, expect a refusal message, then close the form and read the file's bytes back. The last
 * test works without a window: it hands such values straight to settings::Settings and expects a
 * WriteError and a file that is byte for byte the same.
 */
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <filesystem>
#include <ostream>
#include <string>

#include "common/character.h"
#include "common/error.h"
#include "settings/settings.h"
#include "tests/app/window_fixture.h"
#include "tests/support/case_name.h"

namespace quorvane::testing {
namespace {

namespace fs = std::filesystem;

const QString kNameRefused = QStringLiteral("Der Name darf keinen Zeilenumbruch enthalten.");
const QString kFolderRefused =
    QStringLiteral("Der Pfad des Verzeichnisses darf keinen Zeilenumbruch enthalten.");
const QString kPickFolder = QStringLiteral("Bitte wählen Sie das Anarchy Online Verzeichnis aus");

// Every line of the file ends in CR LF, and no CR or LF stands alone.
bool onlyWholeLineBreaks(const std::string& bytes) {
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // The size check has to come first, because a CR as the last byte has no following byte to
        // look at. In "a\r\n" the CR at index 1 finds its LF at index 2 and passes, while "a\r"
        // fails here.
        if (bytes[i] == '\r' && (i + 1 == bytes.size() || bytes[i + 1] != '\n')) {
            return false;
        }
        // This second check catches "a\nb", where there is no CR for the first one to find; in
        // "\r\n" the LF at index 1 looks back at index 0 and passes.
        if (bytes[i] == '\n' && (i == 0 || bytes[i - 1] != '\r')) {
            return false;
        }
    }
    // Empty bytes pass too, so the tests also search the file for content they expect.
    return true;
}

// A name with a line break, and how it gets into the edit.
struct NameCase {
    const char* name;
    const char* text;
    // True sends the text through the clipboard and Ctrl+V, false sets it with setText.
    bool pasted;
};

const NameCase kNames[] = {
    {"LineFeedSet", "Al\nbert", false},
    {"CarriageReturnSet", "Al\rbert", false},
    {"CrLfPasted", "Al\r\nbert", true},
    {"LineFeedPastedAlone", "\n", true},
};

void PrintTo(const NameCase& entry, std::ostream* out) {
    *out << entry.name;
}

class NameWithLineBreakTest : public WindowTest, public ::testing::WithParamInterface<NameCase> {};

TEST_P(NameWithLineBreakTest, IsRefusedWithAMessageAndNeitherShownNorStored) {
    addCharacter("Acc", "Alpha");
    writeSettings(storedSettings(gameDir()));
    auto form = start();
    click(*form, 0);
    const QString text = QString::fromLatin1(GetParam().text);
    if (GetParam().pasted) {
        QApplication::clipboard()->setText(text);
        nameEdit(*form).setFocus();
        QTest::keyClick(&nameEdit(*form), Qt::Key_V, Qt::ControlModifier);
    } else {
        nameEdit(*form).setText(text);
    }
    // The edit takes line breaks from setText, a paste and an input method alike.
    ASSERT_EQ(nameEdit(*form).text(), text);

    QTest::mouseClick(&renameButton(*form), Qt::LeftButton);

    // Comparing the whole list also shows that the refusal came once and that no other message was
    // recorded.
    EXPECT_EQ(dialogs.messages(), QStringList{kNameRefused});
    EXPECT_EQ(listEntries(*form), (QStringList{"Alpha", "Alle"}));
    // Still on offer, so the user can mend the name.
    EXPECT_TRUE(nameEdit(*form).isVisible());
    EXPECT_TRUE(renameButton(*form).isEnabled());
    close(*form);
    EXPECT_TRUE(onlyWholeLineBreaks(settingsBytes()));
    // The fields are character folder, account folder and display name, so nothing after the last
    // comma means that no part of the refused name was stored.
    EXPECT_NE(settingsBytes().find("[Char1]\r\nChars=Alpha,Acc,\r\n"), std::string::npos);

    auto second = start();
    EXPECT_EQ(listEntries(*second), (QStringList{"Alpha", "Alle"}));
}

INSTANTIATE_TEST_SUITE_P(Names, NameWithLineBreakTest, ::testing::ValuesIn(kNames), CaseName());

// A game folder whose path holds a line break, as Linux allows.
struct FolderCase {
    const char* name;
    const char* folder;
};

const FolderCase kFolders[] = {
    {"LineFeed", "Spiele\nneu"},
    {"CarriageReturn", "Spiele\rneu"},
};

void PrintTo(const FolderCase& entry, std::ostream* out) {
    *out << entry.name;
}

class FolderWithLineBreakTest : public WindowTest,
                                public ::testing::WithParamInterface<FolderCase> {
  protected:
    // broken is a member and so is ready before this body runs, and googletest sets the parameter
    // before it builds the fixture, so GetParam() can be used here.
    FolderWithLineBreakTest() {
#ifndef _WIN32
        // Windows allows no line break in a name; there the path is only typed into the dialog.
        broken.writeFile(std::string(GetParam().folder) + "/Prefs/Acc/Gamma/prefs.xml", "");
#endif
    }

    QString brokenExe() const {
        return exePathIn(broken.path() / GetParam().folder);
    }

    TempDir broken;
};

TEST_P(FolderWithLineBreakTest, GameFolderCommandRefusesItWithAMessageAndKeepsTheFolder) {
    addCharacter("Acc", "Alpha");
    writeSettings(storedSettings(gameDir()));
    auto form = start();
    dialogs.queuePick(brokenExe());

    trigger(*form, "gameFolderAction");

    EXPECT_EQ(dialogs.messages(), QStringList{kFolderRefused});
    EXPECT_EQ(listEntries(*form), (QStringList{"Alpha", "Alle"}));
    close(*form);
    EXPECT_TRUE(onlyWholeLineBreaks(settingsBytes()));
    EXPECT_NE(settingsBytes().find("Verzeichnis=" + gameDir() + "\r\n"), std::string::npos);
}

TEST_P(FolderWithLineBreakTest, FirstRunRefusesItWithAMessageAndStoresNothing) {
    // No settings are written first, so start() itself asks for the folder and the answer must
    // already be queued.
    dialogs.queuePick(brokenExe());

    auto form = start();

    EXPECT_EQ(dialogs.messages(), (QStringList{kPickFolder, kFolderRefused}));
    EXPECT_EQ(characterList(*form).count(), 0);
    // This has to be checked before the close, since closing writes a file, with an empty folder
    // value as the search below shows.
    EXPECT_FALSE(fs::exists(settingsPath()));
    close(*form);
    EXPECT_TRUE(onlyWholeLineBreaks(settingsBytes()));
    EXPECT_NE(settingsBytes().find("Verzeichnis=\r\n"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Folders, FolderWithLineBreakTest, ::testing::ValuesIn(kFolders),
                         CaseName());

// A value with a line break that reached the settings all the same.
struct StoredValueCase {
    const char* name;
    void (*write)(settings::Settings& stored);
};

common::CharacterList oneCharacter(const char* folder, const char* account, const char* name) {
    // Character takes the display name first, so the arguments are reordered: ("Alpha", "Acc",
    // "A\nb") becomes display name "A\nb", character folder "Alpha" and account folder "Acc".
    return {common::Character{name, folder, account}};
}

const StoredValueCase kStoredValues[] = {
    {"GameFolderStored", [](settings::Settings& s) { s.storeGameFolder("/spiele\n/"); }},
    {"GameFolderSaved",
     [](settings::Settings& s) {
         // No character list is given, which leaves the CR in the folder as the one reason to
         // refuse.
         s.saveAll({std::nullopt, 1, "/a\r/"});
     }},
    {"DisplayName",
     [](settings::Settings& s) {
         s.saveAll({oneCharacter("Alpha", "Acc", "A\nb"), 1, "/g/"});
     }},
    {"CharacterFolder",
     [](settings::Settings& s) {
         s.saveAll({oneCharacter("Al\r\npha", "Acc", ""), 1, "/g/"});
     }},
    {"AccountFolder",
     [](settings::Settings& s) {
         s.saveAll({oneCharacter("Alpha", "A\rcc", ""), 1, "/g/"});
     }},
};

void PrintTo(const StoredValueCase& entry, std::ostream* out) {
    *out << entry.name;
}

class StoredLineBreakTest : public ::testing::TestWithParam<StoredValueCase> {};

TEST_P(StoredLineBreakTest, SettingsRefuseToWriteItAndLeaveTheFileAsItWas) {
    TempDir folder;
    const std::string before = "[AnarchyOnline]\r\nVerzeichnis=/alt/\r\n";
    const fs::path file = folder.writeFile("QuorvaneCfg.ini", before);
    settings::Settings stored(folder.folder());
    try {
        GetParam().write(stored);
        // ADD_FAILURE records the failure without leaving the test, so the bytes are still
        // compared below.
        ADD_FAILURE() << "the write threw nothing";
    } catch (const common::WriteError& error) {
        EXPECT_EQ(error.what(), "Unable to write to " + file.string());
    }
    EXPECT_EQ(readFileBytes(file), before);
}

INSTANTIATE_TEST_SUITE_P(Values, StoredLineBreakTest, ::testing::ValuesIn(kStoredValues),
                         CaseName());

}  // namespace
}  // namespace quorvane::testing
