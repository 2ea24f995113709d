// Path names taken apart and put together as text; nothing here touches the file system.

#include "corelib/base/GlobMatcher.h"
#include "corelib/file/FileTools.h"
#include "corelib/file/FileToolsDetail.h"

namespace ZorvatCorelib {

// One-character strings holding the native separators.
const std::string FileTools::DirSepStr(1, FileTools::DirSep);
const std::wstring FileTools::DirSepWStr(1, FileTools::DirSepW);

namespace {

using FileToolsDetail::sep;
using FileToolsDetail::widen;

template <class S>
typename S::value_type foreignSep() {
  // The separator of the other convention: '\\' where DirSep is '/', otherwise '/'.
  return static_cast<typename S::value_type>(FileTools::DirSep == '/' ? '\\' : '/');
}

template <class S>
S& correctImpl(S& path) {
  const auto foreign = foreignSep<S>();
  for (auto& c : path) {
    // Every foreign separator is replaced in place: where DirSep is '/', "a\\b" becomes "a/b".
    if (c == foreign) c = sep<S>();
  }
  return path;
}

template <class S>
S& trimDirImpl(S& path) {
  if (path.empty()) return path;
  correctImpl(path);
  const std::size_t last = path.find_last_not_of(sep<S>());
  // All trailing separators go, so "a//" becomes "a". A path made only of separators, such as "/",
  // becomes empty because find_last_not_of gives npos.
  path.erase(last == S::npos ? 0 : last + 1);
  return path;
}

template <class S>
S& completeDirImpl(S& path) {
  if (path.empty()) return path;
  const auto last = path.back();
  // Either separator counts as already present, so "a\\" stays as it is even where DirSep is '/'.
  // An empty path stays empty rather than becoming a root.
  if (last != '/' && last != '\\') path += sep<S>();
  return path;
}

template <class S>
bool isCompleteImpl(const S& path) {
#ifdef _WIN32
  // A colon after the first character is a drive (C:\x, C:/x, C:x); a share needs a name and a
  // further separator after its two leading ones.
  static const S kPatterns[] = {widen<S>("?*:*"), widen<S>("\\\\?*\\*"), widen<S>("//?*/*")};
  for (const S& pattern : kPatterns) {
    // One matching pattern is enough.
    if (GlobMatcher::match(path, pattern)) return true;
  }
  return false;
#else
  // Elsewhere a complete path starts with '/' and has at least one more character: "/a" is
  // complete, while "/" and "a/b" are not.
  return path.size() >= 2 && path[0] == '/';
#endif
}

template <class S>
std::size_t findBaseStartImpl(const S& path) {
  const std::size_t end = path.rfind(sep<S>());
  // Gives the index after the last separator, or 0 when there is none. "a/b.c" gives 2, and "a/"
  // gives 2, the size, for an empty base.
  return end == S::npos ? 0 : end + 1;
}

template <class S>
std::size_t findSuffixStartImpl(const S& path) {
  const std::size_t dot = path.rfind('.');
  if (dot == S::npos) return S::npos;
  const std::size_t end = path.rfind(sep<S>());
  // A dot counts only after the last separator: "a/b.c" gives 4 and "a.b/c" gives npos. "a/.x"
  // gives 3, so a leading dot also starts a suffix.
  return end == S::npos || dot > end ? dot + 1 : S::npos;
}

template <class S>
std::size_t findSuffixEndImpl(const S& path) {
  const std::size_t dot = path.rfind('.');
  const std::size_t end = path.rfind(sep<S>());
  // Gives npos only when the last dot lies before the last separator; with no dot at all the end
  // is still path.size().
  if (end != S::npos && dot != S::npos && dot < end) return S::npos;
  return path.size();
}

// Where the suffix starts, or npos when there is none (also for a path ending in '.').
template <class S>
std::size_t suffixStart(const S& path) {
  const std::size_t start = findSuffixStartImpl(path);
  // A path ending in '.' yields a start equal to the size, which is turned into npos here.
  return start != S::npos && start < path.size() ? start : S::npos;
}

template <class S>
S getSuffixImpl(const S& path) {
  const std::size_t start = suffixStart(path);
  // The path is not corrected first, so only native separators bound the suffix.
  return start == S::npos ? S() : path.substr(start);
}

template <class S>
S& removeSuffixImpl(S& path) {
  correctImpl(path);
  const std::size_t start = suffixStart(path);
  // start - 1 is the dot, so "a/b.c" becomes "a/b", while "a/b." stays as it is.
  if (start != S::npos) path.erase(start - 1);
  return path;
}

template <class S>
S splitSuffixImpl(S& path) {
  correctImpl(path);
  const std::size_t start = suffixStart(path);
  if (start == S::npos) return S();
  S suffix = path.substr(start);
  // Unlike removeSuffix the dot stays: "b.c" returns "c" and leaves "b.".
  path.erase(start);
  return suffix;
}

template <class S>
S getBaseImpl(S path, bool trim) {
  correctImpl(path);
  // With trim, "a/b/" gives "b"; without it the base after the last separator is empty.
  if (trim) trimDirImpl(path);
  return path.substr(findBaseStartImpl(path));
}

template <class S>
S& removeBaseImpl(S& path) {
  correctImpl(path);
  const std::size_t start = findBaseStartImpl(path);
  // A path ending in a separator has an empty base and is returned unchanged.
  if (start == path.size()) return path;
  // The separator before the base goes too: "a/b" becomes "a", while "b" and "/b" both become
  // empty.
  path.erase(start == 0 ? 0 : start - 1);
  return path;
}

template <class S>
S splitBaseImpl(S& path) {
  correctImpl(path);
  const std::size_t start = findBaseStartImpl(path);
  S base = path.substr(start);
  // Unlike removeBase the separator stays: "a/b" returns "b" and leaves "a/".
  path.erase(start);
  return base;
}

template <class S>
S getParentImpl(S path) {
  correctImpl(path);
  if (path.empty()) return S();
  std::size_t last = path.size() - 1;
  // One trailing separator is skipped, so "a/b/" gives the parent "a", and "/" alone gives an
  // empty parent.
  if (path[last] == sep<S>()) {
    if (last == 0) return S();
    --last;
  }
  const std::size_t end = path.rfind(sep<S>(), last);
  // "a/b" gives "a". Both "a" and "/a" give an empty parent: the first has no separator, and the
  // second has nothing before its separator at index 0.
  return end == S::npos ? S() : path.substr(0, end);
}

// "?*:/*" and "//?*/*" with the separator of the class.
template <class S>
bool matchesDrive(const S& path) {
  // With '/' as separator this matches "C:/x", and also a longer name before the colon such as
  // "ab:/x"; the pattern is built once for each string type.
  static const S pattern = widen<S>("?*:") + sep<S>() + widen<S>("*");
  return GlobMatcher::match(path, pattern);
}

template <class S>
bool matchesShare(const S& path) {
  // Two separators, at least one name character, then another separator: "//srv/x" matches, but
  // "//srv" does not.
  static const S pattern = S(2, sep<S>()) + widen<S>("?*") + sep<S>() + widen<S>("*");
  return GlobMatcher::match(path, pattern);
}

template <class S>
std::size_t findDriveStartImpl(const S& path) {
  // A drive, when there is one, always starts at 0.
  return matchesDrive(path) || matchesShare(path) ? 0 : S::npos;
}

template <class S>
std::size_t findDriveEndImpl(const S& path) {
  // "C:/x" gives 2, the index after the first colon.
  if (matchesDrive(path)) return path.find(':') + 1;
  // "//srv/x" gives 5, the separator after the share name.
  if (matchesShare(path)) return path.find(sep<S>(), 2);
  return S::npos;
}

template <class S>
S getDriveImpl(const S& path) {
  const std::size_t start = findDriveStartImpl(path);
  const std::size_t end = findDriveEndImpl(path);
  if (start == S::npos || end == S::npos || start >= end) return S();
  // "C:/x" gives "C:" and "//srv/x" gives "//srv". The path is not corrected, so foreign
  // separators do not match.
  return path.substr(start, end - start);
}

template <class S>
S splitDriveImpl(S& path) {
  correctImpl(path);
  S drive = getDriveImpl(path);
  // The drive and the separator that both patterns require after it are removed: "C:/x" leaves
  // "x".
  if (!drive.empty()) path.erase(0, drive.size() + 1);
  return drive;
}

template <class S>
std::size_t findDirStartImpl(const S& path) {
  // The directory starts after the separator that follows the colon: "C:/a/f" gives 3.
  if (matchesDrive(path)) return path.find(sep<S>(), path.find(':')) + 1;
  // "//srv/a/f" gives 6.
  if (matchesShare(path)) return path.find(sep<S>(), 2) + 1;
  // Without a drive the directory starts at 0 when the path has any separator, so a leading '/'
  // belongs to the directory.
  return path.find(sep<S>()) == S::npos ? S::npos : 0;
}

template <class S>
S getDirImpl(S path) {
  correctImpl(path);
  const std::size_t start = findDirStartImpl(path);
  const std::size_t end = path.rfind(sep<S>());
  if (start == S::npos || end == S::npos || start >= end) return S();
  // "C:/a/b/f" gives "a/b" and "/a/f" gives "/a". "C:/f" gives an empty string, because its start
  // lies past the last separator.
  return path.substr(start, end - start);
}

template <class S>
S splitDirImpl(S& path) {
  S dir = getDirImpl(path);
  // Without a directory the path is left as it was.
  if (dir.empty()) return dir;
  correctImpl(path);
  // Everything up to the last separator goes, drive included: "C:/a/b/f" returns "a/b" and leaves
  // "f".
  path.erase(0, path.rfind(sep<S>()) + 1);
  return dir;
}

// Narrow names compare bytes unsigned, wide names code points signed.
template <class S>
S getValidNameImpl(const S& name, typename S::value_type replacement, const S& illegal) {
  S result;
  result.reserve(name.size());
  for (const auto c : name) {
    long long code;
    if constexpr (sizeof(c) == 1) {
      code = static_cast<unsigned char>(c);
    } else {
      code = static_cast<long long>(c);
    }
    // Codes 0 to 0x1F and characters listed in illegal are replaced; all others are kept.
    if (code > 0x1F && illegal.find(c) == S::npos) {
      result += c;
    } else if (replacement != 0) {
      result += replacement;
    } else {
      // With replacement 0 the code is spelled out, so ':' becomes "#58;" and a tab becomes "#9;".
      result += widen<S>("#" + std::to_string(code) + ";");
    }
  }
  return result;
}

}  // namespace

std::string& FileTools::correctSeparation(std::string& path) { return correctImpl(path); }
std::wstring& FileTools::correctSeparation(std::wstring& path) { return correctImpl(path); }
std::string& FileTools::trimDir(std::string& path) { return trimDirImpl(path); }
std::wstring& FileTools::trimDir(std::wstring& path) { return trimDirImpl(path); }
std::string& FileTools::completeDir(std::string& path) { return completeDirImpl(path); }
std::wstring& FileTools::completeDir(std::wstring& path) { return completeDirImpl(path); }
// Works on a copy: separators are corrected, then one is appended if missing.
std::string FileTools::prepDir(std::string path) { return completeDirImpl(correctImpl(path)); }
std::wstring FileTools::prepDir(std::wstring path) { return completeDirImpl(correctImpl(path)); }
bool FileTools::isComplete(const std::string& path) { return isCompleteImpl(path); }
bool FileTools::isComplete(const std::wstring& path) { return isCompleteImpl(path); }

// Finds the last native separator; foreign ones are not corrected first.
std::size_t FileTools::findDirEnd(const std::string& path) { return path.rfind(DirSep); }
std::size_t FileTools::findDirEnd(const std::wstring& path) { return path.rfind(DirSepW); }
std::size_t FileTools::findBaseStart(const std::string& path) { return findBaseStartImpl(path); }
std::size_t FileTools::findBaseStart(const std::wstring& path) { return findBaseStartImpl(path); }
// A base always runs to the end of the path.
std::size_t FileTools::findBaseEnd(const std::string& path) { return path.size(); }
std::size_t FileTools::findBaseEnd(const std::wstring& path) { return path.size(); }
std::size_t FileTools::findSuffixStart(const std::string& path) {
  return findSuffixStartImpl(path);
}
std::size_t FileTools::findSuffixStart(const std::wstring& path) {
  return findSuffixStartImpl(path);
}
std::size_t FileTools::findSuffixEnd(const std::string& path) { return findSuffixEndImpl(path); }
std::size_t FileTools::findSuffixEnd(const std::wstring& path) { return findSuffixEndImpl(path); }

std::string FileTools::getSuffix(const std::string& path) { return getSuffixImpl(path); }
std::wstring FileTools::getSuffix(const std::wstring& path) { return getSuffixImpl(path); }
std::string& FileTools::removeSuffix(std::string& path) { return removeSuffixImpl(path); }
std::wstring& FileTools::removeSuffix(std::wstring& path) { return removeSuffixImpl(path); }
std::string FileTools::splitSuffix(std::string& path) { return splitSuffixImpl(path); }
std::wstring FileTools::splitSuffix(std::wstring& path) { return splitSuffixImpl(path); }
std::string FileTools::getBase(std::string path, bool trim) {
  return getBaseImpl(std::move(path), trim);
}
std::wstring FileTools::getBase(std::wstring path, bool trim) {
  return getBaseImpl(std::move(path), trim);
}
std::string& FileTools::removeBase(std::string& path) { return removeBaseImpl(path); }
std::wstring& FileTools::removeBase(std::wstring& path) { return removeBaseImpl(path); }
std::string FileTools::splitBase(std::string& path) { return splitBaseImpl(path); }
std::wstring FileTools::splitBase(std::wstring& path) { return splitBaseImpl(path); }
std::string FileTools::getParent(std::string path) { return getParentImpl(std::move(path)); }
std::wstring FileTools::getParent(std::wstring path) { return getParentImpl(std::move(path)); }

std::size_t FileTools::findDriveStart(const std::string& path) { return findDriveStartImpl(path); }
std::size_t FileTools::findDriveStart(const std::wstring& path) { return findDriveStartImpl(path); }
std::size_t FileTools::findDriveEnd(const std::string& path) { return findDriveEndImpl(path); }
std::size_t FileTools::findDriveEnd(const std::wstring& path) { return findDriveEndImpl(path); }
std::string FileTools::getDrive(const std::string& path) { return getDriveImpl(path); }
std::wstring FileTools::getDrive(const std::wstring& path) { return getDriveImpl(path); }
std::string FileTools::splitDrive(std::string& path) { return splitDriveImpl(path); }
std::wstring FileTools::splitDrive(std::wstring& path) { return splitDriveImpl(path); }
std::size_t FileTools::findDirStart(const std::string& path) { return findDirStartImpl(path); }
std::size_t FileTools::findDirStart(const std::wstring& path) { return findDirStartImpl(path); }
std::string FileTools::getDir(std::string path) { return getDirImpl(std::move(path)); }
std::wstring FileTools::getDir(std::wstring path) { return getDirImpl(std::move(path)); }
std::string FileTools::splitDir(std::string& path) { return splitDirImpl(path); }
std::wstring FileTools::splitDir(std::wstring& path) { return splitDirImpl(path); }

std::string FileTools::getValidName(const std::string& name, char replacement) {
  static const std::string illegal = "<>:\"\\/|?*";
  return getValidNameImpl(name, replacement, illegal);
}

std::wstring FileTools::getValidName(const std::wstring& name, wchar_t replacement) {
  // Wide names also treat '%' as illegal; narrow names do not.
  static const std::wstring illegal = L"<>:\"\\/|?*%";
  return getValidNameImpl(name, replacement, illegal);
}

}  // namespace ZorvatCorelib
