// SPDX-License-Identifier: Apache-2.0
// Times one whole edit of a large rule (read, add, delete, write) against `jq -c -S .` on the
// same file. Every run is a child process of its own, so its peak RSS is its alone.
//
//   bench-rule_edit [runs] [--against OTHER]   generate the rules in a temp dir, time the edit
//       and jq, print a table; OTHER (another build of this benchmark, say one of an earlier
//       commit) has its edit timed in the same rounds, to show a change's effect side by side
//   bench-rule_edit --worker LAYOUT FILE   one edit run, the rule written to standard output
//   bench-rule_edit --generate DIR   writes the two rules into DIR
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "json/json.h"
#include "read_file.h"
#include "rule/document.h"
#include "single_edit.h"

extern char** environ;

namespace {

constexpr int kGroups = 100000;

std::string number(int n) {
    char text[16];
    std::snprintf(text, sizeof text, "%06d", n);
    return text;
}

std::string address(int n) { return "sender" + number(n) + "@mail.example-corp.com"; }

std::string ip(int n) {
    return "10." + std::to_string(n / 65536 % 256) + "." + std::to_string(n / 256 % 256) + "." +
           std::to_string(n % 256);
}

// A v3 rule of kGroups sender groups, one in ten of them with IP addresses.
std::string v3Rule() {
    std::string text =
        R"({"name":"bench","enabled":true,"belongingCriteria":{"recipient":[{"d":"r","m":["postmaster@example.com"]}],"sender":[)";
    for (int g = 0; g < kGroups; ++g) {
        if (g > 0) text += ',';
        text += R"({"d":"group )" + number(g) + R"(",)";
        if (g % 10 == 9)
            text += R"("i":[")" + ip(3 * g) + R"(",")" + ip(3 * g + 1) + R"(",")" + ip(3 * g + 2) +
                    R"("]})";
        else
            text += R"("m":[")" + address(2 * g) + R"(",")" + address(2 * g + 1) + R"("]})";
    }
    return text + "]}}";
}

// A legacy rule of single entries, as large as `size`.
std::string legacyRule(size_t size) {
    std::string text =
        R"({"name":"bench","enabled":true,"belongingCriteria":{"recipient":[{"type":"EMailMask","value":"postmaster@example.com"}],"sender":[)";
    for (int n = 0; text.size() < size; ++n) {
        if (n > 0) text += ',';
        if (n % 10 == 9)
            text += R"({"type":"CIDR","value":")" + ip(n) + R"("})";
        else
            text += R"({"type":"EMailMask","value":")" + address(n) + R"("})";
    }
    return text + "]}}";
}

int fail(const std::string& message) {
    std::fprintf(stderr, "bench-rule_edit: %s\n", message.c_str());
    return 1;
}

using bench::readFile;

// One run as the tool makes it: the answer is parsed, edited in place and written again.
int worker(const std::string& layout, const std::string& path) {
    std::string text;
    if (!readFile(path, text)) return fail("cannot read " + path);
    const size_t fetchedSize = text.size();
    auto document = tarn::json::read(std::move(text));
    if (!document) return fail(document.error().message);
    auto& rule = document->root();
    auto& arena = document->arena();
    using tarn::rule::AddressKind, tarn::rule::EditAction, tarn::rule::RuleLayout;
    const auto expected = layout == "v3" ? RuleLayout::V3 : RuleLayout::Legacy;
    if (tarn::rule::detectRuleVersion(rule) != expected) return fail("layout is not " + layout);
    std::ostringstream warnings;
    const auto edit = [&](AddressKind kind, const std::string& what, EditAction action) {
        return expected == RuleLayout::V3
                   ? tarn::rule::modifyRuleV3(rule, arena, kind, what, action, "", false)
                   : tarn::rule::modifyRuleLegacy(rule, arena, kind, what, action, "", false,
                                                  warnings);
    };
    for (const auto& status : {edit(AddressKind::Email, "new-sender@example.net", EditAction::Add),
                               edit(AddressKind::Email, address(2 * 5000), EditAction::Delete),
                               edit(AddressKind::Ip, ip(29), EditAction::Delete)})
        if (!status) return fail(status.error().message);
    // As the tool writes its edit-rule body: into one buffer reserved from the fetched size,
    // since the tree's strings still refer to the fetched text.
    std::string out;
    out.reserve(fetchedSize + fetchedSize / 4 + (64 << 10));
    tarn::json::writeTo(out, rule);
    if (std::fwrite(out.data(), 1, out.size(), stdout) != out.size()) return fail("write failed");
    return 0;
}

