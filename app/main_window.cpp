#include "app/main_window.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QScopeGuard>
#include <QSessionManager>
#include <QSpinBox>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <climits>
#include <exception>
#include <stdexcept>
#include <string_view>
#include <utility>

#include "app/anchors.h"
#include "app/character_search.h"
#include "app/dialogs.h"
#include "app/error_text.h"
#include "app/figure_text.h"
#include "app/filter_edit.h"
#include "app/game_folder_search.h"
#include "app/language.h"
#include "app/log_follower.h"
#include "app/log_view.h"
#include "app/notification_switch.h"
#include "app/since_last_start.h"
#include "app/text_codec.h"
#include "app/window_place.h"
#include "app/window_texts.h"
#include "common/error.h"
#include "common/file_system.h"
#include "common/integer.h"
#include "common/line_break.h"
#include "common/user_folders.h"
#include "discovery/discovery.h"
#include "discovery/prefs_tree.h"
#include "shoplog/figures.h"
#include "shoplog/line_filter.h"

namespace quorvane::app {

namespace {

// The client area the controls' positions and anchors were designed for.
constexpr QSize kDesignSize(610, 582);
constexpr QSize kMinimumClientSize(487, 368);
// How long the game-folder dialog waits at most for the search of the usual places, which
// started at the first run's message.
constexpr std::chrono::milliseconds kGameFolderSearchPatience(300);
// A scan that takes longer than this shows its progress.
constexpr int kScanProgressDelayMs = 500;
// How long the window waits for the scan's next path before it handles its events again.
constexpr std::chrono::milliseconds kScanStepWait(50);

// The game's program, which the game-folder dialog asks for: only its folder is taken.
const QString kGameProgram = QStringLiteral("Anarchy.exe");
const QString kGameProgramSuffix = QStringLiteral("exe");

constexpr int kLeft = AnchorLeft;
constexpr int kTop = AnchorTop;
constexpr int kRight = AnchorRight;
constexpr int kBottom = AnchorBottom;

// The follower's filter for what the filter edit holds: its Windows-1252 bytes. A character the
// code page cannot hold is in no log line, so such a text matches no line, rather than a "?".
shoplog::LineFilter lineFilter(const QString& text) {
    return fitsWin1252(text) ? shoplog::LineFilter(toWin1252(text))
                             : shoplog::LineFilter::matchingNoLine();
}

// What list position i shows for a character.
QString entryText(const common::Character& character) {
    return character.displayName.empty() ? fileNameText(character.characterFolder)
                                         : fromWin1252(character.displayName);
}

QLabel* makeLabel(QWidget* parent, const char* name, const QString& caption = {}) {
    auto* label = new QLabel(caption, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setTextFormat(Qt::PlainText);
    return label;
}

bool isUserInput(QEvent::Type type) {
    switch (type) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::Wheel:
        case QEvent::KeyPress:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::InputMethod:
        case QEvent::ContextMenu:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TabletPress:
        case QEvent::TabletMove:
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop:
            return true;
        default:
            return false;
    }
}

// While it lives, swallows the user's input to the window and everything it owns (controls,
// menus, actions, the progress dialog), and keeps the progress dialog from being closed.
// Releases pass, so that nothing stays pressed.
class InputBlocker : public QObject {
  public:
    explicit InputBlocker(QObject* window) : window_(window) { qApp->installEventFilter(this); }
    ~InputBlocker() override { qApp->removeEventFilter(this); }
    InputBlocker(const InputBlocker&) = delete;
    InputBlocker& operator=(const InputBlocker&) = delete;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const bool input = isUserInput(event->type());
        const bool closeOfOwned = event->type() == QEvent::Close && watched != window_;
        if ((!input && !closeOfOwned) || !ownedByWindow(watched)) {
            return false;
        }
        event->ignore();
        return true;
    }

  private:
    bool ownedByWindow(const QObject* object) const {
        for (; object != nullptr; object = object->parent()) {
            if (object == window_) {
                return true;
            }
        }
        return false;
    }

    QObject* window_;
};

}  // namespace

MainWindow::MainWindow(const std::string& settingsFolder, Dialogs& dialogs,
                       Translations& translations, QWidget* parent,
                       std::chrono::milliseconds patience)
    : QMainWindow(parent),
      dialogs_(dialogs),
      translations_(translations),
      settings_(std::make_unique<settings::Settings>(settingsFolder)),
      patience_(patience),
      pickedGameFile_(texts::gameFolderInitialName()) {
    setObjectName(QStringLiteral("mainWindow"));
    // Before the first text, so that the window and the first run's messages are in it.
    applyStoredLanguage();
    createControls();
    createMenu();
    retranslate();
    placeInDesignSize();
    restorePlaces();
    connectHandlers();
    startUp();
}

MainWindow::~MainWindow() = default;

void MainWindow::createControls() {
    setWindowTitle(texts::programName());
    QFont font;
    font.setFamilies({QStringLiteral("Tahoma"), QStringLiteral("DejaVu Sans")});
    font.setPointSize(8);
    setFont(font);

    auto* client = new QWidget(this);
    client->setObjectName(QStringLiteral("Client"));
    client->resize(kDesignSize);
    setCentralWidget(client);
    anchors_ = new Anchors(client, kDesignSize);
    // Made in this order, which is also the order they stack in.
    createListAndLog(client);
    createOrgTaxControls(client);
    createRenameControls(client);
    createFigures(client);
    sinceLastStart_ = new SinceLastStartBar(this);
    setStatusBar(sinceLastStart_);

    setTabOrder(characterList_, filterEdit_);
    setTabOrder(filterEdit_, logView_);
    setTabOrder(logView_, orgTaxSpin_);
    setTabOrder(orgTaxSpin_, nameEdit_);
    setTabOrder(nameEdit_, renameButton_);
}

