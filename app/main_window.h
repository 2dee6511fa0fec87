#pragma once

#include <QMainWindow>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "common/character.h"
#include "settings/settings.h"

class QAction;
class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QMenuBar;
class QPushButton;
class QSpinBox;

namespace quorvane::shoplog {
class ShopLog;
}  // namespace quorvane::shoplog

namespace quorvane::app {
class Anchors;
class Dialogs;
class LogView;
}  // namespace quorvane::app

// The game-folder dialog: remembers the last chosen path as the next start of its file-name box.
class TOpenDialog {
  public:
    explicit TOpenDialog(quorvane::app::Dialogs& dialogs) : dialogs_(dialogs) {}

    // Shows the dialog; true when the user picked a file, whose path is then FileName.
    bool Execute(QWidget* parent);

    QString FileName = QStringLiteral("Anarchy");

  private:
    quorvane::app::Dialogs& dialogs_;
};

// The main window. Creating it runs the start-up sequence; closing it in any way saves the
// settings. Controls carry their member name as objectName.
class TForm1 : public QMainWindow {
    Q_OBJECT

  public:
    // settingsFolder holds QuorvaneCfg.ini; dialogs answers every modal question.
    TForm1(const std::string& settingsFolder, quorvane::app::Dialogs& dialogs,
           QWidget* parent = nullptr);
    ~TForm1() override;

    QMenuBar* MainMenu1 = nullptr;
    QMenu* D1 = nullptr;
    QAction* Beenden1 = nullptr;
    QMenu* Optionen1 = nullptr;
    QAction* AnarchyOnlineVerzeichnis1 = nullptr;

    QListWidget* ListChars = nullptr;
    quorvane::app::LogView* MemoPlayershoplog = nullptr;
    QLabel* Label1 = nullptr;
    QSpinBox* SpinOrgsteuer = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* LCharname = nullptr;
    QLineEdit* edCharname = nullptr;
    QPushButton* btnCharname = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* LEinnahmen = nullptr;
    QLabel* Label4 = nullptr;
    QLabel* LAndieorg = nullptr;
    QFrame* Bevel1 = nullptr;
    QLabel* Label5 = nullptr;
    QLabel* LGewinn = nullptr;
    TOpenDialog OpenDialog1;

    // The handlers, as the events call them.
    void FormCreate();
    void FormClose();
    void ListCharsClick();
    void SpinOrgsteuerChange();
    void btnCharnameClick();
    void Beenden1Click();
    void AnarchyOnlineVerzeichnis1Click();

    // The session is ending: save as the close does.
    void SessionEnding();

    // Read-only views of the state, for tests.
    const quorvane::common::CharacterList& charList() const { return CharList; }
    const std::string& gameDir() const { return GameDir; }
    int selIndex() const { return SelIndex; }
    int orgTax() const { return OrgTax; }

  protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void createControls();
    void createMenu();
    void connectHandlers();

    // Runs step, showing any error in the error box; the window goes on with the state reached.
    void guarded(const std::function<void()>& step);

    void ShowChars();
    void Getnewchars();
    quorvane::common::CharacterList getallchars();
    std::int64_t GetMoney() const;
    void SetMoney(std::int64_t total);

    // The folder of a picked file, ending in the separator, as the core's bytes.
    static std::string folderOf(const QString& pickedFile);
    // Shows or hides the rename controls together.
    void setRenameOffered(bool offered);
    void setFigure(QLabel* label, long double value);
    // An empty log to read into: the one shown last when nothing else holds it, so its memory
    // serves again.
    std::shared_ptr<quorvane::shoplog::ShopLog> reusableLog();

    quorvane::app::Dialogs& dialogs_;
    std::unique_ptr<quorvane::settings::Settings> Ini;
    // Ends in the separator when set from a picked file; a stored value is used unchanged.
    std::string GameDir;
    // Position i of the list shows entry i; its size is the character count.
    quorvane::common::CharacterList CharList;
    int SelIndex = 0;
    int OrgTax = 0;

    // Which stored parts this run has loaded or changed; only those are written back at close.
    bool charactersKnown_ = false;
    bool orgTaxKnown_ = false;
    bool saved_ = false;
    // Set when a mouse press changed the list's selection, so its click is not handled twice.
    bool pressChangedSelection_ = false;

    quorvane::app::Anchors* anchors_ = nullptr;
    std::shared_ptr<quorvane::shoplog::ShopLog> log_;
};
