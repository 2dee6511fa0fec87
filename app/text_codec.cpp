/*
 * Converts between Windows-1252 bytes and UTF-16 text, and passes file names through QFile's own
 * encoding instead. Decoding looks each byte up in a table built at compile time; encoding copies
 * characters whose number is their byte and searches the 32 exceptions for the others. Both
 * directions read the same exceptions, so they stay in step.
 */
#include "app/text_codec.h"

#include <QFile>
#include <array>
#include <cstdint>

namespace quorvane::app {
namespace {

// Bytes 0x80 to 0x9F; every other byte stands for the Unicode character of the same number.
constexpr std::array<char16_t, 32> kHighControls = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 0x80
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 0x88
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 0x90
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 0x98
};

constexpr std::array<char16_t, 256> makeDecodeTable() {
    std::array<char16_t, 256> table{};
    for (unsigned byte = 0; byte < 256; ++byte) {
        table[byte] = static_cast<char16_t>(byte);
    }
    for (unsigned i = 0; i < kHighControls.size(); ++i) {
        table[0x80 + i] = kHighControls[i];
    }
    return table;
}

constexpr std::array<char16_t, 256> kDecode = makeDecodeTable();

constexpr char kUnmappable = '?';

// The byte for a character above U+00FF, or for one of U+0080 to U+009F; kUnmappable when
// Windows-1252 has none.
char encodeSpecial(char16_t c) {
    // The index gives the byte: U+2026 is entry 5, so 0x85. U+0081 stands in the table as itself
    // and comes back as 0x81, while U+0080 has no entry.
    for (unsigned i = 0; i < kHighControls.size(); ++i) {
        if (kHighControls[i] == c) {
            return static_cast<char>(0x80 + i);
        }
    }
    return kUnmappable;
}

bool isHighSurrogate(char16_t c) {
    return c >= 0xD800 && c <= 0xDBFF;
}
bool isLowSurrogate(char16_t c) {
    return c >= 0xDC00 && c <= 0xDFFF;
}

}  // namespace

QString fromWin1252(std::string_view bytes) {
    QString text(static_cast<qsizetype>(bytes.size()), Qt::Uninitialized);
    char16_t* out = reinterpret_cast<char16_t*>(text.data());
    for (const char byte : bytes) {
        *out++ = kDecode[static_cast<std::uint8_t>(byte)];
    }
    return text;
}

std::string toWin1252(QStringView text) {
    // Each UTF-16 unit yields at most one byte, so this size suffices; pairs leave a surplus that
    // the final resize cuts.
    std::string bytes(static_cast<std::size_t>(text.size()), '\0');
    const char16_t* in = text.utf16();
    const char16_t* const end = in + text.size();
    std::size_t n = 0;
    while (in != end) {
        const char16_t c = *in++;
        if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
            bytes[n++] = static_cast<char>(c);
        } else {
            bytes[n++] = encodeSpecial(c);
            // The high half has already become "?", so its low half is skipped: 0xD83D 0xDE00
            // gives one "?", not two.
            if (isHighSurrogate(c) && in != end && isLowSurrogate(*in)) {
                ++in;
            }
        }
    }
    bytes.resize(n);
    return bytes;
}

bool fitsWin1252(QStringView text) {
    for (const QChar c : text) {
        const char16_t unit = c.unicode();
        // A "?" in the text is below 0x80 and never gets here, so kUnmappable can only mean
        // failure.
        if (unit >= 0x80 && (unit < 0xA0 || unit > 0xFF) && encodeSpecial(unit) == kUnmappable) {
            return false;
        }
    }
    return true;
}

QString fileNameText(std::string_view name) {
    return QFile::decodeName(QByteArray(name.data(), static_cast<qsizetype>(name.size())));
}

std::string fileNameBytes(const QString& name) {
    return QFile::encodeName(name).toStdString();
}

}  // namespace quorvane::app
