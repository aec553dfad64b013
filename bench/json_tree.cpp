// SPDX-License-Identifier: Apache-2.0
// Candidate JSON trees for large rules, side by side: each reads the same get-rule answer, adds
// one sender and writes the rule in byte order of members, in a child process of its own, in
// turns, with `jq -c -S .` on the same file as a reference. Every candidate's text must be the
// first candidate's byte for byte; a mismatch is reported and fails the run.
//
//   bench-json_tree [runs, default 7] [--long-addresses]   generate the answers in a temp dir
//       and print the table; the addresses are short unless asked (json_tree/rule_text.h)
//   bench-json_tree --worker NAME v3|legacy FILE   one run: the rule on standard output, the
//       CPU time of each phase on standard error
//   bench-json_tree --generate DIR short|long   writes v3.json and legacy.json into DIR
//   bench-json_tree --differences   where RapidJSON's reading and writing part from the tool's
//
// A further tree is one more row of kCandidates: a function that reads, edits and writes.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>

#include "json_tree/child_run.h"
#include "json_tree/compact.h"
#include "json_tree/nlohmann_tree.h"
#include "json_tree/rule_text.h"
#include "read_file.h"
#ifdef TARN_BENCH_RAPIDJSON
#include "json_tree/differences.h"
#include "json_tree/rapidjson_dom.h"
#endif

