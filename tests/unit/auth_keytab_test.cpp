// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include "auth/keytab.h"
#include "config_test_files.h"

namespace {

using tarn::auth::Keytab;
using tarn::auth::parseKeytab;

// Writes integers in a keytab's byte order: network order for version 2, this machine's for 1.
struct Writer {
    bool bigEndian = true;
    std::string bytes;

    Writer& u(uint64_t value, int width) {
        for (int i = 0; i < width; ++i) {
            // Width 2 and the value 300 (0x012c) give shifts 8 and 0 in network order, so 01 2c,
            // and 0 and 8 otherwise, so 2c 01. Bits above the width are dropped.
            int shift = bigEndian ? 8 * (width - 1 - i) : 8 * i;
            bytes += static_cast<char>(value >> shift & 0xff);
        }
        return *this;
    }
    Writer& counted(const std::string& text) {
        u(text.size(), 2);
        bytes += text;
        return *this;
    }
};

// Defaults for one well-formed entry; a test changes just the fields it is about. The key holds a
// NUL, so its length is given explicitly.
struct EntryFields {
    std::string realm = "TARN.TEST";
    std::vector<std::string> components = {"HTTP", "gw.example.com"};
    uint32_t nameType = 3;
    uint32_t timestamp = 1700000000;
    uint8_t kvno8 = 7;
    uint16_t enctype = 18;
    std::string key = std::string("\x01\x02\x03\x00\xff", 5);
    std::string tail;  // bytes after the key: a 32-bit kvno, padding
};

// Lays out the fields of an entry without its size. Version 1 counts the realm as a component, so
// two components are written as 3, and it has no name type field.
std::string entryBody(const EntryFields& e, int version) {
    Writer w{version == 2 || std::endian::native == std::endian::big, {}};
    w.u(e.components.size() + (version == 1 ? 1 : 0), 2).counted(e.realm);
    for (const auto& c : e.components) w.counted(c);
    if (version == 2) w.u(e.nameType, 4);
    w.u(e.timestamp, 4).u(e.kvno8, 1).u(e.enctype, 2).counted(e.key);
    return w.bytes + e.tail;
}

// Takes the size apart from the body so that a test can state a false one. A negative size keeps
// its two's complement bits: -9 is written ff ff ff f7.
std::string sized(const std::string& body, int version, int64_t size) {
    Writer w{version == 2 || std::endian::native == std::endian::big, {}};
    w.u(static_cast<uint32_t>(static_cast<int32_t>(size)), 4);
    return w.bytes + body;
}

// The two header bytes come first, so the first entry starts at byte 2, the offset the error
// messages name.
std::string keytab(int version, const std::vector<std::string>& entries) {
    std::string data{'\x05', static_cast<char>(version)};
    for (const auto& e : entries) data += e;
    return data;
}

// The stated size covers the tail as well, since the tail is part of the body.
std::string entry(const EntryFields& e, int version) {
    const std::string body = entryBody(e, version);
    return sized(body, version, static_cast<int64_t>(body.size()));
}

TEST(Keytab, ReadsEntriesOfBothVersions) {
    EntryFields fields;
    for (int version : {1, 2}) {
        auto parsed = parseKeytab(keytab(version, {entry(fields, version)}));
        ASSERT_TRUE(parsed) << parsed.error().message;
        EXPECT_EQ(parsed->version, version);
        ASSERT_EQ(parsed->entries.size(), 1u);
        const auto& e = parsed->entries[0];
        EXPECT_EQ(e.realm, "TARN.TEST");
        EXPECT_EQ(e.components, fields.components);
        // Version 1 stores no name type; the parser is expected to fill in 1, not the 3 in fields.
        EXPECT_EQ(e.nameType, version == 2 ? 3u : 1u);
        EXPECT_EQ(e.timestamp, 1700000000u);
        EXPECT_EQ(e.kvno, 7u);
        EXPECT_EQ(e.enctype, 18);
        EXPECT_EQ(e.key, tarn::SecretBytes(fields.key));
    }
}

TEST(Keytab, TheWideVersionNumberReplacesTheNarrowOneUnlessZero) {
    struct Case {
        std::string tail;
        uint32_t kvno;
    };
    // The narrow number is 7 in every row. The tail 00 00 01 2c is 0x12c, or 300, and replaces it.
    const Case cases[] = {
        {std::string("\x00\x00\x01\x2c", 4), 300},
        {std::string(4, '\0'), 7},
        {std::string("\x00\x00\x01", 3), 7},                        // too short to be one: ignored
        {std::string("\x00\x00\x01\x2c\x00\x00\x00\x01", 8), 300},  // flags after it
    };
    for (const auto& c : cases) {
        EntryFields fields;
        fields.tail = c.tail;
        auto parsed = parseKeytab(keytab(2, {entry(fields, 2)}));
        ASSERT_TRUE(parsed) << parsed.error().message;
        EXPECT_EQ(parsed->entries.at(0).kvno, c.kvno);
    }
}

TEST(Keytab, SkipsDeletedEntriesAndStopsAtAZeroSize) {
    EntryFields first, second;
    second.components = {"tarn-user"};
    // A negative size marks a deleted entry: the reader skips its absolute value, here 9 bytes,
    // and goes on.
    const std::string hole = sized(std::string(9, '\x55'), 2, -9);
    // After the zero size nothing is read; otherwise the first four bytes of the junk would be
    // taken for another size.
    const std::string data =
        keytab(2, {hole, entry(first, 2), hole, entry(second, 2), sized("", 2, 0), "junk after"});
    auto parsed = parseKeytab(data);
    ASSERT_TRUE(parsed) << parsed.error().message;
    ASSERT_EQ(parsed->entries.size(), 2u);
    EXPECT_EQ(parsed->entries[1].components, std::vector<std::string>{"tarn-user"});
    // The header alone is a valid keytab without entries.
    auto empty = parseKeytab(keytab(2, {}));
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->entries.empty());
}