struct Run {
    double seconds;
    double cpuSeconds;  // user + system: the machine may be shared, which stretches wall time
    long maxRssKb;
};

double seconds(const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; }

// Spawns the command with standard output on /dev/null and waits for it with wait4, which
// gives the child's own peak RSS.
Run timeChild(const std::vector<std::string>& command) {
    std::vector<char*> argv;
    for (const auto& word : command) argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
        std::fprintf(stderr, "cannot start %s\n", argv[0]);
        std::exit(1);
    }
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "%s failed\n", argv[0]);
        std::exit(1);
    }
    return {took.count(), seconds(usage.ru_utime) + seconds(usage.ru_stime), usage.ru_maxrss};
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

struct Summary {
    double seconds;
    double cpuSeconds;
    long maxRssKb;
};

// Median times, and the highest peak RSS of all runs.
Summary summarise(const std::vector<Run>& runs) {
    std::vector<double> wall, cpu;
    long rss = 0;
    for (const auto& r : runs) {
        wall.push_back(r.seconds);
        cpu.push_back(r.cpuSeconds);
        rss = std::max(rss, r.maxRssKb);
    }
    return {median(wall), median(cpu), rss};
}

void printRow(const char* tool, const Summary& s) {
    std::printf("  %-5s wall %7.3f s   cpu %7.3f s   peak RSS %7.1f MB\n", tool, s.seconds,
                s.cpuSeconds, s.maxRssKb / 1024.0);
}

void printRatios(const char* other, const Summary& slower, const Summary& ours) {
    std::printf("  %s/tarn: wall %.2fx   cpu %.2fx   tarn RSS is %.2f of %s's\n", other,
                slower.seconds / ours.seconds, slower.cpuSeconds / ours.cpuSeconds,
                static_cast<double>(ours.maxRssKb) / slower.maxRssKb, other);
}

void compare(const std::string& layout, const std::string& path, int runs,
             const std::string& against) {
    const std::string self = std::filesystem::read_symlink("/proc/self/exe");
    std::vector<Run> ours, jq, other;
    for (int i = 0; i < runs; ++i) {
        ours.push_back(timeChild({self, "--worker", layout, path}));
        jq.push_back(timeChild({"jq", "-c", "-S", ".", path}));
        if (!against.empty()) other.push_back(timeChild({against, "--worker", layout, path}));
    }
    const auto a = summarise(ours);
    const auto b = summarise(jq);
    std::printf("%s rule, %.1f MB:\n", layout.c_str(), std::filesystem::file_size(path) / 1e6);
    printRow("tarn", a);
    printRow("jq", b);
    if (!against.empty()) printRow("other", summarise(other));
    printRatios("jq", b, a);
    if (!against.empty()) printRatios("other", summarise(other), a);
}

void writeFile(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// Writes the v3 rule and a legacy rule of the same size into `dir`.
int generate(const std::string& dir) {
    const std::string v3 = v3Rule();
    writeFile(dir + "/v3.json", v3);
    writeFile(dir + "/legacy.json", legacyRule(v3.size()));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "--worker") == 0) return worker(argv[2], argv[3]);
    if (argc == 3 && std::strcmp(argv[1], "--generate") == 0) return generate(argv[2]);
    int runs = 5;
    std::string against;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--against") == 0 && i + 1 < argc) {
            against = std::filesystem::absolute(argv[++i]);
        } else {
            runs = std::max(1, std::atoi(argv[i]));
        }
    }

    char pattern[] = "/tmp/bench-rule-edit-XXXXXX";
    if (mkdtemp(pattern) == nullptr) return fail("mkdtemp failed");
    const std::string dir = pattern;
    // A spawned child starts with its parent's peak RSS as its own, so this process never holds
    // the rules: a child of its own writes them.
    timeChild({std::filesystem::read_symlink("/proc/self/exe"), "--generate", dir});

    std::printf("median of %d runs each; read + add + delete + write against jq -c -S .\n", runs);
    compare("v3", dir + "/v3.json", runs, against);
    compare("legacy", dir + "/legacy.json", runs, against);
    std::filesystem::remove_all(dir);
    return 0;
}
