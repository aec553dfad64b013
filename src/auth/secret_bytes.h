#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace tarn::auth {

// Key bytes that are wiped from memory when they go away, so a key outlives its use only in
// the Kerberos library's own copies.
class SecretBytes {
  public:
    SecretBytes() = default;
    explicit SecretBytes(std::string_view bytes);
    SecretBytes(const SecretBytes& other) = default;
    SecretBytes(SecretBytes&& other) noexcept;
    SecretBytes& operator=(const SecretBytes& other);
    SecretBytes& operator=(SecretBytes&& other) noexcept;
    ~SecretBytes();

    const unsigned char* data() const { return bytes_.data(); }
    size_t size() const { return bytes_.size(); }
    bool operator==(const SecretBytes& other) const = default;

  private:
    void wipe();
    std::vector<unsigned char> bytes_;
};

}  // namespace tarn::auth
