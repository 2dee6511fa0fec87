/*
 * Checks the byte scans of the shop log against plain loops that look at one byte at a time. The
 * parameterised tests lay out a text from a placement, let the simple loop find the expected
 * position, and then run each available form of the scan on the same memory: the portable one, the
 * unqualified one, and the SSE2 or word form where the machine has it. A further test compares
 * 64-bit masks built bit by bit, and the last two read numbers from eight-byte words against known
 * values. The buffers are allocated without slack or terminator, so a sanitizer run can notice
 * reads outside them.
 */
#include "shoplog/byte_scan.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tests/shoplog/log_lines.h"
#include "tests/support/case_name.h"

namespace quorvane::shoplog {
namespace {

// A text of `length` copies of filler with marker at each of `at`, in memory of exactly that
// size, so that the sanitizer catches a scan that reads past either end.
class Text {
  public:
    // Offsets are not checked, so each one in `at` must be below length. A length of 0 is allowed
    // and leaves begin() equal to end().
    Text(std::size_t length, char filler, char marker, const std::vector<std::size_t>& at)
        : bytes_(std::make_unique<char[]>(length)), length_(length) {
        for (std::size_t i = 0; i < length; ++i) {
            bytes_[i] = filler;
        }
        for (std::size_t i : at) {
            bytes_[i] = marker;
        }
    }

    const char* begin() const { return bytes_.get(); }
    const char* end() const { return bytes_.get() + length_; }

