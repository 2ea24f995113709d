#pragma once

#include <algorithm>
#include <cstddef>
#include <string>

namespace Zorvat {

// Letter case as the data model ignores it: the C library's tolower in the C locale, byte by
// byte, whatever locale the program set. Inline and without copies, because feature sets
// and name lookups compare texts at every step.
namespace CaseFold {

inline unsigned char lower(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte >= 'A' && byte <= 'Z' ? static_cast<unsigned char>(byte + ('a' - 'A')) : byte;
}

// Lowered bytes compared as unsigned values, a prefix first: -1, 0 or 1.
inline int compare(const std::string& a, const std::string& b) {
  const std::size_t common = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < common; ++i) {
    const unsigned char x = lower(a[i]);
    const unsigned char y = lower(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

inline bool equal(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

inline std::string lowered(const std::string& text) {
  std::string result(text.size(), '\0');
  std::transform(text.begin(), text.end(), result.begin(),
                 [](char c) { return static_cast<char>(lower(c)); });
  return result;
}

}  // namespace CaseFold
}  // namespace Zorvat
