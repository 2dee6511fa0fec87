#include "tests/app/window_fixture.h"

#include <QListWidget>

namespace quorvane::testing {

std::unique_ptr<MainWindow> WindowTest::start() {
    auto form = std::make_unique<MainWindow>(settingsFolder.folder(), dialogs);
    form->show();
    return form;
}

void WindowTest::close(MainWindow& form) {
    form.close();
}

QString WindowTest::exePathIn(const std::filesystem::path& folder) {
    return QString::fromStdString((folder / "Anarchy.exe").string());
}

void WindowTest::addCharacter(std::string_view account, std::string_view character,
                              std::string_view log, bool withLog) const {
    const std::string folder = "Prefs/" + std::string(account) + "/" + std::string(character);
    game.writeFile(folder + "/prefs.xml", "<prefs/>");
    if (withLog || !log.empty()) {
        game.writeFile(folder + "/Playershoplog.html", log);
    }
}

std::string WindowTest::settingsPath() const {
    return (settingsFolder.path() / "QuorvaneCfg.ini").string();
}

std::string WindowTest::settingsBytes() const {
    return readFileBytes(settingsPath());
}

void WindowTest::writeSettings(std::string_view bytes) const {
    settingsFolder.writeFile("QuorvaneCfg.ini", bytes);
}

QStringList WindowTest::listEntries(const MainWindow& form) {
    QStringList entries;
    for (int i = 0; i < form.characterList_->count(); ++i) {
        entries << form.characterList_->item(i)->text();
    }
    return entries;
}

}  // namespace quorvane::testing
