#include "app/main_window.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QScopeGuard>
#include <QSessionManager>
#include <QSpinBox>
#include <algorithm>
#include <climits>
#include <exception>
#include <stdexcept>
#include <utility>

#include "app/anchors.h"
#include "app/dialogs.h"
#include "app/filter_edit.h"
#include "app/log_follower.h"
#include "app/log_view.h"
#include "app/overview_window.h"
#include "app/text_codec.h"
#include "common/error.h"
#include "common/file_system.h"
#include "common/integer.h"
#include "discovery/discovery.h"
#include "settings/ini_file.h"
#include "shoplog/figures.h"
#include "shoplog/shop_log.h"

using quorvane::common::Character;
namespace app = quorvane::app;
namespace common = quorvane::common;
namespace discovery = quorvane::discovery;
namespace settings = quorvane::settings;
namespace shoplog = quorvane::shoplog;

namespace {

// The client area the controls' positions and anchors were designed for.
constexpr QSize kDesignSize(610, 582);
constexpr QSize kMinimumClientSize(487, 368);
// A scan that takes longer than this shows its progress.
constexpr int kScanProgressDelayMs = 500;

const QString kNameWithLineBreak = QStringLiteral("Der Name darf keinen Zeilenumbruch enthalten.");
const QString kFolderWithLineBreak =
    QStringLiteral("Der Pfad des Verzeichnisses darf keinen Zeilenumbruch enthalten.");

// What list position i shows for a character.
QString entryText(const Character& character) {
    return character.displayName.empty() ? app::fileNameText(character.characterFolder)
                                         : app::fromWin1252(character.displayName);
}

QLabel* makeLabel(QWidget* parent, const char* name, const QString& caption) {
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

bool GameFolderDialog::pick(QWidget* parent) {
    const app::OpenFileRequest request{QStringLiteral("Anarchy Online"), fileName,
                                       QStringLiteral("exe"), QStringLiteral("Anarchy.exe")};
    const std::optional<QString> picked = dialogs_.openFile(parent, request);
    if (!picked) {
        return false;
    }
    fileName = *picked;
    return true;
}

MainWindow::MainWindow(const std::string& settingsFolder, app::Dialogs& dialogs, QWidget* parent)
    : QMainWindow(parent), gameFolderDialog_(dialogs), dialogs_(dialogs) {
    setObjectName(QStringLiteral("mainWindow"));
    createControls();
    createMenu();
    connectHandlers();
    settings_ = std::make_unique<settings::Settings>(settingsFolder);
    startUp();
}

MainWindow::~MainWindow() = default;

app::OverviewWindow* MainWindow::overviewWindow() const {
    return overview_.data();
}

void MainWindow::createControls() {
    setWindowTitle(QStringLiteral("Quorvane"));
    QFont font;
    font.setFamilies({QStringLiteral("Tahoma"), QStringLiteral("DejaVu Sans")});
    font.setPointSize(8);
    setFont(font);

    auto* client = new QWidget(this);
    client->setObjectName(QStringLiteral("Client"));
    client->resize(kDesignSize);
    setCentralWidget(client);
    anchors_ = new app::Anchors(client, kDesignSize);
    const int left = app::AnchorLeft, top = app::AnchorTop, right = app::AnchorRight,
              bottom = app::AnchorBottom;

    characterList_ = new QListWidget(client);
    characterList_->setObjectName(QStringLiteral("characterList"));
    characterList_->setSelectionMode(QAbstractItemView::SingleSelection);
    characterList_->setUniformItemSizes(true);
    characterList_->setAccessibleName(QStringLiteral("Chars"));
    anchors_->add(characterList_, {8, 24, 161, 412}, left | top | bottom);

    logView_ = new app::LogView(client);
    logView_->setObjectName(QStringLiteral("logView"));
    logView_->setAccessibleName(QStringLiteral("Playershoplog"));
    anchors_->add(logView_, {184, 24, 415, 412}, left | top | right | bottom);
    follower_ = new app::LogFollower(*logView_, this);

    // In the strip above the view, at its right end.
    filterEdit_ = new app::FilterEdit(client);
    filterEdit_->setObjectName(QStringLiteral("filterEdit"));
    anchors_->add(filterEdit_, {419, 1, 180, 21}, top | right);

    orgTaxCaption_ = makeLabel(client, "orgTaxCaption", QStringLiteral("Orgsteuer:"));
    anchors_->add(orgTaxCaption_, {24, 452, 53, 13}, left | bottom);
    orgTaxSpin_ = new QSpinBox(client);
    orgTaxSpin_->setObjectName(QStringLiteral("orgTaxSpin"));
    orgTaxSpin_->setRange(0, 100);
    orgTaxSpin_->setSingleStep(1);
    orgTaxSpin_->setValue(0);
    orgTaxSpin_->setAccessibleName(orgTaxCaption_->text());
    orgTaxCaption_->setBuddy(orgTaxSpin_);
    anchors_->add(orgTaxSpin_, {24, 467, 41, 22}, left | bottom);
    percentCaption_ = makeLabel(client, "percentCaption", QStringLiteral("%"));
    anchors_->add(percentCaption_, {72, 468, 11, 13}, left | bottom);

    nameCaption_ = makeLabel(client, "nameCaption", QStringLiteral("Charname:"));
    anchors_->add(nameCaption_, {104, 452, 53, 13}, left | bottom);
    nameEdit_ = new QLineEdit(client);
    nameEdit_->setObjectName(QStringLiteral("nameEdit"));
    nameEdit_->setAccessibleName(nameCaption_->text());
    nameCaption_->setBuddy(nameEdit_);
    anchors_->add(nameEdit_, {104, 468, 89, 21}, left | bottom);
    renameButton_ = new QPushButton(QStringLiteral("Ok"), client);
    renameButton_->setObjectName(QStringLiteral("renameButton"));
    renameButton_->setDefault(true);
    anchors_->add(renameButton_, {200, 468, 33, 25}, left | bottom);

    incomeCaption_ = makeLabel(client, "incomeCaption", QStringLiteral("Einnahmen:"));
    anchors_->add(incomeCaption_, {366, 444, 56, 13}, right | bottom);
    incomeLabel_ = makeLabel(client, "incomeLabel", QStringLiteral("LEinnahmen"));
    anchors_->add(incomeLabel_, {542, 444, 57, 13}, right | bottom);
    orgShareCaption_ = makeLabel(client, "orgShareCaption", QStringLiteral("An die Org gehen:"));
    anchors_->add(orgShareCaption_, {366, 460, 88, 13}, right | bottom);
    orgShareLabel_ = makeLabel(client, "orgShareLabel", QStringLiteral("LAndieorg"));
    QPalette red = orgShareLabel_->palette();
    red.setColor(QPalette::WindowText, Qt::red);
    orgShareLabel_->setPalette(red);
    anchors_->add(orgShareLabel_, {551, 460, 48, 13}, right | bottom);
    profitRule_ = new QFrame(client);
    profitRule_->setObjectName(QStringLiteral("profitRule"));
    profitRule_->setFrameShape(QFrame::HLine);
    profitRule_->setFrameShadow(QFrame::Sunken);
    anchors_->add(profitRule_, {366, 476, 233, 1}, right | bottom);
    profitCaption_ = makeLabel(client, "profitCaption", QStringLiteral("Gewinn:"));
    anchors_->add(profitCaption_, {366, 484, 39, 13}, right | bottom);
    profitLabel_ = makeLabel(client, "profitLabel", QStringLiteral("LGewinn"));
    anchors_->add(profitLabel_, {559, 484, 40, 13}, right | bottom);

    // Captions grow with their text, as the fonts here differ, away from the edge they follow.
    for (QLabel* caption : {orgTaxCaption_, percentCaption_, nameCaption_, incomeCaption_,
                            orgShareCaption_, profitCaption_}) {
        anchors_->setWidth(caption, std::max(caption->width(), caption->sizeHint().width()));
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

    setTabOrder(characterList_, filterEdit_);
    setTabOrder(filterEdit_, logView_);
    setTabOrder(logView_, orgTaxSpin_);
    setTabOrder(orgTaxSpin_, nameEdit_);
    setTabOrder(nameEdit_, renameButton_);
}

void MainWindow::createMenu() {
    menuBar_ = menuBar();
    menuBar_->setObjectName(QStringLiteral("menuBar"));
    fileMenu_ = menuBar_->addMenu(QStringLiteral("&Datei"));
    fileMenu_->setObjectName(QStringLiteral("fileMenu"));
    quitAction_ = fileMenu_->addAction(QStringLiteral("&Beenden"));
    quitAction_->setObjectName(QStringLiteral("quitAction"));
    optionsMenu_ = menuBar_->addMenu(QStringLiteral("&Optionen"));
    optionsMenu_->setObjectName(QStringLiteral("optionsMenu"));
    gameFolderAction_ = optionsMenu_->addAction(QStringLiteral("Anarchy Online Verzeichnis"));
    gameFolderAction_->setObjectName(QStringLiteral("gameFolderAction"));
    viewMenu_ = menuBar_->addMenu(QStringLiteral("&Ansicht"));
    viewMenu_->setObjectName(QStringLiteral("viewMenu"));
    overviewAction_ = viewMenu_->addAction(QStringLiteral("Übersicht je Charakter"));
    overviewAction_->setObjectName(QStringLiteral("overviewAction"));
    overviewAction_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_U));

    const int menuHeight = menuBar_->sizeHint().height();
    resize(kDesignSize.width(), kDesignSize.height() + menuHeight);
    setMinimumSize(kMinimumClientSize.width(), kMinimumClientSize.height() + menuHeight);
    move(0, 0);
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
    connect(overviewAction_, &QAction::triggered, this, [this] { onOverviewRequested(); });
    connect(follower_, &app::LogFollower::refreshed, this, [this] { onLogFollowed(); });
    connect(follower_, &app::LogFollower::lookFailed, this,
            [this](const QString& text) { dialogs_.showError(this, app::errorBoxText(text)); });
    // Enter in these confirms the name while the button is offered, as a default button does.
    for (QWidget* w : {static_cast<QWidget*>(characterList_), static_cast<QWidget*>(orgTaxSpin_),
                       static_cast<QWidget*>(nameEdit_)}) {
        w->installEventFilter(this);
    }
#ifndef QT_NO_SESSIONMANAGER
    connect(qApp, &QGuiApplication::commitDataRequest, this,
            [this](QSessionManager&) { onSessionEnding(); });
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
    } catch (const common::ConversionError& error) {
        // It quotes a stored value or a log's number: Windows-1252 bytes.
        dialogs_.showError(this, app::errorBoxText(app::fromWin1252(error.what())));
    } catch (const std::exception& error) {
        // The other texts name paths, in the system's bytes.
        dialogs_.showError(this, app::errorBoxText(app::fileNameText(error.what())));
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
            charactersKnown_ = true;
            dialogs_.showMessage(
                this, QStringLiteral("Bitte wählen Sie das Anarchy Online Verzeichnis aus"));
            if (gameFolderDialog_.pick(this)) {
                if (const auto folder = storableFolder(gameFolderDialog_.fileName)) {
                    gameDir_ = *folder;
                    settings_->storeGameFolder(gameDir_);
                    mergeNewCharacters();
                    showCharacterList();
                }
            } else {
                dialogs_.showMessage(
                    this, QStringLiteral("Sie haben kein Verzeichnis angegeben, bitte wählen sie "
                                         "über den Punkt Optionen ein Verzeichnis aus"));
            }
        } else if (std::string stored = settings_->loadGameFolder(); !stored.empty()) {
            gameDir_ = std::move(stored);
            characters_ = settings_->loadCharacters();
            charactersKnown_ = true;
            mergeNewCharacters();
            showCharacterList();
        } else {
            dialogs_.showMessage(
                this, QStringLiteral("Sie haben noch kein Anarchy Online "
                                     "Verzeichnis ausgewählt, bitte holen Sie das nach"));
        }
        orgTax_ = settings_->loadOrgTax();
        orgTaxKnown_ = true;
        orgTaxSpin_->setValue(orgTax_);
        // The box holds the value to 0 ... 100; the percentage used is the one it shows.
        orgTax_ = orgTaxSpin_->value();
    });
}

