#pragma once

#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "shoplog/byte_buffer.h"

namespace quorvane::shoplog {

// How far [begin, end) holds complete lines, when fresh bytes from `fresh` on were just added
// behind bytes with no complete line: up to its last break, but a CR as the very last byte may
// still be followed by an LF. begin when there is none.
const char* completeLinesEnd(const char* begin, const char* fresh, const char* end);

// The room a file is read ahead into: the slots the reader fills and the consumer is handed.
struct ReadAheadRoom {
    struct Slot {
        // The chunk once handed over: its size is the chunk's.
        ByteBuffer bytes;
        bool last = false;
        bool cut = false;
    };
    std::vector<Slot> slots;
};

// Reads a file ahead on a thread of its own, so that copying its bytes out of the system's
// cache overlaps the work on the bytes read before. Hands them over in file order, in chunks
// that end at the end of a line (the last one where the file ends), or inside a line longer than
// a read: no chunk is longer than two reads, whatever the lines.
class ReadAhead {
  public:
    // Reads up to `wanted` bytes to `to`; fewer only at the end of the file. May throw.
    using Read = std::function<std::size_t(char* to, std::size_t wanted)>;

    struct Chunk {
        const char* data;
        std::size_t size;
        // The file ends with this chunk.
        bool last;
        // The chunk holds no line's end (but perhaps a CR as its last byte) and ends inside a
        // line that the next chunk goes on with.
        bool cut;
    };

    // Starts reading, readSize bytes at a time, into `slots` of room's slots (at least 3: the
    // one handed over, the one being read, and one to carry a cut line into). The room must
    // outlive the read. Throws std::system_error when no thread can be started.
    ReadAhead(Read read, std::size_t readSize, std::size_t slots, ReadAheadRoom& room);
    // Stops the reading wherever it is.
    ~ReadAhead();
    ReadAhead(const ReadAhead&) = delete;
    ReadAhead& operator=(const ReadAhead&) = delete;

    // The next chunk, valid until the next call; waits for it. Not to be called after the last.
    // Rethrows what the read threw, in place of the chunk it was reading.
    Chunk next();

  private:
    using Slot = ReadAheadRoom::Slot;

    void run();
    // The slot for chunk `index` once the chunk before it in that slot was given back; null
    // when stopped.
    Slot* waitForRoom(std::size_t index);
    void publish();

    Read read_;
    std::size_t readSize_;
    std::vector<Slot>& slots_;
    std::mutex mutex_;
    std::condition_variable roomFreed_;
    std::condition_variable chunkReady_;
    // Chunks the reader has finished, chunks handed over, and chunks given back.
    std::size_t published_ = 0;
    std::size_t handedOver_ = 0;
    std::size_t givenBack_ = 0;
    // The chunk the reader waits to read while readerWaiting_.
    std::size_t readerIndex_ = 0;
    bool readerWaiting_ = false;
    bool consumerWaiting_ = false;
    std::exception_ptr error_;
    bool stopping_ = false;
    std::thread reader_;
};

}  // namespace quorvane::shoplog
