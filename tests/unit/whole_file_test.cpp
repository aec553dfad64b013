#include "common/whole_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "config_test_files.h"

namespace {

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

}  // namespace
