#pragma once

#include <QMainWindow>
#include <QPointer>
#include <QRect>
#include <QString>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "app/overview_window.h"
#include "common/character.h"
#include "settings/settings.h"

class QAction;
class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPushButton;
class QSpinBox;

namespace quorvane::app {

class Anchors;
class Dialogs;
class FilterEdit;
class GameFolderSearch;
class LogFollower;
class LogView;
class NotificationSwitch;
class SinceLastStartBar;
class Translations;

// The main window. Creating it runs the start-up sequence, but for the search for the list's
// characters, which comes once the window's event loop runs (searchingCharacters); closing it in
// any way saves the settings. Its controls, menus, commands and the follower of the shown logs
// carry object names (docs/compatibility.md lists them), by which tests and screen readers find
// them. Its texts follow the language installed: each LanguageChange sets them anew.
class MainWindow : public QMainWindow {
    Q_OBJECT

  public:
    // How long a look of the Prefs tree's choice may take before it is passed over, a file
    // system that hangs being the likely reason.
    static constexpr std::chrono::milliseconds kLookPatience{3000};

    // settingsFolder holds QuorvaneCfg.ini; dialogs answers every modal question. translations
    // is given the language stored in the settings before anything is shown, and the one chosen
    // in the language menu; the choice is stored at the close when the user made one. A look of
    // the Prefs tree's choice that has not answered within patience is passed over.
    MainWindow(const std::string& settingsFolder, Dialogs& dialogs, Translations& translations,
               QWidget* parent = nullptr, std::chrono::milliseconds patience = kLookPatience);
    ~MainWindow() override;

    // The desktop session is ending: saves as the close does. The session may still be
    // cancelled and the program go on, so a later close saves again.
    void saveForSessionEnd();

    // The search for the list's characters of the start-up or the game-folder command is under
    // way: the list fills, or is filled anew, at its end.
    bool searchingCharacters() const { return searching_; }

  signals:
    // The list was filled anew or an entry renamed; also after a change of the game folder.
    void listChanged(const ListedCharacters& list);
    // The org-tax percentage the figures use changed.
    void orgTaxChanged(int orgTax);

  protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    // The character whose log or notice the view shows, as its click showed it.
    struct ShownCharacter {
        std::string logPath;
        QString entry;
    };

    void createControls();
    void createListAndLog(QWidget* client);
    void createOrgTaxControls(QWidget* client);
    void createRenameControls(QWidget* client);
    void createFigures(QWidget* client);
    // Fits the captions to their texts and ties each figure to its caption.
    void fitCaptions();
    void createMenu();
    // Gives the window its design size below the menu bar, at the top left.
    void placeInDesignSize();
    // Puts the window where it was at the last close, or where it opens first, within the
    // screens there are; reads where the overview was.
    void restorePlaces();
    void connectHandlers();
    // Sets every text of the window in the language installed: captions, menus, accessible
    // names, the list's "Alle", and a character's notice while the view shows it.
    void retranslate();
    // While the view shows a character's notice, shows it again, for its entry in the language
    // installed.
    void showNoticeAgain();
    // Installs the language the settings hold, System when they hold none or cannot be read.
    void applyStoredLanguage();

    // Runs step, showing any error in the error box; the window goes on with the state reached.
    void guarded(const std::function<void()>& step);

    void startUp();
    // The first run: asks for the game folder, stores it at once and lists the characters of its
    // tree in use, also when the store fails.
    void startFirstRun();
    // A later run with a stored game folder: its characters, and those found since in the tree in
    // use.
    void startWithGameFolder(std::string gameDir);
    // Once the window's event loop runs: the characters found below the tree in use added to the
    // list, and the list shown.
    void mergeNewCharactersSoon();
    void saveOnClose();
    // Shows what the logs of the tree in use gained since the last close, and tells it once
    // while notifications are on.
    void showSinceLastStart();

