#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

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
  // Texts compared are mostly equal, or differ in more than letter case: bytes that agree
  // agree lowered too, and pass without the lowering.
  std::size_t i = 0;
  while (i < common && a[i] == b[i]) ++i;
  for (; i < common; ++i) {
    const unsigned char x = lower(a[i]);
    const unsigned char y = lower(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

inline bool equal(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i] != b[i] && lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// A hash of the lowered bytes (FNV-1a), equal for texts that equal() finds equal; for hash
// tables keyed by names without case, looked up without a lowered copy.
inline std::size_t hash(std::string_view text) {
  std::uint64_t value = 14695981039346656037ull;
  for (const char c : text) {
    value ^= lower(c);
    value *= 1099511628211ull;
  }
  return static_cast<std::size_t>(value);
}

// Hash and equality of texts without case, for unordered containers with std::string keys
// that are looked up with any text (heterogeneous lookup).
struct Hash {
  using is_transparent = void;
  std::size_t operator()(std::string_view text) const { return hash(text); }
};
struct Equal {
  using is_transparent = void;
  bool operator()(std::string_view a, std::string_view b) const { return equal(a, b); }
};

inline std::string lowered(const std::string& text) {
  std::string result(text.size(), '\0');
  std::transform(text.begin(), text.end(), result.begin(),
                 [](char c) { return static_cast<char>(lower(c)); });
  return result;
}

}  // namespace CaseFold
}  // namespace Zorvat
