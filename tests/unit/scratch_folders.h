// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace tarn::testing {

// A test whose folders, made with the modes it asks for, live in a fresh temporary folder that
// goes when the test ends: the folder checks of the lock and the backups read real modes.
class ScratchFolders : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "tarn-test-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(root_); }

    // A folder `name` under the root, with `mode` set as it is (no umask).
    std::string folder(const std::string& name, mode_t mode) {
        const auto path = root_ / name;
        std::filesystem::create_directory(path);
        EXPECT_EQ(::chmod(path.c_str(), mode), 0);
        return path.string();
    }

    std::filesystem::path root_;
};

}  // namespace tarn::testing
