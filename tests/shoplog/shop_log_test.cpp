/*
 * Checks how a ShopLog turns the bytes of a shop log into cleaned lines and a credit total,
 * whether they come from memory or from a file. Tables of literal cases fix the rules for breaks,
 * markup and numbers; PlainReading then applies the same rules in the simplest way, and random and
 * very large logs must agree with it. The fixture ShopLogFile covers what only files bring: reads
 * that split a line, paths that are no regular file, size limits, and failures that must leave the
 * log unchanged. Its last tests read a growing file in steps, passing each FileTail on to the next
 * read, and compare the result with the file.
 */
#include "shoplog/shop_log.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#ifdef __GLIBC__
#include <malloc.h>
#endif
#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "common/error.h"
#include "common/integer.h"
#include "tests/shoplog/log_lines.h"
#include "tests/support/log_files.h"
#include "tests/support/temp_dir.h"
#include "tests/support/text_reference.h"

namespace quorvane::shoplog {
namespace {

using namespace std::string_literals;
using Lines = std::vector<std::string>;
using testing::errorOf;
using testing::linesOf;

// Gives the form ShopLog::bytes() must have: a single LF after each line, whichever break the file
// used, and one after a last line that had none.
std::string packed(const Lines& lines) {
    std::string bytes;
    for (const std::string& line : lines) {
        bytes += line + '\n';
    }
    return bytes;
}

using LineCase = testing::BytesCase<Lines>;

class ReadingLines : public ::testing::TestWithParam<LineCase> {};

// The same bytes go in through a file and through memory, since both ways must split and store
// them alike.
TEST_P(ReadingLines, SplitsFileBytesAtEveryKindOfBreak) {
    const LineCase& c = GetParam();
    testing::TempDir dir;
    const std::string path = dir.writeFile("log.html", c.raw).string();
    ShopLog fromFile;
    fromFile.appendFile(path);
    EXPECT_EQ(linesOf(fromFile), c.expected);
    EXPECT_EQ(fromFile.bytes(), packed(c.expected));

    ShopLog fromText;
    fromText.appendText(c.raw);
    EXPECT_EQ(linesOf(fromText), c.expected);
    EXPECT_EQ(fromText.bytes(), packed(c.expected));
}

// A break is CR LF, a lone CR or a lone LF. In "a\n\rb" the LF ends "a" and the CR ends an empty
// line, while "a\r\r\nb\r" has a lone CR followed by one CR LF. A NUL ends the text, so "a\0b\nc"
// gives just "a"; the s suffix keeps the literal from stopping there itself. Bytes above 127, a
// byte order mark among them, pass through unchanged.
INSTANTIATE_TEST_SUITE_P(LiteralBytes, ReadingLines,
                         ::testing::Values(LineCase{"", {}},                        //
                                           LineCase{"a", {"a"}},                    //
                                           LineCase{"a\r\n", {"a"}},                //
                                           LineCase{"a\nb", {"a", "b"}},            //
                                           LineCase{"a\rb", {"a", "b"}},            //
                                           LineCase{"a\n\rb", {"a", "", "b"}},      //
                                           LineCase{"a\r\r\nb\r", {"a", "", "b"}},  //
                                           LineCase{"\r\n\r\n", {"", ""}},          //
                                           LineCase{"\n", {""}},                    //
                                           LineCase{"\r", {""}},                    //
                                           LineCase{"a\n\n", {"a", ""}},            //
                                           LineCase{"a\0b\nc"s, {"a"}},             //
                                           LineCase{"\0a\n"s, {}},                  //
                                           LineCase{"\xEF\xBB\xBF"
                                                    "a\r\n",
                                                    {"\xEF\xBB\xBF"
                                                     "a"}},  //
                                           LineCase{"K\xE4se \x80 5\r\n", {"K\xE4se \x80 5"}}));

using CleanCase = testing::BytesCase<std::string>;

class CleaningLines : public ::testing::TestWithParam<CleanCase> {};

TEST_P(CleaningLines, RemovesOpeningMarkupThenClosingMarkupInOnePassEach) {
    const CleanCase& c = GetParam();
    ShopLog log;
    // The text goes in twice, once before CR LF and once before LF, so that cleaning one line
    // cannot disturb the next.
    log.appendText(c.raw + "\r\n" + c.raw + "\n");
    EXPECT_EQ(linesOf(log), (Lines{c.expected, c.expected}));
}

// All opening markup goes first, then all closing markup, and neither pass looks again at what it
// joined. Removing the inner tag of "<div indent=<div indent=wrapped>wrapped>" leaves a new
// opening tag standing. In "</d<div indent=wrapped>iv>" the first pass creates a "</div>", which
// the second then removes, leaving nothing. Letter case must match exactly.
INSTANTIATE_TEST_SUITE_P(
    Markup, CleaningLines,
    ::testing::Values(CleanCase{"<div indent=wrapped>Sold Nano Crystal for 1500</div>",
                                "Sold Nano Crystal for 1500"},
                      CleanCase{"plain sale", "plain sale"},                                    //
                      CleanCase{"", ""},                                                        //
                      CleanCase{"<DIV indent=wrapped>a</DIV>", "<DIV indent=wrapped>a</DIV>"},  //
                      CleanCase{"<div indent=Wrapped>a</Div>", "<div indent=Wrapped>a</Div>"},  //
                      CleanCase{"x<div indent=wrapped>y</div>z</div>", "xyz"},                  //
                      CleanCase{"<div indent=wrapped><div indent=wrapped>a</div></div>", "a"},  //
                      CleanCase{"a</div><div indent=wrapped>b", "ab"},                          //
                      CleanCase{"<div indent=<div indent=wrapped>wrapped>",
                                "<div indent=wrapped>"},                        //
                      CleanCase{"</d</div>iv>", "</div>"},                      //
                      CleanCase{"</d<div indent=wrapped>iv>", ""},              //
                      CleanCase{"<div indent=wrapped", "<div indent=wrapped"},  //
                      CleanCase{"<<</div", "<<</div"}));

// Markup is looked for inside single lines, so a tag with a break in it is never joined up and
// both halves stay as text.
TEST(CleaningLines, LeavesMarkupSplitOverTwoLines) {
    ShopLog log;
    log.appendText("<div indent=\r\nwrapped>a</\ndiv>");
    EXPECT_EQ(linesOf(log), (Lines{"<div indent=", "wrapped>a</", "div>"}));
}

using TotalCase = testing::BytesCase<std::int64_t>;

class TotallingLines : public ::testing::TestWithParam<TotalCase> {};

TEST_P(TotallingLines, AddsTheFirstDigitRunOfEveryLine) {
    ShopLog log;
    log.appendText(GetParam().raw);
    EXPECT_EQ(log.total(), GetParam().expected);
}

// Only the first run of digits in a line counts: "3x Bullet sold for 250 credits" adds 3. Each run
// must fit a 32-bit signed integer, but the sum may pass it, as 2147483647 + 2147483647 + 2 =
// 4294967296 shows. The characters '/' and ':' stand right beside '0' and '9' in ASCII, and the
// bytes B0 to B9 are digits with the top bit set; none of them may be taken for a digit.
INSTANTIATE_TEST_SUITE_P(
    Credits, TotallingLines,
    ::testing::Values(TotalCase{"", 0},  //
                      TotalCase{"<div indent=wrapped>Sold Nano Crystal for 1500 credits</div>",
                                1500},
                      TotalCase{"Sold for 12 credits, 34 left", 12},       //
                      TotalCase{"3x Bullet sold for 250 credits", 3},      //
                      TotalCase{"no sale today\r\n\r\nnothing", 0},        //
                      TotalCase{"10\r\n20\n30\r40", 100},                  //
                      TotalCase{"2147483647", 2147483647},                 //
                      TotalCase{"0000000000042", 42},                      //
                      TotalCase{"2147483647\n2147483647\n2", 4294967296},  //
                      TotalCase{"/:/:abc9", 9},                            //
                      TotalCase{"abcdefgh123456789", 123456789},           //
                      TotalCase{"abcdef123456", 123456},                   //
                      TotalCase{"\xB1\xB2\xB3\xB4\xB5\xB6\xB7\xB8\xB9\xB0\xB1 7", 7}));

TEST(TotallingLines, ReportsTheFirstRunAboveTheIntegerRange) {
    struct Case {
        std::string raw;
        std::string message;
    };
    // The message quotes the run as it is written, leading zeros included. In the last case both
    // the second and the third line are out of range, and the second must be the one named.
    const Case cases[] = {
        {"2147483648", "'2147483648' is not a valid integer value"},
        {"for 00002147483648", "'00002147483648' is not a valid integer value"},
        {"5\n99999999999999999999\n3000000000",
         "'99999999999999999999' is not a valid integer value"},
    };
    for (const Case& c : cases) {
        ShopLog log;
        log.appendText(c.raw);
        EXPECT_EQ(errorOf(log), c.message) << c.raw;
    }
}

// The error belongs to the whole log, not to one append: a later bad number must not replace the
// one already recorded.
TEST(TotallingLines, KeepsTheFirstBadRunAcrossAppends) {
    ShopLog log;
    log.appendText("3000000000");
    log.appendText("4000000000");
    EXPECT_EQ(errorOf(log), "'3000000000' is not a valid integer value");
}

// A notice skips both cleaning and totalling. Its markup stays visible, and neither the 7 in the
// name nor the 99 reaches the total, which remains 10 from the one sale. An empty notice still
// takes a line.
TEST(Notices, ShowAsOneLineAndCountNothing) {
    ShopLog log;
    log.appendText("<div indent=wrapped>Sold for 10</div>");
    log.appendNotice("Der Char Nano7 hat nichts verkauft");
    log.appendNotice("");
    log.appendNotice("<div indent=wrapped>99</div>");
    EXPECT_EQ(linesOf(log), (Lines{"Sold for 10", "Der Char Nano7 hat nichts verkauft", "",
                                   "<div indent=wrapped>99</div>"}));
    EXPECT_EQ(log.total(), 10);
}

TEST(Notices, StartANewLineAtABreakInsideTheText) {
    ShopLog log;
    log.appendNotice("Der Char a\r\nb hat nichts verkauft");
    EXPECT_EQ(log.bytes(), "Der Char a\nb hat nichts verkauft\n");
    EXPECT_EQ(log.lineCount(), 2u);
}

// The reading, cleaning and totalling done the plain way, one step after another.
struct PlainReading {
    Lines lines;
    std::int64_t total = 0;
    // Keeps the message of the first number out of range. The total goes on adding the later good
    // lines, but expectSameReading no longer compares it once this is set.
    std::string error;  // empty while the total counts