    // The handlers, as the controls' and commands' events call them.
    void onCharacterClicked();
    void onOrgTaxChanged();
    void onRenameConfirmed();
    void onQuit();
    void onChooseGameFolder();
    void onFilterChanged();
    void onOverviewRequested();
    void onLanguageChosen(settings::Language choice);
    // The list's context menu at a point of its viewport: renaming, for a character's entry.
    void onCharacterMenuRequested(const QPoint& at);
    // Asks for a new name of the list's current character, named or not: no line breaks; an
    // empty name shows the folder's name again. Stored at the close.
    void onRenameRequested();
    // Takes name as the character's display name, unless it holds a line break: then says so
    // and returns false.
    bool storeDisplayName(common::Character& character, const QString& name);
    void onAboutRequested();
    // The followed logs changed on disk and the view shows them.
    void onLogFollowed();
    // A notification was clicked: the window comes to the front showing the list's row, or
    // "Alle" for -1 or a row the list no longer has.
    void showFromNotification(int row);

    // Shows the game-folder dialog, in the game folder when one is known, else in the one the
    // search found at the usual places; true when the user picked a file, whose path is then
    // pickedGameFile_.
    bool pickGameFolder();
    // Starts the search for the game's folder, once per run.
    void startGameFolderSearch();
    void showCharacterList();
    // Names the tree in use in the list's tool tip and accessible description, in the language
    // installed, while the list shows its characters; neither while no game folder is known.
    void describeCharacterSource();
    // The list as the overview is told of it.
    ListedCharacters listedCharacters() const;
    // Sets selectedRow_ to the list's selected row, if any.
    void takeSelectedRow();
    // The click on one character's entry: its log, its figures, and renaming where offered.
    void showCharacterLog(const common::Character& character, const QString& entry);
    // The click on "Alle": every log below the tree in use, and their figures.
    void showAllLogs();
    void mergeNewCharacters();
    // Chooses the Prefs tree in use for gameDir (the installation played last, or the game
    // folder's Prefs), on a thread of its own (CharacterSearch), and returns the characters below
    // it that the settings can store, with prefsTree_ and passedOver_ set; nullopt when a close
    // came first. While the tree is scanned, and while it is chosen unless inputWhileChoosing,
    // the window handles pending events as the scan examines each path, takes no input, and
    // shows the progress of a long search.
    std::optional<common::CharacterList> searchCharacters(const std::string& gameDir,
                                                          bool inputWhileChoosing);
    // Ends a search: a close asked for during it comes now.
    void endScan();
    std::int64_t shownTotal() const;
    void showFigures(std::int64_t total);

    // The folder of a picked file, ending in the separator, as the core's bytes.
    static std::string folderOf(const QString& pickedFile);
    // folderOf(pickedFile), or nullopt after a message when the settings could not store it.
    std::optional<std::string> storableFolder(const QString& pickedFile);
    // Shows or hides the rename controls together.
    void setRenameOffered(bool offered);
    void setFigure(QLabel* label, long double value);

    Dialogs& dialogs_;
    Translations& translations_;
    std::unique_ptr<settings::Settings> settings_;
    // Ends in the separator when set from a picked file; a stored value is used unchanged.
    std::string gameDir_;
    // Where the characters are read, chosen from gameDir_ at start-up and by the game-folder
    // command; every character's folders are relative to it. Its folder is empty while no game
    // folder is known.
    common::PrefsTree prefsTree_;
    // The folders whose look did not answer when the tree in use was chosen.
    std::vector<std::string> passedOver_;
    std::chrono::milliseconds patience_;
    // Position i of the list shows entry i; its size is the character count.
    common::CharacterList characters_;
    int selectedRow_ = 0;
    int orgTax_ = 0;
    // The game-folder dialog's file-name box starts with the last picked path.
    QString pickedGameFile_;
    std::unique_ptr<GameFolderSearch> gameFolderSearch_;

