#include "settings/ini_file.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unordered_map>
#include <utility>

#include "common/ascii.h"
#include "common/error.h"
#include "common/file_save.h"
#include "common/file_system.h"
#include "common/line_break.h"

namespace quorvane::settings {
namespace {

constexpr std::size_t kMaxValueLength = 2047;
constexpr std::string_view kLineBreak = "\r\n";

struct Line {
    std::string text;    // without its line break
    std::string ending;  // "\r\n", "\n", "\r", or empty for a last line without a break
};

// The lines of one section, its header first. The lines before the first header form a
// section of their own that has no header and cannot be looked up.
using Section = std::vector<Line>;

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

// "[name]" after optional blanks; the name runs to the last "]" of the line, as Windows reads it.
std::optional<std::string_view> sectionName(std::string_view line) {
    line = trim(line);
    if (line.empty() || line.front() != '[') {
        return std::nullopt;
    }
    const auto close = line.rfind(']');
    if (close == 0 || close == std::string_view::npos) {
        return std::nullopt;
    }
    return line.substr(1, close - 1);
}

struct KeyLine {
    std::string_view key;
    std::string_view value;
};

// "key=value"; a line without "=" holds no key.
std::optional<KeyLine> keyLine(std::string_view line) {
    const auto equals = line.find('=');
    if (equals == std::string_view::npos) {
        return std::nullopt;
    }
    return KeyLine{trim(line.substr(0, equals)), trim(line.substr(equals + 1))};
}

std::string_view unquote(std::string_view value) {
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front()) {
        return value.substr(1, value.size() - 2);
    }
    return value;
}

bool isBlankLine(const Line& line) {
    return trim(line.text).empty();
}

}  // namespace

struct IniDocument::Impl {
    std::vector<Section> sections = std::vector<Section>(1);
    // Lower-cased name to the first section of that name.
    std::unordered_map<std::string, std::size_t> index;

    void addLine(Line line) {
        if (const auto name = sectionName(line.text)) {
            index.try_emplace(common::asciiLower(*name), sections.size());
            sections.emplace_back();
        }
        sections.back().push_back(std::move(line));
    }

    // The position of the first section of that name.
    std::optional<std::size_t> findSection(std::string_view name) const {
        const auto found = index.find(common::asciiLower(name));
        if (found == index.end()) {
            return std::nullopt;
        }
        return found->second;
    }

    // A line break for the last line of the file before anything is appended after it.
    void endLastLine() {
        for (auto section = sections.rbegin(); section != sections.rend(); ++section) {
            if (!section->empty()) {
                if (section->back().ending.empty()) {
                    section->back().ending = kLineBreak;
                }
                return;
            }
        }
    }
};

namespace {

// The position of the first line of section (after its header) that holds key.
std::optional<std::size_t> findKey(const Section& section, std::string_view key) {
    for (std::size_t i = 1; i < section.size(); ++i) {
        const auto entry = keyLine(section[i].text);
        if (entry && common::equalsIgnoreCase(entry->key, key)) {
            return i;
        }
    }
    return std::nullopt;
}

}  // namespace

IniDocument::IniDocument(std::string_view bytes) : impl_(std::make_shared<Impl>()) {
    std::size_t start = 0;
    while (start < bytes.size()) {
        const auto end = bytes.find_first_of("\r\n", start);
        if (end == std::string_view::npos) {
            impl_->addLine({std::string(bytes.substr(start)), {}});
            break;
        }
        const auto breakLength =
            (bytes[end] == '\r' && end + 1 < bytes.size() && bytes[end + 1] == '\n') ? 2 : 1;
        impl_->addLine({std::string(bytes.substr(start, end - start)),
                        std::string(bytes.substr(end, breakLength))});
        start = end + breakLength;
    }
}

std::optional<std::string> IniDocument::find(std::string_view section, std::string_view key) const {
    if (!impl_) {
        return std::nullopt;
    }
    const auto position = impl_->findSection(section);
    if (!position) {
        return std::nullopt;
    }
    const Section& lines = impl_->sections[*position];
    const auto line = findKey(lines, key);
    if (!line) {
        return std::nullopt;
    }
    const auto value = unquote(keyLine(lines[*line].text)->value);
    return std::string(value.substr(0, kMaxValueLength));
}

std::string IniDocument::read(std::string_view section, std::string_view key,
                              std::string_view fallback) const {
    auto value = find(section, key);
    return value ? std::move(*value) : std::string(fallback);
}

