// Normalising operations of the path tools: contraction, relative and complete paths, path
// variables, link tracing and the combined getValid.

#include <algorithm>
#include <cstddef>

#include "corelib/base/EnvTools.h"
#include "corelib/base/StringTools.h"
#include "corelib/ims/Logger.h"
#ifdef _WIN32
#include "corelib/file/FileTools.h"
#include "corelib/system/SystemTools.h"
#endif
#include "filelib/FileTools.h"
#include "filelib/PathTools.h"

namespace ZorvatFilelib {

PathTools::Contract_InvalidPath::Contract_InvalidPath(const std::string& message,
                                                      const std::string& location,
                                                      ZorvatCorelib::ParamStream values)
    : Exception(message, location, std::move(values)) {
  name_ = "Contract_InvalidPath";
}
PathTools::Contract_InvalidPath::~Contract_InvalidPath() = default;

PathTools::MakeRelative_InvalidRoot::MakeRelative_InvalidRoot() {
  name_ = "MakeRelative_InvalidRoot";
}
PathTools::MakeRelative_InvalidRoot::~MakeRelative_InvalidRoot() = default;

namespace {

// Builds the exception with the message key, the source line the caller passes and the path as its
// value; the caller throws it.
PathTools::Contract_InvalidPath contractFailure(const std::string& path, unsigned int line) {
  return PathTools::Contract_InvalidPath(
      "@path-tools.contract.invalid-path{Trying to contract \"%\" - which is an invalid path};",
      ZorvatCorelib::Logger::formatSource(__FILE__, line), ZorvatCorelib::ParamStream() << path);
}

}  // namespace

// ------------------------------------------------------------------------------ variables

std::string PathTools::readVariableType1(std::string::const_iterator& pos,
                                         const std::string& path) {
  const std::string::const_iterator start = pos;
  for (std::string::const_iterator it = start + 1; it != path.end(); ++it) {
    if (*it == '/') break;
    if (*it == '%') {
      pos = it;
      // "%HOME%/x" with pos at index 0 gives "HOME" and leaves pos on index 5; "%%" gives "%".
      return it == start + 1 ? std::string("%") : std::string(start + 1, it);
    }
  }
  return std::string();
}

std::string PathTools::readVariableType2(std::string::const_iterator& pos,
                                         const std::string& path) {
  const std::string::const_iterator start = pos;
  std::string::const_iterator it = start + 1;
  while (it != path.end() && *it != '/' && *it != '$') ++it;
  if (it == start + 1) {
    // Only "$$" makes a one-character name; a '$' before '/' or at the end gives "" and pos stays.
    if (it != path.end() && *it == '$') {
      pos = it;
      return "$";
    }
    return std::string();
  }
  // pos stops on the name's last character because getExpanded's loop steps once more: "$HOME/x"
  // leaves pos on 'E' so '/' is read next, and "$a$b" leaves it on 'a' so "$b" is read next.
  pos = it - 1;
  return std::string(start + 1, it);
}

std::string PathTools::mapVariable(const std::string& name, char marker) {
  std::string value;
  // The environment comes first, even for the names "$" and "%" from "$$" and "%%"; an empty name
  // is never looked up.
  if (!name.empty() && ZorvatCorelib::EnvTools::get(name, value)) return value;
  if (name == "$" || name == "%") return name;
  std::string lower = name;
  ZorvatCorelib::StringTools::lower(lower);
  // Folder names match in any case because the name is lowered first; the environment lookup above
  // uses it as given.
  if (!lower.empty() && getFolderDir(lower, value)) return value;
  std::string reference(1, marker);
  reference += name;
  // Nothing matched: the reference is rebuilt, "$foo" as "$foo" and "%foo%" with its closing '%'.
  if (marker == '%') reference += '%';
  return reference;
}

std::string PathTools::getExpanded(const std::string& path) {
  if (path.empty()) return std::string();
  if (path.size() == 3 && path[0] == '/' && (path[1] == 'c' || path[1] == 'C') && path[2] == ':') {
    return "C:";
  }
  if (path == "/?/?") return std::string();
  std::string result;
  result.reserve(path.size());
  std::string::const_iterator it = path.begin();
#ifdef _WIN32
  const std::string systemRoot = "/systemroot";
  // Only a prefix is compared, case-insensitively: "/SystemRoot/system32" becomes the Windows
  // folder followed by "/system32".
  if (ZorvatCorelib::FileTools::compareNoCase(path.substr(0, systemRoot.size()), systemRoot) == 0) {
    result = getValid(ZorvatCorelib::SystemTools::obtainDir(ZorvatCorelib::SystemTools::SysWindows),
                      kClean | kContract | kExpand | kLongForm | 32);
    // Without the Windows folder the text is read like any other.
    if (!result.empty()) it += static_cast<std::ptrdiff_t>(systemRoot.size());
  }
#endif
  for (; it != path.end(); ++it) {
    if (*it == '$') {
      const std::string name = readVariableType2(it, path);
      // An empty name leaves pos where it was, so the '$' is copied as text: "$/x" stays "$/x".
      result += name.empty() ? std::string("$") : mapVariable(name, '$');
    } else if (*it == '%') {
      const std::string name = readVariableType1(it, path);
      // Same for an unclosed '%': "50%/x" stays. Mapped values go straight into result and are
      // never scanned again.
      result += name.empty() ? std::string("%") : mapVariable(name, '%');
    } else {
      result += *it;
    }
  }
  return result;
}

bool PathTools::expand(std::string& path) {
  std::string expanded = getExpanded(path);
  if (expanded == path) return false;
  path.swap(expanded);
  return true;
}

// ------------------------------------------------------------- relative and contracted

std::string PathTools::getRelative(const std::string& path, const std::string& base) {
  if (base.empty()) return path;
  if (base.back() == '/') throw MakeRelative_InvalidRoot();
  if (path.empty()) return base;
  const std::vector<std::string> pathElements = split(path);
  const std::vector<std::string> baseElements = split(base);
  // Absolute against relative paths, different roots, or relative paths with different first names
  // share no first element and come back as they are.
  if (pathElements.front() != baseElements.front()) return path;
  const std::size_t shorter = std::min(pathElements.size(), baseElements.size());
  std::size_t common = 0;
  while (common < shorter && pathElements[common] == baseElements[common]) ++common;
  std::string result;
  // One "../" per base element beyond the common part, then the rest of the path: "/a/b/c" against
  // "/a/x" shares 2 elements and gives "../b/c". "/a" against "/a/x/y" gives "../../"; equal paths
  // give "".
  for (std::size_t i = common; i < baseElements.size(); ++i) result += "../";
  for (std::size_t i = common; i < pathElements.size(); ++i) {
    if (i > common) result += '/';
    result += pathElements[i];
  }
  return result;
}

bool PathTools::makeRelative(std::string& path, const std::string& base) {
  std::string relative = getRelative(path, base);
  if (relative == path) return false;
  path.swap(relative);
  return true;
}

std::string PathTools::getContracted(const std::string& path) {
  if (path.empty() || isRoot(path)) return path;
  std::vector<std::string> elements = split(path);
  std::vector<bool> cleared(elements.size(), false);
  // lastKept is the index of the newest element still kept, the one a following ".." removes.
  std::size_t lastKept = 0;
  // The loop starts at 1, so the first element is never dropped as ".": "./a" stays "./a".
  for (std::size_t i = 1; i < elements.size(); ++i) {
    if (elements[i] == ".") {
      cleared[i] = true;
    } else if (elements[i] == "..") {
      // A ".." behind a kept ".." cannot be resolved and stays: "../../x" comes back unchanged.
      if (elements[lastKept] == "..") continue;
      // The first element is never cleared by anything else, so the walk back always ends.
      if (lastKept == 0) throw contractFailure(path, __LINE__);
      cleared[lastKept] = true;
      cleared[i] = true;
      std::size_t before = lastKept;
      while (cleared[before]) --before;
      lastKept = before;
    } else {
      lastKept = i;
    }
  }
  std::string result;
  result.reserve(path.size());
  for (std::size_t i = 0; i < elements.size(); ++i) {
    if (cleared[i]) continue;
    // No '/' after an element that ends in one, so the root "/" joins as "/a", not "//a".
    if (!result.empty() && result.back() != '/') result += '/';
    result += elements[i];
  }
  return result;
}

bool PathTools::contract(std::string& path) {
  if (path.empty() || isRoot(path)) return false;
  std::string contracted = getContracted(path);
  if (contracted == path) return false;
  path.swap(contracted);
  return true;
}

std::string PathTools::getComplete(const std::string& path, const std::string& base) {
  // A second character ':' counts as absolute, so "C:x" is returned unchanged too.
  if (path.empty() || base.empty() || path[0] == '/' || (path.size() >= 2 && path[1] == ':')) {
    return path;
  }
  // "../b" against "/a/x" gives "/a/b"; "../.." against "/a" throws, since the second ".." would
  // remove "/".
  return getContracted(base + "/" + path);
}

bool PathTools::makeComplete(std::string& path, const std::string& base) {
  std::string complete = getComplete(path, base);
  if (complete == path) return false;
  path.swap(complete);
  return true;
}

// ------------------------------------------------------------------- links and validity

std::string PathTools::getLinkTrace(const std::string& path) {
  if (path.empty() || isRoot(path)) return path;
  std::string traced;
  traced.reserve(path.size());
  for (const std::string& element : split(path)) {
    if (!traced.empty() && traced.back() != '/') traced += '/';
    traced += element;
    // The whole prefix is replaced by the link's target and later elements go behind it; a target
    // that is itself a link is not followed again at this step.
    if (FileTools::isLink(traced)) traced = FileTools::getLinkTarget(traced);
  }
  return traced;
}

bool PathTools::linkTrace(std::string& path) {
  std::string traced = getLinkTrace(path);
  if (traced == path) return false;
  path.swap(traced);
  return true;
}

std::string PathTools::getValid(const std::string& path, int flags) {
  if (path.empty()) return path;
  std::string result = path;
  // Backslashes become '/' whatever the flags, so getValid("a\\b", 0) gives "a/b".
  std::replace(result.begin(), result.end(), '\\', '/');
  if ((flags & kClean) != 0) makeClean(result);
  // Contraction runs before expansion, so a ".." inside a variable's value is left as it stands; a
  // Contract_InvalidPath from this step is not caught here.
  if ((flags & kContract) != 0) contract(result);
  if ((flags & kExpand) != 0) expand(result);
  if ((flags & kLinkTrace) != 0) linkTrace(result);
#ifdef _WIN32
  if ((flags & kLongForm) != 0) {
    try {
      result = getLongPath(result);
    } catch (...) {
      // No such path (yet), or no memory: the short form stands.
    }
  }
#endif
  return result;
}

bool PathTools::makeValid(std::string& path, int flags) {
  std::string valid = getValid(path, flags);
  if (valid == path) return false;
  path.swap(valid);
  return true;
}

}  // namespace ZorvatFilelib
