/*
 * Creates a uniquely named folder under gtest's temporary directory on construction and deletes it
 * on destruction, so each instance has files of its own.
 */
#pragma once
// A fresh folder for one test, removed with everything in it afterwards.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <stdexcept>
#include <string>

namespace servicestest {

class TempDir {
  public:
    TempDir() {
        std::string pattern =
            (std::filesystem::path(testing::TempDir()) / "services-XXXXXX").string();
        // mkdtemp overwrites the X's in place, so pattern holds the real path afterwards.
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    ~TempDir() {
        // With an error_code, a failed removal does not throw out of the destructor.
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

}  // namespace servicestest