    explicit PlainReading(std::string_view raw) {
        // Without a NUL, find gives npos and substr keeps the whole text.
        raw = raw.substr(0, raw.find('\0'));
        std::string line;
        for (std::size_t i = 0; i < raw.size(); ++i) {
            if (raw[i] == '\r' || raw[i] == '\n') {
                // Steps over the LF of a CR LF, which would otherwise end a second, empty line.
                if (raw[i] == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n') {
                    ++i;
                }
                add(line);
                line.clear();
            } else {
                line += raw[i];
            }
        }
        // Text after the last break is a line of its own, but a log that ends in a break has no
        // empty line behind it. The raw text decides, so a last line of nothing but markup still
        // counts and shows as empty.
        if (!line.empty()) {
            add(line);
        }
    }

    void add(const std::string& raw) {
        // Opening markup has to go first, because taking it out can form closing markup that the
        // outer call must still find.
        lines.push_back(testing::removeAll(testing::removeAll(raw, kOpenMarkup), kCloseMarkup));
        if (const auto run = testing::firstDigitRun(lines.back())) {
            try {
                // Throws for a run beyond the integer range; the line stays in the list but adds
                // nothing to the total.
                total += common::parseInteger(*run);
            } catch (const common::ConversionError& e) {
                if (error.empty()) {
                    error = e.what();
                }
            }
        }
    }
};

// The raw text appears in a failure's trace, so that a failing random log can be turned into a
// case of its own.
void expectSameReading(const ShopLog& log, const PlainReading& plain, std::string_view raw) {
    SCOPED_TRACE(::testing::PrintToString(raw));
    EXPECT_EQ(linesOf(log), plain.lines);
    EXPECT_EQ(errorOf(log), plain.error);
    if (plain.error.empty()) {
        EXPECT_EQ(log.total(), plain.total);
    }
}

// Each log read from memory, then all of them (those without a NUL) as one file, agree with
// the plain reading.
void expectSameReadingOfEachAndAll(const std::vector<std::string>& raws) {
    std::string all;
    for (const std::string& raw : raws) {
        ShopLog log;
        log.appendText(raw);
        expectSameReading(log, PlainReading(raw), raw);
        // A NUL ends the text, so one such log in the joined file would hide all the logs after
        // it.
        if (raw.find('\0') == std::string::npos) {
            all += raw;
        }
    }
    testing::TempDir dir;
    ShopLog log;
    log.appendFile(dir.writeFile("all.html", all).string());
    // The joined text is read anew instead of adding up the single results, because logs can merge
    // where they meet: a CR at the end of one and an LF at the start of the next make one break.
    expectSameReading(log, PlainReading(all), "all of them in one file");
}

TEST(ReadingLogs, AgreesWithThePlainReadingOnRandomLogs) {
    // Halves of tags and breaks stand beside whole ones, so that chance builds tags out of pieces
    // and puts breaks inside them. The NUL needs its length given, since a view made from the bare
    // literal would be empty.
    const std::string_view pieces[] = {"<div indent=wrapped>",
                                       "</div>",
                                       "<div indent=",
                                       "wrapped>",
                                       "</d",
                                       "iv>",
                                       "<",
                                       ">",
                                       "\r",
                                       "\n",
                                       "\r\n",
                                       "\n\r",
                                       "0",
                                       "7",
                                       "2147483647",
                                       "3000000000",
                                       "Sold ",
                                       "x",
                                       "\xB5\xB9",
                                       std::string_view("\0", 1)};
    // The fixed seed gives the same logs in each run, so a failure can be repeated.
    std::mt19937 random(20240611);
    std::vector<std::string> raws;
    for (int round = 0; round < 3000; ++round) {
        std::string& raw = raws.emplace_back();
        for (auto count = random() % 14; count > 0; --count) {
            raw += pieces[random() % std::size(pieces)];
        }
    }
    expectSameReadingOfEachAndAll(raws);
}

// Lines as the game writes them (the price first, the markup around, CR LF) and near misses of
// that shape: prices of every length, texts around 64 bytes long, stray markup, breaks and
// control bytes anywhere.
std::vector<std::string> saleShapedLogs(unsigned seed, int count) {
    const std::string_view strays[] = {
        "<",    "\t",   "\r", "\n", std::string_view("\0", 1), "</div>", "<div indent=wrapped>",
        "\x0B", "\xE4", "</d"};
    // CR LF fills three of the seven places and so comes up most often; the empty entry lets two
    // sales run together in one line.
    const std::string_view breaks[] = {"\r\n", "\r\n", "\r\n", "\n", "\r", "\n\r", ""};
    std::mt19937 random(seed);
    const auto below = [&random](std::size_t n) { return static_cast<std::size_t>(random() % n); };
    std::vector<std::string> raws;
    for (int round = 0; round < count; ++round) {
        std::string& raw = raws.emplace_back();
        // This count is the number of lines in one log, 0 to 29, and hides the parameter, which is
        // the number of logs.
        for (auto count = below(30); count > 0; --count) {
            // From 0 to 11 digits: none at all leaves a line without a price, and 10 or 11 can
            // exceed the integer range.
            std::string text(below(12), '0');
            for (char& digit : text) {
                digit = static_cast<char>('0' + below(10));
            }
            text += " credits: ";
            text += std::string(below(80), 'a' + static_cast<char>(below(26)));
            // About a third of the lines get one to three strays. The position may equal the
            // text's length, which puts the stray at its end.
            for (auto stray = below(6) < 2 ? below(3) + 1 : 0; stray > 0; --stray) {
                text.insert(below(text.size() + 1), strays[below(std::size(strays))]);
            }
            // One line in eight lacks its opening tag and, independently, one in eight its closing
            // tag, so that lines with only one of them occur too.
            raw += below(8) != 0 ? kOpenMarkup : "";
            raw += text;
            raw += below(8) != 0 ? kCloseMarkup : "";
            raw += breaks[below(std::size(breaks))];
        }
    }
    return raws;
}

TEST(ReadingLogs, AgreesWithThePlainReadingOnSaleShapedLogs) {
    expectSameReadingOfEachAndAll(saleShapedLogs(20240612, 400));
}

// Logs of many megabytes are read on a second thread, a mebibyte at a time: lines cut at the
// reads' ends (a CR LF among them), a line longer than a read, a NUL far in, no last break.
TEST(ReadingLogs, AgreesWithThePlainReadingOnLogsOfManyMegabytes) {
    constexpr std::size_t kMiB = 1024 * 1024;
    const std::vector<std::string> logs = saleShapedLogs(20261220, 2000);
    std::string big;
    bool longLine = false;
    for (std::size_t i = 0; big.size() <= 10 * kMiB; ++i) {
        // Logs with a NUL are left out, as the first of them would end the text long before the
        // reads this test is about.
        if (const std::string& raw = logs[i % logs.size()]; raw.find('\0') == std::string::npos) {
            big += raw;
        }
        // Goes in once, past 3 MiB. At five bytes more than a mebibyte, the line cannot fit into
        // one read wherever it starts.
        if (!longLine && big.size() > 3 * kMiB) {
            big += std::string(kMiB + 5, 'L') + "\r\n";
            longLine = true;
        }
    }
    // Puts the CR on the last byte of the first mebibyte and the LF on the first byte of the
    // second. Four bytes replace four, so nothing behind them moves.
    big.replace(kMiB - 2, 4, "a\r\nb");
    // Here a CR ends the second mebibyte and no LF follows. The bytes up to the bound look just
    // like those of the split CR LF above; only the next read tells the two apart.
    big.replace(2 * kMiB - 1, 2, "\rb");
    // Takes off the final breaks, so that the last line is open and must still be counted.
    while (big.back() == '\r' || big.back() == '\n') {
        big.pop_back();
    }
    std::string withNul = big;
    withNul[9 * kMiB + 3] = '\0';

    testing::TempDir dir;
    for (const std::string* raw : {&big, &withNul}) {
        ShopLog log;
        log.appendFile(dir.writeFile("big.html", *raw).string());
        // A short label stands in for the raw text, which would put megabytes into the trace of a
        // failure.
        expectSameReading(log, PlainReading(*raw), raw == &big ? "the log" : "with a NUL");
    }
}

TEST(ReadingLogs, CleansLinesOfTheCommonShapeAndTheirNearMisses) {
    struct Case {
        std::string raw;
        std::string lineBreak;
        std::string cleaned;
        std::int64_t value;
    };
    const std::string open(kOpenMarkup);
    const std::string close(kCloseMarkup);
    // Prices of 7, 8, 9 and 13 digits stand beside texts of 63, 64 and 65 characters, so that each
    // length has a neighbour that may be handled differently. Others spoil the common shape in one
    // place: a control byte, a second '<', a doubled or miswritten closing tag, a missing opening
    // one. The result must follow the general rules each time.
    const Case cases[] = {
        {open + "1205824 credits: Dread Loch Chain bought by Kamotor" + close, "\r\n",
         "1205824 credits: Dread Loch Chain bought by Kamotor", 1205824},
        {open + "12345678 credits: Robot Junk" + close, "\r\n", "12345678 credits: Robot Junk",
         12345678},
        {open + "123456789 credits: Robot Junk" + close, "\n", "123456789 credits: Robot Junk",
         123456789},
        {open + "0000000000042 credits" + close, "\r\n", "0000000000042 credits", 42},
        {open + "7" + close, "\r\n", "7", 7},
        {open + close, "\r\n", "", 0},
        // Texts that end just inside, at and just beyond the 64 bytes looked at.
        {open + std::string(63, 'x') + close, "\r\n", std::string(63, 'x'), 0},
        {open + std::string(64, 'x') + close, "\r\n", std::string(64, 'x'), 0},
        {open + "9 " + std::string(63, 'x') + close, "\r\n", "9 " + std::string(63, 'x'), 9},
        {open + "5\tBullets" + close, "\r\n", "5\tBullets", 5},
        {open +
             "5\x0B"
             "Bullets" +
             close,
         "\r\n",
         "5\x0B"
         "Bullets",
         5},
        {open + "K\xE4se 5" + close, "\r\n", "K\xE4se 5", 5},
        {open + "5 <b>Bullets" + close, "\r\n", "5 <b>Bullets", 5},
        {open + "5 Bullets" + close + close, "\r\n", "5 Bullets", 5},
        {open + "5 Bullets" + close + "x", "\r\n", "5 Bulletsx", 5},
        {open + "5 Bullets</dIv>", "\r\n", "5 Bullets</dIv>", 5},
        {open + "5 Bullets" + close, "\r", "5 Bullets", 5},
        {open + "5 Bullets" + close, "\n\r", "5 Bullets", 5},
        {"5 Bullets" + close, "\r\n", "5 Bullets", 5},
        {"<div indent=wrapped 5 Bullets" + close, "\r\n", "<div indent=wrapped 5 Bullets", 5},
    };
    // After every case a line long enough that the case is read as any line in a long log.
    const std::string filler(100, '-');
    std::string raw;
    Lines lines;
    std::int64_t total = 0;
    for (const Case& c : cases) {
        raw += c.raw + c.lineBreak + filler + "\r\n";
        lines.push_back(c.cleaned);
        // LF CR is two breaks: the LF ends the case's line and the CR an empty one before the
        // filler.
        if (c.lineBreak == "\n\r") {
            lines.emplace_back();
        }
        lines.push_back(filler);
        total += c.value;
    }
    testing::TempDir dir;
    ShopLog fromFile;
    fromFile.appendFile(dir.writeFile("log.html", raw).string());
    ShopLog fromText;
    fromText.appendText(raw);
    for (const ShopLog* log : {&fromFile, &fromText}) {
        EXPECT_EQ(linesOf(*log), lines);
        EXPECT_EQ(log->total(), total);
    }
}

class ShopLogFile : public ::testing::Test {
  protected:
    testing::TempDir dir;

