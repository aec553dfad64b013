// SPDX-License-Identifier: Apache-2.0
#pragma once

// Candidate: RapidJSON's DOM. The answer is parsed in place (strings decoded inside the answer's
// own buffer, values in a memory pool), each object's members are then sorted in byte order
// with the later of repeated names kept, and rapidjson::Writer writes the rule.

// The scans for white space and for plain runs of string bytes 16 at a time; every x86-64
// processor has SSE2.
#if defined(__SSE2__) && !defined(RAPIDJSON_SSE2)
#define RAPIDJSON_SSE2
#endif

#include <rapidjson/document.h>
#include <rapidjson/error/en.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <algorithm>
#include <string_view>
#include <vector>

#include "candidate.h"

namespace bench {

inline constexpr unsigned kRapidJsonParseFlags =
    rapidjson::kParseFullPrecisionFlag | rapidjson::kParseIterativeFlag;

// The tree, the text its strings live in and the text written from it, held together until
// the process ends.
struct RapidJsonAnswer {
    std::string text;
    rapidjson::Document document;
    rapidjson::StringBuffer written;
};

inline std::string_view nameOf(const rapidjson::Value::Member& member) {
    return {member.name.GetString(), member.name.GetStringLength()};
}

// Byte order; of members with one name the last one stays, in its sorted place.
inline void sortMembers(rapidjson::Value& object) {
    const auto begin = object.MemberBegin(), end = object.MemberEnd();
    const bool ordered = std::adjacent_find(begin, end, [](const auto& a, const auto& b) {
                             return nameOf(a) >= nameOf(b);
                         }) == end;
    if (ordered) return;
    std::stable_sort(begin, end,
                     [](const auto& a, const auto& b) { return nameOf(a) < nameOf(b); });
    auto kept = begin;
    for (auto next = begin; next != end; ++next) {
        if (next + 1 != end && nameOf(next[0]) == nameOf(next[1])) continue;
        if (kept != next) *kept = std::move(*next);
        ++kept;
    }
    object.EraseMember(kept, end);
}

// Iterative, as the tree may be as deep as the parser allowed.
inline void sortAllMembers(rapidjson::Value& root) {
    std::vector<rapidjson::Value*> pending{&root};
    const auto queue = [&](rapidjson::Value& value) {
        if (value.IsObject() || value.IsArray()) pending.push_back(&value);
    };
    while (!pending.empty()) {
        rapidjson::Value& value = *pending.back();
        pending.pop_back();
        if (value.IsObject()) {
            sortMembers(value);
            for (auto& member : value.GetObject()) queue(member.value);
        } else {
            for (auto& element : value.GetArray()) queue(element);
        }
    }
}

inline rapidjson::Value* memberOf(rapidjson::Value* object, const char* name) {
    if (object == nullptr || !object->IsObject()) return nullptr;
    const auto found = object->FindMember(name);
    return found == object->MemberEnd() ? nullptr : &found->value;
}

inline rapidjson::Value literal(std::string_view text) {
    return rapidjson::Value(rapidjson::StringRef(text.data(), text.size()));
}

inline std::expected<std::string_view, std::string> runRapidJson(std::string text, Layout layout,
                                                                 Phases& phases) {
    CpuClock clock;
    // Kept until the process ends, as the tool keeps its documents.
    auto* answer = new RapidJsonAnswer{std::move(text), {}, {}};
    rapidjson::Document& document = answer->document;
    document.ParseInsitu<kRapidJsonParseFlags>(answer->text.data());
    if (document.HasParseError())
        return std::unexpected(std::string(rapidjson::GetParseError_En(document.GetParseError())) +
                               " at " + std::to_string(document.GetErrorOffset()));
    phases.readMs = clock.lap();
    sortAllMembers(document);
    phases.orderMs = clock.lap();

    rapidjson::Value* rule = memberOf(memberOf(&document, "data"), "rule");
    rapidjson::Value* senders = memberOf(memberOf(rule, "belongingCriteria"), "sender");
    if (senders == nullptr || !senders->IsArray() || senders->Empty())
        return std::unexpected("the answer has no sender list");
    auto& allocator = document.GetAllocator();
    if (layout == Layout::V3) {
        rapidjson::Value* addresses = memberOf(&(*senders)[0], "m");
        if (addresses == nullptr || !addresses->IsArray())
            return std::unexpected("the first group has no address list");
        addresses->PushBack(literal(kNewSender), allocator);
    } else {
        rapidjson::Value entry(rapidjson::kObjectType);
        entry.AddMember("type", literal(kLegacyEmailType), allocator);
        entry.AddMember("value", literal(kNewSender), allocator);
        senders->PushBack(entry, allocator);
    }
    phases.editMs = clock.lap();

    // The rule comes back at about the answer's size; should it outgrow that, glibc moves a
    // block this large by remapping it, not by copying.
    answer->written.Reserve(answer->text.size());
    rapidjson::Writer<rapidjson::StringBuffer> writer(answer->written);
    if (!rule->Accept(writer)) return std::unexpected("the writer refused the rule");
    phases.writeMs = clock.lap();
    return std::string_view(answer->written.GetString(), answer->written.GetSize());
}

}  // namespace bench
