#include "corelib/base/GlobMatcher.h"

#include "corelib/base/StringTools.h"

namespace ZorvatCorelib {

GlobMatcher::Find_OutOfBounds::Find_OutOfBounds() { name_ = "Find_OutOfBounds"; }
GlobMatcher::Find_NotFound::Find_NotFound() { name_ = "Find_NotFound"; }

namespace {

template <class S>
bool isStarOnly(const S& glob) {
  return glob.size() == 1 && glob[0] == '*';
}

// "*" and "?*" match any non-empty range whole, without looking at the text.
template <class S>
bool isAnyNonEmpty(const S& glob) {
  return isStarOnly(glob) || (glob.size() == 2 && glob[0] == '?' && glob[1] == '*');
}

}  // namespace

template <class S>
S GlobMatcher::processGlobImpl(const S& glob) {
  S result;
  result.reserve(glob.size());
  for (auto c : glob) {
    if (c == '*' && !result.empty() && result.back() == '*') continue;
    result.push_back(c);
  }
  return result;
}

std::string GlobMatcher::processGlob(const std::string& glob) { return processGlobImpl(glob); }
std::wstring GlobMatcher::processGlob(const std::wstring& glob) { return processGlobImpl(glob); }

// ---------------------------------------------------------------------- the small steps

template <class S>
bool GlobMatcher::atStrOrGlobEnd(const GlobParam<S>& p) {
  return p.textPos == p.textEnd || p.globPos == p.globEnd;
}

template <class S>
bool GlobMatcher::isBeforeFirstStar(const GlobParam<S>& p) {
  return !atStrOrGlobEnd(p) && p.glob[p.globPos] != '*';
}

template <class S>
bool GlobMatcher::isCurrentCharMatching(const GlobParam<S>& p) {
  auto g = p.glob[p.globPos];
  return g == '?' || g == p.text[p.textPos];
}

template <class S>
void GlobMatcher::advancePositions(GlobParam<S>& p) {
  ++p.textPos;
  ++p.globPos;
}

template <class S>
bool GlobMatcher::handleTrivialEmpty(GlobParam<S>& p) {
  if (p.textPos == p.textEnd) {
    p.found = p.glob.empty() || isStarOnly(p.glob);
    if (p.found) p.matchLength = p.textEnd - p.start;
    return true;
  }
  if (p.glob.empty()) {
    p.found = false;
    return true;
  }
  return false;
}

template <class S>
bool GlobMatcher::handleTrivial(GlobParam<S>& p) {
  if (handleTrivialEmpty(p)) return true;
  if (isAnyNonEmpty(p.glob)) {
    p.found = true;
    p.matchLength = p.textEnd - p.start;
    return true;
  }
  return false;
}

// The literal head of the glob, before its first '*'. Decided only by a mismatch.
template <class S>
bool GlobMatcher::handleUpToFirstStar(GlobParam<S>& p) {
  while (isBeforeFirstStar(p)) {
    if (!isCurrentCharMatching(p)) {
      p.found = false;
      return true;
    }
    advancePositions(p);
  }
  return false;
}

template <class S>
bool GlobMatcher::matchStar(GlobParam<S>& p) {
  if (p.glob[p.globPos] != '*') return false;
  ++p.globPos;
  if (p.globPos == p.globEnd) {
    // A trailing star takes the rest of the range.
    p.found = true;
    p.matchLength = p.textEnd - p.start;
    return true;
  }
  // The star first stands for the empty run; a later mismatch lets it take one more.
  p.starSeen = true;
  p.retryGlobPos = p.globPos;
  p.retryTextPos = p.textPos + 1;
  return true;
}

template <class S>
bool GlobMatcher::updateOnMisMatchingChar(GlobParam<S>& p) {
  if (!p.starSeen) return false;
  p.textPos = p.retryTextPos;
  p.globPos = p.retryGlobPos;
  ++p.retryTextPos;
  return true;
}

// Only the most recent star is ever retried: earlier ones keep the extent they had when the
// next star was reached. Each segment between stars is so placed at its leftmost occurrence,
// which costs at most range length times glob length comparisons.
template <class S>
bool GlobMatcher::handleGlobMatch(GlobParam<S>& p) {
  for (;;) {
    if (p.textPos == p.textEnd) {
      if (p.globPos == p.globEnd) {
        p.found = true;
        p.matchLength = p.textPos - p.start;
      } else if (p.globEnd - p.globPos == 1 && p.glob[p.globPos] == '*') {
        p.found = true;
        p.matchLength = p.textEnd - p.start;
      } else {
        p.found = false;
      }
      return true;
    }
    if (p.globPos == p.globEnd) {
      if (!p.wholeRange) {
        p.found = true;
        p.matchLength = p.textPos - p.start;
        return true;
      }
      if (updateOnMisMatchingChar(p)) continue;
      p.found = false;
      return true;
    }
    if (matchStar(p)) {
      if (p.found) return true;
      continue;
    }
    if (isCurrentCharMatching(p)) {
      advancePositions(p);
      continue;
    }
    if (updateOnMisMatchingChar(p)) continue;
    p.found = false;
    return true;
  }
}

template <class S>
bool GlobMatcher::matchNonSimple(GlobParam<S>& p) {
  if (!handleUpToFirstStar(p)) handleGlobMatch(p);
  return p.found;
}

template <class S>
bool GlobMatcher::match(GlobParam<S>& p) {
  if (handleTrivial(p)) return p.found;
  return matchNonSimple(p);
}

// ---------------------------------------------------------------------------- entry points

template <class S>
bool GlobMatcher::matchImpl(const S& text, const S& glob, std::uint64_t pos, std::uint64_t len) {
  if (pos >= text.size()) return glob.empty() || isStarOnly(glob);
  std::uint64_t n = validateSize(text.size() - pos, len);
  if (n == 0) return false;
  GlobParam<S> p(text, processGlob(glob));
  p.start = p.textPos = pos;
  p.textEnd = pos + n;
  p.globEnd = p.glob.size();
  p.wholeRange = true;
  return match(p);
}

template <class S>
std::pair<std::uint64_t, std::uint64_t> GlobMatcher::findImpl(const S& text, const S& glob,
                                                              std::uint64_t pos,
                                                              std::uint64_t len) {
  if (pos >= text.size()) throw Find_OutOfBounds();
  std::uint64_t n = validateSize(text.size() - pos, len);
  if (n == 0) throw Find_OutOfBounds();
  GlobParam<S> p(text, processGlob(glob));
  p.textEnd = pos + n;
  p.globEnd = p.glob.size();
  p.wholeRange = false;
  if (p.glob.empty()) throw Find_NotFound();
  const bool anyNonEmpty = isAnyNonEmpty(p.glob);
  for (std::uint64_t s = pos; s < p.textEnd; ++s) {
    if (anyNonEmpty) return {s, p.textEnd - s};
    p.start = p.textPos = s;
    p.globPos = 0;
    p.found = false;
    p.starSeen = false;
    if (!handleUpToFirstStar(p)) handleGlobMatch(p);
    if (p.found) return {s, p.matchLength};
    // An attempt that got past a star fails only when some segment has no occurrence behind
    // the leftmost placement of the ones before it. A later start places every segment at the
    // same position or further right, so it fails too: stop here instead of rescanning the
    // rest of the text from every position.
    if (p.starSeen) break;
  }
  throw Find_NotFound();
}

bool GlobMatcher::match(const std::string& text, const std::string& glob, std::uint64_t pos,
                        std::uint64_t len) {
  return matchImpl(text, glob, pos, len);
}
bool GlobMatcher::match(const std::wstring& text, const std::wstring& glob, std::uint64_t pos,
                        std::uint64_t len) {
  return matchImpl(text, glob, pos, len);
}

bool GlobMatcher::matchIgnoreCase(const std::string& text, const std::string& glob,
                                  std::uint64_t pos, std::uint64_t len) {
  std::string t = text;
  std::string g = glob;
  return matchImpl(StringTools::lower(t), StringTools::lower(g), pos, len);
}
bool GlobMatcher::matchIgnoreCase(const std::wstring& text, const std::wstring& glob,
                                  std::uint64_t pos, std::uint64_t len) {
  std::wstring t = text;
  std::wstring g = glob;
  return matchImpl(StringTools::lower(t), StringTools::lower(g), pos, len);
}

std::pair<std::uint64_t, std::uint64_t> GlobMatcher::find(const std::string& text,
                                                          const std::string& glob,
                                                          std::uint64_t pos, std::uint64_t len) {
  return findImpl(text, glob, pos, len);
}
std::pair<std::uint64_t, std::uint64_t> GlobMatcher::find(const std::wstring& text,
                                                          const std::wstring& glob,
                                                          std::uint64_t pos, std::uint64_t len) {
  return findImpl(text, glob, pos, len);
}

}  // namespace ZorvatCorelib
