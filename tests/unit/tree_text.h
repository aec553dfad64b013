// SPDX-License-Identifier: Apache-2.0
#pragma once

// The tool's own JSON trees in the rule tests: read from text, compared by the text the writer
// makes of them, and turned into and out of nlohmann::json, which the property tests keep as a
// model written apart from the tree.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <utility>

#include "json/json.h"

namespace tree_text {

// The document of `text`. A text the reader refuses fails the test and gives a null root.
inline tarn::json::Document parsed(const std::string& text) {
    auto document = tarn::json::read(text);
    if (!document) {
        ADD_FAILURE() << document.error().message << ": " << text;
        return tarn::json::Document();
    }
    return std::move(*document);
}

// `text` as the writer spells it: members in byte order, no white space, numbers in the
// writer's form. Two texts of the same JSON value give the same canonical text.
inline std::string canonical(const std::string& text) {
    return tarn::json::write(parsed(text).root());
}

inline tarn::json::Document fromModel(const nlohmann::json& model) { return parsed(model.dump()); }

inline nlohmann::json toModel(const tarn::json::Value& value) {
    return nlohmann::json::parse(tarn::json::write(value));
}

}  // namespace tree_text