void MainWindow::createListAndLog(QWidget* client) {
    characterList_ = new QListWidget(client);
    characterList_->setObjectName(QStringLiteral("characterList"));
    characterList_->setSelectionMode(QAbstractItemView::SingleSelection);
    characterList_->setUniformItemSizes(true);
    anchors_->add(characterList_, {8, 24, 161, 412}, kLeft | kTop | kBottom);

    logView_ = new LogView(client);
    logView_->setObjectName(QStringLiteral("logView"));
    anchors_->add(logView_, {184, 24, 415, 412}, kLeft | kTop | kRight | kBottom);
    follower_ = new LogFollower(*logView_, this);
    follower_->setObjectName(QStringLiteral("logFollower"));

    // In the strip above the view, at its right end.
    filterEdit_ = new FilterEdit(client);
    filterEdit_->setObjectName(QStringLiteral("filterEdit"));
    anchors_->add(filterEdit_, {419, 1, 180, 21}, kTop | kRight);
}

void MainWindow::createOrgTaxControls(QWidget* client) {
    orgTaxCaption_ = makeLabel(client, "orgTaxCaption");
    anchors_->add(orgTaxCaption_, {24, 452, 53, 13}, kLeft | kBottom);
    orgTaxSpin_ = new QSpinBox(client);
    orgTaxSpin_->setObjectName(QStringLiteral("orgTaxSpin"));
    orgTaxSpin_->setRange(0, 100);
    orgTaxSpin_->setSingleStep(1);
    orgTaxSpin_->setValue(0);
    orgTaxCaption_->setBuddy(orgTaxSpin_);
    anchors_->add(orgTaxSpin_, {24, 467, 41, 22}, kLeft | kBottom);
    percentCaption_ = makeLabel(client, "percentCaption");
    anchors_->add(percentCaption_, {72, 468, 11, 13}, kLeft | kBottom);
}

void MainWindow::createRenameControls(QWidget* client) {
    nameCaption_ = makeLabel(client, "nameCaption");
    anchors_->add(nameCaption_, {104, 452, 53, 13}, kLeft | kBottom);
    nameEdit_ = new QLineEdit(client);
    nameEdit_->setObjectName(QStringLiteral("nameEdit"));
    nameCaption_->setBuddy(nameEdit_);
    anchors_->add(nameEdit_, {104, 468, 89, 21}, kLeft | kBottom);
    renameButton_ = new QPushButton(client);
    renameButton_->setObjectName(QStringLiteral("renameButton"));
    renameButton_->setDefault(true);
    anchors_->add(renameButton_, {200, 468, 33, 25}, kLeft | kBottom);
}

void MainWindow::createFigures(QWidget* client) {
    incomeCaption_ = makeLabel(client, "incomeCaption");
    anchors_->add(incomeCaption_, {366, 444, 56, 13}, kRight | kBottom);
    incomeLabel_ = makeLabel(client, "incomeLabel", texts::initialIncome());
    anchors_->add(incomeLabel_, {542, 444, 57, 13}, kRight | kBottom);
    orgShareCaption_ = makeLabel(client, "orgShareCaption");
    anchors_->add(orgShareCaption_, {366, 460, 88, 13}, kRight | kBottom);
    orgShareLabel_ = makeLabel(client, "orgShareLabel", texts::initialOrgShare());
    QPalette red = orgShareLabel_->palette();
    red.setColor(QPalette::WindowText, Qt::red);
    orgShareLabel_->setPalette(red);
    anchors_->add(orgShareLabel_, {551, 460, 48, 13}, kRight | kBottom);
    profitRule_ = new QFrame(client);
    profitRule_->setObjectName(QStringLiteral("profitRule"));
    profitRule_->setFrameShape(QFrame::HLine);
    profitRule_->setFrameShadow(QFrame::Sunken);
    anchors_->add(profitRule_, {366, 476, 233, 1}, kRight | kBottom);
    profitCaption_ = makeLabel(client, "profitCaption");
    anchors_->add(profitCaption_, {366, 484, 39, 13}, kRight | kBottom);
    profitLabel_ = makeLabel(client, "profitLabel", texts::initialProfit());
    anchors_->add(profitLabel_, {559, 484, 40, 13}, kRight | kBottom);
}

void MainWindow::fitCaptions() {
    QLabel* const captions[] = {orgTaxCaption_, percentCaption_,  nameCaption_,
                                incomeCaption_, orgShareCaption_, profitCaption_};
    if (designedCaptionWidths_.empty()) {
        for (QLabel* caption : captions) {
            designedCaptionWidths_.emplace_back(caption, caption->width());
        }
    }
    // Captions grow with their text, as the fonts and languages here differ, away from the edge
    // they follow; never narrower than designed.
    for (const auto& [caption, width] : designedCaptionWidths_) {
        anchors_->setWidth(caption, std::max(width, caption->sizeHint().width()));
    }
    const std::pair<QLabel*, QLabel*> figures[] = {{incomeLabel_, incomeCaption_},
                                                   {orgShareLabel_, orgShareCaption_},
                                                   {profitLabel_, profitCaption_}};
    for (const auto& [figure, caption] : figures) {
        figure->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        figure->setAccessibleDescription(caption->text());
        // The caption stays readable where the wide figure text reaches over it.
        figure->stackUnder(caption);
    }
}

