#pragma once

#include <string>
#include <vector>

#include "corelib/base/Exception.h"
#include "filelib/ErrorClass.h"

namespace ZorvatFilelib {

// Operations on path texts with '/' as separator. The text operations (roots, parents, base
// names, suffixes, elements, cleaning, legal names) never touch the system and never throw. The
// normalising operations contract "." and "..", make paths relative or complete, expand path
// variables ($name, %name%, symbolic folder names) and replace symbolic links along a path by
// their targets; getValid applies a chosen set of them in a fixed order.
//
// Roots: "/" for a path with one leading slash, "//srv" for "//srv/share", "C:" for "C:/x" and
// for a bare "C:"; "C:x" and relative paths have none. A base name is the text after the last
// '/'; its suffix the text after its last '.', without the dot (".profile" has one).
//
// Every "get" operation returns a new text; its "make"/"remove"/"chop" partner changes the
// argument in place and says whether it changed. No state: any thread may call.
class PathTools {
 public:
  // A "..", once resolved, would remove the path's first element ("a/..", "/..").
  // Value: the text being contracted.
  class Contract_InvalidPath : public ZorvatCorelib::Exception {
   public:
    Contract_InvalidPath(const std::string& message, const std::string& location,
                         ZorvatCorelib::ParamStream values);
    ~Contract_InvalidPath() override;
  };
  // A base for getRelative that ends with '/'. No message and no values.
  class MakeRelative_InvalidRoot : public ZorvatCorelib::Exception {
   public:
    MakeRelative_InvalidRoot();
    ~MakeRelative_InvalidRoot() override;
  };
#ifdef _WIN32
  // Windows only, from getLongPath: the system knows no such path (value: the path), or no
  // buffer could be had (no values).
  ZORVAT_FILELIB_ERROR(LongPath_NoSuchPath);
  ZORVAT_FILELIB_ERROR(LongPath_OutOfMemory);
#endif

  // Bits of getValid and makeValid; the steps always run in this order.
  static constexpr int kClean = 1;
  static constexpr int kContract = 2;
  static constexpr int kExpand = 4;
  static constexpr int kLinkTrace = 8;
  static constexpr int kLongForm = 16;  // Windows only: short (8.3) names made long

  // The characters a file name may not hold besides the control characters: < > : " \ / | ? *
  static const std::string IllegalChars;

  PathTools() = default;
  virtual ~PathTools();

  // ---------------------------------------------------------------- forms and platform
  // Not empty and without '\' or '~'.
  static bool isValid(const std::string& path);
  // Not empty and without '/'.
  static bool isWindowsPath(const std::string& path);
  static std::string getWindowsPath(const std::string& path);
  static bool makeWindowsPath(std::string& path);
  // The path as the system wants it: unchanged here.
  static std::string getPlatformPath(const std::string& path);
  // The form in which paths are compared: unchanged here.
  static std::string getStandard(const std::string& path);
  static void makeStandard(std::string& path);

  // --------------------------------------------------------- roots, parents, base names
  // First character '/' or second ':' (a quicker test than getRoot: "C:x" passes).
  static bool haveRoot(const std::string& path);
  static std::string getRoot(const std::string& path);
  // "/", "//srv", "//" and "C:" are roots; "C:/" and "//srv/" are not.
  static bool isRoot(const std::string& path);
  // "/usr/bin" gives "usr/bin", "C:/x" gives "x", "//srv/share/a" gives "share/a".
  static std::string getRootRemoved(const std::string& path);
  static bool removeRoot(std::string& path);
  // "/usr/bin" gives "/usr", "/usr" gives "/", "a/b/" gives "a/b", "b" gives "".
  static std::string getParent(const std::string& path);
  static bool removeParent(std::string& path);
  static bool haveBase(const std::string& path);
  static std::string getBase(const std::string& path);
  // "a/b" gives "a", "/usr" and "b" give "".
  static std::string getBaseRemoved(const std::string& path);
  static bool removeBase(std::string& path);

  // ------------------------------------------------------------------------ suffixes
  static bool haveSuffix(const std::string& path);
  static std::string getSuffix(const std::string& path);
  // "a.tar.gz" gives "a.tar"; "name." stays.
  static std::string getSuffixRemoved(const std::string& path);
  static bool removeSuffix(std::string& path);
  static std::string getBaseWithoutSuffix(const std::string& path);
  // "a.txt" with "csv" gives "a.csv", with "" gives "a"; "name." with "txt" gives "name..txt".
  static std::string getReplaceSuffix(const std::string& path, const std::string& suffix);
  static bool replaceSuffix(std::string& path, const std::string& suffix);

