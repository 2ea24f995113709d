// Text operations of the path tools: taking paths apart and putting them together.

#include "filelib/PathTools.h"

#include <cctype>
#include <cstddef>

namespace ZorvatFilelib {

namespace {

constexpr std::size_t npos = std::string::npos;

// Any two-character text with ':' second counts, so "C:" and "1:" pass while "C:x" does not; the
// first character is not checked.
bool isDriveElement(const std::string& text) { return text.size() == 2 && text[1] == ':'; }

// A path of "//" and a name without a further '/': "//srv", and "//" itself.
bool isBareNetworkRoot(const std::string& path) {
  // Lets getLastElement and getLastChopped keep "//srv" whole instead of cutting it at its leading
  // slashes; "//srv/a" fails because another '/' follows the name.
  return path.size() >= 2 && path[0] == '/' && path[1] == '/' && path.find('/', 2) == npos;
}

}  // namespace

const std::string PathTools::IllegalChars = "<>:\"\\/|?*";

PathTools::~PathTools() = default;

// ------------------------------------------------------------------ forms and platform

bool PathTools::isValid(const std::string& path) {
  return !path.empty() && path.find_first_of("\\~") == npos;
}

bool PathTools::isWindowsPath(const std::string& path) {
  return !path.empty() && path.find('/') == npos;
}

std::string PathTools::getWindowsPath(const std::string& path) {
  std::string result = path;
  makeWindowsPath(result);
  return result;
}

bool PathTools::makeWindowsPath(std::string& path) {
  bool changed = false;
  for (char& c : path) {
    if (c == '/') {
      c = '\\';
      changed = true;
    }
  }
  return changed;
}

std::string PathTools::getPlatformPath(const std::string& path) {
#ifdef _WIN32
  return getWindowsPath(path);
#else
  return path;
#endif
}

std::string PathTools::getStandard(const std::string& path) {
#ifdef _WIN32
  std::string result = path;
  // The cast to unsigned char keeps bytes above 127 in the range std::tolower accepts; which
  // letters change depends on the current C locale.
  for (char& c : result) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return result;
#else
  return path;
#endif
}

void PathTools::makeStandard(std::string&) {}

// --------------------------------------------------------- roots, parents, base names

bool PathTools::haveRoot(const std::string& path) {
  return (!path.empty() && path[0] == '/') || (path.size() >= 2 && path[1] == ':');
}

std::string PathTools::getRoot(const std::string& path) {
  if (path.empty()) return std::string();
  if (path[0] == '/') {
    // A single leading slash: "/usr" and "/" both give "/".
    if (path.size() < 2 || path[1] != '/') return "/";
    // A leading "//" takes the text up to the next '/' as root: "//srv/share" gives "//srv", while
    // "//srv" and "//" are roots as a whole.
    const std::size_t next = path.find('/', 2);
    return next == npos ? path : path.substr(0, next);
  }
  const std::size_t slash = path.find('/');
  // Without any '/', only a two-character drive text is a root: "C:" gives "C:", "C:x" gives "".
  if (slash == npos) return isDriveElement(path) ? path : std::string();
  const std::size_t colon = path.find(':');
  // The ':' must sit just before the first '/': "C:/x" gives "C:", any text such as "ab:/x" gives
  // "ab:", and "a:b/c" or "dir/C:" have no root.
  if (colon != npos && colon + 1 == slash) return path.substr(0, slash);
  return std::string();
}

bool PathTools::isRoot(const std::string& path) { return haveRoot(path) && getRoot(path) == path; }

std::string PathTools::getRootRemoved(const std::string& path) {
  const std::string root = getRoot(path);
  std::size_t cut = root.size();
  // The slash behind a drive or network root goes with it: "C:/x" cuts 3 characters and leaves
  // "x"; a path without a root keeps everything because cut stays 0.
  if (!root.empty() && cut < path.size() && path[cut] == '/' && root != "/") ++cut;
  return path.substr(cut);
}

bool PathTools::removeRoot(std::string& path) {
  // False for "C:x" and relative paths, which stay untouched.
  if (getRoot(path).empty()) return false;
  path = getRootRemoved(path);
  return true;
}

std::string PathTools::getParent(const std::string& path) {
  const std::size_t last = path.rfind('/');
  if (last == npos) return std::string();
  // A last slash at index 0 leaves the slash root; "//srv", whose last slash is at index 1, also
  // gives "/" through the substr below.
  if (last == 0) return "/";
  return path.substr(0, last);
}

bool PathTools::removeParent(std::string& path) {
  const std::string parent = getParent(path);
  if (parent.empty()) return false;
  std::size_t cut = parent.size();
  // The parent's slash goes too: "/usr/bin" with parent "/usr" cuts 5 and leaves "bin"; "/usr"
  // with parent "/" cuts only 1 and leaves "usr"; "a/b/" leaves "".
  if (cut < path.size() && path[cut] == '/') ++cut;
  path.erase(0, cut);
  return true;
}

bool PathTools::haveBase(const std::string& path) { return !path.empty() && path.back() != '/'; }

std::string PathTools::getBase(const std::string& path) {
  const std::size_t last = path.rfind('/');
  // "a/b/" gives an empty base; a path without '/' is its own base.
  return last == npos ? path : path.substr(last + 1);
}

std::string PathTools::getBaseRemoved(const std::string& path) {
  const std::size_t last = path.rfind('/');
  if (last == npos) return std::string();
  // A trailing '/' means there is no base to remove, so "a/b/" comes back whole.
  if (last + 1 == path.size()) return path;
  return path.substr(0, last);
}

bool PathTools::removeBase(std::string& path) {
  // False for "" and "a/"; "b" becomes "".
  if (getBase(path).empty()) return false;
  path = getBaseRemoved(path);
  return true;
}

// ------------------------------------------------------------------------------ suffixes

bool PathTools::haveSuffix(const std::string& path) {
  if (path.empty() || path.back() == '/') return false;
  const std::size_t dot = path.rfind('.');
  const std::size_t slash = path.rfind('/');
  // A dot before the last '/' belongs to a directory, so "a.d/b" has no suffix; "name." counts as
  // having one although getSuffix gives "".
  return dot != npos && (slash == npos || dot > slash);
}

std::string PathTools::getSuffix(const std::string& path) {
  const std::size_t last = path.find_last_of("/.");
  // Whichever of '/' and '.' comes last decides: a '/' means no suffix, a '.' gives the text after
  // it, so "a.d/b" and "name." both give "".
  if (last == npos || path[last] != '.') return std::string();
  return path.substr(last + 1);
}

std::string PathTools::getSuffixRemoved(const std::string& path) {
  const std::string suffix = getSuffix(path);
  if (suffix.empty()) return path;
  // Cuts the suffix and its dot: "a.tar.gz" (8 characters, suffix "gz") keeps the first 5,
  // "a.tar".
  return path.substr(0, path.size() - suffix.size() - 1);
}

bool PathTools::removeSuffix(std::string& path) {
  if (getSuffix(path).empty()) return false;
  path = getSuffixRemoved(path);
  return true;
}

std::string PathTools::getBaseWithoutSuffix(const std::string& path) {
  return getSuffixRemoved(getBase(path));
}

std::string PathTools::getReplaceSuffix(const std::string& path, const std::string& suffix) {
  std::string result = path;
  replaceSuffix(result, suffix);
  return result;
}

bool PathTools::replaceSuffix(std::string& path, const std::string& suffix) {
  if (path.empty() || path.back() == '/') return false;
  const bool removed = removeSuffix(path);
  // removeSuffix leaves "name." as it is because its suffix is empty, so the dot below is added to
  // it, giving "name..txt". With an empty suffix the result only says whether a suffix was
  // removed.
  if (suffix.empty()) return removed;
  path += '.';
  path += suffix;
  return true;
}

// ------------------------------------------------------------------------------ elements

std::vector<std::string> PathTools::split(const std::string& path) {
  std::vector<std::string> elements;
  if (path.empty()) return elements;
  std::size_t pos = 0;
  const std::string root = getRoot(path);
  // Only slash and network roots become their own element; a drive root stays in the text the loop
  // reads, so "C:/x" gives "C:", "x".
  if (!root.empty() && root[0] == '/') {
    elements.push_back(root);
    pos = root.size();
  }
  while (pos < path.size()) {
    const std::size_t end = path.find('/', pos);
    const std::size_t stop = end == npos ? path.size() : end;
    // Empty text between neighbouring slashes is skipped: "//srv//a/" gives "//srv", "a".
    if (stop > pos) elements.push_back(path.substr(pos, stop - pos));
    pos = stop + 1;
  }
  return elements;
}

std::string PathTools::join(const std::vector<std::string>& elements) {
  std::string result;
  for (const std::string& element : elements) {
    if (result.empty()) {
      // An empty first element stands for the slash root.
      result = element.empty() ? std::string("/") : element;
    } else {
      // No slash is added after a lone "/", so {"/", "usr"} gives "/usr" rather than "//usr",
      // which would read as a network root; {"C:", "x"} gives "C:/x".
      if (result != "/") result += '/';
      result += element;
    }
  }
  return result;
}

std::string PathTools::getFirstElement(const std::string& path) {
  if (path.empty()) return std::string();
  if (path[0] == '/') return getRoot(path);
  const std::size_t slash = path.find('/');
  if (slash == npos) return path;
  std::string first = path.substr(0, slash);
  // A drive keeps its slash, so "C:/x" gives "C:/"; a bare "C:" without '/' came back unchanged
  // above.
  if (isDriveElement(first)) first += '/';
  return first;
}

std::string PathTools::getFirstChopped(const std::string& path) {
  const std::string first = getFirstElement(path);
  std::size_t cut = first.size();
  // The separating '/' is cut only when the first element does not already hold it: "a/b" cuts 2
  // and leaves "b", "//srv/x" cuts 6 and leaves "x", "C:/x" cuts 3, "/usr" cuts 1.
  if (first != "/" && cut < path.size() && path[cut] == '/' && first.back() != '/') ++cut;
  return path.substr(cut);
}

bool PathTools::chopFirst(std::string& path) {
  if (path.empty()) return false;
  path = getFirstChopped(path);
  return true;
}

std::string PathTools::getLastElement(const std::string& path) {
  // A bare network root is one element: "//srv" gives "//srv"; "//" goes to getBase and gives "".
  if (isBareNetworkRoot(path) && path.size() > 2) return path;
  return getBase(path);
}

std::string PathTools::getLastChopped(const std::string& path) {
  if (path.empty() || isBareNetworkRoot(path)) return std::string();
  const std::size_t last = path.rfind('/');
  if (last == npos) return std::string();
  // "/usr" leaves "/", a lone "/" leaves nothing.
  if (last == 0) return path.size() == 1 ? std::string() : std::string("/");
  const std::string root = getRoot(path);
  // A drive root keeps its slash when only the last element follows: "C:/x" gives "C:/"; "//srv/a"
  // falls through and gives "//srv".
  if (!root.empty() && root[0] != '/' && last == root.size()) return root + "/";
  return path.substr(0, last);
}

bool PathTools::chopLast(std::string& path) {
  if (path.empty()) return false;
  path = getLastChopped(path);
  return true;
}

// ------------------------------------------------------------------------------ cleaning

bool PathTools::isClean(const std::string& path) {
  if (path.find('~') != npos) return false;
  // Starting at index 2 leaves the pair at indexes 0 and 1 unchecked, so a leading "//" is clean
  // while "///a" is not.
  for (std::size_t i = 2; i < path.size(); ++i) {
    if (path[i] == '/' && path[i - 1] == '/') return false;
  }
  return true;
}

std::string PathTools::getClean(const std::string& path) {
  std::string result;
  result.reserve(path.size());
  for (std::size_t i = 0; i < path.size(); ++i) {
    // Each '/' that follows a '/' in the input is dropped except at indexes 0 and 1: "///a//b"
    // keeps two slashes, drops the third, keeps "a/", drops the next and gives "//a/b".
    if (i >= 2 && path[i] == '/' && path[i - 1] == '/') continue;
    result += path[i];
  }
#ifdef _WIN32
  // A short name stays short when the system cannot say more (the path does not exist).
  try {
    return getLongPath(result);
  } catch (...) {
  }
#endif
  return result;
}

bool PathTools::makeClean(std::string& path) {
  std::string clean = getClean(path);
  if (clean == path) return false;
  path.swap(clean);
  return true;
}

// ---------------------------------------------------------------------------- legal names

namespace {

bool isIllegalChar(char c) {
  // Bytes 0 to 31 and the characters of IllegalChars; bytes from 127 up pass.
  return static_cast<unsigned char>(c) < 32 || PathTools::IllegalChars.find(c) != npos;
}

}  // namespace

bool PathTools::isLegalName(const std::string& name) {
  // An empty name is never legal; makeLegalName leaves it empty.
  if (name.empty()) return false;
  for (const char c : name) {
    if (isIllegalChar(c)) return false;
  }
  return true;
}

void PathTools::makeLegalName(std::string& name) {
  std::string result;
  result.reserve(name.size());
  for (const char c : name) {
    if (isIllegalChar(c)) {
      result += '#';
      // Each illegal byte becomes '#', its decimal value and ';': "a:b" becomes "a#58;b", a tab
      // "#9;".
      result += std::to_string(static_cast<unsigned int>(static_cast<unsigned char>(c)));
      result += ';';
    } else {
      result += c;
    }
  }
  name.swap(result);
}

std::string PathTools::getLegalName(const std::string& name) {
  std::string result = name;
  makeLegalName(result);
  return result;
}

bool PathTools::isLegal(const std::string& path) {
  if (path.empty()) return false;
  // split makes "/", "//srv" or "C:" the first element of absolute paths, and each holds an
  // illegal character, so no absolute path is legal.
  for (const std::string& element : split(path)) {
    if (!isLegalName(element)) return false;
  }
  return true;
}

void PathTools::makeLegal(std::string& path) {
  std::string result;
  for (std::string element : split(path)) {
    makeLegalName(element);
    // Elements are rejoined with plain '/', so a root is escaped rather than kept and empty
    // elements vanish: "/usr//lib" becomes "#47;/usr/lib".
    if (!result.empty()) result += '/';
    result += element;
  }
  path.swap(result);
}

std::string PathTools::getLegal(const std::string& path) {
  std::string result = path;
  makeLegal(result);
  return result;
}

}  // namespace ZorvatFilelib
