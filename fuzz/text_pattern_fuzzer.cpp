// The three text-pattern operations on any text and pattern: a split joined with its pattern
// gives back the text, removal is one left-to-right pass that leaves no match of its own, and
// the first digit run is the leftmost one, whole. The removal and the digit run are the plain
// forms that the shop-log tests read logs with.
//
// Input: a selector byte, then the text. Selectors below 0xC0 pick one of the program's
// patterns; from 0xC0 on, the low three bits give the length of a pattern taken from the next
// bytes (0: the empty pattern). In the text, byte 0x01 stands for the whole pattern and 0x02 and
// 0x03 for its first and second half, so that matches, overlaps and halves that meet after a
// removal are common.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/text_pattern.h"
#include "fuzz/check.h"
#include "tests/support/text_reference.h"

namespace {

using namespace quorvane::common;
using namespace quorvane::testing;

constexpr std::string_view kPatterns[] = {"\\", ",", "<div indent=wrapped>", "</div>"};

struct Removal {
    std::string text;
    // Positions in text where a match was taken out.
    std::vector<std::size_t> cuts;
};

// One pass, byte by byte: a match at the read position is skipped, anything else copied.
Removal referenceRemove(std::string_view text, std::string_view pattern) {
    Removal removal;
    std::size_t i = 0;
    while (i < text.size()) {
        if (!pattern.empty() && text[i] == pattern.front() &&
            text.substr(i, pattern.size()) == pattern) {
            removal.cuts.push_back(removal.text.size());
            i += pattern.size();
        } else {
            removal.text.push_back(text[i++]);
        }
    }
    return removal;
}

std::optional<std::size_t> referenceFirstDigit(std::string_view text, std::size_t& length) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] >= '0' && text[i] <= '9') {
            length = 0;
            while (i + length < text.size() && text[i + length] >= '0' && text[i + length] <= '9') {
                ++length;
            }
            return i;
        }
    }
    return std::nullopt;
}

std::string expand(std::string_view raw, std::string_view pattern) {
    std::string text;
    const std::size_t half = pattern.size() / 2;
    for (char c : raw) {
        if (c == '\x01') {
            text += pattern;
        } else if (c == '\x02') {
            text += pattern.substr(0, half);
        } else if (c == '\x03') {
            text += pattern.substr(half);
        } else {
            text.push_back(c);
        }
    }
    return text;
}

void checkSplit(std::string_view text, std::string_view pattern) {
    std::vector<std::string> pieces{"kept"};
    splitAt(text, pattern, pieces);
    FUZZ_CHECK(pieces.size() >= 2 && pieces.front() == "kept");
    pieces.erase(pieces.begin());

    std::string joined;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        if (i != 0) {
            joined += pattern;
        }
        joined += pieces[i];
        // Matches are taken leftmost first, so no piece holds one.
        FUZZ_CHECK(pattern.empty() || pieces[i].find(pattern) == std::string::npos);
    }
    FUZZ_CHECK(joined == text);
    FUZZ_CHECK(pieces.size() == referenceRemove(text, pattern).cuts.size() + 1);
}

void checkRemoval(std::string_view text, std::string_view pattern) {
    const Removal expected = referenceRemove(text, pattern);
    const std::string removed = removeAll(text, pattern);
    FUZZ_CHECK(removed == expected.text);

    // A match left in the result is one that the removal made by joining the text on both
    // sides of a cut; any other would have been removed.
    if (!pattern.empty()) {
        for (std::size_t at = removed.find(pattern); at != std::string::npos;
             at = removed.find(pattern, at + 1)) {
            bool straddlesCut = false;
            for (std::size_t cut : expected.cuts) {
                straddlesCut = straddlesCut || (cut > at && cut < at + pattern.size());
            }
            FUZZ_CHECK(straddlesCut);
        }
    }

    // Exactly sized, so that the sanitizer sees any access outside the text.
    auto buffer = std::make_unique<char[]>(text.size());
    if (!text.empty()) {
        std::memcpy(buffer.get(), text.data(), text.size());
    }
    const std::size_t length = removeAllInPlace(buffer.get(), text.size(), pattern);
    FUZZ_CHECK(std::string_view(buffer.get(), length) == removed);
}

void checkFirstDigitRun(std::string_view text) {
    std::size_t length = 0;
    const auto start = referenceFirstDigit(text, length);
    const auto run = firstDigitRun(text);
    FUZZ_CHECK(run.has_value() == start.has_value());
    if (run) {
        FUZZ_CHECK(run->data() == text.data() + *start);
        FUZZ_CHECK(run->size() == length);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    const auto selector = input.empty() ? 0u : static_cast<unsigned char>(input.front());
    input.remove_prefix(std::min<std::size_t>(1, input.size()));
    std::string_view pattern = kPatterns[selector % std::size(kPatterns)];
    if (selector >= 0xC0) {
        pattern = input.substr(0, selector & 0x07);
        input.remove_prefix(pattern.size());
    }
    const std::string text = expand(input, pattern);

    checkSplit(text, pattern);
    checkRemoval(text, pattern);
    checkFirstDigitRun(text);
    return 0;
}
