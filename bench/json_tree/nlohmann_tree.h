// SPDX-License-Identifier: Apache-2.0
#pragma once

// Candidates: the tool's tree type (nlohmann::basic_json with std::map objects) built from the
// events of nlohmann's own parser, once on the standard allocator and once with every node,
// array and string drawn from a bump arena. The two differ only in the allocator, so they show
// what the arena is worth; against the tool's reader they show what the parser costs.
// The builder makes each value where the tool's reader does: elements gathered on one stack
// and each array made once at its final size, members appended in order, a repeated member
// name keeping the later value. The writer writes what the tool's writer does, with its own
// string and number text.

#include <nlohmann/json.hpp>
#include <string_view>
#include <vector>

#include "arena.h"
#include "candidate.h"
#include "json/number_text.h"
#include "json/string_text.h"
#include "keep.h"

namespace bench {

template <template <class> class Allocator>
using TreeOn =
    nlohmann::basic_json<std::map, std::vector,
                         std::basic_string<char, std::char_traits<char>, Allocator<char>>, bool,
                         std::int64_t, std::uint64_t, double, Allocator>;

using ArenaTree = TreeOn<ArenaAllocator>;

template <class Tree>
class TreeBuilder {
  public:
    using string_t = typename Tree::string_t;
    using object_t = typename Tree::object_t;
    using value_t = nlohmann::detail::value_t;

    bool null() { return place(nullptr); }
    bool boolean(bool value) { return place(value); }
    bool number_integer(std::int64_t value) { return place(value); }
    bool number_unsigned(std::uint64_t value) { return place(value); }
    // The binary formats' reader, which sax_parse also instantiates, hands std::string here.
    template <class Text>
    bool number_float(double value, const Text&) {
        return place(value);
    }
    bool string(string_t& value) { return place(value); }
    bool binary(typename Tree::binary_t&) { return false; }

    bool start_object(std::size_t) {
        Open& opened = open_.emplace_back();
        opened.object = Tree(value_t::object);
        opened.members = &opened.object.template get_ref<object_t&>();
        return true;
    }
    bool key(string_t& name) {
        open_.back().name = name;
        return true;
    }
    bool end_object() {
        Tree closed = std::move(open_.back().object);
        open_.pop_back();
        return place(std::move(closed));
    }

    bool start_array(std::size_t) {
        open_.emplace_back().firstElement = elements_.size();
        return true;
    }
    bool end_array() {
        const auto begin =
            elements_.begin() + static_cast<std::ptrdiff_t>(open_.back().firstElement);
        Tree array(typename Tree::array_t(std::make_move_iterator(begin),
                                          std::make_move_iterator(elements_.end())));
        elements_.erase(begin, elements_.end());
        open_.pop_back();
        return place(std::move(array));
    }

    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& error) {
        error_ = error.what();
        return false;
    }

    Tree& result() { return result_; }
    const std::string& error() const { return error_; }

  private:
    struct Open {
        Tree object;  // null for an array
        object_t* members = nullptr;
        size_t firstElement = 0;
        string_t name;
    };

    template <class V>
    bool place(V&& value) {
        if (open_.empty()) {
            result_ = Tree(std::forward<V>(value));
            return true;
        }
        Open& top = open_.back();
        if (top.members == nullptr) {
            elements_.emplace_back(std::forward<V>(value));
            return true;
        }
        object_t& members = *top.members;
        if (members.empty() || members.rbegin()->first < top.name)
            members.emplace_hint(members.end(), std::move(top.name), std::forward<V>(value));
        else
            members.insert_or_assign(std::move(top.name), Tree(std::forward<V>(value)));
        return true;
    }

    std::vector<Open> open_;
    std::vector<Tree> elements_;  // scratch: its memory serves every array in turn
    Tree result_;
    std::string error_;
};

template <class Tree>
void appendScalar(std::string& out, const Tree& value) {
    using tarn::json::detail::appendNumber;
    switch (value.type()) {
        case nlohmann::detail::value_t::string: {
            const auto& text = value.template get_ref<const typename Tree::string_t&>();
            tarn::json::detail::appendString(out, std::string_view(text.data(), text.size()));
            return;
        }
        case nlohmann::detail::value_t::boolean:
            out += value.template get<bool>() ? "true" : "false";
            return;
        case nlohmann::detail::value_t::number_integer:
            appendNumber(out, value.template get<std::int64_t>());
            return;
        case nlohmann::detail::value_t::number_unsigned:
            appendNumber(out, value.template get<std::uint64_t>());
            return;
        case nlohmann::detail::value_t::number_float:
            appendNumber(out, value.template get<double>());
            return;
        default:
            out += "null";
            return;
    }
}

// Iterative, as the tool's writer is.
template <class Tree>
void writeTree(std::string& out, const Tree& root) {
    struct Frame {
        typename Tree::const_iterator next, end;
        bool isObject;
        bool first = true;
    };
    std::vector<Frame> frames;
    const auto begin = [&](const Tree& value) {
        if (!value.is_structured()) return appendScalar(out, value);
        out += value.is_object() ? '{' : '[';
        frames.push_back(Frame{value.cbegin(), value.cend(), value.is_object()});
    };
    begin(root);
    while (!frames.empty()) {
        Frame& top = frames.back();
        if (top.next == top.end) {
            out += top.isObject ? '}' : ']';
            frames.pop_back();
            continue;
        }
        if (!top.first) out += ',';
        top.first = false;
        const auto current = top.next++;
        if (top.isObject) {
            const auto& name = current.key();
            tarn::json::detail::appendString(out, std::string_view(name.data(), name.size()));
            out += ':';
        }
        begin(*current);
    }
}

template <class Tree>
std::expected<std::string_view, std::string> runNlohmannTree(std::string text, Layout layout,
                                                             Phases& phases) {
    using string_t = typename Tree::string_t;
    CpuClock clock;
    TreeBuilder<Tree> builder;
    if (!Tree::sax_parse(text.data(), text.data() + text.size(), &builder))
        return std::unexpected(builder.error());
    Tree& answer = builder.result();
    phases.readMs = clock.lap();

    Tree& rule = answer["data"]["rule"];
    Tree& senders = rule["belongingCriteria"]["sender"];
    if (layout == Layout::V3) {
        senders[0]["m"].push_back(Tree(string_t(kNewSender)));
    } else {
        Tree entry(nlohmann::detail::value_t::object);
        entry["type"] = string_t(kLegacyEmailType);
        entry["value"] = string_t(kNewSender);
        senders.push_back(std::move(entry));
    }
    phases.editMs = clock.lap();

    std::string out = std::move(text);
    out.clear();
    writeTree(out, rule);
    phases.writeMs = clock.lap();
    keepUntilExit(std::move(answer));
    return keepUntilExit(std::move(out));
}

}  // namespace bench
