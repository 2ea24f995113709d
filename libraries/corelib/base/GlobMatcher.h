#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "corelib/base/Exception.h"

namespace ZorvatCorelib {

// Glob tests for narrow and wide text: '*' stands for any run of characters (also an empty
// one), '?' for exactly one; every other character, '[', ']' and '\\' included, only for
// itself. Static operations only; every call keeps its state in a record on its own stack,
// so any number of threads may match at once.
class GlobMatcher {
 public:
  GlobMatcher() = delete;

  // Thrown by find() when `pos` is at or after the end of the text or the range is empty.
  class Find_OutOfBounds : public Exception {
   public:
    Find_OutOfBounds();
  };
  // Thrown by find() when no position of the range starts a match.
  class Find_NotFound : public Exception {
   public:
    Find_NotFound();
  };

  // True when the glob covers the whole range of `len` characters from `pos` (npos: to the
  // end). At or after the end of the text only "" and "*" match; a zero `len` matches nothing.
  static bool match(const std::string& text, const std::string& glob, std::uint64_t pos = 0,
                    std::uint64_t len = UINT64_MAX);
  static bool match(const std::wstring& text, const std::wstring& glob, std::uint64_t pos = 0,
                    std::uint64_t len = UINT64_MAX);
  // As match() on lower-cased copies of text and glob.
  static bool matchIgnoreCase(const std::string& text, const std::string& glob,
                              std::uint64_t pos = 0, std::uint64_t len = UINT64_MAX);
  static bool matchIgnoreCase(const std::wstring& text, const std::wstring& glob,
                              std::uint64_t pos = 0, std::uint64_t len = UINT64_MAX);

  // (position, length) of the first occurrence of the glob in the range: the shortest match at
  // the first position where one exists, except that a trailing '*' reaches to the end of the
  // range. Throws Find_OutOfBounds or Find_NotFound.
  static std::pair<std::uint64_t, std::uint64_t> find(const std::string& text,
                                                      const std::string& glob,
                                                      std::uint64_t pos = 0,
                                                      std::uint64_t len = UINT64_MAX);
  static std::pair<std::uint64_t, std::uint64_t> find(const std::wstring& text,
                                                      const std::wstring& glob,
                                                      std::uint64_t pos = 0,
                                                      std::uint64_t len = UINT64_MAX);

  static std::uint64_t validateSize(std::uint64_t a, std::uint64_t b) { return a < b ? a : b; }
  // Collapses every run of '*' into one.
  static std::string processGlob(const std::string& glob);
  static std::wstring processGlob(const std::wstring& glob);

 private:
  // The state of one call. `text` is the caller's text (a lower-cased copy for
  // matchIgnoreCase) and must outlive the record.
  template <class S>
  struct GlobParam {
    GlobParam(const S& t, S g) : text(t), glob(std::move(g)) {}

    bool wide = sizeof(typename S::value_type) > 1;
    std::uint64_t start = 0;
    bool found = false;
    bool wholeRange = true;
    std::uint64_t textPos = 0;
    std::uint64_t textEnd = 0;
    std::uint64_t globPos = 0;
    std::uint64_t globEnd = 0;
    bool starSeen = false;
    std::uint64_t retryTextPos = 0;
    std::uint64_t retryGlobPos = 0;
    std::uint64_t matchLength = 0;
    const S& text;
    S glob;
  };
  using GlobParamString = GlobParam<std::string>;
  using GlobParamWString = GlobParam<std::wstring>;

  template <class S>
  static bool matchImpl(const S& text, const S& glob, std::uint64_t pos, std::uint64_t len);
  template <class S>
  static std::pair<std::uint64_t, std::uint64_t> findImpl(const S& text, const S& glob,
                                                          std::uint64_t pos, std::uint64_t len);
  template <class S>
  static S processGlobImpl(const S& glob);

  template <class S>
  static bool match(GlobParam<S>& p);
  template <class S>
  static bool matchNonSimple(GlobParam<S>& p);
  template <class S>
  static bool handleTrivial(GlobParam<S>& p);
  template <class S>
  static bool handleTrivialEmpty(GlobParam<S>& p);
  template <class S>
  static bool handleUpToFirstStar(GlobParam<S>& p);
  template <class S>
  static bool handleGlobMatch(GlobParam<S>& p);
  template <class S>
  static bool isBeforeFirstStar(const GlobParam<S>& p);
  template <class S>
  static bool isCurrentCharMatching(const GlobParam<S>& p);
  template <class S>
  static void advancePositions(GlobParam<S>& p);
  template <class S>
  static bool atStrOrGlobEnd(const GlobParam<S>& p);
  template <class S>
  static bool matchStar(GlobParam<S>& p);
  template <class S>
  static bool updateOnMisMatchingChar(GlobParam<S>& p);
};

}  // namespace ZorvatCorelib
