// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tarn::http {

struct PemBlock {
    std::string type;         // the word after "-----BEGIN "
    bool hasHeaders = false;  // "Key: value" lines before the base64 text
    std::string bytes;        // the decoded content
};

// Every well-formed PEM block of `text`, in order. A block whose end line is missing or
// whose base64 text is corrupt is passed over, and the search goes on after its begin line.
std::vector<PemBlock> decodePemBlocks(std::string_view text);

}  // namespace tarn::http
