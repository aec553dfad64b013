/*
 * Covers the check of a configuration file's mode, first on its own and then as the first step of
 * loadConfig. The tests create files, links, a directory and a socket in a scratch directory, set
 * their modes with chmod, and compare the complete error messages. The loadConfig tests use paths
 * that would fail later as well, so the message reveals how far the load got.
 */
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>

#include "config/config.h"
#include "config/permissions.h"
#include "config_test_files.h"

namespace {

using tarn::config::checkConfigPermissions;
using tarn::config::loadConfig;

// Complete settings, so that nothing but the mode can be the cause of a refusal.
const std::string kGoodConfig = "[tarn]\nhost=gw\nauth_type=local\n[local]\nusername=u\n";

// The mode is passed as text because its printed width varies from case to case.
std::string unsafeMessage(const std::string& path, const std::string& bits) {
    return "небезопасные права на файле " + path + " (" + bits + "). Ожидается 600 (chmod 600 " +
           path + ")";
}

TEST(CheckConfigPermissions, RefusesGroupOrOtherBitsShowingTheOctalMode) {
    const ScratchDir dir;
    struct Case {
        mode_t mode;
        std::string shown;
    };
    // The mode is shown as a leading zero and the octal digits of the nine permission bits,
    // without padding: 0044 gives "044" and 0001 gives "01". Higher bits are left out, so 04644
    // reads "0644".
    const Case cases[] = {
        {0644, "0644"}, {0044, "044"}, {0604, "0604"},  {0610, "0610"},
        {0777, "0777"}, {0001, "01"},  {04644, "0644"},
    };
    for (const auto& c : cases) {
        const std::string path = dir.write("conf", kGoodConfig, c.mode);
        const auto checked = checkConfigPermissions(path);
        ASSERT_FALSE(checked.has_value()) << c.shown;
        EXPECT_EQ(checked.error().message, unsafeMessage(path, c.shown));
    }
}

TEST(CheckConfigPermissions, OwnerBitsAreNotExamined) {
    const ScratchDir dir;
    // Even 0000 passes, as the check looks at the file's status and does not need to open it.
    for (mode_t mode : {0600, 0400, 0700, 0000, 0200, 04600}) {
        // After a mode without owner write, an ordinary user cannot open the file for writing
        // again. That does no harm here: the content is the same in every round, and chmod needs
        // only ownership.
        const std::string path = dir.write("conf", kGoodConfig, mode);
        EXPECT_TRUE(checkConfigPermissions(path).has_value()) << std::oct << mode;
    }
}

TEST(CheckConfigPermissions, FollowsSymbolicLinksAndReportsMissingPaths) {
    const ScratchDir dir;
    const std::string safe = dir.write("safe", kGoodConfig, 0600);
    const std::string open = dir.write("open", kGoodConfig, 0644);
    const std::string toSafe = dir.path("to-safe");
    const std::string toOpen = dir.path("to-open");
    const std::string dangling = dir.path("dangling");
    std::filesystem::create_symlink(safe, toSafe);
    std::filesystem::create_symlink(open, toOpen);
    std::filesystem::create_symlink(dir.path("nowhere"), dangling);

    EXPECT_TRUE(checkConfigPermissions(toSafe).has_value());
    // The target's mode decides, but the message names the link, the path the caller gave.
    EXPECT_EQ(checkConfigPermissions(toOpen).error().message, unsafeMessage(toOpen, "0644"));
    // A dangling link, an absent file, a path below an absent directory, a path below a regular
    // file and an empty path all count as not found.
    for (const std::string& missing : {dangling, dir.path("absent"), dir.path("absent/x"),
                                       safe + "/below-a-file", std::string()}) {
        EXPECT_EQ(checkConfigPermissions(missing).error().message,
                  "файл конфигурации не найден: " + missing);
    }
}

TEST(LoadConfig, ChecksPermissionsBeforeOpening) {
    const ScratchDir dir;
    // A single line of 70000 bytes is over the line limit, so reading it would give a different
    // error. Getting the mode message proves that the check ran first.
    const std::string path = dir.write("conf", std::string(70000, 'x'), 0640);
    EXPECT_EQ(loadConfig(path).error().message, unsafeMessage(path, "0640"));
    EXPECT_EQ(loadConfig(dir.path("absent")).error().message,
              "файл конфигурации не найден: " + dir.path("absent"));
}

TEST(LoadConfig, OperatingSystemErrorsNameTheOperationAndPath) {
    const ScratchDir dir;
    const std::string directory = dir.path("d");
    std::filesystem::create_directory(directory);
    ::chmod(directory.c_str(), 0700);
    // Opening a directory for reading succeeds on Linux and only the read fails, hence "read" in
    // the message. The chmod to 0700 above gets it past the permission check.
    EXPECT_EQ(loadConfig(directory).error().message, "read " + directory + ": is a directory");

    // A socket has a status but cannot be opened as a file.
    const std::string socketPath = dir.path("s");
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The strict comparison leaves room for the terminating NUL, which the copy below includes
    // through size() + 1.
    ASSERT_LT(socketPath.size(), sizeof address.sun_path);
    std::memcpy(address.sun_path, socketPath.c_str(), socketPath.size() + 1);
    // Binding creates the socket's entry in the file system. Its mode depends on the umask, so it
    // is set to 0600 afterwards to pass the permission check.
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::chmod(socketPath.c_str(), 0600);
    EXPECT_EQ(loadConfig(socketPath).error().message,
              "open " + socketPath + ": no such device or address");
    ::close(fd);
}

}  // namespace
