// SPDX-License-Identifier: Apache-2.0
#include "auth/keytab.h"

#include <bit>
#include <optional>

#include "common/whole_file.h"

namespace tarn::auth {
namespace {

// Reads integers and counted strings from a byte range; every read is checked against its end.
class Cursor {
  public:
    // Keeps a view, not a copy, so the bytes must outlive the cursor.
    Cursor(std::string_view data, bool bigEndian) : data_(data), bigEndian_(bigEndian) {}

    // Cannot wrap below zero, because the position moves only after a read has been checked.
    size_t left() const { return data_.size() - pos_; }
    size_t position() const { return pos_; }

    // Builds the value from the most significant byte down, picking bytes from the back for
    // little-endian data: 01 02 gives 258 in big-endian order and 513 in little-endian. A failed
    // read leaves the position where it was.
    std::optional<uint64_t> integer(size_t width) {
        if (left() < width) return std::nullopt;
        uint64_t value = 0;
        for (size_t i = 0; i < width; ++i) {
            size_t index = bigEndian_ ? i : width - 1 - i;
            value = value << 8 | static_cast<unsigned char>(data_[pos_ + index]);
        }
        pos_ += width;
        return value;
    }

    std::optional<std::string_view> bytes(size_t count) {
        // Compares with what is left instead of adding to the position, so a huge count cannot
        // overflow.
        if (left() < count) return std::nullopt;
        std::string_view part = data_.substr(pos_, count);
        pos_ += count;
        return part;
    }

    // When the string is cut short, its two length bytes have already been consumed, so the caller
    // has to stop there.
    std::optional<std::string_view> counted() {
        auto length = integer(2);
        if (!length) return std::nullopt;
        return bytes(*length);
    }

  private:
    std::string_view data_;
    size_t pos_ = 0;
    bool bigEndian_;
};

// The offset is that of the entry's size field in the whole data, not of the field that failed.
std::unexpected<Error> entryError(size_t offset, std::string_view reason) {
    return makeError("invalid keytab data. Entry at byte " + std::to_string(offset) + ": " +
                     std::string(reason));
}

// One entry's fields, read from exactly the entry's bytes.
Result<KeytabEntry> parseEntry(std::string_view bytes, int version, bool bigEndian, size_t offset) {
    Cursor in(bytes, bigEndian);
    KeytabEntry entry;
    auto count = in.integer(2);
    if (!count) return entryError(offset, "the component count is cut short");
    // Version 1 counts the realm among the components.
    if (version == 1) {
        // Checked before the decrement, which would otherwise wrap 0 to a huge count. A version 1
        // count of 3 means the realm and two components.
        if (*count == 0) return entryError(offset, "no realm");
        --*count;
    }
    auto realm = in.counted();
    if (!realm) return entryError(offset, "the realm is cut short");
    entry.realm = *realm;
    for (uint64_t i = 0; i < *count; ++i) {
        auto component = in.counted();
        if (!component) return entryError(offset, "a name component is cut short");
        entry.components.emplace_back(*component);
    }
    if (version == 2) {
        auto nameType = in.integer(4);
        if (!nameType) return entryError(offset, "the name type is cut short");
        entry.nameType = static_cast<uint32_t>(*nameType);
    }
    // Each read runs only if the one before it succeeded, so the single test of `key` covers all
    // four values.
    auto timestamp = in.integer(4);
    auto kvno = timestamp ? in.integer(1) : std::nullopt;
    auto enctype = kvno ? in.integer(2) : std::nullopt;
    auto key = enctype ? in.counted() : std::nullopt;
    if (!key) return entryError(offset, "the key is cut short");
    entry.timestamp = static_cast<uint32_t>(*timestamp);
    entry.kvno = static_cast<uint32_t>(*kvno);
    entry.enctype = static_cast<uint16_t>(*enctype);
    entry.key = SecretBytes(*key);
    // A 32-bit version number may follow; zero there is padding, not a version.
    if (in.left() >= 4) {
        auto wide = in.integer(4);
        // The one-byte field above cannot hold a version over 255: 300 would appear there as 44,
        // and the wide field restores it.
        if (*wide != 0) entry.kvno = static_cast<uint32_t>(*wide);
    }
    return entry;
}

}  // namespace

Result<Keytab> parseKeytab(std::string_view data) {
    if (data.size() < 2)
        return makeError("byte array is less than 2 bytes: " + std::to_string(data.size()));
    if (data[0] != 5) return makeError("invalid keytab data. First byte does not equal 5");
    if (data[1] != 1 && data[1] != 2)
        return makeError("invalid keytab data. Keytab version is neither 1 nor 2");

    Keytab keytab;
    keytab.version = data[1];
    // Version 1 data is read in this machine's byte order, so the same file can parse differently
    // on another architecture.
    const bool bigEndian = keytab.version == 2 || std::endian::native == std::endian::big;
    Cursor in(data, bigEndian);
    in.bytes(2);
    while (in.left() > 0) {
        const size_t offset = in.position();
        auto raw = in.integer(4);
        if (!raw) return entryError(offset, "the entry size is cut short");
        // The sign matters: 0xFFFFFFF0 becomes -16, a hole of 16 bytes. The 64-bit type lets even
        // the lowest 32-bit value be negated without overflow.
        const int64_t size = static_cast<int32_t>(static_cast<uint32_t>(*raw));
        if (size == 0) break;
        const uint64_t length = size < 0 ? static_cast<uint64_t>(-size) : size;
        // Taken before the sign is tested, so holes are skipped and bounds-checked by the same
        // read as live entries.
        auto bytes = in.bytes(length);
        if (!bytes) {
            return entryError(offset, "its size " + std::to_string(size) + " runs past the end (" +
                                          std::to_string(in.left()) + " bytes left)");
        }
        if (size < 0) continue;  // a deleted entry
        auto entry = parseEntry(*bytes, keytab.version, bigEndian, offset);
        if (!entry) return std::unexpected(entry.error());
        keytab.entries.push_back(std::move(*entry));
    }
    return keytab;
}

Result<Keytab> loadKeytab(const std::string& path) {
    auto data = readWholeFile(path);
    if (!data) return makeError(data.error().text(path));
    // Errors from parsing are passed on as they are, without the path.
    return parseKeytab(data->view());
}

}  // namespace tarn::auth
