#include <gtest/gtest.h>

#include <QLocale>

#include "app/language.h"
#include "tests/app/qt_helpers.h"
#include "tests/app/qt_own_texts.h"

namespace quorvane::app {
namespace {

// Run once for each locale that tests/app/CMakeLists.txt sets, with the language it expects in
// QUORVANE_EXPECTED_LANGUAGE ("de" or "en").
TEST(SystemLanguage, TheSystemsLanguagesChooseTheProgramsAndQtsTexts) {
    const QString expected = qEnvironmentVariable("QUORVANE_EXPECTED_LANGUAGE");
    ASSERT_TRUE(expected == "de" || expected == "en") << "no language expected";
    const Language language = expected == "de" ? Language::German : Language::English;
    Translations translations;
    EXPECT_EQ(translations.apply(Language::System), language)
        << QLocale::system().uiLanguages().join(", ").toStdString();
    EXPECT_EQ(languageChoiceText(Language::System),
              language == Language::German ? "Systemsprache" : "System language");
    EXPECT_EQ(testing::qtTexts(), testing::qtTextsIn(language));
}

}  // namespace
}  // namespace quorvane::app
