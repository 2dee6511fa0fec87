/*
 * Checks that text taken from folder names, settings and logs appears character for character in
 * the window and in message boxes, never rendered as markup. A fixture builds a game folder full
 * of markup, and two tests click through the same window on it: one with the fixture's dialogs,
 * which collect errors, the other with real message boxes. A real box blocks its caller until it
 * is closed, so a timer-driven watcher has to exist before the call that opens one. The watcher
 * records the box and closes it, and the test then reads the record.
 */
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "tests/app/window_fixture.h"
#include "tests/support/case_name.h"

namespace quorvane::testing {
namespace {

namespace fs = std::filesystem;

// Holds tags, an entity and a quoted attribute, so any rendering as rich text would alter it:
// "&amp;" would turn into "&".
const QString kMarkup = QStringLiteral("<b>x</b> <img src=x> &amp; <a href=\"y\">z</a>");

// Every label of the window takes its text as plain text, never as rich text.
void expectPlainLabels(const MainWindow& form) {
    const auto labels = form.findChildren<QLabel*>();
    // Without this check a window with no labels would pass, as the loop would have nothing to
    // compare.
    ASSERT_FALSE(labels.isEmpty());
    for (const QLabel* label : labels) {
        EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->objectName().toStdString();
    }
}

// A game folder whose path, account, character folder, display name and log all hold markup.
// Folder names cannot hold "/", so theirs is markup without closing tags.
class PlainTextTest : public WindowTest {
  protected:
    void SetUp() override {
#ifdef _WIN32
        // Skipping in SetUp also keeps the test body from running, so unreadableLog is never used
        // while empty.
        GTEST_SKIP() << "Windows allows no < or > in a name, and has no /proc";
#endif
        const fs::path root = game.path() / "<i>Spiele</i>";
        // Ends in "/" because unreadableLogError() appends the rest of the path directly.
        markedGameDir = root.string() + "/";
        game.writeFile("<i>Spiele</i>/Prefs/Acc/Beta/prefs.xml", "");
        game.writeFile("<i>Spiele</i>/Prefs/<font color=red>Acc/<img src=x>/prefs.xml", "");
        game.writeFile("<i>Spiele</i>/Prefs/<font color=red>Acc/<img src=x>/Playershoplog.html",
                       "<div indent=wrapped>7 credits: <b>Ring</b> bought by <img "
                       "src=x></div>\r\n");
        game.writeFile("<i>Spiele</i>/Prefs/Acc/Gamma/prefs.xml", "");
        // A log that opens but cannot be read, for any user.
        unreadableLog.emplace(root / "Prefs/Acc/Gamma/Playershoplog.html");
        ASSERT_TRUE(unreadableLog->ok());
        // Only Beta is stored, as folder, account and display name. The other two characters have
        // to be found through their prefs.xml.
        writeSettings(storedSettings(
            markedGameDir, "[Charcount]\r\nChars=1\r\n[Char1]\r\nChars=Beta,Acc,<b>x</b>\r\n"));
    }

    QString unreadableLogError() const {
        return "Cannot open file \"" + QString::fromStdString(markedGameDir) +
               "Prefs/Acc/Gamma/Playershoplog.html\". Input/output error.";
    }

    std::string markedGameDir;
    // Optional because it can be made only once SetUp has created the Gamma folder.
    std::optional<UnreadableFile> unreadableLog;
};

TEST_F(PlainTextTest, MarkupFromOutsideShowsAsItsCharactersInTheListTheViewAndTheBoxes) {
    auto form = start();
    EXPECT_EQ(listEntries(*form), (QStringList{"<b>x</b>", "<img src=x>", "Gamma", "Alle"}));

    // Beta has no log, so the view shows a sentence built around its display name, markup
    // included.
    click(*form, 0);
    EXPECT_EQ(shownLines(*form), QStringList{"Der Char <b>x</b> hat nichts verkauft"});
    click(*form, 1);
    // The div that wraps the log line is gone, while the tags inside it stay as text.
    EXPECT_EQ(shownLines(*form), QStringList{"7 credits: <b>Ring</b> bought by <img src=x>"});
    EXPECT_EQ(figures(*form).front(), QStringLiteral("7 Credits"));
    rename(*form, 1, kMarkup);
    EXPECT_EQ(characterList(*form).item(1)->text(), kMarkup);
    // Still empty here, so the error expected next can only come from the click on Gamma.
    EXPECT_TRUE(dialogs.errors().isEmpty());

    click(*form, 2);
    EXPECT_EQ(dialogs.errors(), QStringList{unreadableLogError()});
    expectPlainLabels(*form);
}

// Watches for message boxes while it lives: records what each shows, then presses its OK.
class MessageBoxWatcher {
  public:
    struct Seen {
        QString title;
        QString text;
        Qt::TextFormat format;
        // Read from the label inside the box, since that is what draws the text.
        Qt::TextFormat labelFormat;
        QMessageBox::Icon icon;
        QMessageBox::StandardButtons buttons;
    };

