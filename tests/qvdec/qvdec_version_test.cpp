// The project version in the plug-in library and the core, and how qvdec
// reads a library file's version without loading it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "plugin/Version.h"
#include "tests/support/ScratchDir.h"
#include "tools/qvdec/PluginVersion.h"

namespace {

TEST(Version, LibraryAndCoreCarryTheProjectVersion) {
    EXPECT_STREQ(qv::LibraryVersion(), QVDEC_TEST_VERSION);
    EXPECT_EQ(qvdec::PluginVersion(QVDEC_TEST_PLUGIN), QVDEC_TEST_VERSION);
}

// Every case overwrites the same lib.so, so the cases differ only in the bytes the file holds.
TEST(Version, ReadFromTheFileBytes) {
    const std::string marker = qv::kVersionMarker;
    struct Case {
        const char* name;
        std::string bytes;
        const char* version;
    };
    // The explicit lengths keep the embedded zero bytes that a plain C string would stop at: 1 + 3
    // + 2 = 6 for the ELF prefix, 5 + 1 + 4 = 10 for the version and what follows its terminator.
    const Case cases[] = {
        {"marker among other bytes", std::string("\x7f" "ELF\0\0", 6) + marker +
                                         std::string("2.3.4\0more", 10), "2.3.4"},
        {"at the end, no terminating zero", "abc" + marker + "1.0", "1.0"},
        {"no marker", std::string("@(#)Other 1.0\0", 14), ""},
        {"marker with nothing after it", "x" + marker, ""},
        {"empty file", "", ""},
    };
    const std::filesystem::path dir = std::filesystem::path(qvtest::ScratchDir()) / "version";
    std::filesystem::create_directories(dir);
    for (const Case& c : cases) {
        const std::filesystem::path path = dir / "lib.so";
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before PluginVersion opens it.
        std::ofstream(path, std::ios::binary) << c.bytes;
        EXPECT_EQ(qvdec::PluginVersion(path.string()), c.version) << c.name;
    }
    // A file that does not exist gives the same empty string as one without a marker.
    EXPECT_EQ(qvdec::PluginVersion((dir / "missing.so").string()), "");
}

}  // namespace
