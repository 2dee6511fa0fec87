// The INI profile layer on any bytes: parsing keeps the file byte for byte, and every read,
// before and after a write, gives what a plain reading of the file's lines by the format's rules
// gives (the reference below, which shares no code with the layer). A write reads back as
// written, from the document and after parsing its bytes again, while every other key keeps its
// value.
//
// Input: a selector byte, then section, key and value of the write, each ended by a NUL byte,
// then the file. The selector's low bits replace the section or the key by one that the file
// holds, so that writes to existing entries are common; bit 2 turns it to other letter case.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fuzz/check.h"
#include "settings/ini_file.h"

namespace {

using quorvane::settings::IniDocument;

constexpr std::size_t kMaxValueLength = 2047;
constexpr std::size_t kMaxNames = 8;

// The reference: each line read on its own, in the simplest form of each rule.

// The text without the spaces and tabs at its ends.
std::string_view stripped(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// The file's lines. A CR LF pair gives an empty line between its two bytes, which holds no key
// and no section, so it changes no read.
std::vector<std::string_view> lines(std::string_view file) {
    std::vector<std::string_view> result;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= file.size(); ++i) {
        if (i == file.size() || file[i] == '\r' || file[i] == '\n') {
            result.push_back(file.substr(start, i - start));
            start = i + 1;
        }
    }
    return result;
}

// A section header: "[" after optional blanks, the name running to the last "]" of the line.
std::optional<std::string_view> header(std::string_view line) {
    const std::string_view text = stripped(line);
    if (text.empty() || text[0] != '[') {
        return std::nullopt;
    }
    const std::size_t close = text.rfind(']');
    if (close == 0 || close == std::string_view::npos) {
        return std::nullopt;
    }
    return text.substr(1, close - 1);
}

bool sameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        const char x = (a[i] >= 'A' && a[i] <= 'Z') ? static_cast<char>(a[i] + 32) : a[i];
        const char y = (b[i] >= 'A' && b[i] <= 'Z') ? static_cast<char>(b[i] + 32) : b[i];
        if (x != y) {
            return false;
        }
    }
    return true;
}

// What a read gives: the first key line of that name in the first section of that name, its
// value without blanks at the ends and one pair of matching quotes around it, cut to 2047 bytes.
std::optional<std::string> referenceRead(const std::vector<std::string_view>& fileLines,
                                         std::string_view section, std::string_view key) {
    bool inSection = false;
    for (const std::string_view line : fileLines) {
        if (const auto name = header(line)) {
            if (inSection) {
                return std::nullopt;
            }
            inSection = sameName(*name, section);
            continue;
        }
        const std::size_t equals = line.find('=');
        if (!inSection || equals == std::string_view::npos ||
            !sameName(stripped(line.substr(0, equals)), key)) {
            continue;
        }
        std::string_view value = stripped(line.substr(equals + 1));
        if (value.size() >= 2 && (value[0] == '"' || value[0] == '\'') &&
            value.back() == value[0]) {
            value = value.substr(1, value.size() - 2);
        }
        return std::string(value.substr(0, kMaxValueLength));
    }
    return std::nullopt;
}

// The section names and the names before "=" on the file's lines, which the file may hold.
std::vector<std::string> sectionCandidates(const std::vector<std::string_view>& fileLines) {
    std::vector<std::string> names;
    for (const std::string_view line : fileLines) {
        if (const auto name = header(line); name && names.size() < kMaxNames) {
            names.emplace_back(*name);
        }
    }
    return names;
}

std::vector<std::string> keyCandidates(const std::vector<std::string_view>& fileLines) {
    std::vector<std::string> keys;
    for (const std::string_view line : fileLines) {
        const std::size_t equals = line.find('=');
        if (equals != std::string_view::npos && !header(line) && keys.size() < kMaxNames) {
            keys.emplace_back(stripped(line.substr(0, equals)));
        }
    }
    return keys;
}

// The inputs of a write.

