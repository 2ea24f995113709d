#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "common/DateTimeT.h"
#include "common/Monopoly.h"
#include "common/SmartPointer.h"
#include "common/TimeSpan.h"

namespace Zorvat {

class DOMNode;
class LoggerCentre;
class LoggerUnit;
class Tokenizer;
class Vault;

// The poller's configuration: a tree of named, typed objects read from a file, answering
// typed queries by dotted path ("seatrak.log.debug-level" is debug-level below log below the
// top-level object seatrak). A value may refer to another object with ${path}.
//
// File syntax, one object:   NAME ( [TYPE] ) = VALUE { children }
//   log () = "" {
//     debug-level (Integer) = 3 { }
//     dir (DirName) = "/var/tmp" { }   # comments: '#' or '//' to the line end, /* ... */
//   }
//
// The getters never throw for missing or mistyped keys: they answer a result code (below)
// and write the output only on kFound. buildTree replaces the whole tree and says whether
// the file was read cleanly; a syntax error keeps the objects completed before it, and
// getBuildError() names the file, line and missing token.
//
// A file in UTF-16 is refused: it must be saved as UTF-8 or in the code page. A byte-order
// mark of UTF-8 at the start of a file is passed over. On Windows each name, type and value in
// UTF-8 is converted to the system's ANSI code page as it is read (CodePage), so that paths
// reach the file system as written, and one that is not UTF-8 is taken as written in the code
// page; a file with a byte-order mark is UTF-8 throughout. A letter that the code page cannot
// hold, or in a value holds with a second byte that reads as '\', and a word not in UTF-8
// behind a byte-order mark are errors of the file, reported like syntax errors at their lines.
// What the logs show is UTF-8 again (getUtf8String): only paths stay in the code page.
//
// The reader owns its tree, logger unit, lock and vault. buildTree holds an in-process
// recursive lock; the queries take none, so query from the thread that builds.
class ConfReader {
 public:
  // Result codes of every query.
  static constexpr int kFound = 0;
  static constexpr int kNoValue = 1;        // a container, or a reference to one
  static constexpr int kNotFound = 2;       // no object, a reference to none, an unlisted file
  static constexpr int kOtherType = 3;      // the object has another type
  static constexpr int kNotBool = 4;        // a Bool value other than "true" or "false"
  static constexpr int kIllegal = 5;        // an illegal file name, date, time or time span
  static constexpr int kUnterminated = 6;   // "${" without "}"
  static constexpr int kNoReader = 7;       // for callers that hold no reader
  static constexpr int kModified = 8;       // the file differs from its vault signature
  static constexpr int kReferenceLoop = 9;  // references form a cycle or nest too deep
  // References may nest this deep; one more is taken for a loop.
  static constexpr int kMaxReferenceDepth = 32;

  // Why the last buildTree or addFile failed. line is 0 when the failure was not a syntax
  // error (an unreadable file, a lock that could not be taken).
  struct BuildError {
    std::string file;
    int line = 0;
    std::string message;
    // "seatrak.conf:12: Missing '{'." for a syntax error, else "seatrak.conf: " and the
    // reason; "" when there was no failure.
    std::string toString() const;
  };

  // A null centre gives a reader that logs nothing.
  explicit ConfReader(const SmartPointer<LoggerCentre>& centre);
  virtual ~ConfReader();
  ConfReader(const ConfReader&) = delete;
  ConfReader& operator=(const ConfReader&) = delete;

  // Reads the whole file into a fresh tree. False (and getBuildError() filled) when the
  // lock cannot be taken or the file cannot be read (the old tree stays), or on a syntax
  // error (the objects completed before it stay). Every failure is logged as well.
  bool buildTree(const std::string& file);
  // Parses the file and appends its top-level objects to the children of the object at
  // objectPath. With verify, a file the vault knows must still match its signature. False,
  // with nothing added, on any failure.
  bool addFile(const std::string& file, const std::string& objectPath, bool verify);
  const BuildError& getBuildError() const { return buildError_; }

  // The parser: reads objects into parent's children until the tokens end (true). Throws
  // ConfigException CF_CONF on a syntax error, after the debug line that names the missing
  // token; a text that ends inside an object and a '}' with no block open are syntax errors.
  bool parseObjects(Tokenizer& tokens, DOMNode* parent);

  // Dotted-path lookup below parent; consumes path. Null when there is no such object.
  DOMNode* findNode(DOMNode* parent, std::string& path);
  DOMNode* getNode(const std::string& path);
  bool exists(const std::string& path);
  // The node "Root" above the top-level objects; null before the first buildTree.
  const DOMNode* getRoot() const { return root_.get(); }

  // Appends the names of the object's children (the list is not emptied first).
  int getSubObjects(const std::string& path, std::list<std::string>& names);
  // The object's value with its references expanded, when its type is type. The debug lines
  // show the value of a key named "password" (and what its references insert) as
  // "<password>".
  int getValue(const std::string& path, const std::string& type, std::string& value);

