#include "logconf/ConfReader.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <new>
#include <utility>
#include <vector>

#include "common/Exception.h"
#include "common/FilePlain.h"
#include "common/FileUtils.h"
#include "common/StringTools.h"
#include "common/Token.h"
#include "common/Tokenizer.h"
#include "corelib/base/Exception.h"
#include "corelib/file/FileTools.h"
#include "logconf/CodePage.h"
#include "logconf/ConfSearcher.h"
#include "logconf/DOMNode.h"
#include "logconf/GlobalSettings.h"
#include "logconf/LogCommons.h"
#include "logconf/LoggerCentre.h"
#include "logconf/LoggerUnit.h"
#include "openssl/Vault.h"

namespace Zorvat {

namespace {

// Catalogue messages of the configuration module.
constexpr int kMsgCannotRead = 1;
constexpr int kMsgSyntax = 2;
constexpr int kMsgUnterminatedReference = 3;
constexpr int kMsgNoTargetObject = 14;
constexpr int kMsgNoLock = 15;
constexpr int kMsgModifiedFile = 16;
constexpr int kMsgVaultLoad = 17;
constexpr int kMsgWrongForm = 18;
constexpr int kMsgMixedEncodings = 19;

// Bounds for reference expansion beyond the nesting depth: a value whose references fan out
// (a = ${b}${b}, b = ${c}${c}, ...) would otherwise grow without limit.
constexpr int kMaxSubstitutions = 4096;
constexpr std::size_t kMaxExpandedSize = 1 << 20;

ParamStream params() { return LoggerUnit::params(); }

// What the debug lines show in place of a secret value.
constexpr char kHiddenValue[] = "<password>";

// A key named "password" holds a secret wherever it stands, however it is read.
bool isSecretKey(const std::string& path) {
  const std::size_t dot = path.rfind('.');
  return StringTools::getLower(dot == std::string::npos ? path : path.substr(dot + 1)) ==
         "password";
}

// The value as a debug line may show it.
const std::string& shown(const std::string& value, bool secret) {
  static const std::string hidden = kHiddenValue;
  return secret ? hidden : value;
}

// Releases the lock taken in buildTree on every way out.
class Relax {
 public:
  explicit Relax(Monopoly& lock) : lock_(lock) {}
  ~Relax() { lock_.relax(); }
  Relax(const Relax&) = delete;
  Relax& operator=(const Relax&) = delete;

 private:
  Monopoly& lock_;
};

// One pair of enclosing quotes off a value token; a lone quote becomes empty.
std::string unquote(const std::string& token) {
  if (token.empty() || (token[0] != '"' && token[0] != '\'') || token.back() != token[0]) {
    return token;
  }
  return token.size() < 2 ? std::string() : token.substr(1, token.size() - 2);
}

// The indentation of the lines of a text, asked for at positions that never go back: each
// line is scanned once. A tab counts to the next multiple of 8 columns.
class LineIndents {
 public:
  explicit LineIndents(const std::string* text) : text_(text) {}

  // The line (counted from 0) that holds position at, and its indentation.
  std::size_t lineOf(std::size_t at) {
    advance(at);
    return line_;
  }
  int indentOf(std::size_t at) {
    advance(at);
    if (text_ == nullptr) return 0;
    if (indent_ < 0) {
      indent_ = 0;
      for (std::size_t i = lineStart_; i < text_->size(); ++i) {
        const char c = (*text_)[i];
        if (c == ' ') {
          ++indent_;
        } else if (c == '\t') {
          indent_ = (indent_ / 8 + 1) * 8;
        } else {
          break;
        }
      }
    }
    return indent_;
  }

 private:
  void advance(std::size_t at) {
    if (text_ == nullptr) return;
    at = std::min(at, text_->size());
    for (; scanned_ < at; ++scanned_) {
      if ((*text_)[scanned_] != '\n') continue;
      ++line_;
      lineStart_ = scanned_ + 1;
      indent_ = -1;
    }
  }