  // ------------------------------------------------------------------------ elements
  // The elements in order; a slash or network root comes first as its own element, empty
  // elements are dropped: "/usr//lib/" gives "/", "usr", "lib".
  static std::vector<std::string> split(const std::string& path);
  // The elements joined by '/'; an empty first element stands for "/": {"", "usr"} gives "/usr".
  static std::string join(const std::vector<std::string>& elements);
  // "/" for "/x", "//srv" for "//srv/x", "C:/" for "C:/x", else the text before the first '/'.
  static std::string getFirstElement(const std::string& path);
  // The path without its first element and the slash behind it.
  static std::string getFirstChopped(const std::string& path);
  static bool chopFirst(std::string& path);
  static std::string getLastElement(const std::string& path);
  // "/usr" gives "/", "C:/x" gives "C:/", "//srv" and "/" give "".
  static std::string getLastChopped(const std::string& path);
  static bool chopLast(std::string& path);

  // ------------------------------------------------------------------------ cleaning
  // No '~' and no '/' after another '/' except a leading "//".
  static bool isClean(const std::string& path);
  // Repeated slashes removed, a leading "//" kept: "///a//b" gives "//a/b". Windows: then a
  // path holding '~' is put in its long form (getLongPath) when the system knows it; any
  // failure of that step keeps the collapsed text.
  static std::string getClean(const std::string& path);
  static bool makeClean(std::string& path);

  // ---------------------------------------------------------------------- legal names
  // Every control character and IllegalChars character becomes "#<decimal>;".
  static bool isLegalName(const std::string& name);
  static void makeLegalName(std::string& name);
  static std::string getLegalName(const std::string& name);
  // Every element of split() legal; a root element never is.
  static bool isLegal(const std::string& path);
  static void makeLegal(std::string& path);
  static std::string getLegal(const std::string& path);

  // ------------------------------------------------------------------- normalisation
  // Variables: "$name" up to the next '/', '$' or the end ("$$" is a '$'); "%name%" without a
  // '/' inside ("%%" is a '%'). A name's value is the environment variable of that name, else
  // the directory of a symbolic folder name ("cur_personal", "sys_temp", ... in any case), else
  // the reference itself. Values are not expanded again. "/c:" (any case) gives "C:" and
  // "/?/?" the empty text; on Windows a leading "/systemroot" (any case) is the Windows folder.
  static std::string getExpanded(const std::string& path);
  static bool expand(std::string& path);
  // REQUIRES: pos stands on a '%' of path. Returns the name and leaves pos on the closing
  // '%'; without a closing '%' before a '/' or the end, returns "" with pos unchanged. "%%"
  // gives the name "%".
  static std::string readVariableType1(std::string::const_iterator& pos, const std::string& path);
  // REQUIRES: pos stands on a '$' of path. Returns the name and leaves pos on its last
  // character: on the second '$' of "$$" (name "$"), on the '$' itself when the name is empty.
  static std::string readVariableType2(std::string::const_iterator& pos, const std::string& path);
  // The value of a variable name; marker and name (and a closing '%') when nothing matches.
  static std::string mapVariable(const std::string& name, char marker);

  // The path relative to the base directory: "/a/b/c" against "/a/x" gives "../b/c". Paths
  // with different first elements come back unchanged. Throws MakeRelative_InvalidRoot for a
  // base ending with '/'.
  static std::string getRelative(const std::string& path, const std::string& base);
  static bool makeRelative(std::string& path, const std::string& base);
  // "." dropped, ".." resolved against the element before it; leading ".." runs stay. Throws
  // Contract_InvalidPath when a ".." would remove the first element.
  static std::string getContracted(const std::string& path);
  static bool contract(std::string& path);
  // A relative path put behind the base and contracted; absolute or empty paths, and any path
  // with an empty base, come back unchanged.
  static std::string getComplete(const std::string& path, const std::string& base);
  static bool makeComplete(std::string& path, const std::string& base);
  // Rebuilds the path element by element, replacing each prefix that is a symbolic link by
  // its target. Each element is looked at once, so link loops cannot make it run on.
  static std::string getLinkTrace(const std::string& path);
  static bool linkTrace(std::string& path);
  // Backslashes become '/', then the steps of the flag bits run in the order clean, contract,
  // expand, link trace and (Windows) long form, whose failures keep the text as it was.
  static std::string getValid(const std::string& path, int flags);
  static bool makeValid(std::string& path, int flags);
#ifdef _WIN32
  // The long form of a path that holds '~', as GetLongPathNameA gives it for an existing path;
  // any other path comes back unchanged without asking the system. Throws LongPath_NoSuchPath
  // or LongPath_OutOfMemory.
  static std::string getLongPath(const std::string& path);
#endif

 private:
  // The directory that a symbolic folder name (already lower-cased) stands for on this
  // system; false for an unknown name.
  static bool getFolderDir(const std::string& lowerName, std::string& dir);
};

}  // namespace ZorvatFilelib
