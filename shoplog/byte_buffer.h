#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>

namespace quorvane::shoplog {

// Bytes whose room is kept until released. Unlike std::string, new room is left uninitialised:
// a file is read straight into it, and zeroing it first would cost a pass over memory of the
// log's size.
class ByteBuffer {
  public:
    char* data() { return data_.get(); }
    const char* data() const { return data_.get(); }
    std::size_t size() const { return size_; }
    std::size_t capacity() const { return capacity_; }
    // Room for at least `needed` bytes, keeping the size and the bytes within it. Throws
    // std::bad_alloc when there is no such room, or when it would pass the limit.
    void reserve(std::size_t needed);
    // size <= capacity(); bytes beyond the old size are whatever was written there.
    void resize(std::size_t size) { size_ = size; }
    // Gives the memory back.
    void release();
    // Gives back the room beyond the size, where that memory can be had for the bytes kept.
    void shrink() noexcept;
    // The most room reserve takes, as if the system had no more to give.
    void setLimit(std::size_t bytes) { limit_ = bytes; }

  private:
    struct Free {
        void operator()(char* bytes) const;
    };

    std::unique_ptr<char, Free> data_;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
    std::size_t limit_ = static_cast<std::size_t>(-1);
};

// Room for `more` elements beyond the size of a ByteBuffer or a std::vector, keeping those
// within it; grows at least twofold, so that appends stay linear.
template <typename Container>
void reserveMore(Container& container, std::size_t more) {
    const std::size_t needed = container.size() + more;
    if (needed > container.capacity()) {
        container.reserve(std::max(needed, 2 * container.capacity()));
    }
}

}  // namespace quorvane::shoplog
