#pragma once

#include <optional>
#include <string>
#include <vector>

#include "common/character.h"

// The program's settings file "QuorvaneCfg.ini" and the operations the window calls on it.
// Every operation reads or writes the file afresh; nothing is cached between operations. A file
// that exists but cannot be read makes every operation throw common::FileOpenError, and no write
// replaces it.
namespace quorvane::settings {

inline constexpr const char* kFileName = "QuorvaneCfg.ini";

struct IniWrite;

// The language of the program's texts as the user chose it; System follows the system's
// languages.
enum class Language { System, German, English };

// A window's place on the desktop, in device-independent pixels: its client area's left, top,
// width and height (as when not maximized), and whether it was maximized.
struct WindowPlace {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    bool maximized = false;

    friend bool operator==(const WindowPlace&, const WindowPlace&) = default;
};

// The windows whose places are kept.
enum class PlacedWindow { Main, Overview };

// What the close sequence writes. A part that is nullopt was neither loaded nor changed in this
// run, and its stored entries are left as they are.
struct SaveState {
    std::optional<common::CharacterList> characters;
    std::optional<int> orgTax;
    std::string gameDir;
    // The language the user chose in this run; nullopt when they chose none, and then the file
    // keeps what it holds, or holds no language at all.
    std::optional<Language> language = std::nullopt;
    // Whether sales are told as desktop notifications, as the user chose in this run; nullopt
    // when they chose neither, and then the file keeps what it holds.
    std::optional<bool> notifySales = std::nullopt;
    // The windows' places; nullopt leaves what the file holds, or no place at all.
    std::optional<WindowPlace> mainWindowPlace = std::nullopt;
    std::optional<WindowPlace> overviewPlace = std::nullopt;
};

class Settings {
  public:
    // Binds to folder + separator + "QuorvaneCfg.ini"; a missing file is not an error, and a
    // missing folder is created, with its parents, by the first write.
    explicit Settings(const std::string& folder);

    const std::string& path() const { return path_; }

    // ProgrammIntern/Firstrun read as an integer, non-zero is true; missing or not an integer
    // reads as true, and so does a missing file. Throws common::FileOpenError.
    bool isFirstRun() const;

    // Writes AnarchyOnline/Verzeichnis at once. Throws common::FileOpenError, and
    // common::WriteError also when gameDir holds a line break.
    void storeGameFolder(const std::string& gameDir);

    // AnarchyOnline/Verzeichnis, empty when missing. Throws common::FileOpenError.
    std::string loadGameFolder() const;

    // Charcount/Chars and the sections Char1 ... CharN. A count of 0 or below gives no
    // characters; a line with fewer than three pieces gives the missing ones empty, and the
    // display name is everything after the second comma. Throws common::ConversionError when
    // the count is not an integer, and common::FileOpenError.
    common::CharacterList loadCharacters() const;

    // AnarchyOnline/OrgSteuer, default 0. Throws common::ConversionError and
    // common::FileOpenError.
    int loadOrgTax() const;

    // Quorvane/Sprache: "de" is German and "en" English; anything else, a missing key or file
    // too, is System. Throws common::FileOpenError.
    Language loadLanguage() const;

    // Quorvane/Melden: "1" tells sales as desktop notifications; anything else, a missing key or
    // file too, does not. Throws common::FileOpenError.
    bool loadNotifySales() const;

    // Quorvane/Hauptfenster or Quorvane/Uebersicht: "left,top,width,height,maximized", five
    // integers; nullopt when missing, malformed, or not of a positive size. Throws
    // common::FileOpenError.
    std::optional<WindowPlace> loadWindowPlace(PlacedWindow window) const;

    // In one replacement of the file: Firstrun=0, the count and the character lines, Orgsteuer,
    // Verzeichnis, Sprache, Melden, Hauptfenster, Uebersicht, in that order; parts missing from
    // state are left as stored. System is written as an empty Sprache, and only over a stored one:
    // a file that never held a language gets none. Throws common::FileOpenError, and
    // common::WriteError also when a value holds a line break, and leaves the old file as it was.
    void saveAll(const SaveState& state);

  private:
    void writeFile(const std::vector<IniWrite>& writes);

    std::string folder_;
    std::string path_;
};

}  // namespace quorvane::settings
