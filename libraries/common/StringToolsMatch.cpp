// Wildcard matching and the splits a StringSearcher drives.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "common/StringSearcher.h"
#include "common/StringTools.h"

namespace Zorvat {

namespace {

// Pattern of the plain matcher: "**" -> "*", "*?" -> "*" (a '?' behind a star loses its
// meaning of one required byte); a '*' behind a '?' stays. Report parsers match every line
// against the same few patterns, which rarely need this, so the pattern itself is returned
// unless a byte is dropped; only then is the simplified copy built in storage.
const std::string& simplifyPattern(const std::string& pattern, std::string& storage) {
  bool copying = false;
  char prev = '\0';  // the last byte taken as itself; a '*' behind a '?' leaves it '?'
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    const char c = pattern[i];
    if (prev == '*' && (c == '*' || c == '?')) {
      if (!copying) {
        storage.assign(pattern, 0, i);
        copying = true;
      }
      continue;
    }
    if (copying) storage += c;
    if (c != '*' || prev != '?') prev = c;
  }
  return copying ? storage : pattern;
}

// Pattern of the capturing matcher: "**" -> "*", and each '?' behind a star moves in front
// of it ("*??" -> "??*"), so that a star is always followed by a literal byte or the end.
std::string simplifyCapturePattern(const std::string& pattern) {
  std::string p;
  p.reserve(pattern.size());
  for (char c : pattern) {
    if (c == '*' && !p.empty() && p.back() == '*') continue;
    if (c == '?' && !p.empty() && p.back() == '*') {
      p.back() = '?';
      p += '*';
      continue;
    }
    p += c;
  }
  return p;
}

// One pass over q and the text. After a mismatch behind a star the pattern restarts behind
// the star; the text byte that failed is tried once more against that restart and skipped
// the second time, so the text position never moves back.
// REQUIRES: q is non-empty and simplified.
bool walk(const std::string& q, const std::string& text) {
  const std::size_t qn = q.size();
  const std::size_t tn = text.size();
  std::size_t pi = 0;
  std::size_t ti = 0;
  bool star = false;
  std::size_t starPos = 0;
  std::size_t resume = 0;
  for (;;) {
    if (pi < qn) {
      if (ti >= tn) return pi == qn - 1 && q[qn - 1] == '*';
      const char c = q[pi];
      if (c == '*') {
        star = true;
        starPos = pi++;
      } else if (c == '?' || c == text[ti]) {
        ++pi;
        ++ti;
      } else {
        if (!star) return false;
        pi = starPos + 1;
        if (ti + 1 == resume) {
          ti = resume;
        } else {
          resume = ti + 1;
        }
      }
    } else {
      if (ti >= tn || q[qn - 1] == '*') return true;
      if (!star) return false;
      pi = starPos + 1;
    }
  }
}

bool hasPrefix(const std::string& text, const std::string& pattern, std::size_t length) {
  return length <= text.size() && text.compare(0, length, pattern, 0, length) == 0;
}

// The general case of the capturing matcher: the walk above, recording for each run of
// wildcards the text it took. After a restart behind the last star, the captures of that
// star's run and of the runs behind it are made again. Captures are kept as text ranges
// until the match succeeds, so retries over a long text copy nothing.
// REQUIRES: p is non-empty and simplified for capturing; text is non-empty.
bool walkCapturing(const std::string& p, const std::string& text,
                   std::vector<std::string>& captures) {
  const std::size_t pn = p.size();
  const std::size_t tn = text.size();
  constexpr std::size_t kNone = std::string::npos;
  std::vector<std::pair<std::size_t, std::size_t>> found;  // [begin, end) in the text
  std::size_t pi = 0;
  std::size_t ti = 0;
  bool star = false;
  std::size_t starPos = 0;
  std::size_t starRunStart = 0;  // where the run of the last star began in the text
  std::size_t starCapture = 0;   // index of that run's capture in found
  std::size_t resume = 0;
  std::size_t runStart = kNone;  // start of the wildcard run being walked, if any
  bool runHasStar = false;

  auto closeRun = [&](std::size_t end) {
    if (runStart == kNone) return;
    if (runHasStar) {
      found[starCapture] = {runStart, end};
    } else {
      found.emplace_back(runStart, end);
    }
    runStart = kNone;
  };
  auto restartBehindStar = [&]() {
    pi = starPos + 1;
    found.resize(starCapture + 1);
    runStart = starRunStart;
    runHasStar = true;
  };
  auto succeed = [&]() {
    for (const auto& [begin, end] : found) captures.emplace_back(text, begin, end - begin);
    return true;
  };

  for (;;) {
    if (pi < pn) {
      const char c = p[pi];
      const bool wildcard = c == '*' || c == '?';
      if (ti >= tn) {
        if (pi != pn - 1 || p[pn - 1] != '*') return false;
        // A final star that takes nothing: its run keeps just the bytes of its '?'.
        if (runStart == kNone) runStart = ti;
        runHasStar = false;
        closeRun(tn);
        return succeed();
      }
      if (wildcard && runStart == kNone) {
        runStart = ti;
        runHasStar = false;
      }
      if (c == '*') {
        star = true;
        starPos = pi++;
        starRunStart = runStart;
        runHasStar = true;
        starCapture = found.size();
        found.emplace_back();
      } else if (c == '?') {
        ++pi;
        ++ti;
      } else {
        closeRun(ti);
        if (c == text[ti]) {
          ++pi;
          ++ti;
        } else {
          if (!star) return false;
          if (ti + 1 == resume) {
            ti = resume;
          } else {
            resume = ti + 1;
          }
          restartBehindStar();
        }
      }
    } else {
      if (ti >= tn) {
        closeRun(ti);
        return succeed();
      }
      if (p[pn - 1] == '*') {
        closeRun(tn);
        return succeed();
      }
      if (!star) return false;
      restartBehindStar();
    }
  }
}

}  // namespace

