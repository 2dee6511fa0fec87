#pragma once

#include <QLocale>
#include <QString>
#include <QStringList>
#include <memory>

#include "settings/settings.h"

class QTranslator;

// The language of the program's texts and of Qt's own (dialogs, buttons, context menus). The
// sources hold the German texts; English comes from translations/quorvane_en.ts, built into the
// program, and Qt's German from Qt's translations of qtbase.
namespace quorvane::app {

using Language = settings::Language;

// German or English: the choice itself unless it is System; for System the first of uiLanguages
// (as QLocale::uiLanguages() lists them, "de-AT", "en_GB", "fr") that is German or English,
// English when they name only other languages, and German when they name none ("C", "POSIX",
// or an empty list), as a program started without a locale showed before it had languages.
Language resolvedLanguage(const QStringList& uiLanguages, Language choice);

// What the language menu shows for a choice: "Systemsprache" in the current language, and each
// language by its own name ("Deutsch", "English") in both.
QString languageChoiceText(Language choice);

// The program's and Qt's translators for one language at a time, installed in the running
// application. Widgets see a switch as QEvent::LanguageChange, which Qt posts to every window.
class Translations {
  public:
    // Installs nothing: until apply(), the texts are the sources' German and Qt's English.
    // systemLanguages are the system's UI languages that the choice System follows.
    explicit Translations(QStringList systemLanguages = QLocale::system().uiLanguages());
    // Removes the translators it installed; may outlive the application.
    ~Translations();
    Translations(const Translations&) = delete;
    Translations& operator=(const Translations&) = delete;

    // Resolves choice against uiLanguages and installs that language's translators in place of
    // the ones it installed before; returns the language resolved to. Switching to the language
    // already shown changes nothing. A translation of Qt that is missing on this system leaves
    // Qt's own texts English; throws nothing.
    Language apply(Language choice, const QStringList& uiLanguages);
    // As above, against the system's languages given at construction.
    Language apply(Language choice) { return apply(choice, systemLanguages_); }

    // The language apply() resolved to last; German before the first.
    Language language() const { return language_; }

  private:
    QStringList systemLanguages_;
    Language language_ = Language::German;
    bool applied_ = false;
    std::unique_ptr<QTranslator> program_;
    std::unique_ptr<QTranslator> qt_;
};

}  // namespace quorvane::app
