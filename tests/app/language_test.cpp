/*
 * Checks the rule that turns a choice and a list of UI languages into German or English, and the
 * object that puts the result into effect. The rule is tested as a plain function over a table of
 * cases. The Translations tests change texts for the whole application, so each makes its own
 * object, whose end has to bring back the source's German and Qt's English. Open widgets learn of
 * a switch by events, so those tests run the event loop before they look.
 */
#include "app/language.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QTest>

#include "tests/app/qt_helpers.h"
#include "tests/app/qt_own_texts.h"
#include "tests/support/case_name.h"

namespace quorvane::app {
namespace {

using testing::kDeadlineMs;
using testing::qtTexts;
using testing::qtTextsIn;

struct RuleCase {
    const char* name;
    // In order of preference: the first German or English entry decides.
    QStringList uiLanguages;
    Language choice;
    Language resolved;
};

class LanguageRule : public ::testing::TestWithParam<RuleCase> {};

TEST_P(LanguageRule, TakesTheChoiceOrTheFirstGermanOrEnglishUiLanguage) {
    EXPECT_EQ(resolvedLanguage(GetParam().uiLanguages, GetParam().choice), GetParam().resolved);
}

// For {"fr-FR", "fr", "de-DE", "de"} the French entries are passed over and "de-DE" gives German.
// A list of other languages alone gives English, while "C", "POSIX" or an empty list gives German;
// "C" followed by "fr" counts as another language and gives English. Region, script, encoding and
// capitals do not matter, and an explicit choice overrides the list.
const RuleCase kRuleCases[] = {
    {"Austrian", {"de-AT", "de-Latn-AT"}, Language::System, Language::German},
    {"British", {"en-GB", "en-Latn-GB"}, Language::System, Language::English},
    {"FrenchAlone", {"fr-FR", "fr-Latn-FR", "fr"}, Language::System, Language::English},
    {"FrenchThenGerman", {"fr-FR", "fr", "de-DE", "de"}, Language::System, Language::German},
    {"FrenchThenEnglishThenGerman", {"fr", "en-US", "de"}, Language::System, Language::English},
    {"TheCLocale", {"C"}, Language::System, Language::German},
    {"ThePosixLocale", {"POSIX"}, Language::System, Language::German},
    {"NoLanguageAtAll", {}, Language::System, Language::German},
    {"TheCLocaleThenFrench", {"C", "fr"}, Language::System, Language::English},
    {"LocaleNamesOfTheSystem", {"de_CH.UTF-8"}, Language::System, Language::German},
    {"LanguageInCapitals", {"EN"}, Language::System, Language::English},
    {"GermanChosenOnAnEnglishSystem", {"en-GB"}, Language::German, Language::German},
    {"EnglishChosenOnAGermanSystem", {"de-AT"}, Language::English, Language::English},
    {"EnglishChosenWithoutALocale", {"C"}, Language::English, Language::English},
};

INSTANTIATE_TEST_SUITE_P(UiLanguages, LanguageRule, ::testing::ValuesIn(kRuleCases),
                         testing::CaseName());

// Counts the LanguageChange events it gets and shows the system-language choice's text, read
// afresh on each, as the window's widgets will.
class RetranslatedLabel : public QLabel {
  public:
    // Sets the first text itself, since no LanguageChange comes for the language already in
    // effect.
    RetranslatedLabel() { setText(languageChoiceText(Language::System)); }
    int languageChanges = 0;

  protected:
    void changeEvent(QEvent* event) override {
        if (event->type() == QEvent::LanguageChange) {
            ++languageChanges;
            setText(languageChoiceText(Language::System));
        }
        // The base class still gets the event, so that QLabel's own handling goes on.
        QLabel::changeEvent(event);
    }
};

TEST(Translations, BeforeTheFirstLanguageTheTextsAreTheSourcesGermanAndQtsEnglish) {
    const Translations translations;
    EXPECT_EQ(translations.language(), Language::German);
    EXPECT_EQ(languageChoiceText(Language::System), "Systemsprache");
    // A new object reports German while Qt's texts are still English: nothing is loaded for Qt
    // until apply() is called.
    EXPECT_EQ(qtTexts(), qtTextsIn(Language::English));
}

TEST(Translations, ShowTheProgramsAndQtsTextsInTheLanguageAndSwitchBack) {
    Translations translations;
    // The first round applies German to an object that already reports German, and Qt's texts must
    // change all the same. The last round shows that nothing English stays behind.
    for (const Language language : {Language::German, Language::English, Language::German}) {
        SCOPED_TRACE(language == Language::German ? "German" : "English");
        EXPECT_EQ(translations.apply(language), language);
        EXPECT_EQ(translations.language(), language);
        const bool german = language == Language::German;
        EXPECT_EQ(languageChoiceText(Language::System),
                  german ? "Systemsprache" : "System language");
        // Each language by its own name, in both.
        EXPECT_EQ(languageChoiceText(Language::German), "Deutsch");
        EXPECT_EQ(languageChoiceText(Language::English), "English");
        EXPECT_EQ(qtTexts(), qtTextsIn(language));
    }
}

TEST(Translations, GoingLeavesTheSourcesGermanAndQtsEnglish) {
    {
        // The inner block ends the object before the checks. German is applied last, so Qt's
        // English below can come only from the object's end.
        Translations translations;
        translations.apply(Language::English);
        translations.apply(Language::German);
    }
    EXPECT_EQ(languageChoiceText(Language::System), "Systemsprache");
    EXPECT_EQ(qtTexts(), qtTextsIn(Language::English));
}

TEST(Translations, SystemFollowsTheUiLanguagesGiven) {
    Translations translations;
    // apply() returns the language it settled on, not System: "fr-FR" is passed over and "en-GB"
    // taken.
    EXPECT_EQ(translations.apply(Language::System, {"fr-FR", "en-GB"}), Language::English);
    EXPECT_EQ(languageChoiceText(Language::System), "System language");
    EXPECT_EQ(translations.apply(Language::System, {"C"}), Language::German);
    EXPECT_EQ(qtTexts(), qtTextsIn(Language::German));
}

TEST(Translations, ASwitchRetranslatesAnOpenWindowWithTheNextEvents) {
    Translations translations;
    RetranslatedLabel window;
    window.show();
    translations.apply(Language::English);
    // The label changes only once its event is delivered, so the wait has to run the event loop.
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.text() == "System language"; }, kDeadlineMs));
    translations.apply(Language::German);
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.text() == "Systemsprache"; }, kDeadlineMs));
}

TEST(Translations, ApplyingTheLanguageShownAgainSendsNoLanguageChange) {
    Translations translations;
    translations.apply(Language::English);
    RetranslatedLabel window;
    window.show();
    // Delivers what is still queued before the count is taken, so that only the second apply() can
    // raise it.
    QCoreApplication::sendPostedEvents();
    const int before = window.languageChanges;
    // System with "en-US" comes to English, which is already shown: the outcome decides whether an
    // event is sent, not the choice.
    EXPECT_EQ(translations.apply(Language::System, {"en-US"}), Language::English);
    // Without this a wrongly posted event would still be waiting and the counts would agree.
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(window.languageChanges, before);
}

}  // namespace
}  // namespace quorvane::app
