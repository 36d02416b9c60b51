#pragma once
// A fresh folder for the running test: <VORLAND_TEST_TMP or the system's temporary folder>/<group>/
// <suite>.<test>, emptied first. ctest sets VORLAND_TEST_TMP to the build's tests/tmp.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace support {

inline std::filesystem::path freshTestFolder(const std::string& group) {
    namespace fs = std::filesystem;
    const char* base = std::getenv("VORLAND_TEST_TMP");
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const fs::path dir = fs::path(base && *base ? base : fs::temp_directory_path().string()) / group /
                         (std::string(info->test_suite_name()) + "." + info->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

}  // namespace support
