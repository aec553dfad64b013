// SPDX-License-Identifier: Apache-2.0
#include "rulecmd/rule_options.h"

#include <array>

#include "tool/option_checks.h"

namespace tarn::rulecmd {
namespace {

using Field = OptionField<RuleOptions>;

// The slots of a Field go by position: the option, then the member that takes its value as a
// string, as an int64_t, or as a bool. Text options fill the first member slot, Integer options
// the second and Boolean options the third. A new entry has to put its pointer in the slot of its
// kind; slots after the one in use can be left off, as here.
constexpr Field kConfig{tool::kConfigOption, &RuleOptions::config};
// RuleOptions::id is an int64_t, so a nullptr keeps the place of the string slot before it.
constexpr Field kId{tool::kIdOption, nullptr, &RuleOptions::id};
constexpr Field kCacert{tool::kCacertOption, &RuleOptions::cacert};
// RuleOptions::insecure is a bool, so both the string and the integer slot are passed over.
constexpr Field kInsecure{tool::kInsecureOption, nullptr, nullptr, &RuleOptions::insecure};

// The size has to follow the entries by hand, here and in the tables below. One too small does not
// compile; one too large is not caught by its count, because std::array value-initializes the
// elements that the list leaves out. This table has its own "json" entry instead of kJson, since
// here the option prints the rule itself as a backup and not a report. Both store into
// RuleOptions::json.
constexpr std::array<Field, 8> kShow{{
    kConfig,
    kId,
    {{"feed", OptionKind::Boolean,
      "Вывести адреса правила списком, по одному на строку (вход для apply и sync)"},
     nullptr,
     nullptr,
     &RuleOptions::feedForm},
    {{"desc", OptionKind::Text,
      "Только группы с этим описанием (\"d\"); с --feed: только их адреса"},
     &RuleOptions::desc},
    {{"json", OptionKind::Boolean,
      "Вывести правило одной строкой JSON (резервная копия для restore)"},
     nullptr,
     nullptr,
     &RuleOptions::json},
    kCacert,
    kInsecure,
    // show
    {{"summary", OptionKind::Boolean,
      "Только число адресов e-mail и IP в каждой группе и итог (с --json: одной строкой JSON)"},
     nullptr,
     nullptr,
     &RuleOptions::summary},
}};

// The feed and the dry run, as apply and sync read them.
constexpr Field kFeedFile{
    {"file", OptionKind::Text,
     "Файл со списком адресов, по одному на строку (без него или \"-\": стандартный ввод)"},
    &RuleOptions::file};
// Shared by apply and sync. restore and expire have entries of the same name with help of their
// own; all of them store into RuleOptions::dryRun, so code that reads the flag need not know the
// subcommand.
constexpr Field kDryRun{
    {"dry-run", OptionKind::Boolean, "Ничего не сохранять, только показать, что изменится"},
    nullptr,
    nullptr,
    &RuleOptions::dryRun};

// Every subcommand that saves takes it.
constexpr Field kBackupDir{
    {"backup-dir", OptionKind::Text,
     "Перед каждым сохранением записать правило (как show --json) в новый файл в этой папке"},
    &RuleOptions::backupDir};
// apply, sync: --skip-invalid.
constexpr Field kSkipInvalid{
    {"skip-invalid", OptionKind::Boolean,
     "Пропустить неверные строки списка (назвать их) и применить остальные; статус 4, если "
     "что-то пропущено"},
    nullptr,
    nullptr,
    &RuleOptions::skipInvalid};

// For the subcommands whose JSON is a report: check, apply, sync, restore and expire.
constexpr Field kJson{{"json", OptionKind::Boolean, "Отчёт одной строкой JSON"},
                      nullptr,
                      nullptr,
                      &RuleOptions::json};

// A table only says which options exist and where their values go. That --email and --ip are
// alternatives shows in the synopsis of check, not here, so a change to that rule does not belong
// in this table.
constexpr std::array<Field, 7> kCheck{{
    kConfig,
    kId,
    {{"email", OptionKind::Text, "Email для проверки"}, &RuleOptions::email},
    {{"ip", OptionKind::Text, "IP-адрес для проверки"}, &RuleOptions::ip},
    kJson,
    kCacert,
    kInsecure,
}};

// apply, sync: the end of a block.
constexpr Field kUntil{{"until", OptionKind::Text,
                        "Срок блокировки: дата ГГГГ-ММ-ДД (последний день) или +Nd, +Nh от "
                        "текущего момента; адреса идут в группу \"ОПИСАНИЕ [до ГГГГ-ММ-ДД]\""},
                       &RuleOptions::until};

// --desc means something else in each table that has it, though the value lands in the same
// RuleOptions::desc: in show it filters, here it names the group to add to or limits a delete, and
// in sync and crowdsec it names the groups that the list owns. That is why each table words its
// own entry instead of sharing one.
constexpr std::array<Field, 12> kApply{{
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
    kBackupDir,  // apply
    kUntil,
    kSkipInvalid,
}};

// Without --max-delete, RuleOptions::maxDelete keeps its default, the largest int64_t, which no
// count of addresses exceeds. With --max-delete 50, the help promises that 50 removals are still
// saved and 51 are not.
constexpr std::array<Field, 13> kSync{{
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
    kBackupDir,  // sync
    kUntil,
    kSkipInvalid,
}};

// --file shares RuleOptions::file with kFeedFile but needs its own entry: here it is required and
// names a backup made by show --json, while the feed of apply and sync may be left out to read
// standard input.
constexpr std::array<Field, 9> kRestore{{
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
    kBackupDir,  // restore
}};

// The command prints a path, so the options for TLS, reports and saving have no place here.
constexpr std::array<Field, 2> kLockPath{{kConfig, kId}};

// expire
constexpr std::array<Field, 8> kExpire{{
    kConfig,
    kId,
    {{"dry-run", OptionKind::Boolean, "Ничего не сохранять, только показать, какие группы истекли"},
     nullptr,
     nullptr,
     &RuleOptions::dryRun},
    kJson,
    {{"now", OptionKind::Text,
      "Проверить план на другой момент: дата ГГГГ-ММ-ДД или ГГГГ-ММ-ДДTЧЧ:ММ (местное время) "
      "вместо текущего"},
     &RuleOptions::now},
    kCacert,
    kInsecure,
    kBackupDir,  // expire
}};

// crowdsec
constexpr std::array<Field, 8> kCrowdsec{{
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
    kBackupDir,  // crowdsec
}};

// Rows stand in the order of the listing. Lookups compare the enumerator or the name and never
// index by the enum's value, so rows can be moved without breaking them. A new subcommand needs an
// enumerator, an option table, a row here with the size raised, and a case in runSubcommand. Each
// options span points into a table above, which has static storage and so outlives any use.
// Neighbouring literals join with nothing between them: a piece of a synopsis that goes on in the
// next line has to end in its own space, as "[--now МОМЕНТ] " does before "[--backup-dir ПАПКА]".
constexpr std::array<SubcommandInfo, 8> kSubcommands{{
    {Subcommand::Show, "show", "показать правило (с --json: резервная копия для restore)",
     "tarn-rule show --config ФАЙЛ --id N [--json | [--feed | --summary [--json]] [--desc "
     "ОПИСАНИЕ]]",
     "Показывает правило: группы отправителей и их адреса, а с --json само правило одной "
     "строкой JSON, резервную копию для restore; с --desc только группы этого описания, с "
     "--summary только число адресов в группах.",
     kShow},
    {Subcommand::Check, "check", "проверить, есть ли адрес в правиле",
     "tarn-rule check --config ФАЙЛ --id N (--email АДРЕС | --ip АДРЕС) [--json]",
     "Проверяет, есть ли адрес в правиле (статус 0: есть, 3: нет); для IP называет и сети "
     "правила, в которые он входит.",
     kCheck},
    {Subcommand::Apply, "apply", "добавить или удалить адреса списка одним сохранением",
     "tarn-rule apply --config ФАЙЛ --id N --action add|delete [--desc ОПИСАНИЕ] [--file ФАЙЛ] "
     "[--dry-run] [--json] [--until СРОК] [--skip-invalid] [--backup-dir ПАПКА]",
     "Добавляет или удаляет все адреса списка (по одному на строку, # начинает комментарий) "
     "одним сохранением правила.",
     kApply},
    {Subcommand::Sync, "sync", "сделать адреса групп с описанием равными списку",
     "tarn-rule sync --config ФАЙЛ --id N --desc ОПИСАНИЕ [--file ФАЙЛ] [--dry-run] [--json] "
     "[--max-delete K] [--allow-empty] [--until СРОК] [--skip-invalid] [--backup-dir ПАПКА]",
     "Делает адреса групп с описанием ОПИСАНИЕ равными списку: добавляет недостающие и убирает "
     "из этих групп остальные, одним сохранением правила; другие группы не меняет.",
     kSync},
    {Subcommand::Restore, "restore", "вернуть правило из резервной копии show --json",
     "tarn-rule restore --config ФАЙЛ --id N --file КОПИЯ [--dry-run] [--force] [--json] "
     "[--backup-dir ПАПКА]",
     "Показывает, что изменится в списке отправителей, и сохраняет правило из резервной копии "
     "show --json.",
     kRestore},
    {Subcommand::LockPath, "lock-path", "путь файла блокировки правила (для flock)",
     "tarn-rule lock-path --config ФАЙЛ --id N",
     "Выводит путь файла, которым apply, sync, restore и flock вокруг tarn-block по очереди "
     "меняют правило на этой машине.",
     kLockPath},
    {Subcommand::Expire, "expire", "убрать группы, срок которых истёк",
     "tarn-rule expire --config ФАЙЛ --id N [--dry-run] [--json] [--now МОМЕНТ] "
     "[--backup-dir ПАПКА]",
     "Удаляет одним сохранением правила группы, у которых в описании срок \"[до ГГГГ-ММ-ДД]\" "
     "прошёл (группа действует весь этот день), вместе с их адресами; другие группы не меняет.",
     kExpire},
    {Subcommand::Crowdsec, "crowdsec", "держать группу правила в согласии с решениями CrowdSec",
     "tarn-rule crowdsec --config ФАЙЛ --id N [--desc ОПИСАНИЕ] [--once] [--interval СЕКУНД] "
     "[--backup-dir ПАПКА]",
     "Компонент CrowdSec (bouncer): делает адреса групп с описанием ОПИСАНИЕ равными активным "
     "блокировкам Local API и держит их такими, опрашивая его раз в --interval секунд.",
     kCrowdsec},
}};

}  // namespace

// The span views the static table without copying it, so it stays valid for the whole run.
std::span<const SubcommandInfo> subcommands() { return kSubcommands; }

// The view returned points at a string literal and can be kept.
std::string_view subcommandName(Subcommand subcommand) {
    for (const auto& info : kSubcommands) {
        if (info.subcommand == subcommand) return info.name;
    }
    // Every enumerator has a row, so only a value cast from outside the enum gets here, and it
    // yields an empty name.
    return {};
}

// The match is exact and case-sensitive: "lock-path" finds its row, while "lock" and "Lock-Path"
// find nothing. The pointer leads into the static table, so the caller neither frees it nor has to
// copy the row.
const SubcommandInfo* findSubcommand(std::string_view name) {
    // The loop variable has to stay a reference: its address is returned, and that of a copy would
    // dangle.
    for (const auto& info : kSubcommands) {
        if (info.name == name) return &info;
    }
    // An unknown name is an ordinary result here, not an error; the caller has to test for null
    // before reading the row.
    return nullptr;
}

}  // namespace tarn::rulecmd
