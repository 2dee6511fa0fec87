/*
 * Translates between typed settings and the text entries of one INI file. A load parses the file
 * through loadIniFile, picks out one entry or a group of them, and converts the text with the
 * helpers at the top. A save turns values into a list of section, key and value entries and passes
 * it to writeFile, which ends in a single replacement of the file. The object itself holds just
 * the folder and the path, so a load sees whatever the last save left on disk.
 */
#include "settings/settings.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <string_view>
#include <vector>

#include "common/file_system.h"
#include "common/integer.h"
#include "settings/ini_file.h"

namespace quorvane::settings {
namespace {

constexpr const char* kInternSection = "ProgrammIntern";
constexpr const char* kFirstRunKey = "Firstrun";
constexpr const char* kGameSection = "AnarchyOnline";
constexpr const char* kGameFolderKey = "Verzeichnis";
// The two spellings differ only in case, and IniDocument matches keys ignoring case, so both reach
// the same line. An existing line keeps its spelling; a newly added one gets the write spelling.
constexpr const char* kOrgTaxReadKey = "OrgSteuer";
constexpr const char* kOrgTaxWriteKey = "Orgsteuer";
constexpr const char* kCountSection = "Charcount";
// Used twice: in the count section it holds the number of characters, in each numbered section the
// character's line.
constexpr const char* kCharacterKey = "Chars";
constexpr std::string_view kCharacterSectionPrefix = "Char";
constexpr const char* kOwnSection = "Quorvane";
constexpr const char* kLanguageKey = "Sprache";
constexpr const char* kNotifyKey = "Melden";
constexpr const char* kMainWindowKey = "Hauptfenster";
constexpr const char* kOverviewKey = "Uebersicht";
constexpr std::string_view kGermanCode = "de";
constexpr std::string_view kEnglishCode = "en";

std::string characterSection(std::int64_t index) {
    return std::string(kCharacterSectionPrefix) + common::decimalText(index);
}

// The index i of a section named "Char" + decimal i (ignoring case), written as the program
// writes it: no sign, no leading zero.
std::optional<std::int64_t> characterIndex(std::string_view section) {
    // At least one character must follow the prefix, which makes digits.front() below valid. At
    // most ten may, so the largest index is 9999999999, which fits std::int64_t without overflow,
    // while every positive 32-bit count stays reachable.
    if (section.size() <= kCharacterSectionPrefix.size() ||
        section.size() > kCharacterSectionPrefix.size() + 10 ||
        !common::equalsIgnoreCase(section.substr(0, kCharacterSectionPrefix.size()),
                                  kCharacterSectionPrefix)) {
        return std::nullopt;
    }
    const auto digits = section.substr(kCharacterSectionPrefix.size());
    // Without this, "Char01" and "Char1" would both give index 1. It also turns away "Char0", as
    // numbering starts at 1.
    if (digits.front() == '0') {
        return std::nullopt;
    }
    std::int64_t index = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        index = index * 10 + (c - '0');
    }
    return index;
}

// characterFolder, accountFolder and displayName joined by commas. Missing pieces are empty, and
// the name is everything after the second comma, so names holding commas survive.
common::Character parseCharacterLine(std::string_view line) {
    common::Character character;
    const auto first = line.find(',');
    character.characterFolder = line.substr(0, first);
    if (first == std::string_view::npos) {
        return character;
    }
    const auto second = line.find(',', first + 1);
    // With no second comma the length is a huge unsigned number, which substr cuts to the end of
    // the line: "a,b" gives account folder "b" and no display name. "a,b,c,d" gives display name
    // "c,d".
    character.accountFolder = line.substr(first + 1, second - (first + 1));
    if (second != std::string_view::npos) {
        character.displayName = line.substr(second + 1);
    }
    return character;
}

// Any value other than Main gets the overview's key, so a further window needs its own branch here
// or it would share that entry.
const char* placeKey(PlacedWindow window) {
    return window == PlacedWindow::Main ? kMainWindowKey : kOverviewKey;
}

std::string placeText(const WindowPlace& place) {
    return common::decimalText(place.left) + "," + common::decimalText(place.top) + "," +
           common::decimalText(place.width) + "," + common::decimalText(place.height) + "," +
           (place.maximized ? "1" : "0");
}

std::optional<WindowPlace> parsePlace(std::string_view text) {
    std::int32_t numbers[5] = {};
    for (std::size_t i = 0; i < 5; ++i) {
        const std::size_t comma = text.find(',');
        // Requires exactly four commas: pieces 0 to 3 must be followed by one and piece 4 must
        // not. "1,2,3,4" fails at i = 3, and a sixth number fails at i = 4.
        if ((comma == std::string_view::npos) != (i == 4)) {
            return std::nullopt;
        }
        try {
            numbers[i] = common::parseInteger(text.substr(0, comma));
        } catch (const common::ConversionError&) {
            return std::nullopt;
        }
        text.remove_prefix(comma == std::string_view::npos ? text.size() : comma + 1);
    }
    // Left and top may be negative; width and height must be positive, and the last number must be
    // 0 or 1.
    if (numbers[2] <= 0 || numbers[3] <= 0 || (numbers[4] != 0 && numbers[4] != 1)) {
        return std::nullopt;
    }
    return WindowPlace{numbers[0], numbers[1], numbers[2], numbers[3], numbers[4] == 1};
}

}  // namespace

Settings::Settings(const std::string& folder)
    : folder_(folder), path_(common::joinPath(folder, kFileName)) {}

