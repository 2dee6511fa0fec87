#include "shoplog/byte_buffer.h"

#include <cstring>
#include <utility>

namespace quorvane::shoplog {

void ByteBuffer::reserve(std::size_t needed) {
    if (needed <= capacity_) {
        return;
    }
    std::unique_ptr<char[]> grown(new char[needed]);
    if (size_ != 0) {
        std::memcpy(grown.get(), data_.get(), size_);
    }
    data_ = std::move(grown);
    capacity_ = needed;
}

void ByteBuffer::release() {
    data_.reset();
    size_ = 0;
    capacity_ = 0;
}

}  // namespace quorvane::shoplog
