// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "common/wiping_allocator.h"

namespace tarn {

// Secret bytes (a password, a key, the text of a file that holds them) that are wiped from
// memory when they go away. Unlike a short std::string, they never sit inside the object
// itself: every byte lives in a block of the wiping allocator, also after moves and growth.
class SecretBytes {
  public:
    SecretBytes() = default;
    // Implicit, so that tables of settings can be written as text.
    SecretBytes(std::string_view bytes) : bytes_(bytes.begin(), bytes.end()) {}
    SecretBytes(const char* text) : SecretBytes(std::string_view(text)) {}
    SecretBytes(const std::string& text) : SecretBytes(std::string_view(text)) {}

    const unsigned char* data() const {
        return reinterpret_cast<const unsigned char*>(bytes_.data());
    }
    size_t size() const { return bytes_.size(); }
    bool empty() const { return bytes_.empty(); }
    std::string_view view() const { return {bytes_.data(), bytes_.size()}; }

    void append(std::string_view more) { bytes_.insert(bytes_.end(), more.begin(), more.end()); }
    void push_back(char byte) { bytes_.push_back(byte); }
    void reserve(size_t size) { bytes_.reserve(size); }
    // Room for `count` more bytes at the end, for a reader to fill; resize() then gives back
    // the part it left unfilled.
    char* extend(size_t count);
    void resize(size_t size) { bytes_.resize(size); }

    bool operator==(const SecretBytes& other) const = default;

  private:
    std::vector<char, WipingAllocator<char>> bytes_;
};

}  // namespace tarn
