#pragma once

#include <string>

// Handle files that the program tests of both systems validate, and what tasklint makes of them.

namespace TasklintTest {

// A handle whose one error ("Invalid value of "maybe" for "multiple"") stands in line 7.
inline std::string oneErrorHandle(const std::string& name) {
  return "handle\n{\n  name = " + name +
         "\n  executables\n  {\n    app = [type=include, exe=app.bin]\n    multiple = maybe\n  "
         "}\n}\n";
}

// The JSON result of oneErrorHandle, as printed for one file and as saved.
inline constexpr char kOneErrorJson[] =
    "{\n"
    "   \"Error\" : [\n"
    "      {\n"
    "         \"line\" : \"7\",\n"
    "         \"message\" : \"Invalid value of \\\"maybe\\\" for \\\"multiple\\\"\"\n"
    "      }\n"
    "   ]\n"
    "}\n";

}  // namespace TasklintTest