  // ---- Typed getters
  // The text as the system takes it (on Windows in its code page): for what is handed to the
  // system, such as a command line.
  int getString(const std::string& path, std::string& value, bool trim = false, bool lower = false);
  // A String that the data log or the status logs show (a product name, a server name): in
  // UTF-8 on every system, as the logs hold it, whether the file was saved in UTF-8 or in the
  // code page. On Windows getString would give it in the code page, and a record would mix
  // it with the report's UTF-8.
  int getUtf8String(const std::string& path, std::string& value, bool trim = false);
  // A String that holds a secret, whatever its key is named: as getString, but no debug line
  // ever shows the value.
  int getSecret(const std::string& path, std::string& value, bool trim = false);
  int getBool(const std::string& path, bool& value);
  // The leading decimal number; trailing text is ignored, no digits give 0.
  int getInteger(const std::string& path, std::int64_t& value);
  int getReal(const std::string& path, double& value);
  // Separators corrected, a trailing separator added, trimmed.
  int getDirName(const std::string& path, std::string& value);
  // Separators corrected, trimmed; a name with '?' or '*' or a trailing separator gives
  // kIllegal. With verify, the vault decides: kModified, or kNotFound for an unlisted file.
  int getFileName(const std::string& path, std::string& value, bool verify = false);
  int getNetworkAddress(const std::string& path, std::string& value);
  int getNetworkIP(const std::string& path, std::int64_t& value);
  // The leading decimal number cut to its low 16 bits: "70000" gives 4464.
  int getNetworkPort(const std::string& path, std::uint16_t& value);
  // The time conversions give kIllegal for text they reject, after writing the fields they
  // could read.
  int getDateTime(const std::string& path, DateTimeT& value);
  int getDate(const std::string& path, DateT& value);
  int getTime(const std::string& path, TimeT& value);
  int getTimeSpan(const std::string& path, SpanT& value);
  // getTimeSpan for a span that must lie within lowest..highest seconds, compared by the
  // seconds its text stands for (TimeSpan::exactSeconds: the span itself wraps within 32 bits).
  // A span outside is a value of the wrong form: warned about as one, value untouched,
  // kIllegal.
  int getTimeSpanWithin(const std::string& path, SpanT& value, std::int64_t lowest,
                        std::int64_t highest);

  // A value of the wrong form (a Bool that is neither "true" nor "false", a number with
  // text behind it, a time span that is none, an illegal file name, an object of another
  // type) is a warning, once per key: logged as warning 18 of the configuration module,
  // naming the key, the value, the form expected and the value used instead (the caller's
  // output as it stands: callers put their default there). A file that mixes UTF-8 with text
  // in the code page is warning 19. The same lines, for the standard error stream, are kept
  // until taken; the call empties the list.
  std::vector<std::string> takeValueWarnings();

  // Loads the vault and public key of the configuration folder ("Zorvat.directories.conf").
  bool loadVault();
  Vault& getVault() { return *vault_; }

  // The compression setting for name from "Zorvat.compression", else from the global
  // settings file's COMPRESSION: kFound, kNoValue (neither name nor "global" listed) or
  // kNotFound (no setting at all).
  int getCompression(const std::string& name, std::string& value);

 private:
  // getValue of type, trimmed and lowered on request.
  int getText(const std::string& path, const char* type, std::string& value, bool trim, bool lower);
  // getValue of type, its leading decimal number in value; trailing text is ignored and no
  // digits give 0.
  int getLeadingNumber(const std::string& path, const char* type, std::int64_t& value);
  // getValue of type handed to convert(text); a TimeException from it gives kIllegal.
  // form describes the text expected, render() the output's value as it stands.
  template <typename Convert, typename Render>
  int getTimeValue(const std::string& path, const char* type, const char* form, Convert convert,
                   Render render);
  void warnValue(const std::string& path, const std::string& value, const std::string& form,
                 const std::string& used);
  // warnValue for an object of another type than the one asked for.
  void warnOtherType(const std::string& path, const std::string& type, const std::string& used);
  // Reads the whole file; false (logged, buildError_ filled) when it cannot, or when it is in
  // UTF-16. A byte-order mark of UTF-8 is taken off the text, and markedUtf8 says whether
  // there was one.
  bool readFile(const std::string& file, std::string& text, bool& markedUtf8);
  // Parses text into parent's children; false (logged, buildError_ filled) on a syntax
  // error. A file that mixes words in UTF-8 with words in the code page is warned about.
  bool parseText(const std::string& file, const std::string& text, bool markedUtf8,
                 DOMNode* parent);
  void fail(const std::string& file, int line, const std::string& message);
  // getValue; with secret the debug lines hide the value.
  int readValue(const std::string& path, const std::string& type, std::string& value, bool secret);
  // Expands the references of value; depth counts the references being expanded around it.
  // With secret the debug lines hide what the references insert; a reference that inserts a
  // secret sets it.
  int expand(const std::string& path, std::string& value, int depth, int& budget, bool& secret);
  void debug(int level, const std::string& text);

  std::unique_ptr<DOMNode> root_;
  std::unique_ptr<LoggerUnit> unit_;
  Monopoly lock_;
  std::unique_ptr<Vault> vault_;
  BuildError buildError_;
  // The missing-token text of the last syntax error, for buildError_.
  std::string syntaxMessage_;
  // Where the last syntax error is reported when not at the tokenizer's position (a block
  // never closed is reported at its '{'); npos otherwise.
  std::size_t syntaxPosition_ = std::string::npos;
  // What the words of the text being parsed showed of its encoding (see CodePage): whether
  // a byte-order mark says it is UTF-8, and the lines (from 1; 0 for none) of its first word
  // in UTF-8 beyond ASCII and of its first in the code page.
  struct Encoding {
    bool markedUtf8 = false;
    std::size_t firstUtf8Line = 0;
    std::size_t firstOtherLine = 0;
  };
  Encoding encoding_;
  std::set<std::string> warnedKeys_;
  std::vector<std::string> valueWarnings_;
};

}  // namespace Zorvat