namespace {

using bench::Candidate;

// The first row is the reference whose text the others must match.
const Candidate kCandidates[] = {
    {"compact", "json::read + json::writeTo (the tool's arena tree)", bench::runCompact},
#ifdef TARN_BENCH_RAPIDJSON
    {"rapidjson", "RapidJSON DOM, in situ, pool, sorted after reading", bench::runRapidJson},
#endif
    {"nl-sax", "nlohmann's parser into the tool's tree type",
     bench::runNlohmannTree<nlohmann::json>},
    {"nl-arena", "the same with nodes, arrays, strings in an arena",
     bench::runNlohmannTree<bench::ArenaTree>},
};

const char* const kLayouts[] = {"v3", "legacy"};

int fail(const std::string& message) {
    std::fprintf(stderr, "bench-json_tree: %s\n", message.c_str());
    return 1;
}

using bench::readFile;

const Candidate* findCandidate(const std::string& name) {
    for (const auto& candidate : kCandidates)
        if (name == candidate.name) return &candidate;
    return nullptr;
}

int worker(const std::string& name, const std::string& layout, const std::string& path) {
    const Candidate* candidate = findCandidate(name);
    if (candidate == nullptr) return fail("no candidate " + name);
    std::string text;
    if (!readFile(path, text)) return fail("cannot read " + path);
    bench::Phases phases;
    auto out = candidate->run(std::move(text),
                              layout == "v3" ? bench::Layout::V3 : bench::Layout::Legacy, phases);
    if (!out) return fail(name + ": " + out.error());
    if (std::fwrite(out->data(), 1, out->size(), stdout) != out->size())
        return fail("write failed");
    std::fprintf(stderr, "%f %f %f %f\n", phases.readMs, phases.orderMs, phases.editMs,
                 phases.writeMs);
    return 0;
}

int generate(const std::string& dir, const std::string& addresses) {
    const bench::AddressShape shape{addresses == "long"};
    std::ofstream(dir + "/v3.json", std::ios::binary) << bench::v3Answer(shape);
    std::ofstream(dir + "/legacy.json", std::ios::binary) << bench::legacyAnswer(shape);
    return 0;
}

// Compared a block at a time, so that this process never holds a rule.
bool sameFiles(const std::string& a, const std::string& b) {
    std::ifstream left(a, std::ios::binary), right(b, std::ios::binary);
    static char leftBlock[1 << 16], rightBlock[1 << 16];
    while (left && right) {
        left.read(leftBlock, sizeof leftBlock);
        right.read(rightBlock, sizeof rightBlock);
        if (left.gcount() != right.gcount() ||
            std::memcmp(leftBlock, rightBlock, static_cast<size_t>(left.gcount())) != 0)
            return false;
    }
    return !left && !right;
}

struct Row {
    std::vector<double> wall, cpu, rss, read, order, edit, write;
};

bench::Phases readPhases(const std::string& path) {
    bench::Phases p;
    std::ifstream(path) >> p.readMs >> p.orderMs >> p.editMs >> p.writeMs;
    return p;
}

void printRow(const char* name, const Row& row, bool phases) {
    std::printf("  %-9s %8.1f %8.1f %9.1f", name, bench::median(row.wall), bench::median(row.cpu),
                *std::max_element(row.rss.begin(), row.rss.end()));
    if (phases)
        std::printf(" %8.1f %8.1f %8.1f %8.1f", bench::median(row.read), bench::median(row.order),
                    bench::median(row.edit), bench::median(row.write));
    std::printf("\n");
}

// Each candidate once with its text kept, checked against the first's; then `runs` rounds in
// which every candidate and jq run once each, in turn.
bool compare(const std::string& self, const std::string& dir, const char* layout, int runs) {
    const std::string path = dir + "/" + layout + ".json";
    const std::string err = dir + "/stderr";
    bool allSame = true;
    const std::string reference = dir + "/" + kCandidates[0].name + ".out";
    for (const auto& c : kCandidates) {
        const std::string out = dir + "/" + c.name + ".out";
        if (!bench::runChild({self, "--worker", c.name, layout, path}, out, err).ok) {
            std::printf("!!! %s failed on the %s rule\n", c.name, layout);
            return false;
        }
        if (!sameFiles(out, reference)) {
            std::printf("!!! MISMATCH: %s's %s rule differs from %s's\n", c.name, layout,
                        kCandidates[0].name);
            allSame = false;
        }
    }
    std::map<std::string, Row> rows;
    for (int round = 0; round < runs; ++round) {
        for (const auto& c : kCandidates) {
            const auto run =
                bench::runChild({self, "--worker", c.name, layout, path}, "/dev/null", err);
            if (!run.ok) return false;
            const auto phases = readPhases(err);
            Row& row = rows[c.name];
            row.wall.push_back(run.wallMs);
            row.cpu.push_back(run.cpuMs);
            row.rss.push_back(run.peakRssMiB);
            row.read.push_back(phases.readMs);
            row.order.push_back(phases.orderMs);
            row.edit.push_back(phases.editMs);
            row.write.push_back(phases.writeMs);
        }
        const auto jq = bench::runChild({"jq", "-c", "-S", ".", path}, "/dev/null", err);
        if (!jq.ok) return false;
        Row& row = rows["jq"];
        row.wall.push_back(jq.wallMs);
        row.cpu.push_back(jq.cpuMs);
        row.rss.push_back(jq.peakRssMiB);
    }
    std::printf("%s answer, %.1f MB; texts %s\n", layout, std::filesystem::file_size(path) / 1e6,
                allSame ? "identical to the first candidate's" : "NOT ALL IDENTICAL");
    std::printf("  %-9s %8s %8s %9s %8s %8s %8s %8s\n", "tree", "wall ms", "cpu ms", "peak MiB",
                "read", "order", "edit", "write");
    for (const auto& c : kCandidates) printRow(c.name, rows[c.name], true);
    printRow("jq -c -S", rows["jq"], false);
    return allSame;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 5 && std::strcmp(argv[1], "--worker") == 0)
        return worker(argv[2], argv[3], argv[4]);
    if (argc == 4 && std::strcmp(argv[1], "--generate") == 0) return generate(argv[2], argv[3]);
#ifdef TARN_BENCH_RAPIDJSON
    if (argc == 2 && std::strcmp(argv[1], "--differences") == 0) return bench::printDifferences();
#endif
    int runs = 7;
    std::string addresses = "short";
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--long-addresses") == 0)
            addresses = "long";
        else
            runs = std::max(1, std::atoi(argv[i]));
    }

    char pattern[] = "/tmp/bench-json-tree-XXXXXX";
    if (mkdtemp(pattern) == nullptr) return fail("mkdtemp failed");
    const std::string dir = pattern;
    const std::string self = std::filesystem::read_symlink("/proc/self/exe");
    // A child writes the answers, so that this process never grows to a rule's size.
    if (!bench::runChild({self, "--generate", dir, addresses}, "/dev/null", dir + "/stderr").ok)
        return fail("cannot generate the answers");

    std::printf(
        "median of %d runs each, in turns; peak RSS the highest of them; read, order, "
        "edit, write: median CPU ms inside the child; %s addresses\n",
        runs, addresses.c_str());
    for (const auto& c : kCandidates) std::printf("  %-9s %s\n", c.name, c.what);
    bool ok = true;
    for (const char* layout : kLayouts) ok = compare(self, dir, layout, runs) && ok;
    std::filesystem::remove_all(dir);
    return ok ? 0 : 1;
}