  const std::string* text_;
  std::size_t scanned_ = 0;
  std::size_t line_ = 0;
  std::size_t lineStart_ = 0;
  int indent_ = -1;
};

[[noreturn]] void throwOutOfMemory() {
  throw ConfigException(ConfigException::CF_MEM, "", __FILE__, __LINE__);
}

// Whether text, blanks around it aside, is a decimal number: an optional sign and digits.
bool isWholeNumber(std::string text) {
  StringTools::trim(text);
  std::size_t digits = text.empty() || (text[0] != '+' && text[0] != '-') ? 0 : 1;
  if (digits == text.size()) return false;
  for (; digits < text.size(); ++digits) {
    if (text[digits] < '0' || text[digits] > '9') return false;
  }
  return true;
}

std::string quoted(const std::string& text) { return "\"" + text + "\""; }

// Whether text is UTF-16, which no reading of bytes can parse: it starts with a byte-order
// mark of UTF-16, or, saved without one, has zero bytes in every other place of its start and
// in no other place. Text in UTF-8 or in a code page holds no zero byte, and the syntax of the
// file puts ASCII characters in the first bytes of every configuration.
bool isUtf16(const std::string& text) {
  if (text.rfind("\xFF\xFE", 0) == 0 || text.rfind("\xFE\xFF", 0) == 0) return true;
  constexpr std::size_t kLooked = 512;
  const std::size_t pairs = std::min(text.size(), kLooked) / 2;
  std::size_t zeros[2] = {0, 0};
  for (std::size_t i = 0; i < pairs * 2; ++i) {
    if (text[i] == '\0') ++zeros[i % 2];
  }
  return (zeros[0] == 0) != (zeros[1] == 0) && std::max(zeros[0], zeros[1]) * 2 >= pairs;
}

// U+ and the code point's hex digits, at least four.
std::string codePointName(std::uint32_t codePoint) {
  char name[16];
  std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(codePoint));
  return name;
}

// What a time span's text should look like, for the warning about one that does not.
constexpr char kTimeSpanForm[] = "a time span such as \"P5M\" (5 minutes) or \"P1H30M\"";

// A span as the warning names the value used instead: the text of a zero span, a bare "P",
// would read as no value at all.
std::string usedSpan(const SpanT& value) {
  const std::string text = TimeSpan::toString(value);
  return text == "P" || text == "P-" ? "P0S" : text;
}

}  // namespace

std::string ConfReader::BuildError::toString() const {
  if (message.empty()) return "";
  if (line > 0) return file + ":" + std::to_string(line) + ": " + message;
  return file + ": " + message;
}

ConfReader::ConfReader(const SmartPointer<LoggerCentre>& centre)
    : unit_(std::make_unique<LoggerUnit>(centre, LogCommons::kModuleConfiguration)),
      vault_(std::make_unique<Vault>()) {
  try {
    unit_->debug(1, "ConfReader: Created.");
  } catch (...) {
    // A reader without working logging still reads its configuration.
  }
}

ConfReader::~ConfReader() {
  root_.reset();
  try {
    unit_->debug(1, "ConfReader: Destroyed.");
  } catch (...) {
  }
}

void ConfReader::debug(int level, const std::string& text) { unit_->debug(level, text); }

void ConfReader::fail(const std::string& file, int line, const std::string& message) {
  buildError_.file = file;
  buildError_.line = line;
  buildError_.message = message;
}

// ---- Reading and parsing

bool ConfReader::buildTree(const std::string& file) {
  buildError_ = BuildError();
  warnedKeys_.clear();
  unit_->debug(2, "ConfReader: Building DOM tree from file \"%s\"...", params() << file);
  if (!lock_.enforce()) {
    unit_->error(kMsgNoLock);
    fail(file, 0, "The configuration lock cannot be taken.");
    return false;
  }
  Relax relax(lock_);
  std::string text;
  bool markedUtf8 = false;
  if (!readFile(file, text, markedUtf8)) return false;
  root_.reset();
  root_ = std::make_unique<DOMNode>("Root");
  if (!parseText(file, text, markedUtf8, root_.get())) return false;
  debug(2, "ConfReader: DOM tree built.");
  return true;
}

bool ConfReader::addFile(const std::string& file, const std::string& objectPath, bool verify) {
  buildError_ = BuildError();
  if (verify) {
    int verdict = 0;
    try {
      verdict = vault_->verify(file);
    } catch (...) {
      // A listed file that cannot be read cannot be trusted either.
      verdict = 0;
    }
    if (verdict == 0) {
      unit_->error(kMsgModifiedFile, params() << file);
      fail(file, 0, "The file differs from its signature.");
      return false;
    }
  }
  DOMNode* target = getNode(objectPath);
  if (target == nullptr) {
    unit_->error(kMsgNoTargetObject, params() << file << objectPath);
    fail(file, 0, "No object \"" + objectPath + "\" to add the file to.");
    return false;
  }
  unit_->debug(2, "ConfReader: Building DOM tree from file \"%s\"...", params() << file);
  std::string text;
  bool markedUtf8 = false;
  if (!readFile(file, text, markedUtf8)) return false;
  DOMNode added("new");
  if (!parseText(file, text, markedUtf8, &added)) return false;
  debug(2, "ConfReader: DOM tree built.");
  target->addChild(added.releaseChildren());
  unit_->debug(2, "ConfReader: Added \"%s\" to object \"%s\".", params() << file << objectPath);
  return true;
}