std::vector<std::string> IniDocument::sectionNames() const {
    std::vector<std::string> names;
    if (!impl_) {
        return names;
    }
    for (std::size_t i = 1; i < impl_->sections.size(); ++i) {
        const auto name = *sectionName(impl_->sections[i].front().text);
        const auto first = impl_->index.find(common::asciiLower(name));
        if (first != impl_->index.end() && first->second == i) {
            names.emplace_back(name);
        }
    }
    return names;
}

void IniDocument::write(std::string_view section, std::string_view key, std::string_view value) {
    Impl& impl = mutableImpl();
    const auto position = impl.findSection(section);
    if (!position) {
        impl.endLastLine();
        impl.index.try_emplace(common::asciiLower(section), impl.sections.size());
        impl.sections.push_back(
            {Line{"[" + std::string(section) + "]", std::string(kLineBreak)},
             Line{std::string(key) + "=" + std::string(value), std::string(kLineBreak)}});
        return;
    }
    Section& lines = impl.sections[*position];
    if (const auto found = findKey(lines, key)) {
        // The key keeps the spelling it has in the file.
        Line& line = lines[*found];
        line.text = std::string(keyLine(line.text)->key) + "=" + std::string(value);
        line.ending = kLineBreak;
        return;
    }
    // After the last line of the section that is not blank, so blank lines that separate it from
    // the next section stay after it.
    auto last = lines.end();
    while (last != lines.begin() + 1 && isBlankLine(*(last - 1))) {
        --last;
    }
    if ((last - 1)->ending.empty()) {
        (last - 1)->ending = kLineBreak;
    }
    lines.insert(last, Line{std::string(key) + "=" + std::string(value), std::string(kLineBreak)});
}

std::string IniDocument::bytes() const {
    std::string out;
    if (!impl_) {
        return out;
    }
    std::size_t size = 0;
    for (const Section& section : impl_->sections) {
        for (const Line& line : section) {
            size += line.text.size() + line.ending.size();
        }
    }
    out.reserve(size);
    for (const Section& section : impl_->sections) {
        for (const Line& line : section) {
            out += line.text;
            out += line.ending;
        }
    }
    return out;
}

IniDocument::Impl& IniDocument::mutableImpl() {
    // Copies of a document share their lines until one of them is written.
    if (!impl_) {
        impl_ = std::make_shared<Impl>();
    } else if (impl_.use_count() > 1) {
        impl_ = std::make_shared<Impl>(*impl_);
    }
    return *impl_;
}

IniDocument loadIniFile(const std::string& path) {
    errno = 0;
    std::FILE* const file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        // Missing, or a part of the path is a file: there is no such file.
        if (errno == ENOENT || errno == ENOTDIR) {
            return IniDocument();
        }
        // A file that is there but cannot be read must not pass for an empty one, which the next
        // write would then replace.
        throw common::FileOpenError(path, std::strerror(errno != 0 ? errno : EIO));
    }
    std::string bytes;
    std::array<char, 65536> buffer;
    std::size_t got = 0;
    do {
        errno = 0;
        got = std::fread(buffer.data(), 1, buffer.size(), file);
        bytes.append(buffer.data(), got);
    } while (got == buffer.size());
    // A folder opens on Linux and fails here.
    const int readError = std::ferror(file) != 0 ? (errno != 0 ? errno : EIO) : 0;
    std::fclose(file);
    if (readError != 0) {
        throw common::FileOpenError(path, std::strerror(readError));
    }
    return IniDocument(bytes);
}

void saveIniFile(const std::string& path, const IniDocument& document) {
    // Hidden where it was, as Windows' profile functions leave it; the settings file's error has
    // always named the path alone.
    common::saveFile(common::pathOfSystemBytes(path), document.bytes(),
                     {.keepHiddenAndSystem = true, .reasonInError = false});
}

void refuseLineBreaks(const std::string& path, const std::vector<IniWrite>& writes) {
    for (const IniWrite& entry : writes) {
        if (common::holdsLineBreak(entry.section) || common::holdsLineBreak(entry.key) ||
            common::holdsLineBreak(entry.value)) {
            throw common::WriteError(path);
        }
    }
}

void writeIniFile(const std::string& path, const std::vector<IniWrite>& writes) {
    refuseLineBreaks(path, writes);
    IniDocument document = loadIniFile(path);
    for (const IniWrite& entry : writes) {
        document.write(entry.section, entry.key, entry.value);
    }
    saveIniFile(path, document);
}

}  // namespace quorvane::settings
