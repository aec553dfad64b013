// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstddef>
#include <ostream>
#include <span>

#include "json/json.h"
#include "rule/address.h"
#include "rule/address_twins.h"
#include "rule/layout.h"
#include "rulecmd/feed.h"

namespace tarn::rulecmd {

// What the apply and sync reports add about their feed: the lines --skip-invalid left out, and
// the added addresses that the rule also lists in another form.

// The skipped lines for people: "пропущены неверные строки списка (N):", a line each
// (invalidLineText), then "и ещё неверных строк: K" beyond the named ones.
void writeSkippedLines(std::ostream& out, const Feed& feed);

// The members "invalid" ([{"line", "reason", "text"}], the named lines) and "invalid_count".
void setSkippedLinesJson(json::Value& line, json::Arena& arena, const Feed& feed);

// A line for each twin: "тот же адрес в другой записи: ДОБАВЛЕННЫЙ = ЗАПИСАННЫЙ, группа N,
// описание D" ("запись N" in a legacy rule), then "и ещё таких записей: K" beyond the named ones.
void writeTwins(std::ostream& out, std::span<const rule::Address> feed,
                const rule::AddressTwins& twins, rule::RuleLayout layout);

// When there are twins, the members "equivalent" ([{"address", "listed", "position"} and "desc"
// (v3, the group's "d" or null) or "type" (legacy)], the named ones, positions from 1) and
// "equivalent_count"; nothing otherwise.
void setTwinsJson(json::Value& line, json::Arena& arena, std::span<const rule::Address> feed,
                  const rule::AddressTwins& twins, rule::RuleLayout layout);

}  // namespace tarn::rulecmd