bool ConfReader::readFile(const std::string& file, std::string& text, bool& markedUtf8) {
  try {
    FilePlain in(file);
    in.open(FM_READ);
    const std::int64_t size = in.getFileSize();
    if (size > 0) in.read(text, static_cast<std::uint64_t>(size));
    in.close();
    // Notepad's "Unicode": its every other byte would be taken for part of a word, and the
    // reading would stop at the first '(' it misses.
    if (isUtf16(text)) {
      const std::string reason =
          "The file is in UTF-16; save it as UTF-8 or in the system's code page.";
      unit_->error(kMsgCannotRead, params() << file << reason);
      fail(file, 0, reason);
      return false;
    }
    // Windows editors save UTF-8 with a byte-order mark; it would become part of the first
    // word.
    markedUtf8 = StringTools::dropUtf8Bom(text);
    return true;
  } catch (const FileException& caught) {
    FileException e(caught);
    e.addLocation(__FILE__, __LINE__);
    unit_->error(kMsgCannotRead, params() << file << e.getDetailedMessage());
    fail(file, 0, e.getMessage());
  } catch (...) {
    unit_->error(kMsgCannotRead, params() << file << "Unknown");
    unit_->debug(1, "ConfReader: Unknown error while building DOM tree from file \"%s\".",
                 params() << file);
    fail(file, 0, "Unknown error while reading the file.");
  }
  return false;
}

bool ConfReader::parseText(const std::string& file, const std::string& text, bool markedUtf8,
                           DOMNode* parent) {
  ConfSearcher searcher;
  Tokenizer tokens(text, &searcher);
  syntaxMessage_.clear();
  syntaxPosition_ = std::string::npos;
  encoding_ = Encoding();
  encoding_.markedUtf8 = markedUtf8;
  try {
    parseObjects(tokens, parent);
    const Encoding seen = encoding_;
    encoding_ = Encoding();
    // Each word was read in the encoding it is valid in, which is right for all but the
    // unlikely word in the code page that is valid UTF-8 as well; its writer should know.
    if (seen.firstUtf8Line != 0 && seen.firstOtherLine != 0) {
      const std::string utf8Line = std::to_string(seen.firstUtf8Line);
      const std::string otherLine = std::to_string(seen.firstOtherLine);
      unit_->warning(kMsgMixedEncodings,
                     params() << file << utf8Line << CodePage::systemName() << otherLine);
      valueWarnings_.push_back("Configuration file \"" + file + "\" mixes UTF-8 (line " + utf8Line +
                               ") with text in the code page " + CodePage::systemName() +
                               " (line " + otherLine +
                               "); each word is read in the one it is written in.");
    }
  } catch (const ConfigException& caught) {
    encoding_ = Encoding();
    ConfigException e(caught);
    e.addLocation(__FILE__, __LINE__);
    // A block never closed is reported where it opens, not where the text ends.
    const std::size_t at =
        syntaxPosition_ != std::string::npos ? syntaxPosition_ : tokens.getPosition();
    const std::size_t end = std::min(at, text.size());
    const int line =
        1 + static_cast<int>(std::count(text.begin(), text.begin() + static_cast<long>(end), '\n'));
    const std::string detail = e.getDetailedMessage();
    unit_->error(kMsgSyntax, params() << file << detail);
    unit_->debug(1, "ConfReader: %s, line %i.", params() << detail << line);
    fail(file, line, syntaxMessage_.empty() ? e.getMessage() : syntaxMessage_);
    return false;
  }
  return true;
}

