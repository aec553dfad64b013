/*
 * Holds the single table that both the parser and the usage listing work from. An entry joins an
 * option's name, value kind and help text to the member of Options that receives the value.
 */
#include "cli/option_table.h"

#include <array>

namespace tarn::cli {
namespace {

// The member pointers stand in the order text, integer, boolean, so nullptr fills the slots before
// the one in use: one for "id", two for "insecure". The count of 8 has to change together with the
// entries.
constexpr std::array<OptionField<Options>, 8> kOptions{{
    {{"config", OptionKind::Text, "Путь до файла конфигурации (права 600, обязателен)"},
     &Options::config},
    {{"id", OptionKind::Integer, "ID правила (обязателен)"}, nullptr, &Options::id},
    {{"email", OptionKind::Text, "Email для блокировки"}, &Options::email},
    {{"ip", OptionKind::Text, "IP-адрес для блокировки"}, &Options::ip},
    {{"action", OptionKind::Text, "add - добавить, delete - удалить (обязателен)"},
     &Options::action},
    {{"desc", OptionKind::Text,
      "Описание (\"d\") массива, в который добавить адрес (только для v3, только при add)"},
     &Options::desc},
    {{"cacert", OptionKind::Text, "Путь до CA/self-signed сертификата для проверки"},
     &Options::cacert},
    {{"insecure", OptionKind::Boolean, "Не проверять сертификат (только для отладки)"},
     nullptr,
     nullptr,
     &Options::insecure},
}};

}  // namespace

// The array has static storage, so the span stays valid for the whole run.
std::span<const OptionField<Options>> optionTable() { return kOptions; }

}  // namespace tarn::cli