void MainWindow::createMenu() {
    QMenuBar* bar = menuBar();
    bar->setObjectName(QStringLiteral("menuBar"));
    fileMenu_ = bar->addMenu(QString());
    fileMenu_->setObjectName(QStringLiteral("fileMenu"));
    quitAction_ = fileMenu_->addAction(QString());
    quitAction_->setObjectName(QStringLiteral("quitAction"));
    // Windows and Qt's plain platforms know no key for it; Ctrl+Q is what users try there too.
    QList<QKeySequence> quitKeys = QKeySequence::keyBindings(QKeySequence::Quit);
    if (quitKeys.isEmpty()) {
        quitKeys << QKeySequence(Qt::CTRL | Qt::Key_Q);
    }
    quitAction_->setShortcuts(quitKeys);
    optionsMenu_ = bar->addMenu(QString());
    optionsMenu_->setObjectName(QStringLiteral("optionsMenu"));
    gameFolderAction_ = optionsMenu_->addAction(QString());
    gameFolderAction_->setObjectName(QStringLiteral("gameFolderAction"));
    notifyAction_ = optionsMenu_->addAction(QString());
    notifyAction_->setObjectName(QStringLiteral("notifyAction"));
    // The item's tool tip says why no notification is told.
    optionsMenu_->setToolTipsVisible(true);
    bool notifyStored = false;
    try {
        notifyStored = settings_->loadNotifySales();
    } catch (const std::exception&) {
        // Unreadable: the start-up tells of it.
    }
    notifications_ = new NotificationSwitch(*notifyAction_, *follower_, platformNotifications(),
                                            notifyStored, this);
    viewMenu_ = bar->addMenu(QString());
    viewMenu_->setObjectName(QStringLiteral("viewMenu"));
    overviewAction_ = viewMenu_->addAction(QString());
    overviewAction_->setObjectName(QStringLiteral("overviewAction"));
    overviewAction_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_U));
    // The filter has no menu entry; its key is the one every program finds with.
    findAction_ = new QAction(this);
    findAction_->setObjectName(QStringLiteral("findAction"));
    findAction_->setShortcuts(QKeySequence::Find);
    addAction(findAction_);
    viewMenu_->addSeparator();
    languageMenu_ = viewMenu_->addMenu(QString());
    languageMenu_->setObjectName(QStringLiteral("languageMenu"));
    auto* languages = new QActionGroup(languageMenu_);
    const std::pair<QAction**, const char*> choices[] = {
        {&systemLanguageAction_, "systemLanguageAction"},
        {&germanLanguageAction_, "germanLanguageAction"},
        {&englishLanguageAction_, "englishLanguageAction"}};
    for (const auto& [action, name] : choices) {
        *action = languageMenu_->addAction(QString());
        (*action)->setObjectName(QString::fromLatin1(name));
        (*action)->setCheckable(true);
        languages->addAction(*action);
    }
    helpMenu_ = bar->addMenu(QString());
    helpMenu_->setObjectName(QStringLiteral("helpMenu"));
    aboutAction_ = helpMenu_->addAction(QString());
    aboutAction_->setObjectName(QStringLiteral("aboutAction"));
    aboutAction_->setMenuRole(QAction::AboutRole);
    aboutQtAction_ = helpMenu_->addAction(QString());
    aboutQtAction_->setObjectName(QStringLiteral("aboutQtAction"));
    aboutQtAction_->setMenuRole(QAction::AboutQtRole);

    characterMenu_ = new QMenu(characterList_);
    characterMenu_->setObjectName(QStringLiteral("characterMenu"));
    renameAction_ = characterMenu_->addAction(QString());
    renameAction_->setObjectName(QStringLiteral("renameAction"));
    renameAction_->setShortcut(QKeySequence(Qt::Key_F2));
    // F2 renames the list's current character while the list has the focus.
    renameAction_->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    characterList_->addAction(renameAction_);
    characterList_->setContextMenuPolicy(Qt::CustomContextMenu);

    const Language stored = languageChoice_;
    (stored == Language::German    ? germanLanguageAction_
     : stored == Language::English ? englishLanguageAction_
                                   : systemLanguageAction_)
        ->setChecked(true);
}

void MainWindow::placeInDesignSize() {
    const int menuHeight = menuBar()->sizeHint().height();
    resize(kDesignSize.width(), kDesignSize.height() + menuHeight);
    setMinimumSize(kMinimumClientSize.width(), kMinimumClientSize.height() + menuHeight);
    move(0, 0);
}

void MainWindow::restorePlaces() {
    try {
        storedPlace_ = settings_->loadWindowPlace(settings::PlacedWindow::Main);
        overviewPlace_ = settings_->loadWindowPlace(settings::PlacedWindow::Overview);
    } catch (const std::exception&) {
        // The start-up reads the file next and tells what keeps it from being read.
    }
    if (storedPlace_) {
        restorePlace(*this, *storedPlace_);
    } else {
        fitToScreens(*this);
    }
}

void MainWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // The frame's place, which a frame the platform adds later leaves as it is.
    if (!openedFrame_) {
        openedFrame_ = QRect(pos(), size());
    }
}