std::string without(std::string_view text, std::string_view bytes) {
    std::string result;
    for (char c : text) {
        if (bytes.find(c) == std::string_view::npos) {
            result.push_back(c);
        }
    }
    return result;
}

// A section or key name that a write stores and a read finds as it is.
std::string writableName(std::string_view text, std::string_view fallback) {
    std::string name(stripped(without(text, std::string_view("[]=\r\n\0", 6))));
    return name.empty() ? std::string(fallback) : name;
}

// A value that reading gives back unchanged: no line break, no blanks at the ends, no pair of
// quotes around it. Reading cuts it to 2047 bytes.
std::string writableValue(std::string_view text) {
    std::string value(stripped(without(text, std::string_view("\r\n\0", 3))));
    while (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
           value.back() == value.front()) {
        value = std::string(stripped(std::string_view(value).substr(0, value.size() - 1)));
    }
    return value;
}

std::string otherCase(std::string text) {
    for (char& c : text) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        } else if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return text;
}

// Cuts the next NUL-ended field off input; the rest of input when there is no NUL.
std::string_view takeField(std::string_view& input) {
    const std::size_t end = std::min(input.find('\0'), input.size());
    const std::string_view field = input.substr(0, end);
    input.remove_prefix(std::min(end + 1, input.size()));
    return field;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    const auto selector = input.empty() ? 0u : static_cast<unsigned char>(input.front());
    input.remove_prefix(std::min<std::size_t>(1, input.size()));
    const std::string_view rawSection = takeField(input);
    const std::string_view rawKey = takeField(input);
    const std::string_view rawValue = takeField(input);
    const std::string_view file = input;

    const IniDocument document(file);
    FUZZ_CHECK(document.bytes() == file);
    const std::optional<std::string> anyRead = document.find(rawSection, rawKey);
    const std::vector<std::string_view> fileLines = lines(file);
    FUZZ_CHECK(anyRead == referenceRead(fileLines, rawSection, rawKey));
    FUZZ_CHECK(document.read(rawSection, rawKey, "fallback") == anyRead.value_or("fallback"));

    const std::vector<std::string> sections = sectionCandidates(fileLines);
    const std::vector<std::string> keys = keyCandidates(fileLines);
    std::map<std::pair<std::string, std::string>, std::optional<std::string>> reads;
    for (const std::string& s : sections) {
        for (const std::string& k : keys) {
            const auto& read = reads[{s, k}] = referenceRead(fileLines, s, k);
            FUZZ_CHECK(document.find(s, k) == read);
        }
    }

    std::string section = writableName(rawSection, "s");
    std::string key = writableName(rawKey, "k");
    if ((selector & 1) != 0 && !sections.empty()) {
        section = writableName(sections[(selector >> 3) % sections.size()], section);
    }
    if ((selector & 2) != 0 && !keys.empty()) {
        key = writableName(keys[(selector >> 3) % keys.size()], key);
    }
    if ((selector & 4) != 0) {
        section = otherCase(section);
        key = otherCase(key);
    }
    const std::string value = writableValue(rawValue);

    // A copy that is written leaves the original as it was.
    IniDocument written = document;
    written.write(section, key, value);
    FUZZ_CHECK(document.bytes() == file);
    const std::string bytes = written.bytes();
    const IniDocument reread(bytes);
    FUZZ_CHECK(reread.bytes() == bytes);
    const std::string expected = value.substr(0, kMaxValueLength);
    FUZZ_CHECK(written.find(section, key) == expected);
    FUZZ_CHECK(reread.find(section, key) == expected);
    FUZZ_CHECK(referenceRead(lines(bytes), section, key) == expected);

    for (const auto& [name, read] : reads) {
        if (!(sameName(name.first, section) && sameName(name.second, key))) {
            FUZZ_CHECK(reread.find(name.first, name.second) == read);
        }
    }

    // Writing the same again changes nothing.
    IniDocument again(bytes);
    again.write(section, key, value);
    FUZZ_CHECK(again.bytes() == bytes);
    return 0;
}
