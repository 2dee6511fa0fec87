#include "app/language.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>
#include <utility>

// The translations are built into the static library; a program that links it registers them
// here, since the linker leaves out what nothing calls.
static void registerBuiltInTranslations() {
    Q_INIT_RESOURCE(quorvane_translations);
}

namespace quorvane::app {
namespace {

// Qt's translations come with Debian's Qt on Linux; Windows has none, so quorvane.exe carries
// Qt's German of qtbase beside the program's own.
QString qtTranslationsFolder() {
#ifdef Q_OS_WIN
    return QStringLiteral(":/i18n");
#else
    return QLibraryInfo::path(QLibraryInfo::TranslationsPath);
#endif
}

// The language subtag of a UI language or locale name: "de" of "de-AT", "en" of "en_GB.UTF-8".
QString languageSubtag(const QString& name) {
    qsizetype end = 0;
    while (end < name.size() && name[end] != u'-' && name[end] != u'_' && name[end] != u'.' &&
           name[end] != u'@') {
        ++end;
    }
    return name.first(end).toLower();
}

std::unique_ptr<QTranslator> installed(const QString& fileName, const QString& folder = {}) {
    auto translator = std::make_unique<QTranslator>();
    if (!translator->load(fileName, folder)) {
        return nullptr;
    }
    QCoreApplication::installTranslator(translator.get());
    return translator;
}

}  // namespace

Language resolvedLanguage(const QStringList& uiLanguages, Language choice) {
    if (choice != Language::System) {
        return choice;
    }
    bool namesALanguage = false;
    for (const QString& name : uiLanguages) {
        const QString language = languageSubtag(name);
        if (language == u"de") {
            return Language::German;
        }
        if (language == u"en") {
            return Language::English;
        }
        // "C" and "POSIX" are the locale of no language; they leave the texts as they were.
        if (!language.isEmpty() && language != u"c" && language != u"posix") {
            namesALanguage = true;
        }
    }
    return namesALanguage ? Language::English : Language::German;
}

QString languageChoiceText(Language choice) {
    switch (choice) {
        case Language::German:
            return QStringLiteral("Deutsch");
        case Language::English:
            return QStringLiteral("English");
        case Language::System:
            break;
    }
    return QCoreApplication::translate("Language", "Systemsprache");
}

// Qt registers the same resource once, however often it is asked to.
Translations::Translations(QStringList systemLanguages)
    : systemLanguages_(std::move(systemLanguages)) {
    registerBuiltInTranslations();
}

// A translator takes itself out of the application when it goes.
Translations::~Translations() = default;

Language Translations::apply(Language choice, const QStringList& uiLanguages) {
    const Language language = resolvedLanguage(uiLanguages, choice);
    if (applied_ && language == language_) {
        return language;
    }
    program_.reset();
    qt_.reset();
    // The sources are German and Qt's own texts English: each language needs one translator.
    if (language == Language::English) {
        program_ = installed(QStringLiteral(":/i18n/quorvane_en.qm"));
    } else {
        qt_ = installed(QStringLiteral("qtbase_de"), qtTranslationsFolder());
    }
    language_ = language;
    applied_ = true;
    return language;
}

}  // namespace quorvane::app