void MainWindow::retranslate() {
    fileMenu_->setTitle(texts::fileMenu());
    quitAction_->setText(texts::quitCommand());
    optionsMenu_->setTitle(texts::optionsMenu());
    gameFolderAction_->setText(texts::gameFolderCommand());
    notifications_->retranslate();
    sinceLastStart_->retranslate();
    viewMenu_->setTitle(texts::viewMenu());
    overviewAction_->setText(texts::overviewCommand());
    languageMenu_->setTitle(texts::languageMenu());
    systemLanguageAction_->setText(languageChoiceText(Language::System));
    germanLanguageAction_->setText(languageChoiceText(Language::German));
    englishLanguageAction_->setText(languageChoiceText(Language::English));
    helpMenu_->setTitle(texts::helpMenu());
    aboutAction_->setText(texts::aboutCommand());
    aboutQtAction_->setText(texts::aboutQtCommand());
    renameAction_->setText(texts::renameCommand());

    characterList_->setAccessibleName(texts::characterListName());
    logView_->setAccessibleName(texts::logViewName());
    orgTaxCaption_->setText(texts::orgTaxCaption());
    orgTaxSpin_->setAccessibleName(orgTaxCaption_->text());
    percentCaption_->setText(texts::percentCaption());
    nameCaption_->setText(texts::nameCaption());
    nameEdit_->setAccessibleName(nameCaption_->text());
    renameButton_->setText(texts::renameButton());
    incomeCaption_->setText(texts::incomeCaption());
    orgShareCaption_->setText(texts::orgShareCaption());
    profitCaption_->setText(texts::profitCaption());
    fitCaptions();

    // Once a game folder is known, the list ends in the entry of every log.
    if (characterList_->count() == static_cast<int>(characters_.size()) + 1) {
        characterList_->item(characterList_->count() - 1)->setText(texts::allEntry());
    }
    describeCharacterSource();
    // A notice is a line of the view: it is shown again in the new language. A log the view
    // shows stays as it is, scrolled where it was.
    guarded([this] { showNoticeAgain(); });
}

void MainWindow::showNoticeAgain() {
    if (shownCharacter_ && !scanning_ && !common::fileExists(shownCharacter_->logPath)) {
        follower_->showCharacter(shownCharacter_->logPath,
                                 toWin1252(texts::noSalesNotice(shownCharacter_->entry)));
        showFigures(shownTotal());
    }
}

void MainWindow::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange) {
        retranslate();
    }
    QMainWindow::changeEvent(event);
}

void MainWindow::applyStoredLanguage() {
    try {
        languageChoice_ = settings_->loadLanguage();
    } catch (const std::exception&) {
        // The start-up reads the file next and tells what keeps it from being read.
        languageChoice_ = Language::System;
    }
    translations_.apply(languageChoice_);
}

void MainWindow::onLanguageChosen(Language choice) {
    written_.language = choice;
    // Qt then tells every window, which sets its texts anew.
    translations_.apply(choice);
}

