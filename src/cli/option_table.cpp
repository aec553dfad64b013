// SPDX-License-Identifier: Apache-2.0
#include "cli/option_table.h"

#include <array>

#include "tool/option_checks.h"

namespace tarn::cli {
namespace {

constexpr std::array<OptionField<Options>, 8> kOptions{{
    {tool::kConfigOption, &Options::config},
    {tool::kIdOption, nullptr, &Options::id},
    {{"email", OptionKind::Text, "Email для блокировки"}, &Options::email},
    {{"ip", OptionKind::Text, "IP-адрес для блокировки"}, &Options::ip},
    {tool::kActionOption, &Options::action},
    {{"desc", OptionKind::Text,
      "Описание (\"d\") массива, в который добавить адрес (только для v3, только при add)"},
     &Options::desc},
    {tool::kCacertOption, &Options::cacert},
    {tool::kInsecureOption, nullptr, nullptr, &Options::insecure},
}};

}  // namespace

// The array has static storage, so the span stays valid for the whole run.
std::span<const OptionField<Options>> optionTable() { return kOptions; }

}  // namespace tarn::cli
