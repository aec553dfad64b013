// SPDX-License-Identifier: Apache-2.0
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "cli/options.h"
#include "config_test_files.h"

namespace {

// The status stays -1 if the fork fails or the child is ended by a signal, a value that no normal
// exit can produce.
struct Outcome {
    int status = -1;
    std::string out, err;
};

// A file that cannot be opened reads as empty text, not as an error.
std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Runs the built program with the given argv[0] and arguments; standard input is empty.
Outcome runProgram(const ScratchDir& dir, const std::string& argv0,
                   const std::vector<std::string>& args) {
    // Both names are the same for every run in one directory; O_TRUNC in the child keeps a longer
    // earlier output from showing through.
    const std::string outPath = dir.path("stdout");
    const std::string errPath = dir.path("stderr");
    // The array holds bare pointers into the caller's strings, which must stay alive and unchanged
    // until execv. It is built before the fork, so the child only opens, redirects and executes.
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(argv0.c_str()));
    for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);

    const pid_t child = ::fork();
    // The child must leave through execv or _exit; returning would run the rest of the test suite
    // a second time. 125 marks a failed open and 126 a failed execv, both apart from the 0, 1 and
    // 2 that the tests expect.
    if (child == 0) {
        const int in = ::open("/dev/null", O_RDONLY);
        const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (in < 0 || out < 0 || err < 0) ::_exit(125);
        ::dup2(in, 0), ::dup2(out, 1), ::dup2(err, 2);
        ::execv(TARN_BINARY, argv.data());
        ::_exit(126);
    }
    Outcome outcome;
    int raw = 0;
    if (child > 0 && ::waitpid(child, &raw, 0) == child && WIFEXITED(raw)) {
        outcome.status = WEXITSTATUS(raw);
    }
    // Reading has to wait until the child has been reaped, or the output could be incomplete.
    outcome.out = slurp(outPath);
    outcome.err = slurp(errPath);
    return outcome;
}

TEST(TarnBinary, ExitStatusAndStandardErrorForEachWayOut) {
    const ScratchDir dir;
    const std::string argv0 = "tarn block (renamed)";
    const std::string listing = tarn::cli::usageListing(argv0);
    const std::string missing = dir.path("absent.ini");
    const std::string open = dir.write("open.ini", "[tarn]\n", 0644);
    const std::string noTarn = dir.write("no-tarn.ini", "[TARN]\nhost=h\n", 0600);
    const std::vector<std::string> valid = {"--id", "0x1F", "-action", "add", "--email", "a@b.c"};
    // Puts a row's own options ahead of a complete valid set, so that the row fails on the
    // conflict or the configuration file and not on a missing option.
    const auto with = [&](std::vector<std::string> head) {
        head.insert(head.end(), valid.begin(), valid.end());
        return head;
    };
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string err;
    };
    // The rows also fix which complaint wins. "--foo" comes before "-h", so the undefined flag is
    // reported with status 2. "positional" ends the options, so the --config after it is not seen.
    // An id of -3 passes, while "Add" fails because case matters. Empty --email and --ip values
    // count as not given.
    const Case cases[] = {
        {{}, 1, "--config обязателен\n"},
        {{"--help"}, 0, listing},
        {{"-h", "--undefined"}, 0, listing},
        {{"--config", "c", "--help=0"}, 0, listing},
        {{"--id=08"}, 2, "invalid value \"08\" for flag -id: parse error\n" + listing},
        {{"--config"}, 2, "flag needs an argument: -config\n" + listing},
        {{"--foo", "-h"}, 2, "flag provided but not defined: -foo\n" + listing},
        {{"---"}, 2, "bad flag syntax: ---\n" + listing},
        {{"--insecure=on"},
         2,
         "invalid boolean value \"on\" for -insecure: parse error\n" + listing},
        {{"positional", "--config", "c"}, 1, "--config обязателен\n"},
        {{"--config", "c"}, 1, "--id обязателен\n"},
        {{"--config", "c", "--id", "-3", "--action", "Add"},
         1,
         "--action должен быть add или delete\n"},
        {{"--config", "c", "--id", "1", "--action", "delete", "--email=", "--ip", ""},
         1,
         "нужно указать ровно один из --email / --ip\n"},
        {with({"--config", "c", "--cacert", "ca.pem", "--insecure"}), 1,
         "--cacert и --insecure взаимоисключающие\n"},
        {with({"--config", missing}), 1, "конфиг: файл конфигурации не найден: " + missing + "\n"},
        {with({"--config", open}), 1,
         "конфиг: небезопасные права на файле " + open + " (0644). Ожидается 600 (chmod 600 " +
             open + ")\n"},
        {with({"--config", noTarn}), 1, "конфиг: в конфиге отсутствует секция [tarn]\n"},
    };
    for (const auto& c : cases) {
        const Outcome outcome = runProgram(dir, argv0, c.args);
        SCOPED_TRACE(::testing::PrintToString(c.args));
        EXPECT_EQ(outcome.status, c.status);
        EXPECT_EQ(outcome.err, c.err);
        EXPECT_EQ(outcome.out, "");
    }
}

TEST(TarnBinary, ListingNamesTheProgramExactlyAsInvoked) {
    const ScratchDir dir;
    for (const std::string argv0 : {"", "/usr/local/bin/tarn-block", "./t b\tc", "при"}) {
        const Outcome outcome = runProgram(dir, argv0, {"-help"});
        EXPECT_EQ(outcome.status, 0);
        // Without a line feed, find returns npos, adding 1 wraps to 0, and the empty substring
        // fails the comparison.
        EXPECT_EQ(outcome.err.substr(0, outcome.err.find('\n') + 1), "Usage of " + argv0 + ":\n");
        EXPECT_EQ(outcome.err, tarn::cli::usageListing(argv0));
    }
}

}  // namespace