// Objects nest through an explicit stack rather than recursion, so that a file of deeply
// nested braces cannot exhaust the call stack. States of one object:
//   0 name (or '}' closing the list)  1 '('  2 type or ')'  3 ')'  4 '='  5 value  6 '{'
//
// The text must end outside every object: a block left open, or an object cut off in its
// header, would silently take every object after it (or itself) out of the configuration.
// A '}' with no block open is an error for the same reason: the objects behind it would be
// lost.
//
// Which '{' lacks its '}' the braces alone cannot tell: a block left open inside the second
// of three entries is closed by the second entry's '}', takes the third entry in, and so on
// outwards, until only the outermost block is left open. The indentation tells. A '}' stands
// in line with a '{' when it is on the same line, or on a line indented as far as the line of
// the '{'. Each '{' of the outermost block still open, from its own '{' on, is taken in turn
// for the one whose '}' is missing, the other braces pairing as usual; the reading in which
// the most '}' stand in line names the block, the first '{' in the text among equals. A
// block that a '}' closes as read is named only when its reading puts more '}' in line than
// the braces as read; otherwise (no indentation, or the outermost block's own '}' is the one
// missing) the outermost block left open is reported.
//
// Taking away the '{' of a block closed as read moves only the '}'s of its closed ancestors:
// its '}' then closes its parent, the parent's '}' the grandparent, and so on up to the first
// block left open. So each reading differs from the braces as read by a sum along that chain,
// and one pass over the blocks at the end finds the best.
bool ConfReader::parseObjects(Tokenizer& tokens, DOMNode* parent) {
  constexpr std::size_t kNone = std::string::npos;
  struct Frame {
    DOMNode* parent;
    std::unique_ptr<DOMNode> current;
    int state;
    // The block of the '{' that opened this frame's list (kNone for the outermost frame); the
    // line of that '{' and the line's indentation.
    std::size_t block;
    std::size_t line;
    int indent;
  };
  // A '{' of the top-level object being read, in text order.
  struct Block {
    std::size_t opened;  // just behind the '{'
    std::size_t parent;  // the enclosing block; kNone for the top-level object's own
    bool closed;
    // Once closed: how many more '}' stand in line when its '}' closes the parent instead
    // (-1, 0 or 1). At the end: that summed along the chain of closed blocks its '}' moves.
    int gain;
  };
  std::vector<Frame> frames;
  frames.push_back(Frame{parent, nullptr, 0, kNone, 0, 0});
  std::vector<Block> blocks;
  LineIndents lines(tokens.getText());
  const auto inLine = [&lines](std::size_t at, const Frame& opener) {
    return lines.lineOf(at) == opener.line || lines.indentOf(at) == opener.indent ? 1 : 0;
  };

  auto syntaxError = [this](const std::string& missing) {
    debug(1, "ConfReader: " + missing);
    syntaxMessage_ = missing;
    throw ConfigException(ConfigException::CF_CONF, "", __FILE__, __LINE__);
  };
  // A word as the system takes it (see CodePage). Each word is UTF-8 or in the code page by
  // itself, so that no byte elsewhere (a comment above all) turns the conversion off for the
  // rest; a byte-order mark says the whole file is UTF-8. A word that cannot reach the system
  // as written stops the reading like a syntax error: it would reach the file system as
  // another name, or with a stand-in character, and a path that is not the one written must
  // not be used.
  auto systemText = [this, &syntaxError, &lines, &tokens](const std::string& word,
                                                          const char* what) {
    const CodePage::Text text = CodePage::classify(word);
    if (text == CodePage::Text::kAsIs) return word;
    const std::size_t line = lines.lineOf(tokens.getPosition() - 1) + 1;
    const std::string written = std::string("The ") + what + " \"" + word + "\"";
    if (text == CodePage::Text::kOther) {
      if (encoding_.markedUtf8) {
        syntaxError(written +
                    " is not UTF-8, although the file starts with the byte-order mark "
                    "of UTF-8.");
      }
      if (encoding_.firstOtherLine == 0) encoding_.firstOtherLine = line;
      return word;
    }
    if (encoding_.firstUtf8Line == 0) encoding_.firstUtf8Line = line;
    std::string converted;
    CodePage::Refusal refusal;
    // Names and types never reach the file system as paths; values may.
    const bool mayBePath = std::string(what) == "value";
    if (!CodePage::fromUtf8(word, mayBePath, converted, refusal)) {
      const std::string codePage = "the system's code page " + CodePage::systemName();
      syntaxError(written + " holds " + codePointName(refusal.codePoint) +
                  (refusal.reason == CodePage::Refusal::kSeparator
                       ? ", whose second byte in " + codePage +
                             " is that of '\\': paths would be split there."
                       : ", which " + codePage + " cannot hold."));
    }
    return converted;
  };

  Token t;
  while (tokens.next(t)) {
    if (!t.isWord || t.text == "\n" || ConfSearcher::isComment(t.text)) continue;
    Frame& f = frames.back();
    switch (f.state) {
      case 0:
        if (t.text == "}") {
          if (frames.size() == 1) syntaxError("Unexpected '}': no block is open.");
          const std::size_t at = tokens.getPosition() - 1;
          if (frames.size() > 2) {
            const Frame& closed = frames.back();
            Block& block = blocks[closed.block];
            block.closed = true;
            block.gain = inLine(at, frames[frames.size() - 2]) - inLine(at, closed);
          }
          frames.pop_back();
          Frame& outer = frames.back();
          outer.parent->addChild(outer.current.release());
          outer.state = 0;
          // A top-level object closed: what its '}'s looked like says nothing of later ones.
          if (frames.size() == 1) blocks.clear();
          break;
        }
        try {
          f.current = std::make_unique<DOMNode>(systemText(t.text, "name"));
        } catch (const std::bad_alloc&) {
          throwOutOfMemory();
        }
        f.state = 1;
        break;
      case 1:
        if (t.text != "(") syntaxError("Missing '('.");
        f.state = 2;
        break;
      case 2:
        if (t.text == ")") {
          f.state = 4;
        } else {
          f.current->setType(systemText(t.text, "type"));
          f.state = 3;
        }
        break;
      case 3:
        if (t.text != ")") syntaxError("Missing ')'.");
        f.state = 4;
        break;
      case 4:
        if (t.text != "=") syntaxError("Missing '='.");
        f.state = 5;
        break;
      case 5: {
        const std::string value = unquote(t.text);
        if (!value.empty()) f.current->setValue(systemText(value, "value"));
        f.state = 6;
        break;
      }
      default: {
        if (t.text != "{") syntaxError("Missing '{'.");
        DOMNode* children = f.current.get();
        blocks.push_back(Block{tokens.getPosition(), f.block, false, 0});
        const std::size_t at = tokens.getPosition() - 1;
        frames.push_back(
            Frame{children, nullptr, 0, blocks.size() - 1, lines.lineOf(at), lines.indentOf(at)});
        break;
      }
    }
  }
  static const char* const kMissingAtEnd[] = {"",
                                              "Missing '('.",
                                              "Missing ')'.",
                                              "Missing ')'.",
                                              "Missing '='.",
                                              "Missing value.",
                                              "Missing '{'."};
  const int state = frames.back().state;
  if (state != 0) syntaxError(kMissingAtEnd[state]);
  if (frames.size() > 1) {
    // Every '}' read closed a block of the outermost one still open; the indentation names
    // the block that took the '}' meant for another (see above). Parents come before their
    // children, so a parent's gain is already summed when its child adds it.
    std::size_t named = blocks[frames[1].block].opened;
    int best = 0;
    for (Block& block : blocks) {
      if (!block.closed) continue;
      if (block.parent != kNone && blocks[block.parent].closed) {
        block.gain += blocks[block.parent].gain;
      }
      if (block.gain > best) {
        best = block.gain;
        named = block.opened;
      }
    }
    syntaxPosition_ = named;
    syntaxError("Missing '}': the '{' on this line is never closed.");
  }
  return true;
}

