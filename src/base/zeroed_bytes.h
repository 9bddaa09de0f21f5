// A block of bytes that are all 0 at first.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <utility>

#include "base/types.h"

/// A block of bytes that are all 0 at first, taken from the allocator already cleared. Memory that the system maps
/// for a large block is cleared by the system, so that a picture's rows that are never drawn are never written, nor
/// their pages touched, where a vector writes every byte of its new elements.
class ZeroedBytes {
public:
    ZeroedBytes() = default;
    explicit ZeroedBytes(std::size_t size) : bytes_(take(size, true)), size_(size) {}
    /// A copy is written over whole, and so is not cleared first.
    ZeroedBytes(const ZeroedBytes& other) : bytes_(take(other.size_, false)), size_(other.size_) {
        if (size_) std::memcpy(bytes_.get(), other.bytes_.get(), size_);
    }
    ZeroedBytes(ZeroedBytes&& other) noexcept { swap(other); }
    ZeroedBytes& operator=(ZeroedBytes other) noexcept {
        swap(other);
        return *this;
    }
    ~ZeroedBytes() = default;

    bool empty() const { return size_ == 0; }
    std::size_t size() const { return size_; }
    u8* data() { return bytes_.get(); }
    const u8* data() const { return bytes_.get(); }

    void swap(ZeroedBytes& other) noexcept {
        bytes_.swap(other.bytes_);
        std::swap(size_, other.size_);
    }

private:
    struct Release {
        void operator()(u8* bytes) const { std::free(bytes); }
    };

    static std::unique_ptr<u8[], Release> take(std::size_t size, bool cleared) {
        if (size == 0) return nullptr;
        u8* const bytes = static_cast<u8*>(cleared ? std::calloc(size, 1) : std::malloc(size));
        // As a vector's would: the caller's next step cannot be taken without the block, and the program's entry
        // ends a run that runs out of memory in order.
        if (!bytes) throw std::bad_alloc();
        return std::unique_ptr<u8[], Release>(bytes);
    }

    std::unique_ptr<u8[], Release> bytes_;
    std::size_t size_ = 0;
};
