/*
 * Manages the buffer's block with malloc-family calls, so that realloc can resize it while data_
 * stays its sole owner.
 */
#include "shoplog/byte_buffer.h"

#include <cstdlib>
#include <new>

namespace quorvane::shoplog {

void ByteBuffer::Free::operator()(char* bytes) const {
    std::free(bytes);
}

void ByteBuffer::reserve(std::size_t needed) {
    if (needed <= capacity_) {
        return;
    }
    if (needed > limit_) {
        throw std::bad_alloc();
    }
    // A large block grows where it lies, or has its pages moved rather than copied.
    auto* grown = static_cast<char*>(std::realloc(data_.get(), needed));
    // A failed realloc leaves the old block alive and still owned by data_, so the throw changes
    // nothing.
    if (grown == nullptr) {
        throw std::bad_alloc();
    }
    (void)data_.release();
    data_.reset(grown);
    capacity_ = needed;
}

void ByteBuffer::shrink() noexcept {
    // An empty buffer frees its block here, so realloc is not asked for zero bytes.
    if (size_ == 0) {
        release();
        return;
    }
    if (size_ == capacity_) {
        return;
    }
    if (auto* kept = static_cast<char*>(std::realloc(data_.get(), size_))) {
        (void)data_.release();
        data_.reset(kept);
        capacity_ = size_;
    }
}

void ByteBuffer::release() {
    data_.reset();
    size_ = 0;
    capacity_ = 0;
}

}  // namespace quorvane::shoplog
