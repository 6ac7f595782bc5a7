// Included by a test program whose client writes its log file where it runs
// (BqApi.log): the program works in a temporary folder of its own, removed
// with what it holds when the tests end.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <optional>
#include <string>

#include "TestTemp.h"

namespace feedtest {

class TempFolderEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    char old[4096];
    old_ = ::getcwd(old, sizeof old) != nullptr ? old : "";
    temp_.emplace("feedquay-test");
    folder_ = temp_->Path();
    if (!folder_.empty() && ::chdir(folder_.c_str()) != 0) folder_.clear();
  }
  void TearDown() override {
    if (!old_.empty() && ::chdir(old_.c_str()) != 0) old_.clear();
    temp_.reset();
  }
  static const std::string& Folder() { return folder_; }

 private:
  std::string old_;
  std::optional<testtemp::Folder> temp_;
  static inline std::string folder_;
};
inline ::testing::Environment* const g_temp_folder = ::testing::AddGlobalTestEnvironment(new TempFolderEnvironment);

}  // namespace feedtest
