#pragma once

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "common/FileGZ.h"
#include "common/tests/FileTestSupport.h"

namespace ZorvatTest {

// Writes path as one gzip member per text, made by zlib itself.
inline void writeMembers(const std::string& path, const std::vector<std::string>& members) {
  for (std::size_t i = 0; i < members.size(); ++i) {
    gzFile out = gzopen(path.c_str(), i == 0 ? "wb" : "ab");
    ASSERT_NE(nullptr, out);
    ASSERT_EQ(static_cast<int>(members[i].size()),
              gzwrite(out, members[i].data(), static_cast<unsigned>(members[i].size())));
    ASSERT_EQ(Z_OK, gzclose(out));
  }
}

// The whole uncompressed content, as zlib reads it.
inline std::string readMembers(const std::string& path) {
  gzFile in = gzopen(path.c_str(), "rb");
  if (in == nullptr) return "<cannot open>";
  std::string content;
  char piece[4096];
  int count;
  while ((count = gzread(in, piece, sizeof piece)) > 0) content.append(piece, count);
  gzclose(in);
  return count < 0 ? "<damaged>" : content;
}

inline std::vector<std::string> readAllLines(Zorvat::FileGZ& file) {
  std::vector<std::string> lines;
  while (!file.atEOF()) lines.push_back(file.readLine());
  return lines;
}

// A gzip text file "log.gz" in a fresh folder.
class GzFileTest : public TextFileTest {
 protected:
  GzFileTest() : TextFileTest("log.gz") {}

  // The copy of the old file an appending writer keeps while it rewrites the file.
  bool hasOldCopy() const {
    return pathExists(name_ + ".orig.copy") || pathExists(name_ + ".tmp.orig.copy");
  }
};

}  // namespace ZorvatTest