    // The stored parts this run has loaded or changed, the only ones written back at the close
    // (with the values the window holds then); the game folder and the main window's place are
    // taken at the close.
    settings::SaveState written_;
    bool saved_ = false;
    // The settings file exists but could not be read at start-up; this run never writes it.
    bool settingsUnreadable_ = false;
    // A search for characters is under way, or about to begin: a close of the shown window
    // waits for its end, but no longer than patience_; a game-folder command is not taken.
    bool searching_ = false;
    // The search has begun, in searchCharacters.
    bool searchRunning_ = false;
    // The search was given up for a close that waited long enough.
    bool searchGivenUp_ = false;
    // The search scans the tree chosen: the window takes no input.
    bool scanning_ = false;
    bool closeAfterScan_ = false;
    // Set when a mouse press changed the list's selection, so its click is not handled twice.
    bool pressChangedSelection_ = false;
    // The language as stored, which the menu shows chosen when it is made; a choice in this run
    // goes to written_.
    settings::Language languageChoice_ = settings::Language::System;
    std::optional<ShownCharacter> shownCharacter_;
    // The windows' places: the main window's as stored, and where it was first shown, written at
    // the close when one was stored or the window left where it opened; the overview's as stored or
    // as it closed, written when it was open in this run.
    std::optional<settings::WindowPlace> storedPlace_;
    // The frame's top left and the client size when first shown.
    std::optional<QRect> openedFrame_;
    std::optional<settings::WindowPlace> overviewPlace_;
    // The captions' widths as designed, which a text of another language may widen.
    std::vector<std::pair<QLabel*, int>> designedCaptionWidths_;

    QMenu* fileMenu_ = nullptr;
    QMenu* optionsMenu_ = nullptr;
    QMenu* viewMenu_ = nullptr;
    QMenu* languageMenu_ = nullptr;
    QAction* systemLanguageAction_ = nullptr;
    QAction* germanLanguageAction_ = nullptr;
    QAction* englishLanguageAction_ = nullptr;
    QMenu* helpMenu_ = nullptr;
    QAction* aboutAction_ = nullptr;
    QAction* aboutQtAction_ = nullptr;
    QMenu* characterMenu_ = nullptr;
    QAction* renameAction_ = nullptr;

    QAction* quitAction_ = nullptr;
    QAction* gameFolderAction_ = nullptr;
    QAction* notifyAction_ = nullptr;
    NotificationSwitch* notifications_ = nullptr;
    // What sold since the last start, below the controls until the user shows a log.
    SinceLastStartBar* sinceLastStart_ = nullptr;
    // The sales each log gained since the last start, for the overview's column "Neu".
    std::unordered_map<std::string, std::size_t> newSalesByLog_;
    QAction* overviewAction_ = nullptr;
    QAction* findAction_ = nullptr;
    FilterEdit* filterEdit_ = nullptr;
    QListWidget* characterList_ = nullptr;
    LogView* logView_ = nullptr;
    QLabel* orgTaxCaption_ = nullptr;
    QSpinBox* orgTaxSpin_ = nullptr;
    QLabel* percentCaption_ = nullptr;
    QLabel* nameCaption_ = nullptr;
    QLineEdit* nameEdit_ = nullptr;
    QPushButton* renameButton_ = nullptr;
    QLabel* incomeCaption_ = nullptr;
    QLabel* incomeLabel_ = nullptr;
    QLabel* orgShareCaption_ = nullptr;
    QLabel* orgShareLabel_ = nullptr;
    QFrame* profitRule_ = nullptr;
    QLabel* profitCaption_ = nullptr;
    QLabel* profitLabel_ = nullptr;

    Anchors* anchors_ = nullptr;
    // Reads what the log view shows and keeps it up to date.
    LogFollower* follower_ = nullptr;
    QPointer<OverviewWindow> overview_;
};

}  // namespace quorvane::app