void MainWindow::connectHandlers() {
    connect(characterList_, &QListWidget::itemSelectionChanged, this, [this] {
        pressChangedSelection_ = true;
        onCharacterClicked();
    });
    // A click on the entry already selected changes no selection but shows it again.
    connect(characterList_, &QListWidget::itemClicked, this, [this] {
        if (!pressChangedSelection_) {
            onCharacterClicked();
        }
    });
    characterList_->viewport()->installEventFilter(this);
    connect(orgTaxSpin_, &QSpinBox::valueChanged, this, [this] { onOrgTaxChanged(); });
    connect(renameButton_, &QPushButton::clicked, this, [this] { onRenameConfirmed(); });
    connect(quitAction_, &QAction::triggered, this, [this] { onQuit(); });
    connect(gameFolderAction_, &QAction::triggered, this, [this] { onChooseGameFolder(); });
    connect(filterEdit_, &QLineEdit::textChanged, this, [this] { onFilterChanged(); });
    connect(findAction_, &QAction::triggered, this, [this] {
        filterEdit_->setFocus(Qt::ShortcutFocusReason);
        filterEdit_->selectAll();
    });
    connect(overviewAction_, &QAction::triggered, this, [this] { onOverviewRequested(); });
    connect(systemLanguageAction_, &QAction::triggered, this,
            [this] { onLanguageChosen(Language::System); });
    connect(germanLanguageAction_, &QAction::triggered, this,
            [this] { onLanguageChosen(Language::German); });
    connect(englishLanguageAction_, &QAction::triggered, this,
            [this] { onLanguageChosen(Language::English); });
    connect(characterList_, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { onCharacterMenuRequested(at); });
    connect(renameAction_, &QAction::triggered, this, [this] { onRenameRequested(); });
    connect(aboutAction_, &QAction::triggered, this, [this] { onAboutRequested(); });
    connect(aboutQtAction_, &QAction::triggered, this,
            [this] { guarded([this] { dialogs_.showAboutQt(this); }); });
    connect(follower_, &LogFollower::refreshed, this, [this] { onLogFollowed(); });
    connect(this, &MainWindow::listChanged, notifications_, &NotificationSwitch::showList);
    connect(notifications_, &NotificationSwitch::showAsked, this,
            [this](int row) { showFromNotification(row); });
    connect(notifications_, &NotificationSwitch::showWindowAsked, this,
            [this] { showFromNotification(-1); });
    connect(notifications_, &NotificationSwitch::quitAsked, this, [this] { close(); });
    connect(follower_, &LogFollower::lookFailed, this,
            [this](const QString& text) { dialogs_.showError(this, errorBoxText(text)); });
    // Enter in these confirms the name while the button is offered, as a default button does.
    for (QWidget* w : {static_cast<QWidget*>(characterList_), static_cast<QWidget*>(orgTaxSpin_),
                       static_cast<QWidget*>(nameEdit_)}) {
        w->installEventFilter(this);
    }
#ifndef QT_NO_SESSIONMANAGER
    connect(qApp, &QGuiApplication::commitDataRequest, this,
            [this](QSessionManager&) { saveForSessionEnd(); });
#endif
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == characterList_->viewport() && event->type() == QEvent::MouseButtonPress) {
        pressChangedSelection_ = false;
    }
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        if (enter && key->modifiers() == Qt::NoModifier &&
            (watched == characterList_ || watched == orgTaxSpin_ || watched == nameEdit_)) {
            if (renameButton_->isVisible() && renameButton_->isEnabled()) {
                renameButton_->animateClick();
            }
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::guarded(const std::function<void()>& step) {
    try {
        step();
    } catch (const std::exception& error) {
        dialogs_.showError(this, errorBoxText(errorMessage(error)));
    }
}

void MainWindow::startUp() {
    setRenameOffered(false);
    guarded([this] {
        bool firstRun = false;
        try {
            firstRun = settings_->isFirstRun();
        } catch (const common::FileOpenError&) {
            // The file is there but cannot be read: it is no first run, and this run leaves the
            // file as the user has it.
            settingsUnreadable_ = true;
            throw;
        }
        if (firstRun) {
            startFirstRun();
        } else if (std::string stored = settings_->loadGameFolder(); !stored.empty()) {
            startWithGameFolder(std::move(stored));
        } else {
            dialogs_.showMessage(this, texts::noGameFolderYet());
        }
        orgTax_ = settings_->loadOrgTax();
        written_.orgTax = orgTax_;
        orgTaxSpin_->setValue(orgTax_);
        // The box holds the value to 0 ... 100; the percentage used is the one it shows.
        orgTax_ = orgTaxSpin_->value();
    });
}

void MainWindow::showSinceLastStart() {
    guarded([this] {
        const SinceLastStart since =
            countSinceLastStart(readMarksPath(settings_->path()), prefsTree_);
        for (std::size_t i = 0; i < since.paths.size(); ++i) {
            if (since.logs[i].sales != 0) {
                newSalesByLog_[since.paths[i]] = since.logs[i].sales;
            }
        }
        sinceLastStart_->showSince(since);
        if (!sinceLastStart_->summary().isEmpty()) {
            notifications_->tellOnce(sinceLastStart_->summary());
        }
    });
}

void MainWindow::startFirstRun() {
    written_.characters.emplace();
    // While the user reads the message.
    startGameFolderSearch();
    dialogs_.showMessage(this, texts::pickGameFolder());
    if (!pickGameFolder()) {
        dialogs_.showMessage(this, texts::firstRunCancelled());
        return;
    }
    if (const auto folder = storableFolder(pickedGameFile_)) {
        gameDir_ = *folder;
        // A settings folder that cannot be made keeps no one from the characters: the error is
        // told, and the close tries again.
        guarded([this] { settings_->storeGameFolder(gameDir_); });
        mergeNewCharactersSoon();
    }
}

void MainWindow::startWithGameFolder(std::string gameDir) {
    gameDir_ = std::move(gameDir);
    characters_ = settings_->loadCharacters();
    written_.characters.emplace();
    mergeNewCharactersSoon();
}

void MainWindow::mergeNewCharactersSoon() {
    // From now on, so that a close or a command before the search begins waits for it.
    searching_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Unless a close that waited for it has come.
            if (searching_) {
                guarded([this] { mergeNewCharacters(); });
                // The tree in use is known only now.
                showSinceLastStart();
            }
        },
        Qt::QueuedConnection);
}

void MainWindow::saveOnClose() {
    // A settings file that could not be read at start-up is not replaced by what this run knows.
    if (saved_ || settingsUnreadable_) {
        return;
    }
    saved_ = true;
    guarded([this] {
        settings::SaveState state = written_;
        // With what the window holds now.
        if (state.characters) {
            state.characters = characters_;
        }
        if (state.orgTax) {
            state.orgTax = orgTax_;
        }
        state.gameDir = gameDir_;
        state.notifySales = notifications_->choice();
        // A user who never moved the window keeps a file without its place, as before.
        if (storedPlace_ || isMaximized() ||
            (openedFrame_ && QRect(pos(), size()) != *openedFrame_)) {
            state.mainWindowPlace = placeOf(*this);
        }
        settings_->saveAll(state);
    });
    // How far the logs reach, for the next start's "since the last start", in a file of its own:
    // after the settings, as its walk over the tree may wait on a file system that hangs.
    guarded([this] { keepReadMarks(readMarksPath(settings_->path()), prefsTree_); });
}

void MainWindow::saveForSessionEnd() {
    saveOnClose();
    saved_ = false;
}