// ---- Lookup

DOMNode* ConfReader::findNode(DOMNode* parent, std::string& path) {
  while (parent != nullptr && !path.empty()) {
    const std::string component = StringTools::split(path, '.');
    DOMNode* found = parent->getFirstChild();
    while (found != nullptr && found->getName() != component) found = found->getNextSibling();
    if (found == nullptr || path.empty()) return found;
    parent = found;
  }
  return nullptr;
}

DOMNode* ConfReader::getNode(const std::string& path) {
  std::string rest = path;
  return findNode(root_.get(), rest);
}

bool ConfReader::exists(const std::string& path) { return getNode(path) != nullptr; }

int ConfReader::getSubObjects(const std::string& path, std::list<std::string>& names) {
  unit_->debug(5, "ConfReader: Getting sub-objects of \"%s\".", params() << path);
  const DOMNode* node = getNode(path);
  if (node == nullptr) {
    debug(5, "ConfReader: None found.");
    return kNotFound;
  }
  for (const DOMNode* c = node->getFirstChild(); c != nullptr; c = c->getNextSibling()) {
    names.push_back(c->getName());
  }
  unit_->debug(5, "ConfReader: Found %i sub-objects.",
               params() << static_cast<long long>(names.size()));
  return kFound;
}

int ConfReader::getValue(const std::string& path, const std::string& type, std::string& value) {
  return readValue(path, type, value, isSecretKey(path));
}