bool Settings::isFirstRun() const {
    const std::string value = loadIniFile(path_).read(kInternSection, kFirstRunKey, "");
    try {
        // saveAll stores "0" here, so this turns false after the first successful save.
        return common::parseInteger(value) != 0;
    } catch (const common::ConversionError&) {
        return true;
    }
}

// Entries are applied in list order, so a later one for the same section and key wins.
void Settings::writeFile(const std::vector<IniWrite>& writes) {
    // The per-user folder does not exist before the first save; a failure shows in the write.
    // A refused write leaves no folder behind.
    refuseLineBreaks(path_, writes);
    if (!folder_.empty()) {
        common::createFolders(folder_);
    }
    writeIniFile(path_, writes);
}

void Settings::storeGameFolder(const std::string& gameDir) {
    writeFile({{kGameSection, kGameFolderKey, gameDir}});
}

std::string Settings::loadGameFolder() const {
    return loadIniFile(path_).read(kGameSection, kGameFolderKey, "");
}

common::CharacterList Settings::loadCharacters() const {
    const IniDocument document = loadIniFile(path_);
    const std::int32_t count =
        common::parseInteger(document.read(kCountSection, kCharacterKey, "0"));
    common::CharacterList characters;
    if (count <= 0) {
        return characters;
    }
    // The sections Char1 ... CharN that the file holds, found by walking the file's sections
    // rather than by counting to N, so a huge stored count costs nothing. An entry whose section
    // or key is missing is skipped; its index is taken by the next stored entry.
    std::map<std::int64_t, std::string> stored;
    for (const std::string& section : document.sectionNames()) {
        const auto index = characterIndex(section);
        // Saving a shorter list does not delete the old sections. After a save of 2 characters
        // over 5, Char3 to Char5 are still in the file, and this comparison with the count keeps
        // them out.
        if (!index || *index > count) {
            continue;
        }
        if (auto line = document.find(section, kCharacterKey)) {
            stored.emplace(*index, std::move(*line));
        }
    }
    characters.reserve(stored.size());
    // The map yields ascending numeric order whatever the order in the file, so Char2 comes before
    // Char10.
    for (const auto& entry : stored) {
        characters.push_back(parseCharacterLine(entry.second));
    }
    return characters;
}

int Settings::loadOrgTax() const {
    return common::parseInteger(loadIniFile(path_).read(kGameSection, kOrgTaxReadKey, "0"));
}

Language Settings::loadLanguage() const {
    const std::string code = loadIniFile(path_).read(kOwnSection, kLanguageKey, "");
    // The comparison is exact, so "DE" falls through to System, as does the empty value that
    // saveAll stores for System.
    if (code == kGermanCode) {
        return Language::German;
    }
    if (code == kEnglishCode) {
        return Language::English;
    }
    return Language::System;
}

bool Settings::loadNotifySales() const {
    return loadIniFile(path_).read(kOwnSection, kNotifyKey, "") == "1";
}

std::optional<WindowPlace> Settings::loadWindowPlace(PlacedWindow window) const {
    const auto text = loadIniFile(path_).find(kOwnSection, placeKey(window));
    return text ? parsePlace(*text) : std::nullopt;
}

void Settings::saveAll(const SaveState& state) {
    std::vector<IniWrite> writes;
    writes.push_back({kInternSection, kFirstRunKey, "0"});
    if (state.characters) {
        const auto& characters = *state.characters;
        writes.push_back(
            {kCountSection, kCharacterKey, common::decimalText(std::ssize(characters))});
        for (std::size_t i = 0; i < characters.size(); ++i) {
            const common::Character& character = characters[i];
            // List position 0 is stored as Char1, matching the range that loadCharacters accepts.
            writes.push_back({characterSection(static_cast<std::int64_t>(i) + 1), kCharacterKey,
                              character.characterFolder + "," + character.accountFolder + "," +
                                  character.displayName});
        }
    }
    if (state.orgTax) {
        writes.push_back({kGameSection, kOrgTaxWriteKey, common::decimalText(*state.orgTax)});
    }
    // Unlike the optional parts this is written on every save, so an empty gameDir replaces the
    // stored folder.
    writes.push_back({kGameSection, kGameFolderKey, state.gameDir});
    // A nullopt language equals none of the three values, so no branch runs and the stored entry
    // stays. The System branch uses find because read with a fallback could not tell a missing key
    // from an empty one.
    if (state.language == Language::German) {
        writes.push_back({kOwnSection, kLanguageKey, std::string(kGermanCode)});
    } else if (state.language == Language::English) {
        writes.push_back({kOwnSection, kLanguageKey, std::string(kEnglishCode)});
    } else if (state.language == Language::System &&
               loadIniFile(path_).find(kOwnSection, kLanguageKey)) {
        // Back to the system's languages: the stored choice is emptied, and a file that never
        // held one is left without it.
        writes.push_back({kOwnSection, kLanguageKey, ""});
    }
    if (state.notifySales) {
        writes.push_back({kOwnSection, kNotifyKey, *state.notifySales ? "1" : "0"});
    }
    if (state.mainWindowPlace) {
        writes.push_back({kOwnSection, kMainWindowKey, placeText(*state.mainWindowPlace)});
    }
    if (state.overviewPlace) {
        writes.push_back({kOwnSection, kOverviewKey, placeText(*state.overviewPlace)});
    }
    // Nothing has been written up to here, so an exception while the list is built leaves the file
    // untouched.
    writeFile(writes);
}

}  // namespace quorvane::settings
