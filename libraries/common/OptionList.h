#pragma once

#include <list>
#include <string>
#include <utility>

namespace Zorvat {

// The parsed form of a command line: (name, value) pairs in the order of the text. A name
// may repeat; an empty name is a value that follows no option (the program path), an empty
// value an option without one. Only static operations.
//
// -s server1 and -sserver1 both give (s, server1); --port 6200 gives (port, 6200); a quoted
// value keeps its blanks and loses its quotes; a value never begins with a hyphen, so
// -x -5 gives (x, "") and (5, "").
//
// The prefix characters, quote characters and the long-single-dash switch are process-wide
// and unguarded: change them only on the main thread before parsing.
class OptionList {
 public:
  using List = std::list<std::pair<std::string, std::string>>;

  OptionList() = delete;

  // On: a single prefix byte followed by a word of two or more bytes introduces a long name
  // (-port 6200 gives (port, 6200)).
  static void setLongSingleDash(bool on);
  static void addPrefixCharacter(char c);
  static void setPrefixCharacters(const std::string& chars);
  static const std::string& getPrefixCharacters();
  static void addQuoteCharacter(char c);
  static void setQuoteCharacters(const std::string& chars);
  static const std::string& getQuoteCharacters();

  // Appends the pairs of text to options; the list is not emptied first.
  static void parse(const std::string& text, List& options);
  // Joins the arguments, argv[0] included, with blanks and parses the result. Arguments that
  // start with neither a prefix character nor a double quote are quoted first, so a value
  // with blanks given as one argument stays one value.
  static void parse(int argc, char** argv, List& options);

  // Names compare byte for byte, with case.
  static bool contains(const List& options, const std::string& name);
  // The value of the first pair with the name; false (value untouched) when none.
  static bool getValue(const List& options, const std::string& name, std::string& value);
  // As getValue, then removes that pair.
  static bool takeValue(List& options, const std::string& name, std::string& value);
  static bool remove(List& options, const std::string& name);
  // Writes the list back as a command line: "-s server1 --port 6200 \"a b\"". Values with a
  // blank are quoted; nothing inside them is escaped.
  static std::string toString(const List& options);
};

}  // namespace Zorvat
