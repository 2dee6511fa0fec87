#pragma once

#include <QString>
#include <QStringView>
#include <string>
#include <string_view>

// The window's edge between the core's Windows-1252 bytes and the toolkit's UTF-16 text.
namespace quorvane::app {

// The bytes as Unicode, one character per byte, by the Windows-1252 table. The five bytes the
// table leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) become U+0081 etc., as Windows does.
QString fromWin1252(std::string_view bytes);

// The text as Windows-1252 bytes: every character the code page cannot hold becomes "?", a
// surrogate pair (or a lone surrogate) one "?". Exactly the inverse of fromWin1252 otherwise.
std::string toWin1252(QStringView text);

// True when Windows-1252 holds every character of text, so that toWin1252 makes none a "?".
bool fitsWin1252(QStringView text);

// A path or file name of the system as Unicode, as the system encodes it: by the locale on
// Linux, in the ANSI code page on Windows, where the core's file functions take that; and back.
QString fileNameText(std::string_view name);
std::string fileNameBytes(const QString& name);

}  // namespace quorvane::app
