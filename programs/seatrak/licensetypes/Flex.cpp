#include "seatrak/licensetypes/Flex.h"

#include <cstdint>
#include <cstring>

#include "common/Exception.h"
#include "common/FileUtils.h"
#include "common/StringTools.h"
#include "corelib/base/Unicode.h"
#include "logconf/CodePage.h"
#include "seatrak/licensetypes/FlexText.h"

namespace Zorvat {

bool Flex::collectLicenseFiles_ = false;

namespace {

// Word separators of licence files and lmstat reports: an at sign is part of a word.
const char* const kWordSeparators = ",\n=";

// Appends one decoded code point as UTF-8; ASCII without a detour.
void appendCodePoint(std::string& out, std::uint32_t codePoint) {
  if (codePoint < 0x80) {
    out.push_back(static_cast<char>(codePoint));
  } else {
    out += ZorvatCorelib::Unicode::toUTF8(codePoint);
  }
}

}  // namespace

// The master server's line of a report names the cluster too, not only the server list.
Flex::Flex() : FlexReportBase(true) {
  licenseSearcher_.setSeparators(kWordSeparators);
  typeName_ = "Flex";
  logger().debug(3, "LicenseType = %s", LoggerUnit::params() << typeName_);
  productNames_.setAttribute("type", typeName_);
  searcher_.setQuoteCharacter(licenseSearcher_.getQuoteCharacter());
  searcher_.setSeparators(licenseSearcher_.getSeparators());
  tokenizer_.setSearcher(&licenseSearcher_);
}

// A copy is made for each licence file of a licence directory; it has to read its licence
// file and its reports exactly as the configured object would, so the word separators and
// the host settings travel with it.
Flex::Flex(const Flex& other)
    : FlexReportBase(other), licenseSearcher_(other.licenseSearcher_.getSeparators()) {
  licenseSearcher_.setQuoteCharacter(other.licenseSearcher_.getQuoteCharacter());
  typeName_ = "Flex";
  logger().debug(3, "LicenseType = %s", LoggerUnit::params() << typeName_);
  tokenizer_.setSearcher(&licenseSearcher_);
}

Flex::~Flex() {
  // The base destructor may still read through the tokenizer's searcher; give it its own.
  tokenizer_.setSearcher(&searcher_);
}

void Flex::setDomainName(const std::string& domain) {
  domainName_ = domain;
  logger().debug(4, "   Domain Name: %s.", LoggerUnit::params() << domain);
}

void Flex::setHostName(const std::string& host) {
  hostName_ = host;
  logger().debug(4, "   Host Name: %s.", LoggerUnit::params() << host);
}

std::string Flex::getServerList(bool semicolon) {
  if (!licenseFileDir_.empty()) return licenseFileDir_;
  return LicenseType::getServerList(semicolon);
}

SmartComparisonPointer<Feature> Flex::makeStructureFeature(const Feature& /*status*/) {
  return SmartComparisonPointer<Feature>();
}

bool Flex::buildDataStructure() {
  logger().debug(1, "Building %s data structure...", LoggerUnit::params() << typeName_);

  readLmutilVersion(&licenseSearcher_);

  // Licence files that share a directory would share a snapshot name.
  filesPerDirectory_.clear();
  for (const std::string& path : servers_) ++filesPerDirectory_[FileUtils::getDirName(path)];

  std::string content;
  for (const std::string& path : servers_) {
    logger().debug(3, "Using license file: \"%s\"", LoggerUnit::params() << path);
    std::string raw;
    try {
      gatherLicenseFile(path, raw);
    } catch (FileException& caught) {
      caught.addLocation(__FILE__, __LINE__);
      logger().error(3, LoggerUnit::params()
                            << typeName_ << getServerList(false) << caught.getDetailedCode());
      logger().debug(1, caught.getDetailedMessage());
      logger().warning(25, LoggerUnit::params() << typeName_ << "License file");
      return false;
    } catch (...) {
      logger().error(3, LoggerUnit::params() << typeName_ << getServerList(false) << "Unknown");
      logger().warning(25, LoggerUnit::params() << typeName_ << "License file");
      return false;
    }
    appendLicenseText(raw, content);
    logCompleteInput("License file: \"" + getServerList(false) + "\"", raw);
    if (collectLicenseFiles_ && !saveLicenseSnapshot(path)) {
      logger().warning(40, LoggerUnit::params() << path);
    }
    products_.setNull();
    // A product name, which the logs hold in UTF-8; the path is the system's.
    productNames_.setAttribute("dir", CodePage::toUtf8(FlexText::directoryNameOf(path)));
  }

  if (content.empty()) {
    logger().error(24, LoggerUnit::params() << typeName_);
    logger().warning(25, LoggerUnit::params()
                             << typeName_ << "License file invalid or inaccessible");
    return false;
  }

  try {
    prepareLicenseContent(content);
    Tokenizer licenseWords(content, &licenseSearcher_);
    parseLicenses(licenseWords);
    if (!products_.isNull() && products_.get()->getNext().isNull()) {
      products_.get()->resetFeatures();
      if (products_.get()->nextFeature().isNull()) {
        logger().warning(41, LoggerUnit::params() << getServerList(false));
      }
    }
    logger().debug(1, "%s datastructure built.%s", LoggerUnit::params() << typeName_ << kLineEnd);
  } catch (SeatrakException& caught) {
    caught.addLocation(__FILE__, __LINE__);
    logger().warning(25, LoggerUnit::params() << typeName_ << caught.getDetailedCode());
    logger().debug(1, caught.getDetailedMessage());
    hasPolled_ = false;
    return false;
  } catch (...) {
    logger().warning(25, LoggerUnit::params() << typeName_ << "Unknown");
    hasPolled_ = false;
    return false;
  }
  return true;
}

SmartPointer<ProcessInstance> Flex::createProcessInstance(const std::string& command,
                                                          const std::string& arguments) {
  logCompleteInput("License file", LicenseType::getServerList(false));
  std::string line = arguments;
  if (addLmstatArguments(line)) {
    StringTools::searchAndReplace(line, "$license", "\"" + getServerList(true) + "\"");
  }
  return LicenseType::createProcessInstance(command, line);
}

bool Flex::runStatusCommand(std::string& output) {
  const bool succeeded = LicenseType::runStatusCommand(output);
  decodeUnicodeOutput(output);
  return succeeded;
}

// Windows tools redirected by a shell often print UTF-16LE with a byte-order mark and CR LF
// line ends. The output may have lost trailing blank bytes (the run trims them); an odd last
// byte gets its lost partner back as 0. A unit that is no character (a surrogate without its
// partner) spoils no more than its own place: it becomes '?', and the units around it are
// read as they are, so that the users of the rest of the report are not lost.
void Flex::decodeUnicodeOutput(std::string& text) {
  if (text.size() >= 3 && text.compare(0, 3, "\xEF\xBB\xBF") == 0) {
    text.erase(0, 3);
    return;
  }
  if (text.size() < 2) return;
  const bool littleEndian = text[0] == '\xFF' && text[1] == '\xFE';
  const bool bigEndian = text[0] == '\xFE' && text[1] == '\xFF';
  if (!littleEndian && !bigEndian) return;
  // The units are read in place, past the mark; a lost last byte is put back first.
  if (text.size() % 2 != 0) text.push_back('\0');
  const std::size_t unitBytes = text.size() - 2;
  std::string decoded;
  decoded.reserve(unitBytes / 2 + unitBytes / 8);
  const char* cursor = text.data() + 2;
  const char* const end = text.data() + text.size();
  const int high = bigEndian ? 0 : 1;
  // ASCII, most of any report, goes through a small buffer and needs no decoder; four units
  // at a time while all four are ASCII (their high bytes 0, their low bytes below 0x80).
  char ascii[256];
  std::size_t pending = 0;
  unsigned char maskBytes[8];
  for (int i = 0; i < 8; ++i) maskBytes[i] = i % 2 == high ? 0xFF : 0x80;
  std::uint64_t asciiMask;
  std::memcpy(&asciiMask, maskBytes, sizeof asciiMask);
  while (cursor < end) {
    if (end - cursor >= 8) {
      std::uint64_t four;
      std::memcpy(&four, cursor, sizeof four);
      if ((four & asciiMask) == 0) {
        if (pending + 4 > sizeof ascii) {
          decoded.append(ascii, pending);
          pending = 0;
        }
        for (int i = 0; i < 4; ++i) ascii[pending++] = cursor[2 * i + 1 - high];
        cursor += 8;
        continue;
      }
    }
    const char* const unit = cursor;
    if (unit[high] == '\0' && static_cast<unsigned char>(unit[1 - high]) < 0x80) {
      // The run of four may have filled the buffer to its last byte.
      if (pending == sizeof ascii) {
        decoded.append(ascii, pending);
        pending = 0;
      }
      ascii[pending++] = unit[1 - high];
      cursor += 2;
      continue;
    }
    decoded.append(ascii, pending);
    pending = 0;
    try {
      const auto available = static_cast<std::uint64_t>(end - cursor);
      appendCodePoint(decoded, bigEndian ? ZorvatCorelib::Unicode::fromUTF16BE(&cursor, available)
                                         : ZorvatCorelib::Unicode::fromUTF16LE(&cursor, available));
    } catch (ZorvatCorelib::Unicode::Unicode_Invalid&) {
      // A lone surrogate: the unit is no character.
      decoded.push_back('?');
      cursor = unit + 2;
    }
  }
  decoded.append(ascii, pending);
  text.swap(decoded);
}

}  // namespace Zorvat
