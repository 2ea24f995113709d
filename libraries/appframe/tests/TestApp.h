#pragma once

#include <functional>
#include <string>
#include <vector>

#include "appframe/AppFrame.h"
#include "corelib/base/ProcessIds.h"
#include "corelib/base/StringTools.h"

namespace FrameTest {

// Unique per process, so that the locks named after the application do not meet those of a
// test running beside this one.
inline std::string appName() {
  return "FrameTest" + ZorvatCorelib::StringTools::toString(
                           static_cast<long long>(ZorvatCorelib::currentProcessId()));
}

// An application as a program builds one: the constructor stores the command line, then calls
// setup, construct and parseCmd. Its options: -q/--quiet, and -n/--name with a value.
class TestApp : public ZorvatCorelib::AppFrame {
 public:
  explicit TestApp(const std::vector<std::string>& args)
      : AppFrame("Disp", appName(), "1", "", true, "Maker"), words_(args) {
    words_.insert(words_.begin(), "prog");
    for (std::string& w : words_) argv_.push_back(w.data());
    argv_.push_back(nullptr);
    CommandLineC = static_cast<int>(words_.size());
    CommandLineV = argv_.data();
    setup();
    if (!construct()) runState_ = kConstructFailed;
    parsed = parseCmd();
  }
  ~TestApp() override {
    CommandLineC = 0;
    CommandLineV = nullptr;
  }

  bool construct() override {
    return cmdParser_.specifyOptionOnlyArg("Quiet", 'q', "quiet") &&
           cmdParser_.specifyOptionWithValueArg("Name", 'n', "name", {});
  }
  bool destruct() override { return true; }
  int run() override { return body ? body() : 0; }

  std::function<int()> body;
  bool parsed = false;

 private:
  std::vector<std::string> words_;
  std::vector<char*> argv_;
};

}  // namespace FrameTest