    // Replaces a file already there under the name, which the tests that rewrite a growing log
    // depend on.
    std::string write(std::string_view name, std::string_view bytes) {
        return dir.writeFile(name, bytes).string();
    }

    // The message of the common::FileOpenError that read throws; "no error" when it throws none.
    template <typename Read>
    static std::string errorOfReading(Read read) {
        // An exception that neither clause names leaves this function, and GoogleTest reports it
        // as a failure of the test.
        try {
            read();
        } catch (const common::FileOpenError& error) {
            return error.what();
        } catch (const common::FileTooLargeError& error) {
            return error.what();
        }
        return "no error";
    }
};

TEST_F(ShopLogFile, ReadsCleansAndTotalsALog) {
    const std::string path =
        write("Playershoplog.html",
              "<div indent=wrapped>Sold Nano Crystal for 1500 credits</div>\r\n"
              "<div indent=wrapped>2 Bullets sold for 80 credits</div>\r\n");
    ShopLog log;
    log.appendFile(path);
    EXPECT_EQ(log.bytes(), "Sold Nano Crystal for 1500 credits\n2 Bullets sold for 80 credits\n");
    // The second line adds its first number, the 2 of the bullets, and not the price of 80: 1500 +
    // 2 = 1502.
    EXPECT_EQ(log.total(), 1502);
}

TEST_F(ShopLogFile, FindsTheFileIgnoringCase) {
    write("Playershoplog.html", "Sold for 7\r\n");
    ShopLog log;
    log.appendFile(dir.folder() + "playershoplog.html");
    EXPECT_EQ(linesOf(log), Lines{"Sold for 7"});
}

TEST_F(ShopLogFile, KeepsEveryLineOfALogLargerThanOneRead) {
    // Each line is 26 characters and an LF once cleaned, so 27 bytes whatever break the file has,
    // and adds the 17 of its item rather than the price. The raw file is over a million bytes.
    for (const std::string_view lineBreak : {"\r\n", "\n", "\r"}) {
        std::string raw;
        for (int i = 0; i < 20000; ++i) {
            raw += "<div indent=wrapped>Sold item 17 for 3 credits</div>";
            raw += lineBreak;
        }
        ShopLog log;
        log.appendFile(write("big.html", raw));
        ASSERT_EQ(log.lineCount(), 20000u) << ::testing::PrintToString(lineBreak);
        EXPECT_EQ(log.line(19999), "Sold item 17 for 3 credits");
        EXPECT_EQ(log.bytes().size(), 20000u * 27);
        EXPECT_EQ(log.total(), 20000 * 17);
    }
}

TEST_F(ShopLogFile, KeepsLinesWholeAcrossReadBoundaries) {
    // Doubles from 1 KiB to 4 MiB, so that the test need not know how large a read is: any power
    // of two in that range has its bound between the CR and the LF once.
    for (std::size_t length = 1024; length <= 4 * 1024 * 1024; length *= 2) {
        // The CR of the first break is the last byte of a power-of-two-sized block.
        const std::string longLine(length - 1, 'a');
        ShopLog log;
        log.appendFile(write("long.html", longLine + "\r\nb 5\r"));
        EXPECT_EQ(linesOf(log), (Lines{longLine, "b 5"})) << length;
        EXPECT_EQ(log.total(), 5);
    }
}

#ifdef __linux__
TEST_F(ShopLogFile, ReadsAFileLongerThanItsSizeSaid) {
    // The system gives the size of the files it makes up as 0.
    const std::string path = "/proc/version";
    const std::string text = testing::readFileBytes(path);
    ASSERT_FALSE(text.empty());
    const Lines lines = PlainReading(text).lines;
    ShopLog log;
    // A line is already present, so the file's first line must land at index 1 and the count be
    // one higher than the file's own.
    log.appendText("Sold for 5\r\n");
    log.appendFile(path);
    EXPECT_EQ(log.lineCount(), lines.size() + 1);
    EXPECT_EQ(log.line(1), lines.front());
}
#endif

TEST_F(ShopLogFile, AppendsSeveralLogsInOrder) {
    const std::string first = write("a.html", "<div indent=wrapped>first 5</div>");
    const std::string second = write("b.html", "second 7\r\n");

    ShopLog oneByOne;
    oneByOne.appendFile(first);
    oneByOne.appendFile(second);
    // The first file has no break at its end, yet the second starts on a new line: an append
    // closes the line it leaves open.
    EXPECT_EQ(oneByOne.bytes(), "first 5\nsecond 7\n");
    EXPECT_EQ(oneByOne.total(), 12);

    ShopLog together;
    testing::appendFiles(together, {first, second});
    EXPECT_EQ(together.bytes(), oneByOne.bytes());
    EXPECT_EQ(together.total(), 12);
}

TEST_F(ShopLogFile, ReportsAMissingFileWithPathAndReason) {
    const std::string path = dir.folder() + "Playershoplog.html";
    ShopLog log;
    EXPECT_EQ(errorOfReading([&] { log.appendFile(path); }),
              "Cannot open file \"" + path + "\". No such file or directory");
}

TEST_F(ShopLogFile, ReportsAFolderAsAFileThatCannotBeOpened) {
    dir.makeFolder("Playershoplog.html");
    const std::string path = dir.folder() + "Playershoplog.html";
#ifdef _WIN32
    const std::string reason = "Permission denied";
#else
    // Opening a folder fails with a different system error on each platform, so the expected
    // reason differs too; the log must stay empty on both.
    const std::string reason = "Is a directory";
#endif
    ShopLog log;
    EXPECT_EQ(errorOfReading([&] { log.appendFile(path); }),
              "Cannot open file \"" + path + "\". " + reason);
    EXPECT_EQ(log.lineCount(), 0u);
    EXPECT_EQ(log.bytes(), "");
}

#ifndef _WIN32
// Opens a FIFO for writing when the test has not ended after a deadline, as the game might, so
// that a read waiting for a writer ends and the test fails rather than hangs. Not on Windows,
// which has no FIFOs.
class FifoWriterAfterDeadline {
  public:
    // Members are initialized in the order they are declared, not as listed here. The thread is
    // declared last, so the mutex, the condition and the flags exist before run() uses them.
    explicit FifoWriterAfterDeadline(std::string fifo)
        : fifo_(std::move(fifo)), thread_([this] { run(); }) {}
    ~FifoWriterAfterDeadline() {
        {
            // Setting the flag under the mutex keeps the thread from checking it, finding it false
            // and then going to sleep past the notification. Joining afterwards ensures that run()
            // has finished before the members go away.
            const std::lock_guard lock(mutex_);
            done_ = true;
        }
        ended_.notify_one();
        thread_.join();
    }