int ConfReader::readValue(const std::string& path, const std::string& type, std::string& value,
                          bool secret) {
  unit_->debug(5, "ConfReader: Getting %s %s...", params() << type << path);
  const DOMNode* node = getNode(path);
  if (node == nullptr) {
    debug(5, "ConfReader: Not found.");
    return kNotFound;
  }
  if (node->getType().empty()) {
    debug(5, "ConfReader: Found, but has no value.");
    return kNoValue;
  }
  if (node->getType() != type) {
    unit_->debug(1, "ConfReader: Found, but type is \"%s\", not \"%s\".",
                 params() << node->getType() << type);
    return kOtherType;
  }
  std::string text = node->getValue();
  unit_->debug(5, "ConfReader: Got raw value \"%s\".", params() << shown(text, secret));
  int budget = kMaxSubstitutions;
  // A reference that puts a secret into the value makes the final value secret too.
  const int result = expand(path, text, 0, budget, secret);
  if (result != kFound) return result;
  if (type == "DirName" && !text.empty()) {
    FileUtils::correctSeparation(text);
    FileUtils::completeDirName(text);
  } else if (type == "FileName") {
    FileUtils::correctSeparation(text);
  }
  unit_->debug(5, "ConfReader: Got final value \"%s\".", params() << shown(text, secret));
  value = std::move(text);
  return kFound;
}

// Each reference is replaced by the referenced object's raw value (a DirName gaining its
// trailing separator), whose own references are expanded first, one level deeper. Scanning
// then goes on behind the inserted text. The text inserted into a secret, and the value of a
// secret key, are never shown; secret is set when the value takes in a secret.
int ConfReader::expand(const std::string& path, std::string& value, int depth, int& budget,
                       bool& secret) {
  std::size_t open = value.find("${");
  while (open != std::string::npos) {
    const std::size_t close = value.find('}', open);
    if (close == std::string::npos) {
      unit_->error(kMsgUnterminatedReference, params() << path);
      return kUnterminated;
    }
    const std::string target = value.substr(open + 2, close - open - 2);
    const DOMNode* node = getNode(target);
    if (node == nullptr) {
      debug(5, "ConfReader: Found, but reference inside value was not.");
      return kNotFound;
    }
    if (node->getType().empty()) {
      debug(5, "ConfReader: Found, but reference inside value didn't have a value.");
      return kNoValue;
    }
    std::string inserted = node->getValue();
    if (node->getType() == "DirName") FileUtils::completeDirName(inserted);
    bool hidden = secret || isSecretKey(target);
    unit_->debug(5, "ConfReader: Reference \"%s\" = \"%s\".",
                 params() << target << shown(inserted, hidden));
    if (depth >= kMaxReferenceDepth || --budget < 0) {
      unit_->debug(1, "ConfReader: References in \"%s\" loop or nest too deep.", params() << path);
      return kReferenceLoop;
    }
    const int result = expand(path, inserted, depth + 1, budget, hidden);
    if (result != kFound) return result;
    secret = secret || hidden;
    if (value.size() - (close - open + 1) + inserted.size() > kMaxExpandedSize) {
      unit_->debug(1, "ConfReader: References in \"%s\" loop or nest too deep.", params() << path);
      return kReferenceLoop;
    }
    value.replace(open, close - open + 1, inserted);
    open = value.find("${", open + inserted.size());
  }
  return kFound;
}

// ---- Typed getters

int ConfReader::getString(const std::string& path, std::string& value, bool trim, bool lower) {
  return getText(path, "String", value, trim, lower);
}

int ConfReader::getUtf8String(const std::string& path, std::string& value, bool trim) {
  const int result = getText(path, "String", value, trim, false);
  if (result == kFound) value = CodePage::toUtf8(value);
  return result;
}

int ConfReader::getSecret(const std::string& path, std::string& value, bool trim) {
  std::string text;
  const int result = readValue(path, "String", text, true);
  if (result != kFound) return result;
  if (trim) StringTools::trim(text);
  value = std::move(text);
  return kFound;
}

int ConfReader::getText(const std::string& path, const char* type, std::string& value, bool trim,
                        bool lower) {
  std::string text;
  const int result = getValue(path, type, text);
  if (result == kOtherType) warnOtherType(path, type, value.empty() ? "nothing" : quoted(value));
  if (result != kFound) return result;
  if (trim) StringTools::trim(text);
  if (lower) StringTools::makeLower(text);
  value = std::move(text);
  return kFound;
}