    MessageBoxWatcher() {
        // Fires only inside the box's own event loop, so nothing here waits for time to pass.
        timer_.setInterval(0);
        // The lambda uses this, which is sound because timer_ is a member and stops firing when
        // the watcher goes.
        QObject::connect(&timer_, &QTimer::timeout, [this] { closeShownBoxes(); });
        timer_.start();
    }

    const std::vector<Seen>& seen() const { return seen_; }

  private:
    void closeShownBoxes() {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(widget);
            // The list of top-level widgets includes hidden ones; a box already closed must not be
            // recorded again.
            if (box == nullptr || !box->isVisible()) {
                continue;
            }
            // If the label is not found, the AutoText recorded below makes the comparison with
            // PlainText fail.
            const auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
            seen_.push_back({box->windowTitle(), box->text(), box->textFormat(),
                             label != nullptr ? label->textFormat() : Qt::AutoText, box->icon(),
                             box->standardButtons()});
            // Ends the box's event loop, so the blocked call in the test returns. The box is
            // recorded first, while it is still open.
            box->done(QMessageBox::Ok);
        }
    }

    QTimer timer_;
    std::vector<Seen> seen_;
};

struct BoxCase {
    const char* name;
    // A pointer to member, so one test body can run both functions.
    void (app::QtDialogs::*show)(QWidget*, const QString&);
    QMessageBox::Icon icon;
};

const BoxCase kBoxes[] = {
    {"Message", &app::QtDialogs::showMessage, QMessageBox::NoIcon},
    {"Error", &app::QtDialogs::showError, QMessageBox::Critical},
};

// GoogleTest finds this through the namespace of BoxCase and prints the name instead of raw bytes.
void PrintTo(const BoxCase& box, std::ostream* out) {
    *out << box.name;
}

class RealBoxTest : public ::testing::TestWithParam<BoxCase> {};

TEST_P(RealBoxTest, BoxShowsMarkupAsPlainTextWithOneOkButton) {
    app::QtDialogs real;
    MessageBoxWatcher watcher;
    (real.*GetParam().show)(nullptr, kMarkup);

    // Fatal on failure, because front() on an empty vector is undefined.
    ASSERT_EQ(watcher.seen().size(), 1u);
    const MessageBoxWatcher::Seen& box = watcher.seen().front();
    EXPECT_EQ(box.title, QStringLiteral("Quorvane"));
    EXPECT_EQ(box.text, kMarkup);
    EXPECT_EQ(box.format, Qt::PlainText);
    EXPECT_EQ(box.labelFormat, Qt::PlainText);
    EXPECT_EQ(box.icon, GetParam().icon);
    EXPECT_EQ(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
}

INSTANTIATE_TEST_SUITE_P(Boxes, RealBoxTest, ::testing::ValuesIn(kBoxes), CaseName());

TEST_F(PlainTextTest, WindowErrorInARealBoxShowsThePathWithMarkupAsPlainText) {
    app::QtDialogs real;
    // Built by hand rather than with start(), so that the window gets the real dialogs.
    MainWindow form(settingsFolder.folder(), real, translations);
    form.show();
    ASSERT_TRUE(charactersSearched(form));
    // Made after start-up, so the single box expected below belongs to the click.
    MessageBoxWatcher watcher;

    click(form, 2);

    ASSERT_EQ(watcher.seen().size(), 1u);
    const MessageBoxWatcher::Seen& box = watcher.seen().front();
    EXPECT_EQ(box.text, unreadableLogError());
    EXPECT_EQ(box.labelFormat, Qt::PlainText);
    EXPECT_EQ(box.icon, QMessageBox::Critical);
}

}  // namespace
}  // namespace quorvane::testing
