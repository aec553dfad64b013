#include "cli/option_table.h"

#include <array>

namespace tarn::cli {
namespace {

constexpr std::array<OptionDefinition, 8> kOptions{{
    {"config", OptionKind::Text, "Путь до файла конфигурации (права 600, обязателен)",
     &Options::config},
    {"id", OptionKind::Integer, "ID правила (обязателен)", nullptr},
    {"email", OptionKind::Text, "Email для блокировки", &Options::email},
    {"ip", OptionKind::Text, "IP-адрес для блокировки", &Options::ip},
    {"action", OptionKind::Text, "add - добавить, delete - удалить (обязателен)", &Options::action},
    {"desc", OptionKind::Text,
     "Описание (\"d\") массива, в который добавить адрес (только для v3, только при add)",
     &Options::desc},
    {"cacert", OptionKind::Text, "Путь до CA/self-signed сертификата для проверки",
     &Options::cacert},
    {"insecure", OptionKind::Boolean, "Не проверять сертификат (только для отладки)", nullptr},
}};

}  // namespace

std::span<const OptionDefinition> optionTable() { return kOptions; }

const OptionDefinition* findOption(std::string_view name) {
    for (const auto& option : kOptions) {
        if (option.name == name) return &option;
    }
    return nullptr;
}

}  // namespace tarn::cli
