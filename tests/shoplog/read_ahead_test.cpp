#include "shoplog/read_ahead.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace quorvane::shoplog {
namespace {

// A file in memory, read `wanted` bytes at a time as a file is.
ReadAhead::Read readerOf(const std::string& bytes) {
    return [&bytes, at = std::size_t{0}](char* to, std::size_t wanted) mutable {
        const std::size_t got = std::min(wanted, bytes.size() - at);
        std::memcpy(to, bytes.data() + at, got);
        at += got;
        return got;
    };
}

struct HandedChunk {
    std::string bytes;
    bool cut;
};

std::vector<HandedChunk> chunksOf(const std::string& bytes, std::size_t readSize, std::size_t slots,
                                  ReadAheadRoom& room) {
    ReadAhead ahead(readerOf(bytes), readSize, slots, room);
    std::vector<HandedChunk> chunks;
    for (;;) {
        const ReadAhead::Chunk chunk = ahead.next();
        chunks.push_back({std::string(chunk.data, chunk.size), chunk.cut});
        if (chunk.last) {
            return chunks;
        }
    }
}

// The chunks give the bytes in order, none longer than two reads. Every chunk but the last ends
// at the end of a line (after a break, and not between the CR and the LF of one), or is cut
// inside a line longer than a read: then it holds no break, but perhaps a CR as its last byte.
void expectWholeLines(const std::string& bytes, const std::vector<HandedChunk>& chunks,
                      std::size_t readSize) {
    std::string joined;
    for (std::size_t i = 0; i < chunks.size(); ++i) {
        const std::string& chunk = chunks[i].bytes;
        joined += chunk;
        EXPECT_LE(chunk.size(), 2 * readSize) << i;
        if (i + 1 == chunks.size()) {
            EXPECT_FALSE(chunks[i].cut);
            break;
        }
        ASSERT_FALSE(chunk.empty()) << i;
        if (chunks[i].cut) {
            EXPECT_EQ(chunk.substr(0, chunk.size() - 1).find_first_of("\r\n"), std::string::npos)
                << "a break in the cut chunk " << i;
            EXPECT_NE(chunk.back(), '\n') << i;
            continue;
        }
        const char end = chunk.back();
        EXPECT_TRUE(end == '\n' || end == '\r') << i;
        EXPECT_FALSE(end == '\r' && joined.size() < bytes.size() && bytes[joined.size()] == '\n')
            << "a CR LF cut after chunk " << i;
    }
    EXPECT_EQ(joined, bytes);
}

TEST(ReadAhead, HandsOverWholeLinesInFileOrderAndCutsOnlyLinesLongerThanARead) {
    const std::string cases[] = {
        "",
        "no break",
        "a\r\nb\rc\nd\n\re",
        "ends in a break\r\n",
        "ends in a CR\r",
        std::string(100, 'x') + "\r\n" + std::string(37, 'y'),
        "\r\n\r\n\n\n\r\r",
    };
    for (const std::string& bytes : cases) {
        for (const std::size_t readSize : {1, 2, 3, 4, 7, 64}) {
            SCOPED_TRACE(::testing::PrintToString(bytes) + " read " + std::to_string(readSize));
            ReadAheadRoom room;
            expectWholeLines(bytes, chunksOf(bytes, readSize, 3, room), readSize);
        }
    }
}

TEST(ReadAhead, HandsOverWholeLinesOfRandomBytes) {
    std::mt19937 random(20261220);
    // One room for all, as a log keeps it from one read to the next.
    ReadAheadRoom room;
    for (int round = 0; round < 2000; ++round) {
        std::string bytes(random() % 60, 'a');
        for (char& c : bytes) {
            c = "ab\r\n"[random() % 4];
        }
        const std::size_t readSize = 1 + random() % 9;
        const std::size_t slots = 3 + random() % 3;
        SCOPED_TRACE(::testing::PrintToString(bytes) + " read " + std::to_string(readSize));
        expectWholeLines(bytes, chunksOf(bytes, readSize, slots, room), readSize);
    }
}

TEST(ReadAhead, HandsOverWhatWasReadThenTheReadsError) {
    int reads = 0;
    ReadAheadRoom room;
    ReadAhead ahead(
        [&reads](char* to, std::size_t wanted) -> std::size_t {
            if (++reads == 3) {
                throw std::runtime_error("Input/output error");
            }
            std::memset(to, '\n', wanted);
            return wanted;
        },
        4, 3, room);
    std::string got;
    const auto readAll = [&] {
        for (;;) {
            const ReadAhead::Chunk chunk = ahead.next();
            got.append(chunk.data, chunk.size);
        }
    };
    EXPECT_THROW(
        try { readAll(); } catch (const std::runtime_error& error) {
            EXPECT_STREQ(error.what(), "Input/output error");
            throw;
        },
        std::runtime_error);
    EXPECT_EQ(got, std::string(8, '\n'));
}

TEST(ReadAhead, StopsReadingWhenDroppedEarly) {
    // Reads that never end, with breaks and without: the reader waits for room, or reads on
    // behind one endless line; either way dropping it returns.
    for (const char fill : {'\n', 'a'}) {
        ReadAheadRoom room;
        ReadAhead ahead(
            [fill](char* to, std::size_t wanted) {
                std::memset(to, fill, wanted);
                return wanted;
            },
            16, 3, room);
        if (fill == '\n') {
            EXPECT_EQ(ahead.next().size, 16u);
        }
    }
}

}  // namespace
}  // namespace quorvane::shoplog
