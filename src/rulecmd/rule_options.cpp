// SPDX-License-Identifier: Apache-2.0
#include "rulecmd/rule_options.h"

#include <array>

#include "tool/option_checks.h"

namespace tarn::rulecmd {
namespace {

using Field = OptionField<RuleOptions>;

constexpr Field kConfig{tool::kConfigOption, &RuleOptions::config};
constexpr Field kId{tool::kIdOption, nullptr, &RuleOptions::id};
constexpr Field kCacert{tool::kCacertOption, &RuleOptions::cacert};
constexpr Field kInsecure{tool::kInsecureOption, nullptr, nullptr, &RuleOptions::insecure};

constexpr std::array<Field, 7> kShow{{
    kConfig,
    kId,
    {{"feed", OptionKind::Boolean,
      "Вывести адреса правила списком, по одному на строку (вход для apply и sync)"},
     nullptr,
     nullptr,
     &RuleOptions::feedForm},
    {{"desc", OptionKind::Text, "С --feed: только адреса групп с этим описанием (\"d\")"},
     &RuleOptions::desc},
    {{"json", OptionKind::Boolean,
      "Вывести правило одной строкой JSON (резервная копия для restore)"},
     nullptr,
     nullptr,
     &RuleOptions::json},
    kCacert,
    kInsecure,
}};

// The feed and the dry run, as apply and sync read them.
constexpr Field kFeedFile{
    {"file", OptionKind::Text,
     "Файл со списком адресов, по одному на строку (без него или \"-\": стандартный ввод)"},
    &RuleOptions::file};
constexpr Field kDryRun{
    {"dry-run", OptionKind::Boolean, "Ничего не сохранять, только показать, что изменится"},
    nullptr,
    nullptr,
    &RuleOptions::dryRun};

constexpr Field kJson{{"json", OptionKind::Boolean, "Отчёт одной строкой JSON"},
                      nullptr,
                      nullptr,
                      &RuleOptions::json};

constexpr std::array<Field, 7> kCheck{{
    kConfig,
    kId,
    {{"email", OptionKind::Text, "Email для проверки"}, &RuleOptions::email},
    {{"ip", OptionKind::Text, "IP-адрес для проверки"}, &RuleOptions::ip},
    kJson,
    kCacert,
    kInsecure,
}};

constexpr std::array<Field, 9> kApply{{
    kConfig,
    kId,
    {tool::kActionOption, &RuleOptions::action},
    {{"desc", OptionKind::Text,
      "Описание (\"d\") групп: при add адреса идут в группу с ним, при delete удаляются только "
      "из групп с ним (только для v3)"},
     &RuleOptions::desc},
    kFeedFile,
    kDryRun,
    kJson,
    kCacert,
    kInsecure,
}};

constexpr std::array<Field, 10> kSync{{
    kConfig,
    kId,
    {{"desc", OptionKind::Text, "Описание (\"d\") групп, которыми владеет список (обязателен)"},
     &RuleOptions::desc},
    kFeedFile,
    kDryRun,
    kJson,
    {{"max-delete", OptionKind::Integer,
      "Не сохранять, если удалить пришлось бы больше адресов, чем это число"},
     nullptr,
     &RuleOptions::maxDelete},
    {{"allow-empty", OptionKind::Boolean,
      "Пустой список разрешён: он убирает все адреса групп с этим описанием"},
     nullptr,
     nullptr,
     &RuleOptions::allowEmpty},
    kCacert,
    kInsecure,
}};

constexpr std::array<Field, 8> kRestore{{
    kConfig,
    kId,
    {{"file", OptionKind::Text, "Файл резервной копии: вывод show --json (обязателен)"},
     &RuleOptions::file},
    {{"dry-run", OptionKind::Boolean, "Ничего не сохранять, только показать разницу"},
     nullptr,
     nullptr,
     &RuleOptions::dryRun},
    {{"force", OptionKind::Boolean,
      "Сохранить и копию без списков отправителей и получателей (нет объекта belongingCriteria)"},
     nullptr,
     nullptr,
     &RuleOptions::force},
    kJson,
    kCacert,
    kInsecure,
}};

constexpr std::array<Field, 2> kLockPath{{kConfig, kId}};

constexpr std::array<Field, 7> kCrowdsec{{
    kConfig,
    kId,
    {{"desc", OptionKind::Text,
      "Описание (\"d\") групп, которыми владеет компонент (по умолчанию \"CrowdSec\")"},
     &RuleOptions::desc},
    {{"once", OptionKind::Boolean, "Только начальная синхронизация с Local API, затем выход"},
     nullptr,
     nullptr,
     &RuleOptions::once},
    {{"interval", OptionKind::Integer, "Секунд между опросами Local API (по умолчанию 10)"},
     nullptr,
     &RuleOptions::interval},
    kCacert,
    kInsecure,
}};

constexpr std::array<SubcommandInfo, 7> kSubcommands{{
    {Subcommand::Show, "show", "показать правило (с --json: резервная копия для restore)",
     "tarn-rule show --config ФАЙЛ --id N [--json | --feed [--desc ОПИСАНИЕ]]",
     "Показывает правило: группы отправителей и их адреса, а с --json само правило одной "
     "строкой JSON, резервную копию для restore.",
     kShow},
    {Subcommand::Check, "check", "проверить, есть ли адрес в правиле",
     "tarn-rule check --config ФАЙЛ --id N (--email АДРЕС | --ip АДРЕС) [--json]",
     "Проверяет, есть ли адрес в правиле (статус 0: есть, 3: нет); для IP называет и сети "
     "правила, в которые он входит.",
     kCheck},
    {Subcommand::Apply, "apply", "добавить или удалить адреса списка одним сохранением",
     "tarn-rule apply --config ФАЙЛ --id N --action add|delete [--desc ОПИСАНИЕ] [--file ФАЙЛ] "
     "[--dry-run] [--json]",
     "Добавляет или удаляет все адреса списка (по одному на строку, # начинает комментарий) "
     "одним сохранением правила.",
     kApply},
    {Subcommand::Sync, "sync", "сделать адреса групп с описанием равными списку",
     "tarn-rule sync --config ФАЙЛ --id N --desc ОПИСАНИЕ [--file ФАЙЛ] [--dry-run] [--json] "
     "[--max-delete K] [--allow-empty]",
     "Делает адреса групп с описанием ОПИСАНИЕ равными списку: добавляет недостающие и убирает "
     "из этих групп остальные, одним сохранением правила; другие группы не меняет.",
     kSync},
    {Subcommand::Restore, "restore", "вернуть правило из резервной копии show --json",
     "tarn-rule restore --config ФАЙЛ --id N --file КОПИЯ [--dry-run] [--force] [--json]",
     "Показывает, что изменится в списке отправителей, и сохраняет правило из резервной копии "
     "show --json.",
     kRestore},
    {Subcommand::LockPath, "lock-path", "путь файла блокировки правила (для flock)",
     "tarn-rule lock-path --config ФАЙЛ --id N",
     "Выводит путь файла, которым apply, sync, restore и flock вокруг tarn-block по очереди "
     "меняют правило на этой машине.",
     kLockPath},
    {Subcommand::Crowdsec, "crowdsec", "держать группу правила в согласии с решениями CrowdSec",
     "tarn-rule crowdsec --config ФАЙЛ --id N [--desc ОПИСАНИЕ] [--once] [--interval СЕКУНД]",
     "Компонент CrowdSec (bouncer): делает адреса групп с описанием ОПИСАНИЕ равными активным "
     "блокировкам Local API и держит их такими, опрашивая его раз в --interval секунд.",
     kCrowdsec},
}};

}  // namespace

std::span<const SubcommandInfo> subcommands() { return kSubcommands; }

const SubcommandInfo* findSubcommand(std::string_view name) {
    for (const auto& info : kSubcommands) {
        if (info.name == name) return &info;
    }
    return nullptr;
}

}  // namespace tarn::rulecmd
