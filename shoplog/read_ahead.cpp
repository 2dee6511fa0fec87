#include "shoplog/read_ahead.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace quorvane::shoplog {

const char* completeLinesEnd(const char* begin, const char* fresh, const char* end) {
    if (end > begin && end[-1] == '\n') {
        return end;
    }
    const char* lowest = std::max(begin, fresh - 1);
    for (const char* at = end - 1; at > lowest;) {
        --at;
        if (*at == '\n' || *at == '\r') {
            return at + 1;
        }
    }
    return begin;
}

ReadAhead::ReadAhead(Read read, std::size_t readSize, std::size_t slots, ReadAheadRoom& room)
    : read_(std::move(read)), readSize_(readSize), slots_(room.slots) {
    slots_.resize(std::max<std::size_t>(slots, 3));
    reader_ = std::thread([this] { run(); });
}

ReadAhead::~ReadAhead() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    roomFreed_.notify_one();
    reader_.join();
}

ReadAhead::Chunk ReadAhead::next() {
    std::unique_lock lock(mutex_);
    if (handedOver_ > givenBack_) {
        ++givenBack_;
        // The reader waits for half the slots at once, so that it is woken once per batch.
        if (readerWaiting_ && readerIndex_ - givenBack_ <= slots_.size() / 2) {
            roomFreed_.notify_one();
        }
    }
    if (published_ == handedOver_ && !error_) {
        consumerWaiting_ = true;
        chunkReady_.wait(lock, [this] { return published_ > handedOver_ || error_; });
        consumerWaiting_ = false;
    }
    if (published_ == handedOver_) {
        std::rethrow_exception(error_);
    }
    const Slot& slot = slots_[handedOver_ % slots_.size()];
    ++handedOver_;
    return {slot.bytes.data(), slot.bytes.size(), slot.last, slot.cut};
}

ReadAhead::Slot* ReadAhead::waitForRoom(std::size_t index) {
    std::unique_lock lock(mutex_);
    if (!stopping_ && index - givenBack_ >= slots_.size()) {
        readerIndex_ = index;
        readerWaiting_ = true;
        roomFreed_.wait(lock, [&] { return stopping_ || index - givenBack_ <= slots_.size() / 2; });
        readerWaiting_ = false;
    }
    return stopping_ ? nullptr : &slots_[index % slots_.size()];
}

void ReadAhead::publish() {
    const std::lock_guard lock(mutex_);
    ++published_;
    if (consumerWaiting_) {
        chunkReady_.notify_one();
    }
}

void ReadAhead::run() {
    try {
        std::size_t index = 0;
        Slot* slot = waitForRoom(index);
        // The start of a line cut by the end of the previous chunk, at the start of this one.
        std::size_t carried = 0;
        while (slot != nullptr) {
            ByteBuffer& bytes = slot->bytes;
            bytes.resize(carried);
            reserveMore(bytes, readSize_);
            const std::size_t got = read_(bytes.data() + carried, readSize_);
            const std::size_t filled = carried + got;
            if (got < readSize_) {
                bytes.resize(filled);
                slot->last = true;
                slot->cut = false;
                publish();
                return;
            }
            const char* const begin = bytes.data();
            auto complete = static_cast<std::size_t>(
                completeLinesEnd(begin, begin + carried, begin + filled) - begin);
            // One line longer than a read is handed over in pieces, so that no slot grows with it.
            slot->cut = complete == 0;
            if (slot->cut) {
                complete = filled;
            }
            // Handed over up to the cut line, which starts the next slot: what is handed over
            // is only read, so the cut line can still be copied from here afterwards.
            bytes.resize(complete);
            slot->last = false;
            publish();
            Slot* const following = waitForRoom(index + 1);
            if (following == nullptr) {
                return;
            }
            carried = filled - complete;
            following->bytes.resize(0);
            reserveMore(following->bytes, carried + readSize_);
            if (carried != 0) {
                std::memcpy(following->bytes.data(), begin + complete, carried);
            }
            slot = following;
            ++index;
        }
    } catch (...) {
        const std::lock_guard lock(mutex_);
        error_ = std::current_exception();
        chunkReady_.notify_one();
    }
}

}  // namespace quorvane::shoplog
