#include "app/main_window.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSessionManager>
#include <QSpinBox>
#include <exception>
#include <stdexcept>

#include "app/anchors.h"
#include "app/dialogs.h"
#include "app/log_view.h"
#include "app/text_codec.h"
#include "common/file_system.h"
#include "discovery/discovery.h"
#include "shoplog/figures.h"
#include "shoplog/shop_log.h"

using quorvane::common::TCharacter;
namespace app = quorvane::app;
namespace common = quorvane::common;
namespace discovery = quorvane::discovery;
namespace shoplog = quorvane::shoplog;

namespace {

const QString kAlle = QStringLiteral("Alle");
// The client area the controls' positions and anchors were designed for.
constexpr QSize kDesignSize(610, 582);
constexpr QSize kMinimumClientSize(487, 368);

// Names from the file system, as the system encodes them.
QString fromFileSystem(const std::string& name) {
#ifdef _WIN32
    return app::fromWin1252(name);
#else
    return QFile::decodeName(QByteArray::fromStdString(name));
#endif
}

std::string toFileSystem(const QString& path) {
#ifdef _WIN32
    return app::toWin1252(path);
#else
    return QFile::encodeName(path).toStdString();
#endif
}

// What list position i shows for a character.
QString entryText(const TCharacter& character) {
    return character.DisplayName.empty() ? fromFileSystem(character.CharFolder)
                                         : app::fromWin1252(character.DisplayName);
}

QLabel* makeLabel(QWidget* parent, const char* name, const QString& caption) {
    auto* label = new QLabel(caption, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setTextFormat(Qt::PlainText);
    return label;
}

}  // namespace

bool TOpenDialog::Execute(QWidget* parent) {
    const app::OpenFileRequest request{QStringLiteral("Anarchy Online"), FileName,
                                       QStringLiteral("exe"), QStringLiteral("Anarchy.exe")};
    const std::optional<QString> picked = dialogs_.openFile(parent, request);
    if (!picked) {
        return false;
    }
    FileName = *picked;
    return true;
}

TForm1::TForm1(const std::string& settingsFolder, app::Dialogs& dialogs, QWidget* parent)
    : QMainWindow(parent), OpenDialog1(dialogs), dialogs_(dialogs) {
    setObjectName(QStringLiteral("Form1"));
    createControls();
    createMenu();
    connectHandlers();
    Ini = std::make_unique<quorvane::settings::Settings>(settingsFolder);
    FormCreate();
}

TForm1::~TForm1() = default;

void TForm1::createControls() {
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

    ListChars = new QListWidget(client);
    ListChars->setObjectName(QStringLiteral("ListChars"));
    ListChars->setSelectionMode(QAbstractItemView::SingleSelection);
    ListChars->setUniformItemSizes(true);
    ListChars->setAccessibleName(QStringLiteral("Chars"));
    anchors_->add(ListChars, {8, 24, 161, 412}, left | top | bottom);

    MemoPlayershoplog = new app::LogView(client);
    MemoPlayershoplog->setObjectName(QStringLiteral("MemoPlayershoplog"));
    MemoPlayershoplog->setAccessibleName(QStringLiteral("Playershoplog"));
    anchors_->add(MemoPlayershoplog, {184, 24, 415, 412}, left | top | right | bottom);

    Label1 = makeLabel(client, "Label1", QStringLiteral("Orgsteuer:"));
    anchors_->add(Label1, {24, 452, 53, 13}, left | bottom);
    SpinOrgsteuer = new QSpinBox(client);
    SpinOrgsteuer->setObjectName(QStringLiteral("SpinOrgsteuer"));
    SpinOrgsteuer->setRange(0, 100);
    SpinOrgsteuer->setSingleStep(1);
    SpinOrgsteuer->setValue(0);
    SpinOrgsteuer->setAccessibleName(Label1->text());
    Label1->setBuddy(SpinOrgsteuer);
    anchors_->add(SpinOrgsteuer, {24, 467, 41, 22}, left | bottom);
    Label2 = makeLabel(client, "Label2", QStringLiteral("%"));
    anchors_->add(Label2, {72, 468, 11, 13}, left | bottom);

    LCharname = makeLabel(client, "LCharname", QStringLiteral("Charname:"));
    anchors_->add(LCharname, {104, 452, 53, 13}, left | bottom);
    edCharname = new QLineEdit(client);
    edCharname->setObjectName(QStringLiteral("edCharname"));
    edCharname->setAccessibleName(LCharname->text());
    LCharname->setBuddy(edCharname);
    anchors_->add(edCharname, {104, 468, 89, 21}, left | bottom);
    btnCharname = new QPushButton(QStringLiteral("Ok"), client);
    btnCharname->setObjectName(QStringLiteral("btnCharname"));
    btnCharname->setDefault(true);
    anchors_->add(btnCharname, {200, 468, 33, 25}, left | bottom);

    Label3 = makeLabel(client, "Label3", QStringLiteral("Einnahmen:"));
    anchors_->add(Label3, {366, 444, 56, 13}, right | bottom);
    LEinnahmen = makeLabel(client, "LEinnahmen", QStringLiteral("LEinnahmen"));
    anchors_->add(LEinnahmen, {542, 444, 57, 13}, right | bottom);
    Label4 = makeLabel(client, "Label4", QStringLiteral("An die Org gehen:"));
    anchors_->add(Label4, {366, 460, 88, 13}, right | bottom);
    LAndieorg = makeLabel(client, "LAndieorg", QStringLiteral("LAndieorg"));
    QPalette red = LAndieorg->palette();
    red.setColor(QPalette::WindowText, Qt::red);
    LAndieorg->setPalette(red);
    anchors_->add(LAndieorg, {551, 460, 48, 13}, right | bottom);
    Bevel1 = new QFrame(client);
    Bevel1->setObjectName(QStringLiteral("Bevel1"));
    Bevel1->setFrameShape(QFrame::HLine);
    Bevel1->setFrameShadow(QFrame::Sunken);
    anchors_->add(Bevel1, {366, 476, 233, 1}, right | bottom);
    Label5 = makeLabel(client, "Label5", QStringLiteral("Gewinn:"));
    anchors_->add(Label5, {366, 484, 39, 13}, right | bottom);
    LGewinn = makeLabel(client, "LGewinn", QStringLiteral("LGewinn"));
    anchors_->add(LGewinn, {559, 484, 40, 13}, right | bottom);

    // Captions keep their left edge and grow with their text, as the fonts here differ.
    for (QLabel* caption : {Label1, Label2, LCharname, Label3, Label4, Label5}) {
        anchors_->setWidth(caption, std::max(caption->width(), caption->sizeHint().width()));
    }
    const std::pair<QLabel*, QLabel*> figures[] = {
        {LEinnahmen, Label3}, {LAndieorg, Label4}, {LGewinn, Label5}};
    for (const auto& [figure, caption] : figures) {
        figure->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        figure->setAccessibleDescription(caption->text());
        // The caption stays readable where the wide figure text reaches over it.
        figure->stackUnder(caption);
    }

    setTabOrder(ListChars, MemoPlayershoplog);
    setTabOrder(MemoPlayershoplog, SpinOrgsteuer);
    setTabOrder(SpinOrgsteuer, edCharname);
    setTabOrder(edCharname, btnCharname);
}

void TForm1::createMenu() {
    MainMenu1 = menuBar();
    MainMenu1->setObjectName(QStringLiteral("MainMenu1"));
    D1 = MainMenu1->addMenu(QStringLiteral("&Datei"));
    D1->setObjectName(QStringLiteral("D1"));
    Beenden1 = D1->addAction(QStringLiteral("&Beenden"));
    Beenden1->setObjectName(QStringLiteral("Beenden1"));
    Optionen1 = MainMenu1->addMenu(QStringLiteral("&Optionen"));
    Optionen1->setObjectName(QStringLiteral("Optionen1"));
    AnarchyOnlineVerzeichnis1 = Optionen1->addAction(QStringLiteral("Anarchy Online Verzeichnis"));
    AnarchyOnlineVerzeichnis1->setObjectName(QStringLiteral("AnarchyOnlineVerzeichnis1"));

    const int menuHeight = MainMenu1->sizeHint().height();
    resize(kDesignSize.width(), kDesignSize.height() + menuHeight);
    setMinimumSize(kMinimumClientSize.width(), kMinimumClientSize.height() + menuHeight);
    move(0, 0);
}

void TForm1::connectHandlers() {
    connect(ListChars, &QListWidget::itemSelectionChanged, this, [this] {
        pressChangedSelection_ = true;
        ListCharsClick();
    });
    // A click on the entry already selected changes no selection but shows it again.
    connect(ListChars, &QListWidget::itemClicked, this, [this] {
        if (!pressChangedSelection_) {
            ListCharsClick();
        }
    });
    ListChars->viewport()->installEventFilter(this);
    connect(SpinOrgsteuer, &QSpinBox::valueChanged, this, [this] { SpinOrgsteuerChange(); });
    connect(btnCharname, &QPushButton::clicked, this, [this] { btnCharnameClick(); });
    connect(Beenden1, &QAction::triggered, this, [this] { Beenden1Click(); });
    connect(AnarchyOnlineVerzeichnis1, &QAction::triggered, this,
            [this] { AnarchyOnlineVerzeichnis1Click(); });
    // Enter in these confirms the name while the button is offered, as a default button does.
    for (QWidget* w : {static_cast<QWidget*>(ListChars), static_cast<QWidget*>(SpinOrgsteuer),
                       static_cast<QWidget*>(edCharname)}) {
        w->installEventFilter(this);
    }
#ifndef QT_NO_SESSIONMANAGER
    connect(qApp, &QGuiApplication::commitDataRequest, this,
            [this](QSessionManager&) { SessionEnding(); });
#endif
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ListChars->viewport() && event->type() == QEvent::MouseButtonPress) {
        pressChangedSelection_ = false;
    }
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        if (enter && key->modifiers() == Qt::NoModifier &&
            (watched == ListChars || watched == SpinOrgsteuer || watched == edCharname)) {
            if (btnCharname->isVisible() && btnCharname->isEnabled()) {
                btnCharname->animateClick();
            }
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void TForm1::guarded(const std::function<void()>& step) {
    try {
        step();
    } catch (const std::exception& error) {
        dialogs_.showError(this, app::errorBoxText(fromFileSystem(error.what())));
    }
}

void TForm1::FormCreate() {
    setRenameOffered(false);
    guarded([this] {
        if (Ini->isFirstRun()) {
            charactersKnown_ = true;
            dialogs_.showMessage(
                this, QStringLiteral("Bitte wählen Sie das Anarchy Online Verzeichnis aus"));
            if (OpenDialog1.Execute(this)) {
                GameDir = folderOf(OpenDialog1.FileName);
                Ini->storeGameFolder(GameDir);
                Getnewchars();
                ShowChars();
            } else {
                dialogs_.showMessage(
                    this, QStringLiteral("Sie haben kein Verzeichnis angegeben, bitte wählen sie "
                                         "über den Punkt Optionen ein Verzeichnis aus"));
            }
        } else if (std::string stored = Ini->loadGameFolder(); !stored.empty()) {
            GameDir = std::move(stored);
            CharList = Ini->loadCharacters();
            charactersKnown_ = true;
            Getnewchars();
            ShowChars();
        } else {
            dialogs_.showMessage(
                this, QStringLiteral("Sie haben noch kein Anarchy Online "
                                     "Verzeichnis ausgewählt, bitte holen Sie das nach"));
        }
        OrgTax = Ini->loadOrgTax();
        orgTaxKnown_ = true;
        SpinOrgsteuer->setValue(OrgTax);
        // The box holds the value to 0 ... 100; the percentage used is the one it shows.
        OrgTax = SpinOrgsteuer->value();
    });
}

void TForm1::FormClose() {
    if (saved_) {
        return;
    }
    saved_ = true;
    guarded([this] {
        quorvane::settings::SaveState state;
        if (charactersKnown_) {
            state.characters = CharList;
        }
        if (orgTaxKnown_) {
            state.orgTax = OrgTax;
        }
        state.gameDir = GameDir;
        Ini->saveAll(state);
    });
}

void TForm1::SessionEnding() {
    // The session may still be cancelled and the program go on, so a later close saves again.
    FormClose();
    saved_ = false;
}

void TForm1::closeEvent(QCloseEvent* event) {
    FormClose();
    // A failed save was shown; the window closes all the same.
    event->accept();
}

void TForm1::Beenden1Click() {
    close();
}

void TForm1::AnarchyOnlineVerzeichnis1Click() {
    guarded([this] {
        if (!OpenDialog1.Execute(this)) {
            dialogs_.showMessage(
                this, QStringLiteral("Sie haben kein Anarchy Online-Verzeichnis ausgewählt."));
            return;
        }
        GameDir = folderOf(OpenDialog1.FileName);
        CharList = discovery::rebuildCharacters(CharList, getallchars());
        charactersKnown_ = true;
        ShowChars();
    });
}

std::string TForm1::folderOf(const QString& pickedFile) {
    std::string path = toFileSystem(pickedFile);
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

void TForm1::ShowChars() {
    const QSignalBlocker blocker(ListChars);
    ListChars->clear();
    QStringList entries;
    entries.reserve(static_cast<qsizetype>(CharList.size()) + 1);
    for (const TCharacter& character : CharList) {
        entries << entryText(character);
    }
    entries << kAlle;
    ListChars->addItems(entries);
    ListChars->clearSelection();
}

quorvane::common::CharacterList TForm1::getallchars() {
    // The window keeps repainting while a long scan examines its paths.
    return discovery::scan(GameDir, [] { QCoreApplication::processEvents(); });
}

void TForm1::Getnewchars() {
    discovery::mergeNewCharacters(CharList, getallchars());
}

void TForm1::setRenameOffered(bool offered) {
    edCharname->setVisible(offered);
    btnCharname->setEnabled(offered);
    btnCharname->setVisible(offered);
    LCharname->setVisible(offered);
}

void TForm1::ListCharsClick() {
    guarded([this] {
        MemoPlayershoplog->clear();
        for (int i = 0; i < ListChars->count(); ++i) {
            if (ListChars->item(i)->isSelected()) {
                SelIndex = i;
            }
        }
        if (SelIndex < 0 || SelIndex >= ListChars->count()) {
            throw std::out_of_range("List index out of bounds (" + std::to_string(SelIndex) + ")");
        }
        const QString entry = ListChars->item(SelIndex)->text();
        const auto log = reusableLog();
        if (entry != kAlle && static_cast<std::size_t>(SelIndex) < CharList.size()) {
            const TCharacter& character = CharList[static_cast<std::size_t>(SelIndex)];
            const std::string path = common::characterLogPath(GameDir, character);
            if (!common::fileExists(path)) {
                log->appendNotice(app::toWin1252(QStringLiteral("Der Char ") + entry +
                                                 QStringLiteral(" hat nichts verkauft")));
                MemoPlayershoplog->setLog(log);
                SetMoney(0);
            } else {
                log->appendFile(path);
                MemoPlayershoplog->setLog(log);
                SetMoney(GetMoney());
            }
            // Renaming is offered while the entry still shows the folder's name.
            setRenameOffered(entry == fromFileSystem(character.CharFolder));
            return;
        }
        setRenameOffered(false);
        std::vector<std::string> logs;
        discovery::CollectFiles(common::prefsFolder(GameDir) + "playershoplog.html", logs);
        log->appendFiles(logs);
        MemoPlayershoplog->setLog(log);
        SetMoney(GetMoney());
    });
}

std::shared_ptr<shoplog::ShopLog> TForm1::reusableLog() {
    if (log_ && log_.use_count() == 1) {
        log_->clear();
    } else {
        log_ = std::make_shared<shoplog::ShopLog>();
    }
    return log_;
}

std::int64_t TForm1::GetMoney() const {
    // The figures describe what is shown; the log's total was counted when it was read.
    return MemoPlayershoplog->log()->total();
}

void TForm1::SetMoney(std::int64_t total) {
    const shoplog::Figures figures = shoplog::computeFigures(total, OrgTax);
    setFigure(LEinnahmen, figures.income);
    setFigure(LAndieorg, figures.orgShare);
    setFigure(LGewinn, figures.profit);
}

void TForm1::setFigure(QLabel* label, long double value) {
    QString separator = QLocale().groupSeparator();
    label->setText(QString::fromStdString(shoplog::formatFigure(value, separator.toStdString())));
    // The label grows and shrinks to the left; its right edge stays.
    anchors_->setWidth(label, label->sizeHint().width());
}

void TForm1::SpinOrgsteuerChange() {
    guarded([this] {
        OrgTax = SpinOrgsteuer->value();
        orgTaxKnown_ = true;
        SetMoney(GetMoney());
    });
}

void TForm1::btnCharnameClick() {
    guarded([this] {
        // With no character at SelIndex ("Alle", or a list the game-folder command shortened)
        // there is nothing to name.
        if (SelIndex < 0 || static_cast<std::size_t>(SelIndex) >= CharList.size() ||
            SelIndex >= ListChars->count()) {
            return;
        }
        const QString name = edCharname->text();
        CharList[static_cast<std::size_t>(SelIndex)].DisplayName = app::toWin1252(name);
        ListChars->item(SelIndex)->setText(name);
        setRenameOffered(false);
    });
}