int ConfReader::getBool(const std::string& path, bool& value) {
  std::string text;
  const int result = getValue(path, "Bool", text);
  const char* const used = value ? "true" : "false";
  if (result == kOtherType) warnOtherType(path, "Bool", used);
  if (result != kFound) return result;
  const std::string written = text;
  StringTools::makeLower(text);
  if (text == "true") {
    value = true;
  } else if (text == "false") {
    value = false;
  } else {
    warnValue(path, written, "\"true\" or \"false\"", used);
    return kNotBool;
  }
  return kFound;
}

int ConfReader::getInteger(const std::string& path, std::int64_t& value) {
  return getLeadingNumber(path, "Integer", value);
}

int ConfReader::getLeadingNumber(const std::string& path, const char* type, std::int64_t& value) {
  std::string text;
  const int result = getValue(path, type, text);
  if (result == kOtherType) warnOtherType(path, type, std::to_string(value));
  if (result != kFound) return result;
  value = std::strtoll(text.c_str(), nullptr, 10);
  // The leading number stands, as it always has; a value that is more than that is a
  // mistake its writer should hear of.
  if (!isWholeNumber(text)) warnValue(path, text, "a whole number", std::to_string(value));
  return result;
}

int ConfReader::getReal(const std::string& path, double& value) {
  std::string text;
  const int result = getValue(path, "Real", text);
  if (result == kOtherType) warnOtherType(path, "Real", std::to_string(value));
  if (result != kFound) return result;
  char* end = nullptr;
  value = std::strtod(text.c_str(), &end);
  std::string rest = end == nullptr ? std::string() : std::string(end);
  StringTools::trim(rest);
  if (end == text.c_str() || !rest.empty()) {
    warnValue(path, text, "a number", std::to_string(value));
  }
  return result;
}

int ConfReader::getDirName(const std::string& path, std::string& value) {
  return getText(path, "DirName", value, true, false);
}

int ConfReader::getFileName(const std::string& path, std::string& value, bool verify) {
  std::string text;
  const int result = getValue(path, "FileName", text);
  const std::string used = value.empty() ? "no file" : quoted(value);
  if (result == kOtherType) warnOtherType(path, "FileName", used);
  if (result != kFound) return result;
  if (!FileUtils::isLegal(text)) {
    warnValue(path, text, "a file name (without '?' or '*', not ending in a separator)", used);
    return kIllegal;
  }
  StringTools::trim(text);
  if (verify) {
    int verdict = 0;
    try {
      verdict = vault_->verify(text);
    } catch (...) {
      // A listed file that cannot be read cannot be trusted either.
      verdict = 0;
    }
    if (verdict == 0) return kModified;
    if (verdict < 0) return kNotFound;
  }
  value = std::move(text);
  return kFound;
}

int ConfReader::getNetworkAddress(const std::string& path, std::string& value) {
  return getText(path, "NetworkAddress", value, true, false);
}

int ConfReader::getNetworkIP(const std::string& path, std::int64_t& value) {
  return getLeadingNumber(path, "NetworkIP", value);
}

int ConfReader::getNetworkPort(const std::string& path, std::uint16_t& value) {
  std::int64_t number = value;
  const int result = getLeadingNumber(path, "NetworkPort", number);
  if (result == kFound) {
    value = static_cast<std::uint16_t>(static_cast<std::uint64_t>(number) & 0xFFFFu);
    if (number < 0 || number > 0xFFFF) {
      warnValue(path, std::to_string(number), "a port number from 0 to 65535",
                std::to_string(value));
    }
  }
  return result;
}

// The time classes throw on text they reject; to a caller that is a value of the wrong form.
template <typename Convert, typename Render>
int ConfReader::getTimeValue(const std::string& path, const char* type, const char* form,
                             Convert convert, Render render) {
  std::string text;
  const int result = getValue(path, type, text);
  if (result == kOtherType) warnOtherType(path, type, render());
  if (result != kFound) return result;
  try {
    convert(text);
  } catch (const TimeException&) {
    warnValue(path, text, form, render());
    return kIllegal;
  }
  return kFound;
}

int ConfReader::getDateTime(const std::string& path, DateTimeT& value) {
  return getTimeValue(
      path, "DateTime", "a date and time such as \"2024-01-31T08:00:00\"",
      [&value](const std::string& text) { value.fromString(text); },
      [&value] { return value.date.toString(false) + "T" + value.time.toString(false); });
}

