// A folder of the test process's own for its temporary files. mkdtemp makes
// it under a name no other process has: not the tests of another build
// running at the same time, nor an earlier process that had the same process
// id and left its files behind (a folder named after the id would hand them
// to the new process as if it had written them). It is removed with what it
// holds when the process ends, unless a test failed, so that the files a
// failure names can still be looked at.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <stdexcept>
#include <string>

namespace qvtest {

class ScratchFolder {
public:
    ScratchFolder() {
        std::string name = (std::filesystem::temp_directory_path() / "qv_test_XXXXXX").string();
        if (::mkdtemp(name.data()) == nullptr)
            throw std::runtime_error("cannot make a temporary folder like " + name);
        path_ = name;
    }
    ~ScratchFolder() {
        std::error_code ignored;
        if (!::testing::UnitTest::GetInstance()->Failed())
            std::filesystem::remove_all(path_, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// The process's folder, made on first use (an exception, which fails the
// test, when it cannot be made).
inline const std::string& ScratchDir() {
    static ScratchFolder folder;
    return folder.path();
}

// A fresh empty folder `name` in the process's folder, for one test.
inline std::string FreshScratchDir(const std::string& name) {
    const std::filesystem::path dir = std::filesystem::path(ScratchDir()) / name;
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir.string();
}

}  // namespace qvtest
