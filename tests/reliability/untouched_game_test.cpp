/*
 * Runs a whole session against two copies of the demo game folder and proves that the program
 * writes only to its own settings folder. A snapshot of every entry is taken after copying and
 * before the window opens, and is compared with a second one after the window closes. In between,
 * the test picks the first copy, reads and renames characters, sets the tax and moves to the
 * second copy. The exact bytes of the settings file then show that the session's changes were
 * saved there.
 */
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <filesystem>
#include <map>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/app/window_fixture.h"
#include "tests/reliability/entry_state.h"

namespace quorvane::testing {
namespace {

namespace fs = std::filesystem;

// The request shown at the first start, when no game folder is stored yet.
const QString kPickFolder = QStringLiteral("Bitte wählen Sie das Anarchy Online Verzeichnis aus");

// Every entry below root, and root itself as "", by its path relative to root.
std::map<std::string, EntryState> snapshot(const fs::path& root) {
    std::map<std::string, EntryState> entries;
    const auto add = [&entries, &root](const fs::path& path) {
        entries[path.lexically_relative(root).generic_string()] = stateOf(path);
    };
    // The iterator below does not yield root itself, so it is added by hand.
    add(root);
    for (const auto& item : fs::recursive_directory_iterator(root)) {
        add(item.path());
    }
    return entries;
}

// The entries that are new, gone or changed, each with what it was and what it is.
std::vector<std::string> differences(const std::map<std::string, EntryState>& before,
                                     const std::map<std::string, EntryState>& after) {
    std::vector<std::string> found;
    const auto describe = [](const std::map<std::string, EntryState>& entries,
                             const std::string& path) {
        // Uses find, as operator[] would add an entry for a missing path, which a const map does
        // not allow.
        const auto entry = entries.find(path);
        if (entry == entries.end()) {
            return std::string("missing");
        }
        std::ostringstream text;
        text << entry->second;
        return text.str();
    };
    // The union of both key sets: a path in both maps is handled once, and the result comes out in
    // sorted order.
    std::set<std::string> paths;
    for (const auto* entries : {&before, &after}) {
        for (const auto& entry : *entries) {
            paths.insert(entry.first);
        }
    }
    for (const std::string& path : paths) {
        const auto was = before.find(path);
        const auto is = after.find(path);
        // The two end checks come first, so the iterators are dereferenced only when the path is
        // in both maps.
        if (was == before.end() || is == after.end() || !(was->second == is->second)) {
            found.push_back("'" + path + "' was " + describe(before, path) + ", is " +
                            describe(after, path));
        }
    }
    return found;
}

using UntouchedGameTest = WindowTest;

// Runs every command on two copies of the demo game folder and then finds both as they were.
TEST_F(UntouchedGameTest, FullSessionOnTheDemoGameChangesNothingButTheSettingsFile) {
    const fs::path one = game.path() / "AO One";
    const fs::path two = game.path() / "AO Two";
    for (const fs::path& copy : {one, two}) {
        fs::copy(QUORVANE_DEMO_GAME, copy, fs::copy_options::recursive);
    }
    // Has to follow the copying, or every copied file would count as new.
    const auto before = snapshot(game.path());
    // Queued before start(), because the first start asks for the folder at once.
    dialogs.queuePick(exePathIn(one));

    auto form = start();
    const QStringList demoCharacters = {"Char290117", "Char733051", "Char482913",
                                        "Char617204", "Char101202", "Char555808"};
    // Fatal on failure, since the renames below rely on row 0 being Char290117 and row 4 being
    // Char101202.
    ASSERT_EQ(listEntries(*form), demoCharacters + QStringList{"Alle"});
    for (int row = 0; row < characterList(*form).count(); ++row) {
        click(*form, row);
        EXPECT_GT(logView(*form).lineCount(), 0u) << row;
    }
    // The second name has a letter outside ASCII, which the settings file must hold as the single
    // byte E4.
    for (const auto& [row, name] :
         {std::pair{0, QStringLiteral("Mira")}, std::pair{4, QStringLiteral("Händlerin")}}) {
        rename(*form, row, name);
    }
    typeOrgTax(*form, 12);
    // Changing the folder rebuilds the list. The names given above must survive it, as the same
    // characters exist in the second copy.
    dialogs.queuePick(QString::fromStdString((two / "anarchy.exe").string()));
    trigger(*form, "gameFolderAction");
    // The rebuilt list holds a character once per prefs.xml in its folder's tree.
    ASSERT_EQ(listEntries(*form),
              (QStringList{"Mira", "Char733051", "Char733051", "Char733051", "Char482913",
                           "Char482913", "Char617204", QStringLiteral("Händlerin"), "Char555808",
                           "Char555808", "Alle"}));
    // Covers the rebuilt list too, with its repeated characters and the final "Alle".
    for (int row = 0; row < characterList(*form).count(); ++row) {
        click(*form, row);
    }
    // Closed before the checks, so that anything written on closing is compared as well.
    close(*form);

    // Exactly one request: the later change of folder through the menu adds none.
    EXPECT_EQ(dialogs.messages(), QStringList{kPickFolder});
    EXPECT_TRUE(dialogs.errors().isEmpty()) << dialogs.errors().join(' ').toStdString();
    // Compared with an empty list rather than tested for emptiness, so a failure prints each
    // difference.
    EXPECT_EQ(differences(before, snapshot(game.path())), std::vector<std::string>{});
    EXPECT_EQ(entriesOf(settingsFolder.path()),
              (std::set<std::string>{"QuorvaneCfg.ini", "QuorvaneStand.txt"}));
    // The list had eleven rows, but only ten are stored, since "Alle" is no character. Characters
    // without a display name keep an empty last field.
    EXPECT_EQ(settingsBytes(), "[AnarchyOnline]\r\nVerzeichnis=" + two.string() + nativePath("/") +
                                   "\r\nOrgsteuer=12\r\n"
                                   "[ProgrammIntern]\r\nFirstrun=0\r\n"
                                   "[Charcount]\r\nChars=10\r\n"
                                   "[Char1]\r\nChars=Char290117,ALTS_Of_Mirela,Mira\r\n"
                                   "[Char2]\r\nChars=Char733051,ALTS_Of_Mirela,\r\n"
                                   "[Char3]\r\nChars=Char733051,ALTS_Of_Mirela,\r\n"
                                   "[Char4]\r\nChars=Char733051,ALTS_Of_Mirela,\r\n"
                                   "[Char5]\r\nChars=Char482913,Mirela,\r\n"
                                   "[Char6]\r\nChars=Char482913,Mirela,\r\n"
                                   "[Char7]\r\nChars=Char617204,Mirela,\r\n"
                                   "[Char8]\r\nChars=Char101202,tradeacc,H\xE4ndlerin\r\n"
                                   "[Char9]\r\nChars=Char555808,tradeacc,\r\n"
                                   "[Char10]\r\nChars=Char555808,tradeacc,\r\n");
}

}  // namespace
}  // namespace quorvane::testing