int ConfReader::getDate(const std::string& path, DateT& value) {
  return getTimeValue(
      path, "Date", "a date such as \"2024-01-31\"",
      [&value](const std::string& text) { value.fromString(text); },
      [&value] { return value.toString(false); });
}

int ConfReader::getTime(const std::string& path, TimeT& value) {
  return getTimeValue(
      path, "Time", "a time of day such as \"08:00:00\"",
      [&value](const std::string& text) { value.fromString(text); },
      [&value] { return value.toString(false); });
}

int ConfReader::getTimeSpan(const std::string& path, SpanT& value) {
  return getTimeValue(
      path, "TimeSpan", kTimeSpanForm,
      [&value](const std::string& text) { value = TimeSpan::toTimeSpan(text); },
      [&value] { return usedSpan(value); });
}

int ConfReader::getTimeSpanWithin(const std::string& path, SpanT& value, std::int64_t lowest,
                                  std::int64_t highest) {
  SpanT span;
  std::string written;
  std::int64_t seconds = 0;
  const int result = getTimeValue(
      path, "TimeSpan", kTimeSpanForm,
      [&span, &written, &seconds](const std::string& text) {
        span = TimeSpan::toTimeSpan(text);
        written = text;
        // The span itself wraps within 32 bits ("P24856D" would pass for a negative one)
        // and its parts stop at the largest int ("P2147483648S" for the longest span).
        seconds = TimeSpan::exactSeconds(text);
      },
      [&value] { return usedSpan(value); });
  if (result != kFound) return result;
  if (seconds < lowest || seconds > highest) {
    warnValue(path, written,
              "a time span from " + std::to_string(lowest) + " to " + std::to_string(highest) +
                  " seconds, such as \"P5M\"",
              usedSpan(value));
    return kIllegal;
  }
  value = span;
  return kFound;
}

// ---- Values of the wrong form

void ConfReader::warnValue(const std::string& path, const std::string& value,
                           const std::string& form, const std::string& used) {
  // A key read twice is reported once.
  if (!warnedKeys_.insert(path).second) return;
  unit_->warning(kMsgWrongForm, params() << path << value << form << used);
  valueWarnings_.push_back("Configuration key \"" + path + "\" has the value \"" + value +
                           "\", which is not " + form + "; " + used + " is used instead.");
}

void ConfReader::warnOtherType(const std::string& path, const std::string& type,
                               const std::string& used) {
  const DOMNode* node = getNode(path);
  if (node == nullptr) return;
  warnValue(path, node->getValue(),
            "a value of type " + type + " (the object is typed " + node->getType() + ")", used);
}

std::vector<std::string> ConfReader::takeValueWarnings() {
  std::vector<std::string> warnings;
  warnings.swap(valueWarnings_);
  return warnings;
}

// ---- Vault and compression

bool ConfReader::loadVault() {
  std::string dir;
  getDirName("Zorvat.directories.conf", dir);
  std::string vaultFile = dir + "/vault";
  std::string keyFile = dir + "/public.pem";
  ZorvatCorelib::FileTools::processPath(vaultFile);
  ZorvatCorelib::FileTools::processPath(keyFile);
  std::string reason;
  try {
    vault_->load(vaultFile, keyFile, dir);
    unit_->debug(5, "ConfReader: Vault loaded. vault=\"%s\",publickey=\"%s\"",
                 params() << vaultFile << keyFile << dir);
    return true;
  } catch (const ZorvatCorelib::Exception& e) {
    reason = e.getMessage();
  } catch (const Exception& e) {
    reason = e.getDescription();
  }
  unit_->fatal(kMsgVaultLoad, params() << vaultFile << keyFile << reason);
  return false;
}

int ConfReader::getCompression(const std::string& name, std::string& value) {
  std::string setting;
  if (getString("Zorvat.compression", setting, true, true) != kFound) {
    GlobalSettings settings(this);
    if (!settings.load() || !settings.get("COMPRESSION", setting)) return kNotFound;
  }
  std::map<std::string, std::string> pairs;
  StringTools::toMap(setting, ',', '=', pairs);
  if (StringTools::getMapVal(pairs, name, value)) return kFound;
  if (StringTools::getMapVal(pairs, "global", value)) return kFound;
  return kNoValue;
}

}  // namespace Zorvat