void MainWindow::saveOnClose() {
    // A settings file that could not be read at start-up is not replaced by what this run knows.
    if (saved_ || settingsUnreadable_) {
        return;
    }
    saved_ = true;
    guarded([this] {
        settings::SaveState state;
        if (charactersKnown_) {
            state.characters = characters_;
        }
        if (orgTaxKnown_) {
            state.orgTax = orgTax_;
        }
        state.gameDir = gameDir_;
        settings_->saveAll(state);
    });
}

void MainWindow::onSessionEnding() {
    // The session may still be cancelled and the program go on, so a later close saves again.
    saveOnClose();
    saved_ = false;
}

void MainWindow::closeEvent(QCloseEvent* event) {
    if (scanning_) {
        // The close comes once the scan has ended, so that it saves what the scan found.
        closeAfterScan_ = true;
        event->ignore();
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

void MainWindow::onChooseGameFolder() {
    if (scanning_) {
        return;
    }
    guarded([this] {
        if (!gameFolderDialog_.pick(this)) {
            dialogs_.showMessage(
                this, QStringLiteral("Sie haben kein Anarchy Online-Verzeichnis ausgewählt."));
            return;
        }
        const auto folder = storableFolder(gameFolderDialog_.fileName);
        if (!folder) {
            return;
        }
        gameDir_ = *folder;
        characters_ = discovery::rebuildCharacters(characters_, scanGameFolder());
        charactersKnown_ = true;
        showCharacterList();
        // The controls would rename whatever now stands at the position clicked before.
        setRenameOffered(false);
    });
}

std::optional<std::string> MainWindow::storableFolder(const QString& pickedFile) {
    std::string folder = folderOf(pickedFile);
    if (settings::holdsLineBreak(folder)) {
        dialogs_.showMessage(this, kFolderWithLineBreak);
        return std::nullopt;
    }
    return folder;
}

std::string MainWindow::folderOf(const QString& pickedFile) {
    std::string path = app::fileNameBytes(pickedFile);
#ifdef _WIN32
    for (char& c : path) {
        if (c == '/') {
            c = common::kPathSeparator;
        }
    }
#endif
    const std::size_t last = path.find_last_of(common::kPathSeparator);
    return last == std::string::npos ? std::string() : path.substr(0, last + 1);
}

void MainWindow::showCharacterList() {
    const QSignalBlocker blocker(characterList_);
    characterList_->clear();
    QStringList entries;
    entries.reserve(static_cast<qsizetype>(characters_.size()) + 1);
    for (const Character& character : characters_) {
        entries << entryText(character);
    }
    entries << kAllEntryText;
    characterList_->addItems(entries);
    characterList_->clearSelection();
}

quorvane::common::CharacterList MainWindow::scanGameFolder() {
    scanning_ = true;
    const auto ended = qScopeGuard([this] {
        scanning_ = false;
        if (closeAfterScan_) {
            closeAfterScan_ = false;
            // Queued, so that the caller has taken in what was found before the close saves it.
            QMetaObject::invokeMethod(
                this, [this] { close(); }, Qt::QueuedConnection);
        }
    });
    const InputBlocker blocker(this);
    // No cancel button: a cancelled command would have to leave the list as it was.
    QProgressDialog progress(QStringLiteral("Suche Charaktere …"), QString(), 0, 0, this);
    progress.setObjectName(QStringLiteral("scanProgress"));
    progress.setMinimumDuration(kScanProgressDelayMs);
    // Starts the clock, so that the walk's time counts too.
    progress.setValue(0);

    const std::vector<std::string> paths = discovery::collectPrefsFiles(gameDir_);
    const int count = static_cast<int>(std::min<std::size_t>(paths.size(), INT_MAX));
    progress.setMaximum(count);
    int examined = 0;
    // The window keeps repainting while a long scan examines its paths.
    common::CharacterList found = discovery::charactersFromPaths(gameDir_, paths, [&] {
        // A value of 0 would start the clock again.
        if (examined > 0) {
            progress.setValue(std::min(examined, count - 1));
        }
        ++examined;
        QCoreApplication::processEvents();
    });
    // The settings file could not hold their names.
    std::erase_if(found, [](const Character& character) {
        return settings::holdsLineBreak(character.characterFolder) ||
               settings::holdsLineBreak(character.accountFolder);
    });
    return found;
}

void MainWindow::mergeNewCharacters() {
    discovery::mergeNewCharacters(characters_, scanGameFolder());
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
    guarded([this] {
        logView_->clear();
        takeSelectedRow();
        if (selectedRow_ < 0 || selectedRow_ >= characterList_->count()) {
            throw std::out_of_range("List index out of bounds (" + std::to_string(selectedRow_) +
                                    ")");
        }
        const QString entry = characterList_->item(selectedRow_)->text();
        if (entry != kAllEntryText && static_cast<std::size_t>(selectedRow_) < characters_.size()) {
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

void MainWindow::showCharacterLog(const Character& character, const QString& entry) {
    // Without a log the notice shows, and counts nothing.
    follower_->showCharacter(common::characterLogPath(gameDir_, character),
                             app::toWin1252(QStringLiteral("Der Char ") + entry +
                                            QStringLiteral(" hat nichts verkauft")));
    showFigures(shownTotal());
    // Renaming is offered while the entry still shows the folder's name.
    setRenameOffered(entry == app::fileNameText(character.characterFolder));
}

void MainWindow::showAllLogs() {
    setRenameOffered(false);
    follower_->showAll(gameDir_);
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
    QString separator = QLocale().groupSeparator();
    label->setText(QString::fromStdString(shoplog::formatFigure(value, separator.toStdString())));
    // The label grows and shrinks to the left; its right edge stays.
    anchors_->setWidth(label, label->sizeHint().width());
}

void MainWindow::onOrgTaxChanged() {
    guarded([this] {
        orgTax_ = orgTaxSpin_->value();
        orgTaxKnown_ = true;
        showFigures(shownTotal());
    });
}

void MainWindow::onFilterChanged() {
    guarded([this] {
        follower_->setFilter(app::toWin1252(filterEdit_->text()));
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
            overview_ = new app::OverviewWindow(*this, *follower_, dialogs_);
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
        std::string stored = app::toWin1252(name);
        if (settings::holdsLineBreak(stored)) {
            dialogs_.showMessage(this, kNameWithLineBreak);
            return;
        }
        characters_[static_cast<std::size_t>(selectedRow_)].displayName = std::move(stored);
        characterList_->item(selectedRow_)->setText(name);
        setRenameOffered(false);
    });
}
