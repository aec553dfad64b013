// SPDX-License-Identifier: Apache-2.0
// The lock that makes runs on one machine wait for each other: which folder may hold it, the
// file's name, and that it is held.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "rulecmd/rule_lock.h"
#include "scratch_folders.h"

namespace {

namespace fs = std::filesystem;
using tarn::FileDescriptor;
using tarn::rulecmd::holdLock;
using tarn::rulecmd::lockFileName;
using tarn::rulecmd::openLockFolder;
using tarn::rulecmd::openSharedLockFolder;

class RulecmdRuleLock : public tarn::testing::ScratchFolders {
  protected:
    // The folder the open descriptor names.
    static std::string pathOf(const FileDescriptor& fd) {
        // On Linux this link gives the path of the open folder, so the test sees which folder was
        // really opened and not just which one was asked for.
        return fs::read_symlink("/proc/self/fd/" + std::to_string(fd.get())).string();
    }

    // The user that openLockFolder is told to treat as the owner. Passing me_ + 1 imitates a
    // foreign folder without needing a second account.
    const uid_t me_ = ::geteuid();
};

TEST_F(RulecmdRuleLock, RuntimeFolderIsUsedOnlyWhenPrivate) {
    const auto runtime = folder("runtime", 0700);
    auto chosen = openLockFolder(runtime.c_str(), root_.string(), me_);
    ASSERT_TRUE(chosen) << chosen.error().message;
    EXPECT_EQ(pathOf(*chosen), runtime);

    // Open to others, missing, unset or empty: the folder under the temporary root instead.
    const auto open = folder("open", 0750);
    const auto fallback = (root_ / ("tarn-rule-" + std::to_string(me_))).string();
    // The four values lead to the same folder. The first call has to create it and the later three
    // have to accept the one already there.
    for (const char* dir :
         {open.c_str(), "/nonexistent/run", "", static_cast<const char*>(nullptr)}) {
        auto other = openLockFolder(dir, root_.string(), me_);
        ASSERT_TRUE(other) << other.error().message;
        EXPECT_EQ(pathOf(*other), fallback);
    }
    struct stat made {};
    ASSERT_EQ(::stat(fallback.c_str(), &made), 0);
    // The mask drops the file type bits and keeps the permission bits, including setuid, setgid
    // and sticky.
    EXPECT_EQ(made.st_mode & 07777, 0700u);
}

TEST_F(RulecmdRuleLock, FolderUnderTheTemporaryRootIsRefusedUnlessPrivate) {
    const std::string name = "tarn-rule-" + std::to_string(me_);
    const std::string path = (root_ / name).string();

    // Made in advance with open permissions, so the call meets an existing folder. It must refuse
    // it and not quietly tighten its mode.
    folder(name, 0777);
    auto shared = openLockFolder(nullptr, root_.string(), me_);
    ASSERT_FALSE(shared);
    EXPECT_EQ(shared.error().message,
              "папка " + path + " открыта другим пользователям (права 0777)");

    // Another user's folder, as seen from this one.
    ASSERT_EQ(::chmod(path.c_str(), 0700), 0);
    // The name is built from the uid passed in, so this call creates a new folder, which belongs
    // to the real user. The owner check then fails and reports the real uid, me_.
    auto foreign = openLockFolder(nullptr, root_.string(), me_ + 1);
    ASSERT_FALSE(foreign);
    EXPECT_EQ(foreign.error().message,
              "папка " + root_.string() + "/tarn-rule-" + std::to_string(me_ + 1) +
                  " принадлежит другому пользователю (uid " + std::to_string(me_) + ")");
    // The refused call leaves its folder behind, so it is removed here.
    fs::remove(root_ / ("tarn-rule-" + std::to_string(me_ + 1)));

    // A link planted in its place is not followed, even to a private folder.
    fs::remove(path);
    // The target is private and has the right owner, so the link itself is the only possible
    // reason for the refusal.
    fs::create_directory_symlink(folder("elsewhere", 0700), path);
    auto linked = openLockFolder(nullptr, root_.string(), me_);
    ASSERT_FALSE(linked);
    EXPECT_EQ(linked.error().message, "open " + path + ": not a directory");
}

// Letters, digits, dots and the dash before a negative id stay, while colons, slashes and brackets
// each become an underscore. "[::1]:443" therefore starts with three underscores and has two
// before the port. Without slashes a host cannot lead out of the lock folder, and the cut at 128
// bytes keeps the name within common file name limits.
TEST(RulecmdRuleLockName, KeepsOnlySafeBytesOfTheHost) {
    EXPECT_EQ(lockFileName("gw.example.com:8443", 12), "rule-gw.example.com_8443-12.lock");
    EXPECT_EQ(lockFileName("../../etc/x", -3), "rule-.._.._etc_x--3.lock");
    EXPECT_EQ(lockFileName("[::1]:443", 1), "rule-___1__443-1.lock");
    EXPECT_EQ(lockFileName(std::string(300, 'h'), 1), "rule-" + std::string(128, 'h') + "-1.lock");
}

TEST_F(RulecmdRuleLock, SecondHolderWaitsUntilTheFirstLetsGo) {
    const auto place = folder("locks", 0700);
    FileDescriptor dir(::open(place.c_str(), O_RDONLY | O_DIRECTORY));
    std::optional<FileDescriptor> first;
    {
        auto held = holdLock(dir.get(), "rule-a-1.lock", [] { FAIL() << "nobody holds it yet"; });
        ASSERT_TRUE(held) << held.error().message;
        first.emplace(std::move(*held));
    }
    struct stat file {};
    ASSERT_EQ(::stat((place + "/rule-a-1.lock").c_str(), &file), 0);
    // Open to the folder's group, so that administrators who share a lock folder take turns.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    EXPECT_EQ(file.st_mode & 07777, 0660u & ~mask);

    // Another rule's lock is free meanwhile.
    auto otherRule = holdLock(dir.get(), "rule-a-2.lock", [] { FAIL() << "another rule waits"; });
    EXPECT_TRUE(otherRule);

    std::atomic<bool> waiting = false, holding = false;
    std::thread second([&] {
        auto held = holdLock(dir.get(), "rule-a-1.lock", [&] { waiting = true; });
        holding = held.has_value();
    });
    for (int n = 0; n < 500 && !waiting; ++n)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(waiting);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(holding);
    first.reset();
    second.join();
    EXPECT_TRUE(holding);
}

// A folder that a group of administrators shares: theirs or root's, writable by its group but
// not by everyone, and reached without a link anywhere on the way.
TEST_F(RulecmdRuleLock, SharedFolderIsCheckedAlongItsWholePath) {
    const auto group = folder("group", 02770);
    const auto mine = folder("mine", 0755);
    const auto everyone = folder("everyone", 01777);
    const auto others = folder("others", 0770);
    ASSERT_EQ(::chown(others.c_str(), me_ + 4242, 0), 0);
    fs::create_directory_symlink(group, root_ / "link");
    fs::create_directory(root_ / "link-parent");
    fs::create_directory_symlink(root_, root_ / "link-parent" / "up");
    struct Case {
        const char* what;
        std::string path;
        std::string refusal;  // empty: accepted
    } cases[] = {
        {"group-writable", group, ""},
        {"with dots and doubled slashes", root_.string() + "/./" + "/group/", ""},
        {"the user's own", mine, ""},
        {"writable by everyone", everyone,
         "папка " + everyone + " открыта на запись всем (права 01777)"},
        {"another user's", others,
         "папка " + others + " принадлежит другому пользователю (uid " +
             std::to_string(me_ + 4242) + ")"},
        {"a link as the last part", (root_ / "link").string(),
         "в пути lock_dir есть ссылка: " + (root_ / "link").string()},
        {"a link on the way", (root_ / "link-parent" / "up" / "group").string(),
         "в пути lock_dir есть ссылка: " + (root_ / "link-parent" / "up").string()},
        {"relative", "locks", "lock_dir должен быть абсолютным путём: locks"},
        {"missing", (root_ / "absent").string(),
         "open " + (root_ / "absent").string() + ": no such file or directory"},
    };
    for (const auto& c : cases) {
        const auto opened = openSharedLockFolder(c.path, me_);
        EXPECT_EQ(opened ? "" : opened.error().message, c.refusal) << c.what;
    }
}

}  // namespace