    // Whether it had to open the FIFO.
    bool wrote() const { return wrote_; }

  private:
    void run() {
        std::unique_lock lock(mutex_);
        // Gives false when five seconds pass without done_, and then tries the FIFO again for as
        // long as the test lasts. The lock is released during the wait, so the destructor can take
        // it.
        while (!ended_.wait_for(lock, std::chrono::seconds(5), [this] { return done_; })) {
            // With O_NONBLOCK, opening a FIFO for writing fails at once when nobody has it open
            // for reading. A valid descriptor therefore means that a reader is there, and closing
            // it gives that reader the end of the file.
            const int fd = ::open(fifo_.c_str(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0) {
                wrote_ = true;
                ::close(fd);
            }
        }
    }

    std::string fifo_;
    std::mutex mutex_;
    std::condition_variable ended_;
    bool done_ = false;
    bool wrote_ = false;
    std::thread thread_;
};

TEST_F(ShopLogFile, TakesAFifoOrADeviceForNoLogWithoutWaitingForIt) {
    const std::string fifo = dir.folder() + "Playershoplog.html";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Lives until the end of the test and so watches over the reads of both paths.
    const FifoWriterAfterDeadline writer(fifo);
    for (const std::string& path : {fifo, std::string("/dev/null")}) {
        ShopLog log;
        log.appendText("5 kept\r\n");
        EXPECT_THROW(log.appendFile(path), common::NotAFileError) << path;
        EXPECT_THROW((void)log.appendCompleteLines(path, 0), common::NotAFileError) << path;
        EXPECT_EQ(linesOf(log), Lines{"5 kept"});
    }
    EXPECT_FALSE(writer.wrote()) << "a read waited for a writer";
}
#endif

#ifndef _WIN32
// 40 GB, more than the memory of most machines, made sparse: NULs the file system does not store.
constexpr std::uintmax_t kHugeSparse = std::uintmax_t{40} << 30;

TEST_F(ShopLogFile, StopsReadingAHugeLogAtTheNulThatEndsItsText) {
    // With no head the first byte is already the NUL and there are no lines; with "5 a" and CR LF
    // there is one. A read that took the file's size for the text's length would have to hold 40
    // GiB.
    for (const std::string_view head : {std::string_view(), std::string_view("5 a\r\n")}) {
        const std::string path = dir.folder() + "huge.html";
        if (!testing::writeSparseFile(path, head, kHugeSparse)) {
            GTEST_SKIP() << "this file system makes no sparse files";
        }
        const Lines lines = head.empty() ? Lines{} : Lines{"5 a"};
        ShopLog whole;
        whole.appendFile(path);
        EXPECT_EQ(linesOf(whole), lines);
        ShopLog growing;
        const FileTail tail = growing.appendCompleteLines(path, 0);
        EXPECT_EQ(linesOf(growing), lines);
        // The tail must say that a NUL closed the text, which sets this file apart from one whose
        // text may still grow.
        EXPECT_TRUE(tail.ended);
    }
}
#endif

// The bytes the program holds from the allocator; 0 where that cannot be told.
std::size_t heldBytes() {
#ifdef __GLIBC__
    const struct mallinfo2 info = ::mallinfo2();
    // The second figure adds the blocks mapped directly from the system, which the first leaves
    // out; glibc serves large requests that way, so a log's buffer may be in either.
    return info.uordblks + info.hblkhd;
#else
    return 0;
#endif
}

TEST_F(ShopLogFile, ReportsALogLargerThanItMayHoldAndGivesTheMemoryBack) {
    // Raw, one repeat is at least 2 MiB and eight are at least 16 MiB, which lie on either side of
    // the 8 MiB bound. Cleaned, a sale line shrinks from 61 bytes to 34, but two mebibytes of them
    // still leave about 1.17 million bytes, more than the limit of 1048576.
    constexpr std::size_t kLimit = 1 << 20;
    // One line, and many, beyond the limit; read in place, and (from 8 MiB on) read ahead on a
    // second thread.
    const std::string oneLine(2 * kLimit, 'x');
    std::string lines;
    while (lines.size() < 2 * kLimit) {
        lines += "<div indent=wrapped>1205824 credits: Dread Loch Chain</div>\r\n";
    }
    const std::string* const raws[] = {&oneLine, &lines};
    for (const std::string* raw : raws) {
        for (const std::size_t repeat : {1, 8}) {
            std::string bytes;
            for (std::size_t i = 0; i < repeat; ++i) {
                bytes += *raw;
            }
            const std::string path = write("big.html", bytes);
            ShopLog log;
            log.setByteLimit(kLimit);
            log.appendText("5 kept\r\n");
            // Taken after the kept line is in and the file's bytes are built, so that only what
            // the failed reads leave behind can raise it.
            const std::size_t held = heldBytes();
            EXPECT_EQ(errorOfReading([&] { log.appendFile(path); }),
                      "Cannot open file \"" + path + "\". " + std::strerror(ENOMEM))
                << bytes.size();
            EXPECT_EQ(errorOfReading([&] { (void)log.appendCompleteLines(path, 0); }),
                      "Cannot open file \"" + path + "\". " + std::strerror(ENOMEM))
                << bytes.size();
            EXPECT_EQ(linesOf(log), Lines{"5 kept"});
            EXPECT_EQ(log.total(), 5);
            // Less than half the limit may remain, so a buffer that had grown towards the limit
            // must have been released. Where heldBytes cannot tell, both sides are based on 0 and
            // the check holds by itself.
            EXPECT_LT(heldBytes(), held + kLimit / 2) << bytes.size();
        }
    }
}

TEST_F(ShopLogFile, FailedAppendLeavesTheLogAsItWas) {
    const std::string good = write("good.html", "Sold for 9\r\n");
    const std::string bad = write("bad.html", "Sold for 3000000000\r\n");
    const std::string missing = dir.folder() + "missing.html";

    ShopLog log;
    log.appendText("Sold for 5\r\n");
    EXPECT_THROW(log.appendFile(missing), common::FileOpenError);
    // The good file and the one with a number out of range are read before the missing one fails.
    // Both must be undone, the recorded number error included, or total() below would not give 5.
    EXPECT_THROW(testing::appendFiles(log, {good, bad, missing}), common::FileOpenError);

    EXPECT_EQ(log.bytes(), "Sold for 5\n");
    EXPECT_EQ(log.lineCount(), 1u);
    EXPECT_EQ(log.total(), 5);
    log.appendFile(good);
    EXPECT_EQ(linesOf(log), (Lines{"Sold for 5", "Sold for 9"}));
    EXPECT_EQ(log.total(), 14);
}

TEST_F(ShopLogFile, ClearedLogReadsLikeAFreshOne) {
    const std::string bad = write("bad.html", "Sold for 3000000000\r\n");
    const std::string small = write("small.html", "<div indent=wrapped>Sold for 4</div>\r\n");
    ShopLog log;
    // The long line makes the log large and the next file gives it a number error; clear() must
    // forget both, so that total() gives 0 again instead of throwing.
    log.appendText(std::string(3 << 20, 'x') + "\r\n");
    log.appendFile(bad);
    log.clear();
    EXPECT_EQ(log.lineCount(), 0u);
    EXPECT_EQ(log.total(), 0);

    log.appendFile(small);
    EXPECT_EQ(linesOf(log), Lines{"Sold for 4"});
    EXPECT_EQ(log.total(), 4);
}

TEST_F(ShopLogFile, ComparesAFileWithTheLinesReadAsItGrew) {
    // Lines the size of a piece of the comparing read, so that breaks, CR LF and markup fall on
    // its bounds.
    const std::string piece(64 * 1024 - 1, 'x');
    // Five characters fewer make 65530, so the opening tag starts six bytes before the bound and
    // is cut after "<div i".
    const std::string markupAcross = piece.substr(5) + "<div indent=wrapped>7 y</div>";
    struct Case {
        const char* what;
        // The file as the log read it, grown piece by piece, and as it stands when compared.
        std::vector<std::string> grown;
        std::string file;
        bool same;
    };
    // The comparison is about the shown text and how the file can go on, not about raw bytes.
    // Different markup around the same text is the same. A final CR turned into an LF is not,
    // although both show "4 e": a following LF would complete the first break but start an empty
    // line after the second. An open line differs in the same way from one since ended by a break
    // or a NUL, while bytes after the NUL do not matter.
    const Case cases[] = {
        {"the same lines", {"1 a\r\n", "2 b\r\n"}, "1 a\r\n2 b\r\n", true},
        {"other markup, the same text", {"<div indent=wrapped>5 c</div>\r\n"}, "5 c\r\n", true},
        {"one byte other", {"1 a\r\n2 b\r\n"}, "1 a\r\n2 c\r\n", false},
        {"a line fewer", {"1 a\r\n2 b\r\n"}, "1 a\r\n", false},
        {"a line more", {"1 a\r\n"}, "1 a\r\n2 b\r\n", false},
        {"an open last line", {"1 a\r\n2", " b"}, "1 a\r\n2 b", true},
        {"an open last line ended since", {"1 a\r\n2 b"}, "1 a\r\n2 b\n", false},
        {"markup begun at the end", {"3 d<di", "v"}, "3 d<div", true},
        {"markup begun where the same text shows", {"3 d<div indent=wrapped><"}, "3 d<", true},
        {"a CR as the last byte", {"4 e\r"}, "4 e\r", true},
        {"a CR as the last byte, now an LF", {"4 e\r"}, "4 e\n", false},
        {"a CR LF across a piece", {piece + "\r", "\n5 f\r\n"}, piece + "\r\n5 f\r\n", true},
        {"a line across a piece", {piece, "xx 6\r\n"}, piece + "xx 6\r\n", true},
        {"markup across a piece", {markupAcross, "\r\n"}, markupAcross + "\r\n", true},
        {"a line of many pieces, open",
         {piece + piece + piece, "x"},
         piece + piece + piece + "x",
         true},
        {"a line of many pieces, one byte other",
         {piece + piece + "a"},
         piece + piece + "b",
         false},
        {"a NUL that ends the text", {"1 a\r\n2 b\0"s}, "1 a\r\n2 b\0"s + "junk", true},
        {"a NUL that ends an open line", {"1 a\r\n2 b"}, "1 a\r\n2 b\0"s, false},
        {"a NUL at a line's start", {"1 a\r\n"}, "1 a\r\n\0"s + "2 b\r\n", true},
    };
    for (const Case& c : cases) {
        const std::string path = dir.folder() + "compared.html";
        ShopLog log;
        FileTail tail;
        std::string written;
        for (const std::string& grown : c.grown) {
            written += grown;
            write("compared.html", written);
            // Continues from the end of the previous read and hands back the tail it gave; the
            // first round starts with a default FileTail. Lines, tags and a CR LF can thus arrive
            // in two parts.
            tail = log.appendCompleteLines(path, tail.end, tail.before);
        }
        write("compared.html", c.file);
        const FileComparison comparison = log.compareWithFile(path);
        EXPECT_EQ(comparison.same, c.same) << c.what;
        if (comparison.same) {
            // When the two agree, the comparison's tail must be what a read from the file's start
            // gives, since a later read continues from it.
            ShopLog fresh;
            const FileTail whole = fresh.appendCompleteLines(path, 0);
            EXPECT_EQ(comparison.tail.end, whole.end) << c.what;
            EXPECT_EQ(comparison.tail.before, whole.before) << c.what;
            EXPECT_EQ(comparison.tail.ended, whole.ended) << c.what;
        }
    }
    EXPECT_THROW((void)ShopLog().compareWithFile(dir.folder() + "missing.html"),
                 common::FileOpenError);
}

TEST_F(ShopLogFile, FindsItsOwnLinesInARandomFileReadAsItGrew) {
    // Breaks, markup and long runs without either fall anywhere, across the comparing read's
    // pieces.
    const std::string alphabet = "<div indent=wrapped></div>\r\n5 a";
    std::mt19937 random(20270104);
    for (int round = 0; round < 20; ++round) {
        std::string text;
        while (text.size() < 300 * 1024) {
            if (random() % 64 == 0) {
                text += std::string(random() % (100 * 1024), 'x');
            }
            text += alphabet[random() % alphabet.size()];
        }
        const std::string path = write("random.html", "");
        ShopLog log;
        FileTail tail;
        for (std::size_t written = 0; written < text.size();) {
            // Grows by at least one byte, so the loop ends, and by at most 96 KiB, so a step may
            // cover more than one piece; min stops it at the text's end.
            written = std::min(text.size(), written + 1 + random() % (96 * 1024));
            write("random.html", text.substr(0, written));
            tail = log.appendCompleteLines(path, tail.end, tail.before);
        }
        // The log was read in steps cut at random places, so it matches only if no cut changed a
        // line, a break or a tag.
        EXPECT_TRUE(log.compareWithFile(path).same) << round;
    }
}

}  // namespace
}  // namespace quorvane::shoplog