  private:
    std::unique_ptr<char[]> bytes_;
    std::size_t length_;
};

// The reference for the scans, simple enough to check by eye. With no match, or an empty range, it
// returns end, and the scans are held to the same convention.
const char* plainFind(const char* begin, const char* end, bool (*wanted)(char)) {
    for (const char* at = begin; at < end; ++at) {
        if (wanted(*at)) {
            return at;
        }
    }
    return end;
}

// The end of a digit run is the first byte that is not a digit, so with this predicate plainFind
// can serve as the reference for digitRunEnd too.
bool isNotDigit(char c) {
    return !isDigit(c);
}

// Wider than the set of real stop bytes: \x0B counts here, while findStopByte must pass over it.
// The cast matters where char is signed, since \x8A would otherwise be negative and pass the
// comparison with '\r'.
bool mayStopText(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte <= '\r' || byte == '<';
}

// Where the marker bytes go in a text of some length, and where a scan starts.
struct Placement {
    const char* name;
    std::size_t length;
    // Any order will do, as in {40, 3, 70}: the expected result comes from scanning the finished
    // text, not from the first entry.
    std::vector<std::size_t> at;
    // Must not exceed length. In OnlyBeforeTheStart the marker at 2 lies before the start at 3, so
    // the scan has to report the end.
    std::size_t from = 0;
};

void PrintTo(const Placement& placement, std::ostream* os) {
    *os << placement.name;
}

// Each side of the 8- and 16-byte blocks, the ends, none and several.
const Placement kPlacements[] = {
    {"EmptyText", 0, {}},
    {"NoMatchInAShortText", 5, {}},
    {"NoMatchInALongText", 100, {}},
    {"AtOffset0", 100, {0}},
    {"AtOffset7", 100, {7}},
    {"AtOffset8", 100, {8}},
    {"AtOffset9", 100, {9}},
    {"AtOffset15", 100, {15}},
    {"AtOffset16", 100, {16}},
    {"AtOffset17", 100, {17}},
    {"AtOffset31", 100, {31}},
    {"AtOffset32", 100, {32}},
    {"AtOffset33", 100, {33}},
    {"AtOffset63", 100, {63}},
    {"AtOffset64", 100, {64}},
    {"AtTheLastByte", 100, {99}},
    {"AtTheLastByteOfSixteen", 16, {15}},
    {"AtTheLastByteOfSeventeen", 17, {16}},
    {"SeveralInOneBlock", 100, {20, 21, 27}},
    {"SeveralInDifferentBlocks", 100, {40, 3, 70}},
    {"OnlyBeforeTheStart", 100, {2}, 3},
    {"AfterAnUnalignedStart", 100, {2, 21}, 3},
};

// The bytes each scan looks for, and bytes near them that it must pass over.
constexpr char kStopBytes[] = {'\n', '\r', '<', '\0'};
// \x0B and \x0E follow '\n' and '\r', while ';' and '=' enclose '<'. \x8A, \x8D, \xBC and \x80 are
// the four stop bytes with the top bit set, which a scan that loses that bit would wrongly accept.
constexpr char kNearStopBytes[] = {'a',    '\x0B', '\x0E', ';',    '=',
                                   '\x8A', '\x8D', '\xBC', '\xFF', '\x80'};
constexpr char kDigits[] = {'0', '5', '9'};
// '/' and ':' are the neighbours of '0' and '9', and \xB0 and \xB9 are those two digits with the
// top bit set.
constexpr char kNearDigits[] = {'a', '/', ':', ' ', '\xB0', '\xB9', '\x80', '\xFF'};

class ByteScan : public ::testing::TestWithParam<Placement> {};

using FindStopByte = const char* (*)(const char*, const char*);

TEST_P(ByteScan, FindsTheFirstStopByteAsAPlainLoopDoes) {
    const Placement& p = GetParam();
    // The label goes into the failure message, since all forms are checked by the same
    // expectation.
    std::vector<std::pair<const char*, FindStopByte>> forms = {{"portable", portable::findStopByte},
                                                               {"built", findStopByte}};
#ifdef __SSE2__
    forms.emplace_back("sse2", sse2::findStopByte);
#endif
    for (const char marker : kStopBytes) {
        for (const char filler : kNearStopBytes) {
            const Text text(p.length, filler, marker, p.at);
            // Computed once per text and shared by the forms, which all scan the same memory, so
            // the pointers can be compared directly. Each placement is tried with 4 markers among
            // 10 fillers, 40 texts in all.
            const char* expected = plainFind(text.begin() + p.from, text.end(), isStopByte);
            for (const auto& [form, find] : forms) {
                EXPECT_EQ(find(text.begin() + p.from, text.end()), expected)
                    << form << " marker " << int(marker) << " filler " << int(filler);
            }
        }
    }
}

TEST_P(ByteScan, FindsTheFirstDigitAndTheEndOfItsRunAsAPlainLoopDoes) {
    const Placement& p = GetParam();
    using Scan = const char* (*)(const char*, const char*);
    struct DigitScans {
        const char* form;
        Scan findDigit;
        Scan digitRunEnd;
    };
    std::vector<DigitScans> forms = {{"portable", portable::findDigit, portable::digitRunEnd},
                                     {"built", findDigit, digitRunEnd}};
    // This is no template, so the branch is compiled even where kWordScan is false; the word
    // functions must be declared on those machines too, though they are not run there.
    if constexpr (kWordScan) {
        forms.push_back({"word", word::findDigit, word::digitRunEnd});
    }
    for (const char digit : kDigits) {
        for (const char other : kNearDigits) {
            // The two texts mirror each other: one has digits at the marked offsets among other
            // bytes, the other has the reverse. For AtOffset7 both findDigit on the first and
            // digitRunEnd on the second must therefore stop at offset 7.
            const Text digits(p.length, other, digit, p.at);
            const Text others(p.length, digit, other, p.at);
            const char* firstDigit = plainFind(digits.begin() + p.from, digits.end(), isDigit);
            const char* runEnd = plainFind(others.begin() + p.from, others.end(), isNotDigit);
            for (const DigitScans& scans : forms) {
                const auto where = ::testing::Message()
                                   << scans.form << " digit " << digit << " other " << int(other);
                EXPECT_EQ(scans.findDigit(digits.begin() + p.from, digits.end()), firstDigit)
                    << where;
                EXPECT_EQ(scans.digitRunEnd(others.begin() + p.from, others.end()), runEnd)
                    << where;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Placements, ByteScan, ::testing::ValuesIn(kPlacements),
                         testing::CaseName());

// The 64 bytes after an opening markup, with markers at the placements below 64.
std::vector<std::size_t> within64(const std::vector<std::size_t>& at) {
    std::vector<std::size_t> kept;
    for (std::size_t i : at) {
        // The text in the mask test is 64 bytes long and Text does not check offsets, so 64, 70 or
        // 99 would be written outside it. Placements with only such offsets become texts without a
        // marker.
        if (i < 64) {
            kept.push_back(i);
        }
    }
    return kept;
}

// Bit i of the mask stands for byte i, the lowest bit for the first byte. None of the fillers may
// stop a text, so the mask is 0 unless the marker does: '<' at 20, 21 and 27 sets exactly those
// bits. The length and start of a placement play no part here.
TEST(StopCandidates, MarkEveryByteUpToCarriageReturnAndEveryMarkupStart) {
    using StopCandidates = std::uint64_t (*)(const char*);
    std::vector<std::pair<const char*, StopCandidates>> forms = {
        {"portable", portable::stopCandidates}, {"built", stopCandidates}};
#ifdef __SSE2__
    forms.emplace_back("sse2", sse2::stopCandidates);
#endif
    // Every byte value as the marker, among bytes on both sides of the CR and '<' limits.
    for (const Placement& p : kPlacements) {
        for (int marker = 0; marker < 256; ++marker) {
            for (const char filler : {'a', '\x0E', '\x8D', '\xBC', '=', ';'}) {
                const Text text(64, filler, static_cast<char>(marker), within64(p.at));
                std::uint64_t expected = 0;
                for (int i = 0; i < 64; ++i) {
                    if (mayStopText(text.begin()[i])) {
                        // The 1 has to be 64 bits wide, because shifting a plain int by 32 or more
                        // is undefined.
                        expected |= std::uint64_t{1} << i;
                    }
                }
                for (const auto& [form, candidates] : forms) {
                    EXPECT_EQ(candidates(text.begin()), expected)
                        << form << " " << p.name << " marker " << marker;
                }
            }
        }
    }
}

// Texts of at least nine bytes and the value of their leading run.
using RunCase = testing::BytesCase<std::optional<std::uint32_t>>;

class LeadingRunValue : public ::testing::TestWithParam<RunCase> {};

// Eight digits count only if the ninth byte ends the run: "12345678 " gives 12345678, "123456789"
// gives nothing. That is why the function may look at nine bytes.
TEST_P(LeadingRunValue, ReadsARunOfUpToEightDigitsThatStartsTheText) {
    if constexpr (!kWordScan) {
        GTEST_SKIP() << "the word scans need a little-endian machine";
    }
    // Exactly nine bytes from the start, so that the sanitizer sees a read beyond them.
    const auto bytes = std::make_unique<char[]>(9);
    // Copies at most nine bytes and adds no terminator, so the tenth character of "5/:credits" is
    // left out.
    GetParam().raw.copy(bytes.get(), 9);
    EXPECT_EQ(word::leadingRunValue(bytes.get()), GetParam().expected);
}

// A text that does not begin with a digit gives no value, which differs from the value 0 of "0
// credits". \xB5 is '5' with the top bit set and must neither start a run nor extend one.
INSTANTIATE_TEST_SUITE_P(Texts, LeadingRunValue,
                         ::testing::Values(RunCase{"7 credits", 7},             //
                                           RunCase{"1205824 c", 1205824},       //
                                           RunCase{"12345678 ", 12345678},      //
                                           RunCase{"99999999x", 99999999},      //
                                           RunCase{"00000042 ", 42},            //
                                           RunCase{"0 credits", 0},             //
                                           RunCase{"123456789", std::nullopt},  //
                                           RunCase{"x12345678", std::nullopt},  //
                                           RunCase{" 5 credit", std::nullopt},  //
                                           RunCase{"\xB5 credits", std::nullopt},
                                           RunCase{"5\xB5 credit", 5}, RunCase{"5/:credits", 5}));

// The word is loaded with all eight digits whatever the count, so the digits beyond it must not
// affect the result: "90807060" with a count of 3 gives 908. std::stoul reads base 10 by default,
// so leading zeros do not turn the expected value octal.
TEST(DigitsValue, ReadsOneToEightDigitsFirstMostSignificant) {
    if constexpr (!kWordScan) {
        GTEST_SKIP() << "the word scans need a little-endian machine";
    }
    for (const std::string_view digits : {"12345678", "99999999", "00000000", "90807060"}) {
        for (std::size_t count = 1; count <= 8; ++count) {
            EXPECT_EQ(word::digitsValue(word::load(digits.data()), count),
                      std::stoul(std::string(digits.substr(0, count))))
                << digits << " " << count;
        }
    }
}

}  // namespace
}  // namespace quorvane::shoplog
