// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"
#include "common/secret_bytes.h"

namespace tarn::auth {

struct KeytabEntry {
    std::string realm;
    std::vector<std::string> components;
    uint32_t nameType = 1;  // version 1 files do not store it; NT-PRINCIPAL then
    uint32_t timestamp = 0;
    uint32_t kvno = 0;
    uint16_t enctype = 0;
    SecretBytes key;
};

struct Keytab {
    int version = 2;
    std::vector<KeytabEntry> entries;
};

// Parses the MIT keytab format, versions 1 (host byte order) and 2 (network byte order).
// Deleted entries (negative sizes) are skipped, a zero size ends the list as it does for MIT,
// and every field is checked against the end of its entry and of the data.
Result<Keytab> parseKeytab(std::string_view data);

// Reads the file whole, then parses it; a read error names the path.
Result<Keytab> loadKeytab(const std::string& path);

}  // namespace tarn::auth
