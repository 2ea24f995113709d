#pragma once

#include <cstdint>
#include <list>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace ZorvatCorelib {

// The command line of a program: the program defines its options and its plain (value)
// arguments, parses the words of one command line, then asks which options were given and with
// which values. It also builds the usage text that the help option prints:
//
//   Usage: prog [options]
//   Options:
//     -?
//       --help           : Display this help text
//     --debug <arg>      : Set debug level
//
// Definitions accumulate; each parse replaces the results of the one before. The words are
// taken as they are: a backslash in an argument is an ordinary character, so a network path
// such as \\srv\share arrives unchanged. One thread at a time.
class CmdParser {
 public:
  enum ArgumentType : int {
    ValueArg = 0,          // a plain word that is not an option
    OptionOnly = 1,        // -c, --name, or c inside a cluster of short options
    OptionWithValue = 2,   // -c value or --name value
    OptionFixedValue = 3,  // as 2; the value must be one of the fixed values
    OptionEquals = 4,      // name=value as one word, or --name value
    Remainder = 5,         // --name followed by all remaining words, joined by blanks
  };

  // The definition of one argument.
  struct ArgumentSpec {
    std::uint32_t specIndex = 0;  // number of option definitions made before this one
    int argType = ValueArg;
    char shortOpt = 0;     // 0: none
    std::string longName;  // without dashes; empty: none
    std::set<std::string> fixedValues;
    std::string docText;  // for a value argument: the placeholder of the usage line

    // Negative, 0 or positive: by kind; then options with a character before those without,
    // characters by value; then named before unnamed, names bytewise. Equal means the same
    // option.
    int compare(const ArgumentSpec& other) const;
  };

  // One argument found by a parse.
  struct ArgumentDef : ArgumentSpec {
    std::string argValue;  // empty for flags
  };

  struct SpecLess {
    bool operator()(const ArgumentSpec& a, const ArgumentSpec& b) const { return a.compare(b) < 0; }
  };
  using SpecSet = std::set<ArgumentSpec, SpecLess>;
  using DefSet = std::set<ArgumentDef, SpecLess>;

  // Width to which explanation lines and fixed-value lists are wrapped.
  static const std::uint32_t LineWidth;

  // Nothing defined, not initialised.
  CmdParser();
  // As the default, then init(programName, standardOptions, false, false).
  CmdParser(const std::string& programName, bool standardOptions);
  virtual ~CmdParser();
  CmdParser(const CmdParser& other) = default;
  CmdParser& operator=(const CmdParser& other) = default;

  // Runs once; later calls do nothing. With a program name the first word of every parse is
  // the executable. The standard options are help ('?'), version, revision and debug;
  // configOptions adds 'c' and "filereg". lenient turns unknown options and surplus plain
  // words into plain arguments.
  void init(const std::string& programName, bool standardOptions, bool lenient, bool configOptions);

  // Each returns false, and adds nothing, for a definition that is incomplete, contradictory
  // or equal to one already made.
  bool specify(const std::string& docText, int argType, char shortOpt, const std::string& longName,
               const std::set<std::string>& fixedValues);
  bool specifyValueArg(const std::string& docText);
  bool specifyOptionOnlyArg(const std::string& docText, char shortOpt, const std::string& longName);
  bool specifyOptionWithValueArg(const std::string& docText, char shortOpt,
                                 const std::string& longName,
                                 const std::set<std::string>& fixedValues);
  bool specifyRequiredOptionWithFixedValuesArg(const std::string& docText, char shortOpt,
                                               const std::string& longName,
                                               const std::set<std::string>& fixedValues);
  bool specifyOptionEqualsValue(const std::string& docText, const std::string& name);
  bool specifyRemainder(const std::string& docText, const std::string& name);
  // An explanation line below the usage text, wrapped to LineWidth as it is added;
  // continuation lines take the line's leading white space.
  void addDocLine(std::string line);

  // On false `text` holds the error; on success the usage, version or revision text when one
  // of those options was given, else it is left alone. skip: comma-separated words to pass
  // over.
  bool parse(int argc, const char* const* argv, std::string& text, const std::string& skip);
  bool parse(const std::vector<std::string>& words, std::string& text, const std::string& skip);
  // Splits the text at blanks outside quotes first.
  bool parse(const std::string& commandLine, std::string& text, const std::string& skip);

  // The words of an argument vector, every element (the executable's included) unchanged.
  static std::vector<std::string> convert(int argc, const char* const* argv);
  static std::vector<std::string> convert(const std::string& commandLine);

  bool haveOption(char shortOpt) const;
  bool haveOption(const std::string& longName) const;
  // False when the option was not given. Otherwise the value is copied out, and the result is
  // true only for an option that takes a value (a flag copies "" and answers false).
  bool getOptionValue(char shortOpt, std::string& value) const;
  bool getOptionValue(const std::string& longName, std::string& value) const;
  // True when the option was given with a value that is a key of the map; value receives the
  // mapped number.
  bool getOptionValue(char shortOpt, int& value, const std::map<std::string, int>& map) const;
  bool getOptionValue(const std::string& longName, int& value,
                      const std::map<std::string, int>& map) const;
  // The value arguments of the last parse in command-line order; false after the last.
  bool getNextValueArg(std::string& value);

  std::string getUsageText() const;
  SpecSet::const_iterator findOpt(char shortOpt) const;
  SpecSet::const_iterator findOpt(const std::string& longName) const;
  SpecSet::const_iterator endOpt() const { return optionSpecs_.end(); }
  // name=value with a name of letters, underscores and (not first) digits.
  static bool isOptionEquals(const std::string& word);
  // Takes the executable word at `position` when a program name is set.
  bool getExeDef(const std::vector<std::string>& words, std::size_t& position);
  // Appends a non-empty word (without one pair of enclosing double quotes) and clears it.
  static void addArgument(std::string& word, std::vector<std::string>& words);

  const std::string& getVersionText() const { return versionText_; }
  const std::string& getRevisionText() const { return revisionText_; }
  const std::string& getExeWord() const { return exeWord_; }

 private:
  // The cursor of one parse.
  struct ParserArgs {
    const std::vector<std::string>* words = nullptr;
    std::size_t currentWord = 0;
    std::string pendingShorts;
    bool optionsAllowed = true;
    std::size_t nextValueSpec = 0;
    std::string* error = nullptr;
  };

  // Handles the word at args.currentWord and any words it consumes; false on an error.
  bool handleWord(ParserArgs& args);
  bool handleOptionWord(ParserArgs& args, const std::string& word);
  bool handleEqualsWord(ParserArgs& args, const std::string& word);
  bool handlePlainWord(ParserArgs& args, const std::string& word);
  bool recordOption(ParserArgs& args, const ArgumentSpec& spec, const std::string& name);
  const ArgumentDef* findParsed(char shortOpt) const;
  const ArgumentDef* findParsed(const std::string& longName) const;

  std::vector<std::string> argWords_;
  SpecSet optionSpecs_;
  std::uint32_t optionColumn_ = 4;
  std::vector<ArgumentSpec> valueSpecs_;
  bool lenient_ = false;
  std::string programName_;
  DefSet parsedOptions_;
  std::vector<ArgumentDef> parsedValues_;
  std::size_t valueCursor_ = 0;
  std::string exeWord_;
  std::string versionText_;
  std::string revisionText_;
  bool initialised_ = false;
  std::list<std::string> docLines_;
};

}  // namespace ZorvatCorelib
