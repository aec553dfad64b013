// SPDX-License-Identifier: Apache-2.0
// The files a run reads before it connects: the feed of `apply` and the backup of `restore`.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "json/json.h"
#include "rulecmd/input_files.h"

namespace {

namespace fs = std::filesystem;

// Writes small files into a temporary directory and checks what readBackup() and readFeedInput()
// make of them. Each test gets its own directory, made in SetUp() and removed with its contents in
// TearDown(), so fixed file names do not clash. Besides good content, the tests cover malformed
// content, a missing file, a file over the size bound, and paths that are not regular files. Error
// texts are compared whole, since they are what tells the user which input was refused.
class RulecmdInputFiles : public testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "input-files-XXXXXX").string();
        // mkdtemp() replaces the X characters in the buffer it is given, so the pattern must be a
        // writable string, and it holds the real path only after this call.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
    }
    void TearDown() override { fs::remove_all(root_); }

    // Binary mode keeps line breaks as written. The stream is a temporary that closes at the end
    // of its statement, so the content is complete before the path is returned.
    std::string file(const std::string& name, const std::string& text) {
        const auto path = (root_ / name).string();
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    fs::path root_;
};

TEST_F(RulecmdInputFiles, BackupMustBeOneObject) {
    // 9007199254740993 is 2^53 + 1, which a double cannot hold. Getting it back unchanged shows
    // that large integers are not passed through floating point.
    const auto good = tarn::rulecmd::readBackup(
        file("good.json", "{\"id\":7,\"big\":9007199254740993,\"x\":[1.5]}\n"));
    ASSERT_TRUE(good) << good.error().message;
    EXPECT_EQ(tarn::json::write(good->root()), "{\"big\":9007199254740993,\"id\":7,\"x\":[1.5]}");

    // The table separates broken JSON, reported with a byte offset, from valid JSON that is not an
    // object. In the first case the second object begins at offset 3, after two braces and a line
    // break.
    struct Case {
        const char* name;
        std::string text;
        std::string message;
    } cases[] = {
        {"two.json", "{}\n{}\n", "резервная копия: JSON: неожиданный символ \"{\" (смещение 3)"},
        {"list.json", "[{}]", "резервная копия: ожидался один JSON-объект, вывод show --json"},
        {"null.json", "null", "резервная копия: ожидался один JSON-объект, вывод show --json"},
        {"empty.json", "", "резервная копия: JSON: неожиданный конец данных"},
        {"text.json", "id: 7", "резервная копия: JSON: неожиданный символ \"i\" (смещение 0)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto backup = tarn::rulecmd::readBackup(file(c.name, c.text));
        ASSERT_FALSE(backup);
        EXPECT_EQ(backup.error().message, c.message);
    }
    const auto missing = (root_ / "missing.json").string();
    const auto absent = tarn::rulecmd::readBackup(missing);
    ASSERT_FALSE(absent);
    EXPECT_EQ(absent.error().message, "не удалось прочитать --file " + missing + ": open " +
                                          missing + ": no such file or directory");
}

TEST_F(RulecmdInputFiles, FeedFileIsReadWithinItsBound) {
    const auto feed = tarn::rulecmd::readFeedInput(file("feed.txt", "a@b\r\n# note\n10.0.0.0/8\n"));
    ASSERT_TRUE(feed) << feed.error().message;
    EXPECT_EQ(feed->addresses.size(), 2u);

    const auto huge = (root_ / "huge.txt").string();
    // The file is created empty and then extended to one byte over the bound, so the test need not
    // build that much text in memory.
    fs::resize_file(file("huge.txt", ""), tarn::rulecmd::kMaxFeedBytes + 1);
    const auto refused = tarn::rulecmd::readFeedInput(huge);
    ASSERT_FALSE(refused);
    // Compared with feedTooLarge() rather than with literal text, so the wording can change in one
    // place.
    EXPECT_EQ(refused.error().message, tarn::rulecmd::feedTooLarge().message);

    const auto missing = (root_ / "missing.txt").string();
    const auto absent = tarn::rulecmd::readFeedInput(missing);
    ASSERT_FALSE(absent);
    EXPECT_EQ(absent.error().message, "не удалось прочитать --file " + missing + ": open " +
                                          missing + ": no such file or directory");
}

// Read as no data, a FIFO nobody writes to would make an empty feed and a run that changes
// nothing, and /dev/null the same.
TEST_F(RulecmdInputFiles, FeedAndBackupAreNeitherDevicesNorFifosWithoutAWriter) {
    const auto fifo = (root_ / "fifo").string();
    // A blocking open of a FIFO for reading waits for a writer, and none comes here. A reader that
    // opened it that way would hang this test instead of failing it.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Both paths go through both readers, which must refuse them with the same message apart from
    // the path.
    for (const auto& path : {fifo, std::string("/dev/null")}) {
        SCOPED_TRACE(path);
        const std::string message = "не удалось прочитать --file " + path +
                                    ": не обычный файл и не канал с пишущим процессом";
        const auto feed = tarn::rulecmd::readFeedInput(path);
        ASSERT_FALSE(feed);
        EXPECT_EQ(feed.error().message, message);
        const auto backup = tarn::rulecmd::readBackup(path);
        ASSERT_FALSE(backup);
        EXPECT_EQ(backup.error().message, message);
    }
}

}  // namespace
