// SPDX-License-Identifier: Apache-2.0
#include "config/config_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <optional>

#include "config/config.h"
#include "config/config_status.h"
#include "config_test_files.h"

namespace {

using tarn::config::checkConfigStatus;
using tarn::config::kMaxConfigBytes;
using tarn::config::loadConfig;
using tarn::config::openConfigFile;

// Checks which files are accepted as configuration, judged by permission bits, kind and size,
// using real files, links, FIFOs, sockets and devices in a scratch directory. Permissions come
// first, so a file with several faults is reported for its mode. The message helpers build the
// exact expected texts, and statusOf supplies the status that checkConfigStatus judges. Loads that
// might block or never end go through loadErrorWithin, which runs them in a child process.
const std::string kGoodConfig = "[tarn]\nhost=gw\nauth_type=local\n[local]\nusername=u\n";

std::string unsafeMessage(const std::string& path, const std::string& bits) {
    return "небезопасные права на файле " + path + " (" + bits + "). Ожидается 600 (chmod 600 " +
           path + ")";
}

std::string notRegularMessage(const std::string& path) {
    return "файл конфигурации не является обычным файлом: " + path;
}

std::string tooLargeMessage(const std::string& path) {
    return "файл конфигурации больше 16 МиБ: " + path;
}

// Follows symbolic links, as stat does. It aborts on failure because a gtest ASSERT cannot be used
// in a function that returns a value.
struct stat statusOf(const std::string& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) std::abort();
    return status;
}

// The message of loadConfig(path), taken in a child process: a load that blocks (a FIFO opened
// for blocking reads, say) fails the test after a few seconds instead of hanging the suite.
// Nothing when the child did not finish in time or the load succeeded.
std::optional<std::string> loadErrorWithin(const std::string& path, int seconds = 10) {
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0) return std::nullopt;
    const pid_t child = ::fork();
    if (child < 0) return std::nullopt;
    if (child == 0) {
        ::close(pipeEnds[0]);
        const auto loaded = loadConfig(path);
        const std::string message = loaded ? "" : loaded.error().message;
        // The exit status is 0 only if an error message was written whole. A successful load or a
        // short write gives 1, which the parent turns into nothing. _exit leaves out the exit
        // handlers and buffered output the child inherited from the test process.
        const bool written = ::write(pipeEnds[1], message.data(), message.size()) ==
                             static_cast<ssize_t>(message.size());
        ::_exit(loaded || !written ? 1 : 0);
    }
    ::close(pipeEnds[1]);
    // The parent has closed its own write end, so the stream ends when the child exits; otherwise
    // read would never return 0.
    pollfd ready{pipeEnds[0], POLLIN, 0};
    std::string message;
    bool finished = false;
    // The time limit starts anew with each wait. A timeout gives 0 and an error -1, and both leave
    // finished false.
    while (::poll(&ready, 1, seconds * 1000) == 1) {
        char buffer[4096];
        const ssize_t got = ::read(pipeEnds[0], buffer, sizeof buffer);
        finished = got <= 0;
        if (finished) break;
        message.append(buffer, static_cast<size_t>(got));
    }
    ::close(pipeEnds[0]);
    // The kill must come before waitpid, which would otherwise wait without limit for a child
    // stuck in its load.
    if (!finished) ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!finished || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
    return message;
}

TEST(CheckConfigStatus, RefusesGroupOrOtherBitsShowingTheOctalMode) {
    const ScratchDir dir;
    struct Case {
        mode_t mode;
        std::string shown;
    };
    // The mode is shown as a 0 followed by its octal digits without padding, so 0044 gives 044 and
    // 0001 gives 01. Only the nine permission bits are shown: 04644 loses its set-user-ID bit and
    // reads 0644.
    const Case cases[] = {
        {0644, "0644"}, {0044, "044"}, {0604, "0604"},  {0610, "0610"},
        {0777, "0777"}, {0001, "01"},  {04644, "0644"},
    };
    for (const auto& c : cases) {
        const std::string path = dir.write("conf", kGoodConfig, c.mode);
        const auto checked = checkConfigStatus(path, statusOf(path));
        ASSERT_FALSE(checked.has_value()) << c.shown;
        EXPECT_EQ(checked.error().message, unsafeMessage(path, c.shown));
    }
}

TEST(CheckConfigStatus, OwnerBitsAreNotExamined) {
    const ScratchDir dir;
    // Only the bits under the mask 077 count. 0000 and 0200 pass although they give the owner no
    // read permission, and 04600 passes because 04600 & 077 is 0.
    for (mode_t mode : {0600, 0400, 0700, 0000, 0200, 04600}) {
        const std::string path = dir.write("conf", kGoodConfig, mode);
        EXPECT_TRUE(checkConfigStatus(path, statusOf(path)).has_value()) << std::oct << mode;
    }
}

