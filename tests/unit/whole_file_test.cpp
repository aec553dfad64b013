// SPDX-License-Identifier: Apache-2.0
#include "common/whole_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "config_test_files.h"

namespace {

using tarn::kMaxFileBytes;
using tarn::readWholeFile;

TEST(WholeFile, ReadsEveryByteUpToTheLimit) {
    ScratchDir dir;
    const std::string bytes(200000, '\xab');
    auto exact = readWholeFile(dir.write("exact", bytes), bytes.size());
    ASSERT_TRUE(exact) << exact.error().reason;
    EXPECT_EQ(exact->view(), bytes);

    const std::string path = dir.write("over", bytes + "x");
    auto over = readWholeFile(path, bytes.size());
    ASSERT_FALSE(over);
    EXPECT_TRUE(over.error().tooLarge);
    EXPECT_EQ(over.error().text(path), "read " + path + ": file is larger than 200000 bytes");

    auto missing = readWholeFile(dir.path("none"));
    ASSERT_FALSE(missing);
    EXPECT_FALSE(missing.error().tooLarge);
    EXPECT_EQ(missing.error().text(dir.path("none")),
              "open " + dir.path("none") + ": no such file or directory");
}

// A FIFO that nobody writes must not hang the run; one whose writer is slow (a shell's process
// substitution) must still be read to its end.
TEST(WholeFile, FifosNeitherHangNorEndEarly) {
    ScratchDir dir;
    const std::string fifo = dir.path("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    auto unwritten = readWholeFile(fifo);
    ASSERT_TRUE(unwritten) << unwritten.error().reason;
    EXPECT_EQ(unwritten->view(), "");

    // Opened for reading and writing, the FIFO has its writer before the reader comes.
    const int writing = ::open(fifo.c_str(), O_RDWR);
    ASSERT_GE(writing, 0);
    std::thread writer([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        (void)!::write(writing, "late bytes", 10);
        ::close(writing);
    });
    auto late = readWholeFile(fifo);
    writer.join();
    ASSERT_TRUE(late) << late.error().reason;
    EXPECT_EQ(late->view(), "late bytes");
}

// What a person may name as the data of a run, and what is refused instead of being read as no
// data or without end.
class FileOrPipe : public testing::Test {
  protected:
    ~FileOrPipe() override {
        for (auto& writer : writers_) writer.join();
        for (const int fd : open_) ::close(fd);
    }

    // A FIFO in the scratch folder, with no writer at all, or with one that writes `early` at
    // once and `late` a little later, when the read has started, and then goes.
    std::string fifo(const char* early = nullptr, const char* late = nullptr) {
        const std::string path = dir_.path("fifo" + std::to_string(++made_));
        if (::mkfifo(path.c_str(), 0600) != 0) std::abort();
        if (early == nullptr && late == nullptr) return path;
        // Opened for reading and writing, the FIFO has its writer before the reader comes.
        write(::open(path.c_str(), O_RDWR), early, late);
        return path;
    }

    // A pipe as a shell's `<(…)` hands it over, by the path of its reading end. Without `late`
    // its writer has gone before the read starts.
    std::string pipe(const char* early, const char* late) {
        int ends[2];
        if (::pipe(ends) != 0) std::abort();
        open_.push_back(ends[0]);
        write(ends[1], early, late);
        return "/dev/fd/" + std::to_string(ends[0]);
    }

    std::string socket() {
        const std::string path = dir_.path("s");
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
        if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
            std::abort();
        open_.push_back(fd);
        return path;
    }

    ScratchDir dir_;

  private:
    void write(int fd, const char* early, const char* late) {
        if (fd < 0) std::abort();
        if (early != nullptr) (void)!::write(fd, early, std::strlen(early));
        if (late == nullptr) {
            ::close(fd);
            return;
        }
        writers_.emplace_back([fd, late] {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            (void)!::write(fd, late, std::strlen(late));
            ::close(fd);
        });
    }

    int made_ = 0;
    std::vector<int> open_;
    std::vector<std::thread> writers_;
};

TEST_F(FileOrPipe, ReadsFilesAndPipesWithAWriterAndRefusesTheRest) {
    enum class Outcome { Text, Refused, TooLarge, ReadFailure };
    struct Case {
        const char* name;
        std::function<std::string()> make;  // called just before the read, as writers wait
        Outcome outcome;
        std::string text = "";
        size_t limit = kMaxFileBytes;
    } cases[] = {
        {"regular file", [&] { return dir_.write("feed", "a@b\n"); }, Outcome::Text, "a@b\n"},
        {"empty regular file", [&] { return dir_.write("empty", ""); }, Outcome::Text, ""},
        {"FIFO whose writer is slow", [&] { return fifo(nullptr, "late"); }, Outcome::Text, "late"},
        {"FIFO read on after its first bytes", [&] { return fifo("early ", "late"); },
         Outcome::Text, "early late"},
        {"FIFO over the limit in its first bytes", [&] { return fifo("0123456789", "x"); },
         Outcome::TooLarge, "", 5},
        {"FIFO without a writer", [&] { return fifo(); }, Outcome::Refused},
        // A shell's pipe may be opened after its writer has written everything and gone.
        {"pipe whose writer is gone", [&] { return pipe("a@b\n", nullptr); }, Outcome::Text,
         "a@b\n"},
        {"empty pipe whose writer is gone", [&] { return pipe(nullptr, nullptr); }, Outcome::Text,
         ""},
        {"pipe whose writer is slow", [&] { return pipe("a@b\n", "c@d\n"); }, Outcome::Text,
         "a@b\nc@d\n"},
        {"/dev/null", [] { return std::string("/dev/null"); }, Outcome::Refused},
        {"/dev/zero", [] { return std::string("/dev/zero"); }, Outcome::Refused},
        {"unix socket", [&] { return socket(); }, Outcome::Refused},
        {"directory", [&] { return dir_.path("."); }, Outcome::ReadFailure},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = c.make();
        const auto read = tarn::readFileOrPipe(path, c.limit);
        if (c.outcome == Outcome::Text) {
            ASSERT_TRUE(read) << read.error().text(path);
            EXPECT_EQ(read->view(), c.text);
            continue;
        }
        ASSERT_FALSE(read);
        EXPECT_EQ(read.error().wrongKind, c.outcome == Outcome::Refused);
        EXPECT_EQ(read.error().tooLarge, c.outcome == Outcome::TooLarge);
        if (c.outcome == Outcome::Refused) {
            EXPECT_EQ(read.error().text(path),
                      "open " + path + ": not a regular file or a pipe with a writer");
        }
    }
}

}  // namespace