TEST(Keytab, RefusesDataThatIsNotAKeytab) {
    // This body is 53 bytes: the count ends at 2, the realm at 13, the components at 19 and 35,
    // the name type at 39, the enctype at 46 and the key at 53. The cuts below at 6, 18 and 37
    // thus end inside the realm, "HTTP" and the name type.
    const std::string body = entryBody(EntryFields{}, 2);
    // With no name type, the kvno byte ends at 40, so the cut there falls before the enctype,
    // which the parser reports as part of the key.
    const std::string bodyV1 = entryBody(EntryFields{}, 1);
    struct Case {
        std::string name;
        std::string data;
        std::string message;
    };
    const std::string cut = "invalid keytab data. Entry at byte 2: ";
    // INT32_MIN has no positive counterpart in 32 bits, so a reader that negates the size in that
    // type would overflow.
    const Case cases[] = {
        {"empty", "", "byte array is less than 2 bytes: 0"},
        {"one byte", "\x05", "byte array is less than 2 bytes: 1"},
        {"first byte", "\x04\x02", "invalid keytab data. First byte does not equal 5"},
        {"version 0", std::string("\x05\x00", 2),
         "invalid keytab data. Keytab version is neither 1 nor 2"},
        {"version 3", "\x05\x03", "invalid keytab data. Keytab version is neither 1 nor 2"},
        {"size cut", keytab(2, {std::string("\x00\x00", 2)}), cut + "the entry size is cut short"},
        {"size past end", keytab(2, {sized(body, 2, body.size() + 1)}),
         cut + "its size " + std::to_string(body.size() + 1) + " runs past the end (" +
             std::to_string(body.size()) + " bytes left)"},
        {"hole past end", keytab(2, {sized("ab", 2, -3)}),
         cut + "its size -3 runs past the end (2 bytes left)"},
        {"smallest size", keytab(2, {sized("", 2, INT32_MIN)}),
         cut + "its size -2147483648 runs past the end (0 bytes left)"},
        {"count cut", keytab(2, {sized(std::string(1, '\0'), 2, 1)}),
         cut + "the component count is cut short"},
        {"realm cut", keytab(2, {sized(body.substr(0, 6), 2, 6)}), cut + "the realm is cut short"},
        {"component cut", keytab(2, {sized(body.substr(0, 18), 2, 18)}),
         cut + "a name component is cut short"},
        {"name type cut", keytab(2, {sized(body.substr(0, 37), 2, 37)}),
         cut + "the name type is cut short"},
        {"key cut", keytab(2, {sized(body.substr(0, body.size() - 1), 2, body.size() - 1)}),
         cut + "the key is cut short"},
        {"no realm in version 1", keytab(1, {sized(std::string(2, '\0'), 1, 2)}), cut + "no realm"},
        {"version 1 key cut", keytab(1, {sized(bodyV1.substr(0, 40), 1, 40)}),
         cut + "the key is cut short"},
    };
    for (const auto& c : cases) {
        auto parsed = parseKeytab(c.data);
        ASSERT_FALSE(parsed) << c.name;
        EXPECT_EQ(parsed.error().message, c.message) << c.name;
    }
}

TEST(Keytab, LoadingNamesThePathWhenTheFileCannotBeRead) {
    ScratchDir dir;
    auto missing = tarn::auth::loadKeytab(dir.path("none.keytab"));
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().message,
              "open " + dir.path("none.keytab") + ": no such file or directory");
    // A directory can be opened for reading but not read, so the message begins with "read"
    // instead of "open".
    auto directory = tarn::auth::loadKeytab(dir.path(""));
    ASSERT_FALSE(directory);
    EXPECT_EQ(directory.error().message, "read " + dir.path("") + ": is a directory");
    auto loaded = tarn::auth::loadKeytab(dir.write("k.keytab", keytab(2, {entry({}, 2)})));
    ASSERT_TRUE(loaded) << loaded.error().message;
    EXPECT_EQ(loaded->entries.size(), 1u);
}

}  // namespace