bool StringTools::patternMatch(const std::string& pattern, const std::string& text) {
  if (pattern.size() == 1) {
    if (pattern[0] == '*') return true;
    if (pattern[0] == '?') return text.size() == 1;
  }
  if (text.empty()) return false;
  if (pattern == "?*") return true;
  if (pattern.empty()) return false;
  std::string storage;
  return walk(simplifyPattern(pattern, storage), text);
}

bool StringTools::patternIMatch(std::string pattern, std::string text) {
  makeLower(pattern);
  makeLower(text);
  return patternMatch(pattern, text);
}

bool StringTools::patternMatch(const std::string& pattern, const std::string& text,
                               std::vector<std::string>& captures) {
  if (pattern.empty() && text.empty()) return true;
  const std::string p = simplifyCapturePattern(pattern);
  if (p == "*") {
    captures.push_back(text);
    return true;
  }
  if (p == "?") {
    if (text.size() != 1) return false;
    captures.push_back(text);
    return true;
  }
  if (text.empty() || p.empty()) return false;
  if (p == "?*") {
    captures.push_back(text);
    return true;
  }
  const std::size_t star = p.find('*');
  if (p.size() >= 2 && p.find('?') == std::string::npos && star != std::string::npos &&
      p.find('*', star + 1) == std::string::npos) {
    if (star == 0) {
      const std::size_t suffix = p.size() - 1;
      if (suffix > text.size() || text.compare(text.size() - suffix, suffix, p, 1) != 0) {
        return false;
      }
      captures.push_back(text.substr(0, text.size() - suffix));
      return true;
    }
    if (star == p.size() - 1) {
      if (!hasPrefix(text, p, star)) return false;
      captures.push_back(text.substr(star));
      return true;
    }
  }
  return walkCapturing(p, text, captures);
}

bool StringTools::patternIMatch(std::string pattern, std::string text,
                                std::vector<std::string>& captures) {
  makeLower(pattern);
  makeLower(text);
  return patternMatch(pattern, text, captures);
}

std::string StringTools::split(std::string& text, StringSearcher& searcher) {
  if (text.empty()) return "";
  int count = 0;
  const std::size_t skipped = searcher.skipSeparators(text, count, 0, npos);
  std::size_t length;
  if (skipped != 0) {
    length = skipped;
  } else {
    bool isWord = false;
    length = searcher.findTokenEnd(text, isWord, 0, npos);
  }
  if (length >= text.size()) {
    std::string piece;
    piece.swap(text);
    return piece;
  }
  std::string piece = text.substr(0, length);
  text.erase(0, length);
  return piece;
}

void StringTools::split(const std::string& text, StringSearcher& searcher,
                        std::vector<std::string>& list, int max) {
  list.clear();
  if (text.empty()) return;
  int count = 0;
  std::size_t start = searcher.skipSeparators(text, count, 0, npos);
  if (start >= text.size()) return;
  const std::int64_t limit = static_cast<std::int64_t>(max) - 1;
  auto belowLimit = [&]() { return static_cast<std::int64_t>(list.size()) < limit; };
  if (!belowLimit()) {
    list.push_back(text.substr(start));
    return;
  }
  do {
    // A run of k separators between words stands for k - 1 empty pieces.
    for (int i = 1; i < count; ++i) list.emplace_back();
    bool isWord = false;
    const std::size_t end = searcher.findTokenEnd(text, isWord, start, npos);
    // A token always has at least one byte; anything else would never move on.
    if (end == npos || end <= start) return;
    list.push_back(text.substr(start, end - start));
    start = searcher.skipSeparators(text, count, end, npos);
    if (start >= text.size()) return;
  } while (belowLimit());
  list.push_back(text.substr(start));
}

}  // namespace Zorvat