void MainWindow::closeEvent(QCloseEvent* event) {
    if (searching_ && !searchRunning_ && !isVisible()) {
        // A close before the window was shown (an end signal at start-up), after which no
        // event loop may run: no search begins.
        searching_ = false;
    }
    if (searching_) {
        // The close comes once the search has ended, so that it saves what the search found; or
        // once it has waited as long as a look may, as a file system that hangs may never let
        // the search end: then it saves what the window knows.
        event->ignore();
        if (!closeAfterScan_) {
            closeAfterScan_ = true;
            QTimer::singleShot(patience_, this, [this] {
                if (searching_ && closeAfterScan_) {
                    searchGivenUp_ = true;
                    searching_ = false;
                    scanning_ = false;
                    closeAfterScan_ = false;
                    close();
                }
            });
        }
        return;
    }
    if (overview_) {
        overview_->close();
    }
    saveOnClose();
    // A failed save was shown; the window closes all the same.
    event->accept();
}

void MainWindow::onQuit() {
    close();
}

void MainWindow::startGameFolderSearch() {
    if (!gameFolderSearch_) {
        gameFolderSearch_ =
            std::make_unique<GameFolderSearch>(currentSearchPlaces(), common::currentUserFolders());
    }
}

bool MainWindow::pickGameFolder() {
    OpenFileRequest request{
        texts::gameFolderFilterTitle(), pickedGameFile_, kGameProgramSuffix, kGameProgram, {}, {}};
    if (!gameDir_.empty()) {
        request.startFolder = QDir::fromNativeSeparators(fileNameText(gameDir_));
    } else {
        startGameFolderSearch();
        for (const std::string& folder : gameFolderSearch_->folders(kGameFolderSearchPatience)) {
            request.foundFolders << QDir::fromNativeSeparators(fileNameText(folder));
        }
        if (!request.foundFolders.isEmpty()) {
            request.startFolder = request.foundFolders.constFirst();
        }
    }
    const std::optional<QString> picked = dialogs_.openFile(this, request);
    if (!picked) {
        return false;
    }
    pickedGameFile_ = *picked;
    return true;
}

void MainWindow::onChooseGameFolder() {
    if (searching_) {
        return;
    }
    guarded([this] {
        if (!pickGameFolder()) {
            dialogs_.showMessage(this, texts::gameFolderCommandCancelled());
            return;
        }
        const auto folder = storableFolder(pickedGameFile_);
        if (!folder) {
            return;
        }
        // As a command, the choice takes no input either.
        std::optional<common::CharacterList> found = searchCharacters(*folder, false);
        if (!found) {
            return;
        }
        gameDir_ = *folder;
        characters_ = discovery::rebuildCharacters(characters_, *found);
        written_.characters.emplace();
        showCharacterList();
        // The controls would rename whatever now stands at the position clicked before.
        setRenameOffered(false);
    });
}

std::optional<std::string> MainWindow::storableFolder(const QString& pickedFile) {
    std::string folder = folderOf(pickedFile);
    if (common::holdsLineBreak(folder)) {
        dialogs_.showMessage(this, texts::folderWithLineBreak());
        return std::nullopt;
    }
    return folder;
}

std::string MainWindow::folderOf(const QString& pickedFile) {
    std::string path = fileNameBytes(pickedFile);
#ifdef _WIN32
    for (char& c : path) {
        if (c == '/') {
            c = common::kPathSeparator;
        }
    }
#endif
    return common::joinPath(common::folderOf(path), "");
}

void MainWindow::showCharacterList() {
    {
        const QSignalBlocker blocker(characterList_);
        characterList_->clear();
        QStringList entries;
        entries.reserve(static_cast<qsizetype>(characters_.size()) + 1);
        for (const common::Character& character : characters_) {
            entries << entryText(character);
        }
        entries << texts::allEntry();
        characterList_->addItems(entries);
        characterList_->clearSelection();
    }
    describeCharacterSource();
    emit listChanged(listedCharacters());
}

void MainWindow::describeCharacterSource() {
    if (prefsTree_.folder.empty() || characterList_->count() == 0) {
        characterList_->setToolTip(QString());
        characterList_->setAccessibleDescription(QString());
        return;
    }
    QString folder = QDir::toNativeSeparators(fileNameText(common::resolvePath(prefsTree_.folder)));
    if (folder.size() > 1 && folder.endsWith(QDir::separator())) {
        folder.chop(1);
    }
    QString description = texts::charactersFrom(folder);
    for (const std::string& place : passedOver_) {
        QString passed = QDir::toNativeSeparators(fileNameText(place));
        if (passed.size() > 1 && passed.endsWith(QDir::separator())) {
            passed.chop(1);
        }
        description += QLatin1Char('\n') + texts::passedOverNotAnswering(passed);
    }
    // As rich text of its own, so that a path that looks like markup shows as written; on one
    // line, as a tool tip of rich text would otherwise be wrapped at the path's separators.
    characterList_->setToolTip(
        QStringLiteral("<p style='white-space:pre'>%1</p>").arg(description.toHtmlEscaped()));
    characterList_->setAccessibleDescription(description);
}

ListedCharacters MainWindow::listedCharacters() const {
    ListedCharacters list{prefsTree_, characters_, {}};
    list.entries.reserve(static_cast<qsizetype>(characters_.size()));
    for (std::size_t i = 0; i < characters_.size(); ++i) {
        const QListWidgetItem* item = characterList_->item(static_cast<int>(i));
        list.entries << (item != nullptr ? item->text()
                                         : fileNameText(characters_[i].characterFolder));
    }
    return list;
}

