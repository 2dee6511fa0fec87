#include "shoplog/byte_buffer.h"

#include <cstring>
#include <new>
#include <utility>

namespace quorvane::shoplog {

void ByteBuffer::reserve(std::size_t needed) {
    if (needed <= capacity_) {
        return;
    }
    if (needed > limit_) {
        throw std::bad_alloc();
    }
    std::unique_ptr<char[]> grown(new char[needed]);
    if (size_ != 0) {
        std::memcpy(grown.get(), data_.get(), size_);
    }
    data_ = std::move(grown);
    capacity_ = needed;
}

void ByteBuffer::shrink() noexcept {
    if (size_ == 0) {
        release();
        return;
    }
    if (size_ == capacity_) {
        return;
    }
    std::unique_ptr<char[]> kept(new (std::nothrow) char[size_]);
    if (kept != nullptr) {
        std::memcpy(kept.get(), data_.get(), size_);
        data_ = std::move(kept);
        capacity_ = size_;
    }
}

void ByteBuffer::release() {
    data_.reset();
    size_ = 0;
    capacity_ = 0;
}

}  // namespace quorvane::shoplog
