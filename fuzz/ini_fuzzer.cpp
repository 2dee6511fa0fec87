// The INI profile layer on any bytes: parsing keeps the file byte for byte, reading any name
// works, and a write followed by a parse of the written bytes gives back the value written
// while every other key keeps the value it had.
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

#include "common/file_system.h"
#include "fuzz/check.h"
#include "settings/ini_file.h"

namespace {

using quorvane::common::equalsIgnoreCase;
using quorvane::settings::IniDocument;

constexpr std::size_t kMaxValueLength = 2047;
constexpr std::size_t kMaxNames = 8;

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

std::string_view trim(std::string_view text) {
    while (!text.empty() && isBlank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && isBlank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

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
    std::string name(trim(without(text, std::string_view("[]=\r\n\0", 6))));
    return name.empty() ? std::string(fallback) : name;
}

// A value that reading gives back unchanged: no line break, no blanks at the ends, no pair of
// quotes around it. Reading cuts it to 2047 bytes.
std::string writableValue(std::string_view text) {
    std::string value(trim(without(text, std::string_view("\r\n\0", 3))));
    while (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
           value.back() == value.front()) {
        value.pop_back();
        value = trim(value);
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

// The names before "=" on the file's lines, which are the keys it may hold.
std::vector<std::string> keyCandidates(std::string_view file) {
    std::vector<std::string> keys;
    std::size_t start = 0;
    while (start < file.size() && keys.size() < kMaxNames) {
        const std::size_t end = std::min(file.find_first_of("\r\n", start), file.size());
        const std::string_view line = file.substr(start, end - start);
        if (const std::size_t equals = line.find('='); equals != std::string_view::npos) {
            keys.emplace_back(trim(line.substr(0, equals)));
        }
        start = end + 1;
    }
    return keys;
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
    FUZZ_CHECK(!anyRead || anyRead->size() <= kMaxValueLength);
    FUZZ_CHECK(document.read(rawSection, rawKey, "fallback") == anyRead.value_or("fallback"));

    std::vector<std::string> sections = document.sectionNames();
    if (sections.size() > kMaxNames) {
        sections.resize(kMaxNames);
    }
    const std::vector<std::string> keys = keyCandidates(file);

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

    std::map<std::pair<std::string, std::string>, std::optional<std::string>> before;
    for (const std::string& s : sections) {
        for (const std::string& k : keys) {
            before[{s, k}] = document.find(s, k);
        }
    }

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

    for (const auto& [name, old] : before) {
        if (!(equalsIgnoreCase(name.first, section) && equalsIgnoreCase(name.second, key))) {
            FUZZ_CHECK(reread.find(name.first, name.second) == old);
        }
    }

    // Writing the same again changes nothing.
    IniDocument again(bytes);
    again.write(section, key, value);
    FUZZ_CHECK(again.bytes() == bytes);
    return 0;
}
