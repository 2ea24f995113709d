#include "common/OptionList.h"

#include <cstddef>

namespace Zorvat {

namespace {

std::string& prefixCharacters() {
  static std::string chars = "-";
  return chars;
}

std::string& quoteCharacters() {
  static std::string chars = "\"'";
  return chars;
}

bool& longSingleDash() {
  static bool on = false;
  return on;
}

bool isWhite(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

bool inSet(const std::string& set, char c) { return set.find(c) != std::string::npos; }

// The state of one parse; see parse() for the rules it follows.
class Parser {
 public:
  Parser(const std::string& text, OptionList::List& options) : text_(text), options_(options) {}

  void run() {
    const std::string& prefixes = prefixCharacters();
    const std::string& quotes = quoteCharacters();
    std::size_t i = 0;
    while (i < text_.size()) {
      const char ch = text_[i];
      if (boundary_) {
        if (isWhite(ch)) {
          ++i;
          continue;
        }
        start_ = i;
        if (ch == '-' && !name_.empty()) deliver();
      }
      if (quoteOpen_) {
        if (ch == openQuote_) {
          value_.assign(text_, start_ + 1, i - start_ - 1);
          deliver();
          quoteOpen_ = false;
          boundary_ = true;
        } else {
          boundary_ = false;
        }
        ++i;
      } else if (long_ && isWhite(ch)) {
        name_.assign(text_, start_, i - start_);
        long_ = false;
        boundary_ = true;
        ++i;
      } else if (!long_ && isWhite(ch) && start_ < i) {
        deliverValueUpTo(i);
        boundary_ = true;
        ++i;
      } else if (inSet(quotes, ch)) {
        if (start_ != i) {
          deliverValueUpTo(i);
          start_ = i;
        }
        quoteOpen_ = true;
        openQuote_ = ch;
        boundary_ = false;
        ++i;
      } else if (inSet(prefixes, ch)) {
        if (start_ != i) {
          deliverValueUpTo(i);
          // A prefix that ends the text then stands alone instead of repeating the word.
          start_ = i;
        }
        // Only a hyphen delivers a pending name between pieces; another prefix byte would
        // otherwise overwrite it.
        if (!name_.empty()) deliver();
        boundary_ = false;
        if (i + 1 == text_.size()) break;
        const char n = text_[i + 1];
        if (n == ch && static_cast<unsigned char>(ch) < 0x80) {
          long_ = true;
          start_ = i + 2;
        } else if (i + 2 < text_.size() && text_[i + 2] != ' ' && longSingleDash()) {
          long_ = true;
          start_ = i + 1;
        } else {
          name_.assign(1, n);
          boundary_ = true;
        }
        i += 2;
      } else {
        boundary_ = false;
        ++i;
      }
    }
    finish();
  }

 private:
  void deliver() {
    options_.emplace_back(std::move(name_), std::move(value_));
    name_.clear();
    value_.clear();
  }

  void deliverValueUpTo(std::size_t i) {
    value_.assign(text_, start_, i - start_);
    deliver();
  }

  void finish() {
    if (start_ < text_.size() && !boundary_) {
      (long_ ? name_ : value_).assign(text_, start_, std::string::npos);
      deliver();
    } else if (!name_.empty()) {
      deliver();
    }
  }

  const std::string& text_;
  OptionList::List& options_;
  std::string name_;
  std::string value_;
  std::size_t start_ = 0;
  bool boundary_ = true;
  bool quoteOpen_ = false;
  char openQuote_ = '"';
  bool long_ = false;
};

OptionList::List::const_iterator find(const OptionList::List& options, const std::string& name) {
  for (auto it = options.begin(); it != options.end(); ++it) {
    if (it->first == name) return it;
  }
  return options.end();
}

}  // namespace

void OptionList::setLongSingleDash(bool on) { longSingleDash() = on; }

void OptionList::addPrefixCharacter(char c) { prefixCharacters() += c; }

void OptionList::setPrefixCharacters(const std::string& chars) { prefixCharacters() = chars; }

const std::string& OptionList::getPrefixCharacters() { return prefixCharacters(); }

void OptionList::addQuoteCharacter(char c) { quoteCharacters() += c; }

void OptionList::setQuoteCharacters(const std::string& chars) { quoteCharacters() = chars; }

const std::string& OptionList::getQuoteCharacters() { return quoteCharacters(); }

// For each byte the first rule that applies decides:
// 1. Between pieces, white space is passed; otherwise the piece starts here, and a hyphen
//    first delivers a pending name without value.
// 2. Inside quotes, only the opening quote byte matters: it ends the quoted value.
// 3. White space ends a long name ("--port").
// 4. White space ends a value.
// 5. A quote byte ends the word before it and opens a quoted value.
// 6. A prefix byte ends the word before it and delivers a pending name; a doubled one starts
//    a long name, and so does a single one followed by two or more bytes when
//    long-single-dash is on; otherwise the byte after it is a one-byte name and what follows
//    directly is its value.
// At the end an open piece becomes the value (or the long name), else a pending name is
// delivered alone.
void OptionList::parse(const std::string& text, List& options) { Parser(text, options).run(); }

void OptionList::parse(int argc, char** argv, List& options) {
  const std::string& prefixes = prefixCharacters();
  std::string text;
  for (int i = 0; i < argc; ++i) {
    if (argv[i] == nullptr) continue;
    const std::string argument = argv[i];
    if (i > 0) text += ' ';
    if (!argument.empty() && (argument[0] == '"' || inSet(prefixes, argument[0]))) {
      text += argument;
    } else {
      text += '"';
      text += argument;
      text += '"';
    }
  }
  parse(text, options);
}

bool OptionList::contains(const List& options, const std::string& name) {
  return find(options, name) != options.end();
}

bool OptionList::getValue(const List& options, const std::string& name, std::string& value) {
  const auto it = find(options, name);
  if (it == options.end()) return false;
  value = it->second;
  return true;
}

bool OptionList::takeValue(List& options, const std::string& name, std::string& value) {
  const auto it = find(options, name);
  if (it == options.end()) return false;
  value = it->second;
  options.erase(it);
  return true;
}

bool OptionList::remove(List& options, const std::string& name) {
  const auto it = find(options, name);
  if (it == options.end()) return false;
  options.erase(it);
  return true;
}

std::string OptionList::toString(const List& options) {
  std::string result;
  for (const auto& [name, value] : options) {
    if (!name.empty()) {
      if (!result.empty()) result += ' ';
      result += name.size() == 1 ? "-" : "--";
      result += name;
    }
    if (!value.empty()) {
      if (!result.empty()) result += ' ';
      const bool quote = value.find(' ') != std::string::npos;
      if (quote) result += '"';
      result += value;
      if (quote) result += '"';
    }
  }
  return result;
}

}  // namespace Zorvat
