// Paths brought into one form: "." and ".." resolved, completed against a base, environment
// names replaced and made relative. The current directory and links are read in the platform
// half.

#include <string_view>
#include <vector>

#include "corelib/base/EnvTools.h"
#include "corelib/file/FileTools.h"
#include "corelib/file/FileToolsDetail.h"

namespace ZorvatCorelib {

namespace {

using FileToolsDetail::sep;
using FileToolsDetail::widen;

// The narrow form replaces "." and "./" by the current directory and keeps a leading "//"; the
// wide form replaces only "./" and writes a leading "//" as "/".
template <class S>
S& contractImpl(S& path, bool wide) {
  using View = std::basic_string_view<typename S::value_type>;
  constexpr auto kSep = sep<S>();
  if (path.empty()) return path;
  FileTools::correctSeparation(path);
  const S dotSlash = widen<S>(".") + kSep;
  if (wide ? path == dotSlash : (path == dotSlash || path == widen<S>("."))) {
    if constexpr (sizeof(kSep) == 1) {
      path = FileTools::getCurrentDir();
    } else {
      path = FileTools::getCurrentDirW();
    }
    if (path.empty()) return path;
  }
  if (path.size() == 1 && path[0] == kSep) return path;
  const bool trailing = path.back() == kSep;
  const bool leading = path[0] == kSep;
  const bool twoLeading = !wide && leading && path.size() >= 2 && path[1] == kSep;

  std::vector<View> kept;
  const View text(path);
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find(kSep, start);
    if (end == View::npos) end = text.size();
    const View part = text.substr(start, end - start);
    start = end + 1;
    if (part.empty() || (part.size() == 1 && part[0] == '.')) continue;
    const bool up = part.size() == 2 && part[0] == '.' && part[1] == '.';
    const bool lastIsUp =
        !kept.empty() && kept.back().size() == 2 && kept.back()[0] == '.' && kept.back()[1] == '.';
    if (up && !kept.empty() && !lastIsUp) {
      kept.pop_back();
    } else {
      kept.push_back(part);
    }
  }

  S result;
  result.reserve(path.size());
  for (const View& part : kept) {
    if (!result.empty() || leading) {
      if (result.empty() && twoLeading) result += kSep;
      result += kSep;
    }
    result.append(part);
  }
  // An absolute path whose parts all cancel is the root, not an empty (relative) path.
  if (result.empty()) {
    if (leading) result += kSep;
  } else if (trailing) {
    result += kSep;
  }
  path.swap(result);
  return path;
}

template <class S>
S& makeCompleteImpl(S& path, S base) {
  FileTools::correctSeparation(path);
  FileTools::correctSeparation(base);
  if (FileTools::isComplete(path)) return path;
  FileTools::completeDir(base);
  path.insert(0, base);
  return FileTools::contractPath(path);
}

template <class S>
std::size_t countSeps(const S& text) {
  std::size_t n = 0;
  for (const auto c : text) n += c == sep<S>() ? 1 : 0;
  return n;
}

template <class S>
S& makeRelativeImpl(S& path, S base) {
  FileTools::correctSeparation(path);
  FileTools::correctSeparation(base);
  const std::size_t diff = StringTools::findFirstDiff(base, path, 0, 0);
  if (diff == S::npos) return path;
  // Base is a whole leading part of the path: what follows it is already relative. A base that
  // only shares the first letters of the path's last part ("/a/b" in "/a/bc") is not.
  if (diff == base.size() && diff > 0 && (base.back() == sep<S>() || path[diff] == sep<S>())) {
    path.erase(0, diff + (path[diff] == sep<S>() ? 1 : 0));
    return path;
  }
  const std::size_t lastSep = diff == 0 ? S::npos : base.rfind(sep<S>(), diff - 1);
  const std::size_t cut = lastSep == S::npos ? 0 : lastSep + 1;
  base.erase(0, cut);
  if (cut < path.size()) {
    path.erase(0, cut);
  } else {
    path.erase(0, cut == 0 ? 0 : cut - 1);
  }
  S up;
  const S step = widen<S>("..") + sep<S>();
  for (std::size_t n = countSeps(base); n > 0; --n) up += step;
  path.insert(0, up);
  return path;
}

// One pass of %NAME% references; names inside inserted values are not looked at again.
void mapPercentNames(std::string& path) {
  std::size_t pos = 0;
  while ((pos = path.find('%', pos)) != std::string::npos) {
    const std::size_t close = path.find('%', pos + 1);
    if (close == std::string::npos) return;
    const std::string name = path.substr(pos + 1, close - pos - 1);
    std::string value;
    if (!name.empty() && EnvTools::get(name, value)) {
      path.replace(pos, close - pos + 1, value);
      pos += value.size();
    } else {
      pos = close + 1;
    }
  }
}

// One pass of $NAME references, each ended by a separator; a name at the very end stays.
void mapDollarNames(std::string& path) {
  std::size_t pos = 0;
  while ((pos = path.find('$', pos)) != std::string::npos) {
    const std::size_t end = path.find(FileTools::DirSep, pos + 1);
    if (end == std::string::npos) return;
    const std::string name = path.substr(pos + 1, end - pos - 1);
    std::string value;
    if (!name.empty() && EnvTools::get(name, value)) {
      path.replace(pos, end - pos, value);
      pos += value.size();
    } else {
      pos = end;
    }
  }
}

}  // namespace

std::string& FileTools::contractPath(std::string& path) { return contractImpl(path, false); }
std::wstring& FileTools::contractPath(std::wstring& path) { return contractImpl(path, true); }

std::string& FileTools::makeComplete(std::string& path, std::string base) {
  return makeCompleteImpl(path, std::move(base));
}
std::wstring& FileTools::makeComplete(std::wstring& path, std::wstring base) {
  return makeCompleteImpl(path, std::move(base));
}

std::string& FileTools::processPath(std::string& path) {
#ifdef _WIN32
  return makeLongPath(contractPath(mapSymbolic(path)));
#else
  return contractPath(mapSymbolic(path));
#endif
}
std::wstring& FileTools::processPath(std::wstring& path) { return contractPath(path); }

std::string& FileTools::mapSymbolic(std::string& path) {
  if (path.empty()) return path;
  correctSeparation(path);
  mapPercentNames(path);
  mapDollarNames(path);
#ifdef _WIN32
  FileToolsDetail::mapSymbolicRoot(path);
#endif
  return path;
}

int FileTools::compareNoCase(const std::string& a, const std::string& b) {
  std::string lowerA = a;
  std::string lowerB = b;
  StringTools::lower(lowerA);
  StringTools::lower(lowerB);
  // Bytes compare unsigned, as the C library's comparisons do.
  return lowerA.compare(lowerB);
}

std::string& FileTools::makeRelative(std::string& path, std::string base) {
  return makeRelativeImpl(path, std::move(base));
}
std::wstring& FileTools::makeRelative(std::wstring& path, std::wstring base) {
  return makeRelativeImpl(path, std::move(base));
}

// The copy is not examined further: no status is tested here.
bool FileTools::checkStatus(std::string path, int /*status*/) { return !path.empty(); }
bool FileTools::checkStatus(std::wstring path, int /*status*/) { return !path.empty(); }

}  // namespace ZorvatCorelib
