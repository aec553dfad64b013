// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "json/arena.h"
#include "json/value.h"

namespace tarn::json {

// A tree with everything it refers to: the text it was read from, whose strings it borrows,
// and the arena that holds its containers and every other string. Moving a document moves
// ownership only; the tree stays where it is, so values taken from it stay valid.
class Document {
  public:
    Document() : Document(std::string()) {}
    explicit Document(std::string text) : parts_(std::make_unique<Parts>(std::move(text))) {}

    Value& root() { return parts_->root; }
    const Value& root() const { return parts_->root; }
    Arena& arena() { return parts_->arena; }
    // The text that strings of the tree may refer to.
    std::string_view text() const { return parts_->text; }

  private:
    struct Parts {
        explicit Parts(std::string source) : text(std::move(source)) {}
        std::string text;
        Arena arena;
        Value root;
    };
    std::unique_ptr<Parts> parts_;
};

}  // namespace tarn::json