TEST(OpenConfigFile, FollowsSymbolicLinksAndReportsMissingPaths) {
    const ScratchDir dir;
    const std::string safe = dir.write("safe", kGoodConfig, 0600);
    const std::string open = dir.write("open", kGoodConfig, 0644);
    const std::string toSafe = dir.path("to-safe");
    const std::string toOpen = dir.path("to-open");
    const std::string dangling = dir.path("dangling");
    std::filesystem::create_symlink(safe, toSafe);
    std::filesystem::create_symlink(open, toOpen);
    std::filesystem::create_symlink(dir.path("nowhere"), dangling);

    EXPECT_TRUE(openConfigFile(toSafe).has_value());
    // The bits are those of the target, but the message names the link, the path the caller gave.
    EXPECT_EQ(openConfigFile(toOpen).error().message, unsafeMessage(toOpen, "0644"));
    // A path below a regular file fails with ENOTDIR and the others with ENOENT; both are reported
    // as not found, and the empty path leaves nothing after the colon.
    for (const std::string& missing : {dangling, dir.path("absent"), dir.path("absent/x"),
                                       safe + "/below-a-file", std::string()}) {
        EXPECT_EQ(openConfigFile(missing).error().message,
                  "файл конфигурации не найден: " + missing);
    }
}

TEST(OpenConfigFile, LeavesTheDescriptorForBlockingReads) {
    const ScratchDir dir;
    const auto file = openConfigFile(dir.write("conf", kGoodConfig));
    ASSERT_TRUE(file.has_value()) << file.error().message;
    const int flags = ::fcntl(file->get(), F_GETFL);
    EXPECT_EQ(flags & O_NONBLOCK, 0);
    // Close-on-exec is a flag of the descriptor and not of the open file, so it needs F_GETFD
    // where the line above uses F_GETFL.
    EXPECT_NE(::fcntl(file->get(), F_GETFD) & FD_CLOEXEC, 0);
}

TEST(LoadConfig, ChecksPermissionsBeforeReading) {
    const ScratchDir dir;
    // 70000 bytes without a line feed also exceed the limit of 65536 bytes for a line. Getting the
    // permission message shows that the contents were not reached.
    const std::string path = dir.write("conf", std::string(70000, 'x'), 0640);
    EXPECT_EQ(loadConfig(path).error().message, unsafeMessage(path, "0640"));
    EXPECT_EQ(loadConfig(dir.path("absent")).error().message,
              "файл конфигурации не найден: " + dir.path("absent"));
}

TEST(LoadConfig, RefusesWhatIsNotARegularFileWithoutBlocking) {
    const ScratchDir dir;
    const std::string fifo = dir.path("fifo");
    // Mode 0600 passes the permission check, which leaves the file's kind as the only ground for
    // refusal.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(loadErrorWithin(fifo), notRegularMessage(fifo));

    // A socket cannot be opened at all; its status still tells what it is.
    const std::string socketPath = dir.path("s");
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // Strictly less, because the copy below takes the terminating NUL as well.
    ASSERT_LT(socketPath.size(), sizeof address.sun_path);
    std::memcpy(address.sun_path, socketPath.c_str(), socketPath.size() + 1);
    // bind creates the socket's node with a mode shaped by the umask, hence the chmod to 0600 that
    // follows.
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::chmod(socketPath.c_str(), 0600);
    EXPECT_EQ(loadConfig(socketPath).error().message, notRegularMessage(socketPath));
    ::close(fd);

    // The system's /dev/zero may be read by anyone, which the permission test refuses first.
    EXPECT_EQ(loadErrorWithin("/dev/zero"), unsafeMessage("/dev/zero", "0666"));
}

TEST(LoadConfig, RefusesAnOwnerOnlyDeviceThatNeverEnds) {
    const ScratchDir dir;
    const std::string zero = dir.path("zero");
    // Major 1, minor 5 is the zero device on Linux. With an owner-only mode it gets past the
    // permission check that stops /dev/zero, so its kind must be what refuses it.
    if (::mknod(zero.c_str(), S_IFCHR | 0600, makedev(1, 5)) != 0) {
        GTEST_SKIP() << "making a device node needs privileges: " << std::strerror(errno);
    }
    EXPECT_EQ(loadErrorWithin(zero), notRegularMessage(zero));
}

TEST(LoadConfig, RefusesAFileLargerThanTheBound) {
    const ScratchDir dir;
    // Line feeds only: a file at the bound reads as a configuration without sections.
    const std::string atBound = dir.write("at-bound", std::string(kMaxConfigBytes, '\n'));
    EXPECT_EQ(loadConfig(atBound).error().message, "в конфиге отсутствует секция [tarn]");

    // A sparse file: its size is what counts, without writing its bytes.
    const std::string over = dir.write("over", kGoodConfig);
    // The bound is inclusive: kMaxConfigBytes bytes were read and parsed above, and one byte more
    // is refused.
    ASSERT_EQ(::truncate(over.c_str(), static_cast<off_t>(kMaxConfigBytes) + 1), 0);
    EXPECT_EQ(loadConfig(over).error().message, tooLargeMessage(over));
}

TEST(LoadConfig, DirectoryFailsAtReadingWithTheSystemError) {
    const ScratchDir dir;
    const std::string directory = dir.path("d");
    std::filesystem::create_directory(directory);
    ::chmod(directory.c_str(), 0700);
    // A directory is not turned away as a non-regular file: it can be opened for reading, and the
    // error comes from the first read.
    EXPECT_EQ(loadConfig(directory).error().message, "read " + directory + ": is a directory");
}

}  // namespace
