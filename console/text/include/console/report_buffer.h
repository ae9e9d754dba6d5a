// Report text collected on its way to a device.
//
// A long report is a million rows appended a few dozen bytes at a time. A prepared format forms
// each row straight in the buffer's free room (room, then commit), so the row is written once,
// in the place it goes out from; nothing in the room is initialised first.
#pragma once

#include <cstddef>
#include <cstring>
#include <memory>
#include <string_view>

namespace korva::console {

class ReportBuffer {
  public:
    // At least `length` bytes of room after what the buffer holds, to be written and then
    // taken in by commit; anything else done to the buffer in between discards them.
    char* room(std::size_t length) {
        if (capacity_ - size_ < length) {
            grow(length);
        }
        return data_.get() + size_;
    }
    // Takes in what was written in the room, up to `end`.
    void commit(const char* end) { size_ = static_cast<std::size_t>(end - data_.get()); }

    void append(const char* text, std::size_t length) {
        if (length != 0) {
            std::memcpy(room(length), text, length);
            size_ += length;
        }
    }
    void append(std::string_view text) { append(text.data(), text.size()); }
    ReportBuffer& operator+=(std::string_view text) {
        append(text);
        return *this;
    }

    // Room for `capacity` bytes in all, so that collecting up to that many never moves them.
    void reserve(std::size_t capacity) {
        if (capacity > size_) {
            room(capacity - size_);
        }
    }
    // Drops the first `length` bytes (at most all of them).
    void erase_front(std::size_t length) {
        length = length < size_ ? length : size_;
        std::memmove(data_.get(), data_.get() + length, size_ - length);
        size_ -= length;
    }
    void clear() { size_ = 0; }

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    std::string_view view() const { return {data_.get(), size_}; }

  private:
    void grow(std::size_t length) {
        std::size_t capacity = capacity_ < 256 ? 256 : capacity_ * 2;
        while (capacity - size_ < length) {
            capacity *= 2;
        }
        std::unique_ptr<char[]> data(new char[capacity]);  // not zeroed: it is written first
        if (size_ != 0) {
            std::memcpy(data.get(), data_.get(), size_);
        }
        data_ = std::move(data);
        capacity_ = capacity;
    }

    std::unique_ptr<char[]> data_;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

}  // namespace korva::console
