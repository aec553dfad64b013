// SPDX-License-Identifier: Apache-2.0
// Peak memory of json::read per value for the shapes that cost the most: the figures behind
// the reader's budget in json/json.h, to be measured again when the tree changes.
//
//     build/bench-json_memory [values per shape, default 2000000]

#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "json/json.h"

namespace {

std::string repeated(const std::string& element, size_t count) {
    std::string text = "[";
    for (size_t i = 0; i < count; ++i) {
        if (i > 0) text += ',';
        text += element;
    }
    return text + "]";
}

// Groups of `depth` members nested in one another, with an empty object at the bottom.
std::string nestedMembers(size_t groups, size_t depth) {
    std::string one;
    for (size_t d = 0; d < depth; ++d) one += "{\"\":";
    one += "{}";
    one.append(depth, '}');
    return repeated(one, groups);
}

std::string members(size_t count) {
    std::string text = "{";
    for (size_t i = 0; i < count; ++i) {
        if (i > 0) text += ',';
        text += '"';
        text += std::to_string(i);
        text += "\":0";
    }
    return text + "}";
}

// The field of /proc/self/status in KiB ("VmHWM:" is the peak resident set).
long statusKib(const char* field) {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind(field, 0) == 0) return std::stol(line.substr(std::strlen(field)));
    return -1;
}

struct Shape {
    const char* name;
    std::string (*text)(size_t values);
    size_t valuesPerElement;  // the text holds `values` rounded down to whole elements
};

const Shape kShapes[] = {
    {"[{},{},...]", [](size_t n) { return repeated("{}", n); }, 1},
    {"[[],[],...]", [](size_t n) { return repeated("[]", n); }, 1},
    {"[0,0,...]", [](size_t n) { return repeated("0", n); }, 1},
    {"[\"\",...]", [](size_t n) { return repeated("\"\"", n); }, 1},
    {"[\"abcdefghijklmnop\",...]", [](size_t n) { return repeated("\"abcdefghijklmnop\"", n); }, 1},
    {"{\"0\":0,\"1\":0,...}", [](size_t n) { return members(n); }, 1},
    {"[[[[[[[[[[0]]]]]]]]]],...",
     [](size_t n) { return repeated("[[[[[[[[[[0]]]]]]]]]]", n / 11); }, 11},
    {"[{\"\":{\"\":...}},...]", [](size_t n) { return nestedMembers(n / 11, 10); }, 11},
};

// Runs in a child of its own, which builds the text and gives the memory of its building
// back before it reads: the peak resident set that reading adds, per value.
int measure(const Shape& shape, size_t wanted) {
    std::string text = shape.text(wanted);
    const size_t textSize = text.size();
    const size_t values = wanted / shape.valuesPerElement * shape.valuesPerElement;
    malloc_trim(0);
    const long before = statusKib("VmRSS:");
    std::ofstream("/proc/self/clear_refs") << "5";  // the peak starts again from here
    // The document takes the text over: what reading adds is the tree alone.
    auto tree = tarn::json::read(std::move(text), {~size_t{0}, ~size_t{0}});
    if (!tree) {
        std::printf("%-24s %s\n", shape.name, tree.error().message.c_str());
        return 1;
    }
    const double added = (statusKib("VmHWM:") - before) * 1024.0;
    std::printf("%-24s %9zu values  %6.1f B/value  %5.1f B/input byte\n", shape.name, values,
                added / values, added / textSize);
    std::fflush(stdout);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const size_t wanted = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 2'000'000;
    int failed = 0;
    for (const Shape& shape : kShapes) {
        const pid_t child = fork();
        if (child == 0) _exit(measure(shape, wanted));
        int status = 0;
        if (child < 0 || waitpid(child, &status, 0) != child || status != 0) failed = 1;
    }
    return failed;
}