std::optional<common::CharacterList> MainWindow::searchCharacters(const std::string& gameDir,
                                                                  bool inputWhileChoosing) {
    searching_ = true;
    searchRunning_ = true;
    searchGivenUp_ = false;
    const auto ended = qScopeGuard([this] { endScan(); });
    CharacterSearch search(gameDir, common::currentUserFolders(), patience_);
    // Made once the tree is chosen, or at once: the scan takes no input, and shows its progress.
    std::optional<InputBlocker> blocker;
    std::unique_ptr<QProgressDialog> progress;
    int count = 0;
    int examined = 0;
    for (;;) {
        if (searchGivenUp_) {
            return std::nullopt;
        }
        CharacterSearch::Progress now = search.progress();
        if (now.ended) {
            if (now.failure) {
                std::rethrow_exception(now.failure);
            }
            prefsTree_ = *now.tree;
            passedOver_ = std::move(now.passedOver);
            return std::move(now.found);
        }
        if ((now.tree || !inputWhileChoosing) && !blocker) {
            scanning_ = true;
            blocker.emplace(this);
            // No cancel button: a cancelled command would have to leave the list as it was.
            progress =
                std::make_unique<QProgressDialog>(texts::scanProgress(), QString(), 0, 0, this);
            progress->setObjectName(QStringLiteral("scanProgress"));
            progress->setMinimumDuration(kScanProgressDelayMs);
            // Starts the clock, so that the walk's time counts too.
            progress->setValue(0);
        }
        if (now.waitingToGoOn) {
            if (examined == 0) {
                // The paths collected are told with the first, so that each pass over the
                // window's events is a path's.
                count = static_cast<int>(std::min<std::size_t>(now.collected.value_or(0), INT_MAX));
                progress->setMaximum(count);
            }
            // A value of 0 would start the clock again.
            if (examined > 0) {
                progress->setValue(std::min(examined, count - 1));
            }
            ++examined;
            // The window keeps repainting while a long scan examines its paths.
            QCoreApplication::processEvents();
            search.goOn();
            // The next path is examined at once, mostly: so that each pass over the window's
            // events is a path's. One that takes long leaves the window waiting no longer.
            search.awaitStep(kScanStepWait);
        } else {
            // The search tells each change by an event.
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
    }
}

void MainWindow::endScan() {
    searching_ = false;
    searchRunning_ = false;
    scanning_ = false;
    if (closeAfterScan_) {
        closeAfterScan_ = false;
        // Queued, so that the caller has taken in what was found before the close saves it.
        QMetaObject::invokeMethod(
            this, [this] { close(); }, Qt::QueuedConnection);
    }
}

void MainWindow::mergeNewCharacters() {
    // The window takes input while a look of the choice waits.
    if (std::optional<common::CharacterList> found = searchCharacters(gameDir_, true)) {
        discovery::mergeNewCharacters(characters_, *found);
        showCharacterList();
    }
}

void MainWindow::setRenameOffered(bool offered) {
    nameEdit_->setVisible(offered);
    renameButton_->setEnabled(offered);
    renameButton_->setVisible(offered);
    nameCaption_->setVisible(offered);
}

void MainWindow::onCharacterClicked() {
    if (scanning_) {
        return;
    }
    sinceLastStart_->dismiss();
    guarded([this] {
        logView_->clear();
        shownCharacter_.reset();
        takeSelectedRow();
        if (selectedRow_ < 0 || selectedRow_ >= characterList_->count()) {
            throw std::out_of_range(texts::listIndexOutOfBounds(selectedRow_).toStdString());
        }
        const QString entry = characterList_->item(selectedRow_)->text();
        // The entry of every log is the last; a character named "Alle" shows every log too, in
        // every language (docs/compatibility.md).
        if (entry != texts::allLogsName() &&
            static_cast<std::size_t>(selectedRow_) < characters_.size()) {
            showCharacterLog(characters_[static_cast<std::size_t>(selectedRow_)], entry);
        } else {
            showAllLogs();
        }
    });
}

void MainWindow::takeSelectedRow() {
    // The list allows one selection, on its current row; with none, the row taken last stays.
    const int row = characterList_->currentRow();
    if (row >= 0 && characterList_->item(row)->isSelected()) {
        selectedRow_ = row;
    }
}

void MainWindow::showCharacterLog(const common::Character& character, const QString& entry) {
    shownCharacter_ = ShownCharacter{common::characterLogPath(prefsTree_, character), entry};
    // Without a log the notice shows, and counts nothing.
    follower_->showCharacter(shownCharacter_->logPath, toWin1252(texts::noSalesNotice(entry)));
    showFigures(shownTotal());
    // Renaming is offered while the entry still shows the folder's name.
    setRenameOffered(entry == fileNameText(character.characterFolder));
}

void MainWindow::showFromNotification(int row) {
    if (isMinimized()) {
        showNormal();
    }
    raise();
    activateWindow();
    if (scanning_ || characterList_->count() == 0) {
        return;
    }
    const int last = characterList_->count() - 1;
    const int shown = row >= 0 && row < last ? row : last;
    // A new selection shows itself; the one already there is shown again.
    if (characterList_->currentRow() == shown && characterList_->item(shown)->isSelected()) {
        onCharacterClicked();
    } else {
        characterList_->setCurrentRow(shown);
    }
}

void MainWindow::showAllLogs() {
    setRenameOffered(false);
    follower_->showAll(prefsTree_);
    showFigures(shownTotal());
}

std::int64_t MainWindow::shownTotal() const {
    // The figures describe what is shown; the logs' totals were counted when they were read.
    return follower_->total();
}

void MainWindow::showFigures(std::int64_t total) {
    const shoplog::Figures figures = shoplog::computeFigures(total, orgTax_);
    setFigure(incomeLabel_, figures.income);
    setFigure(orgShareLabel_, figures.orgShare);
    setFigure(profitLabel_, figures.profit);
}

void MainWindow::setFigure(QLabel* label, long double value) {
    label->setText(figureText(value));
    // The label grows and shrinks to the left; its right edge stays.
    anchors_->setWidth(label, label->sizeHint().width());
}

void MainWindow::onOrgTaxChanged() {
    guarded([this] {
        orgTax_ = orgTaxSpin_->value();
        written_.orgTax = orgTax_;
        emit orgTaxChanged(orgTax_);
        showFigures(shownTotal());
    });
}

void MainWindow::onFilterChanged() {
    guarded([this] {
        follower_->setFilter(lineFilter(filterEdit_->text()));
        showFigures(shownTotal());
    });
}

void MainWindow::onLogFollowed() {
    // Unasked, no error box: with a number too large the figures keep their values, as after a
    // click.
    try {
        showFigures(shownTotal());
    } catch (const common::ConversionError&) {
    }
}

void MainWindow::onOverviewRequested() {
    guarded([this] {
        if (!overview_) {
            overview_ = new OverviewWindow(listedCharacters(), orgTax_, *follower_, dialogs_, this);
            connect(this, &MainWindow::listChanged, overview_, &OverviewWindow::showList);
            connect(this, &MainWindow::orgTaxChanged, overview_, &OverviewWindow::showOrgTax);
            connect(filterEdit_, &QLineEdit::textChanged, overview_, &OverviewWindow::showFilter);
            overview_->showFilter(filterEdit_->text());
            overview_->showNewSales(newSalesByLog_);
            connect(overview_, &OverviewWindow::closing, this, [this] {
                overviewPlace_ = placeOf(*overview_);
                written_.overviewPlace = overviewPlace_;
            });
            if (overviewPlace_) {
                restorePlace(*overview_, *overviewPlace_);
            }
        }
        overview_->show();
        overview_->raise();
        overview_->activateWindow();
    });
}

void MainWindow::onRenameConfirmed() {
    // Only the name the controls offer is taken, never one for whatever stands at selectedRow_.
    if (scanning_ || !renameButton_->isEnabled()) {
        return;
    }
    guarded([this] {
        // With no character at selectedRow_ ("Alle", or a list the game-folder command shortened)
        // there is nothing to name.
        if (selectedRow_ < 0 || static_cast<std::size_t>(selectedRow_) >= characters_.size() ||
            selectedRow_ >= characterList_->count()) {
            return;
        }
        const QString name = nameEdit_->text();
        if (!storeDisplayName(characters_[static_cast<std::size_t>(selectedRow_)], name)) {
            return;
        }
        characterList_->item(selectedRow_)->setText(name);
        setRenameOffered(false);
        emit listChanged(listedCharacters());
    });
}

bool MainWindow::storeDisplayName(common::Character& character, const QString& name) {
    std::string stored = toWin1252(name);
    if (common::holdsLineBreak(stored)) {
        dialogs_.showMessage(this, texts::nameWithLineBreak());
        return false;
    }
    character.displayName = std::move(stored);
    return true;
}

void MainWindow::onCharacterMenuRequested(const QPoint& at) {
    const QListWidgetItem* item = characterList_->itemAt(at);
    const int row = item != nullptr ? characterList_->row(item) : -1;
    if (scanning_ || row < 0 || static_cast<std::size_t>(row) >= characters_.size()) {
        return;
    }
    characterList_->setCurrentRow(row);
    characterMenu_->popup(characterList_->viewport()->mapToGlobal(at));
}

void MainWindow::onRenameRequested() {
    const int row = characterList_->currentRow();
    if (scanning_ || row < 0 || static_cast<std::size_t>(row) >= characters_.size()) {
        return;
    }
    guarded([this, row] {
        const std::optional<QString> name =
            dialogs_.askText(this, {texts::renameTitle(), texts::nameCaption(),
                                    entryText(characters_[static_cast<std::size_t>(row)])});
        // The question's event loop may have run a scan's end or a close meanwhile.
        if (!name || scanning_ || static_cast<std::size_t>(row) >= characters_.size() ||
            row >= characterList_->count()) {
            return;
        }
        common::Character& character = characters_[static_cast<std::size_t>(row)];
        // An empty name gives the character its folder's name back.
        if (!storeDisplayName(character, *name)) {
            return;
        }
        const QString entry = entryText(character);
        characterList_->item(row)->setText(entry);
        // The rename controls follow the entry while the view shows this character.
        if (row == selectedRow_ && shownCharacter_) {
            shownCharacter_->entry = entry;
            setRenameOffered(entry == fileNameText(character.characterFolder));
            showNoticeAgain();
        }
        emit listChanged(listedCharacters());
    });
}

void MainWindow::onAboutRequested() {
    guarded([this] {
        const QString settingsFile = QDir::toNativeSeparators(fileNameText(settings_->path()));
        const QString folder =
            QDir::toNativeSeparators(QFileInfo(fileNameText(settings_->path())).absolutePath());
        dialogs_.showAbout(this, {texts::aboutCommand(),
                                  texts::aboutText(QStringLiteral(QUORVANE_VERSION),
                                                   QString::fromLatin1(qVersion()), settingsFile),
                                  folder, texts::openSettingsFolderButton()});
    });
}

}  // namespace quorvane::app
