// Feeds arbitrary bytes to the configuration parser as the text of a configuration file.
// The parser must finish on every input: either with a tree or with a syntax error.

#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "common/Exception.h"
#include "common/SmartPointer.h"
#include "common/Tokenizer.h"
#include "logconf/ConfReader.h"
#include "logconf/ConfSearcher.h"
#include "logconf/DOMNode.h"
#include "logconf/LoggerCentre.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Without a centre the reader logs nothing, which keeps the runs fast.
  static Zorvat::ConfReader reader{Zorvat::SmartPointer<Zorvat::LoggerCentre>()};
  const std::string text = ZorvatFuzz::textOf(data, size);
  Zorvat::ConfSearcher searcher;
  Zorvat::Tokenizer tokens(text, &searcher);
  Zorvat::DOMNode root("Root");
  try {
    reader.parseObjects(tokens, &root);
  } catch (const Zorvat::ConfigException&) {
    // A syntax error is a valid outcome.
  }
  return 0;
}
