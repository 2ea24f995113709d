// The fields of the FEATURE, INCREMENT and UPGRADE lines of FlexNet licence files, e.g.
//   FEATURE f1 vend 1.0 31-dec-2025 5 0123456789AB HOSTID=ANY VENDOR_STRING="tokens 5"
//       ISSUED=1-jan-2024 SIGN="..." (one logical line)
//   UPGRADE f1 vend 1.0 2.0 permanent 3 SIGN=...

#include <cstdlib>

#include "common/StringTools.h"
#include "seatrak/licensetypes/Flex.h"
#include "seatrak/licensetypes/FlexText.h"
#include "seatrak/licensetypes/ReportNumbers.h"

namespace Zorvat {

namespace {

using FlexText::LineCursor;

// The instant of a calendar day at 00:00:00 local time.
DateTime localMidnight(int year, int month, int day) {
  // The value starts at time zero; set() then fills in the calendar day at midnight.
  DateTime date(std::int64_t{0});
  date.set(year, month, day, 0, 0, 0, false);
  return date;
}

// day-month-year cut at '-': day and year by strtol, the month as the caller reads it.
struct DateParts {
  std::string day;
  std::string month;
  std::string year;
  int partCount = 0;
};

// The text is cut at its first two dashes. For example, "31-dec-2025" gives day "31", month "dec",
// year "2025" and partCount 3. "31-dec" stops at partCount 2 with an empty year. Text with no dash
// is taken whole as the day, with partCount 1.
DateParts cutDate(const std::string& text) {
  DateParts parts;
  const std::size_t first = text.find('-');
  parts.day = text.substr(0, first);
  parts.partCount = 1;
  if (first == std::string::npos) return parts;
  const std::size_t second = text.find('-', first + 1);
  // With no second dash, the length becomes npos, so the month runs to the end of the text.
  parts.month = text.substr(first + 1, second == std::string::npos ? second : second - first - 1);
  parts.partCount = 2;
  if (second == std::string::npos) return parts;
  parts.year = text.substr(second + 1);
  parts.partCount = 3;
  return parts;
}

// Two-digit years below 38 are this century's; a year beyond 2037 (the last the clock holds)
// or 0 never ends.
bool widenYear(long& year) {
  // For example, 24 becomes 2024 and 85 becomes 1985, while 2025 and negative years are left as
  // they are. The result is true for "never ends": 2040 gives true, and so does a year that is 0
  // after widening.
  if (year >= 1 && year <= 99) year += year < 38 ? 2000 : 1900;
  return year > 2037 || year == 0;
}

// The expiry of a licence line: the whole named day is still valid.
DateTime expiryDate(const std::string& word) {
  const DateTime never(DateTime::Max);
  // These three spellings all mean the line has no end date, so DateTime::Max is returned before
  // any cutting.
  if (FlexText::equalsIgnoreCase(word, "permanent") || word == "01-jan-9999" ||
      Flex::isZeroYear(word)) {
    return never;
  }
  const DateParts parts = cutDate(word);
  long year = FlexText::toLong(parts.year);
  if (widenYear(year)) return never;
  // The month is read by name here ("dec"), unlike the numeric month of the sd= item in
  // parseVendorString.
  DateTime date = localMidnight(static_cast<int>(year), LicenseType::getMonthNumber(parts.month),
                                FlexText::clampToInt(FlexText::toLong(parts.day)));
  // One day is added so the named day counts in full. For example, "31-dec-2025" becomes 1 Jan
  // 2026 00:00 local time.
  date.add(0, 0, 1);
  return date;
}

std::string dateText(const DateTime& date) { return date.toStringLocal(false, false); }

// Items of a vendor string cut at a byte; empty items dropped.
std::vector<std::string> cutItems(const std::string& text, bool atBlanks, char separator) {
  // For example, "tokens  5" cut at blanks gives {"tokens", "5"}, and "a,,b," cut at ',' gives
  // {"a", "b"}. Repeated separators never make empty items.
  std::vector<std::string> items;
  std::string item;
  for (char c : text) {
    const bool cut = atBlanks ? StringTools::isSpace(c) : c == separator;
    if (!cut) {
      item.push_back(c);
    } else if (!item.empty()) {
      items.push_back(item);
      item.clear();
    }
  }
  if (!item.empty()) items.push_back(item);
  return items;
}

long leadingNumber(const std::string& item) { return FlexText::toLong(item); }

}  // namespace

bool Flex::isZeroYear(const std::string& date) {
  // This matches a day-month-year date whose year is written as one to four zeros, such as
  // "1-jan-0", ignoring case.
  return StringTools::patternIMatch("*-*-0", date) || StringTools::patternIMatch("*-*-00", date) ||
         StringTools::patternIMatch("*-*-000", date) ||
         StringTools::patternIMatch("*-*-0000", date);
}

bool Flex::hasPpuItem(const std::vector<std::string>& items) {
  for (const std::string& item : items) {
    // The item needs at least one character after "ppu:", in any case.
    if (StringTools::patternIMatch("ppu:?*", item)) return true;
  }
  return false;
}

std::string Flex::getPpuCustomer() const {
  // "-1" means no PPU pair was recorded yet; applyCustomer then leaves the customer ID alone.
  if (ppuCustomers_.empty()) return "-1";
  // The first customer in recorded order whose PPU text is not "0" wins. When every pair is "0",
  // the first recorded customer is returned.
  for (const auto& [customer, ppu] : ppuCustomers_) {
    if (ppu != "0") return customer;
  }
  return ppuCustomers_.front().first;
}

// withOldVersion reads the extra version field that an UPGRADE line carries before its new
// version, as in "UPGRADE f1 vend 1.0 2.0 permanent 3".
Flex::FeatureRef Flex::parseFeatureFields(Tokenizer& tokenizer, bool withOldVersion) {
  FeatureRef feature = createFeature(&productNames_);
  logger().debug(5, "Parsing feature, increment, or upgrade data...");
  const bool trace = debugging(5);
  LineCursor line(tokenizer);
  Token word;

  // Positional fields; a line that ends early keeps the defaults of the fields it lacks.
  if (line.next(word)) {
    feature->setName(word.text);
    if (trace) logger().debug(5, "   Name = %s", LoggerUnit::params() << word.text);
  }
  if (line.next(word)) {
    // The one vendor word sets both the daemon and the vendor; a later AUTH mapping may replace
    // only the vendor.
    feature->setDaemon(word.text);
    feature->setVendor(word.text);
    if (trace) logger().debug(5, "   Vendor = %s", LoggerUnit::params() << word.text);
    feature->getNameGenerator().setAttribute("vendor", feature->getDaemon());
  }
  if (withOldVersion && line.next(word)) {
    if (trace) logger().debug(5, "   Old version = %s", LoggerUnit::params() << word.text);
    feature->setOldVersion(word.text);
  }
  if (line.next(word)) {
    if (trace) logger().debug(5, "   Version = %s", LoggerUnit::params() << word.text);
    feature->setVersion(word.text);
  }
  if (line.next(word)) {
    feature->setExpiry(expiryDate(word.text));
    if (trace) {
      if (feature->getExpiry().getInternalTime() == DateTime::Max) {
        logger().debug(5, "   Expires = never");
      } else {
        logger().debug(5, "   Expires = %s",
                       LoggerUnit::params() << dateText(feature->getExpiry()));
      }
    }
  }
  if (line.next(word)) {
    // A count that does not fit makes the licence file corrupt: held at a limit it would
    // read as uncounted.
    feature->setLicenses(word.text == "uncounted" ? Feature::kUncounted
                                                  : ReportNumbers::count(word.text, "Licence count",
                                                                         ST_CORRUPT_LICENSE_FILE));
    if (trace) logger().debug(5, "   Licenses = %s", LoggerUnit::params() << word.text);
  }

  // The record takes the positional values now. A VENDOR_STRING may later replace its ei, and any
  // lock other than the types that keep a record floating turns floating off.
  IdRecord record;
  record.name = feature->getName();
  record.version = feature->getVersion();
  record.licenses = feature->getLicenses();
  record.floating = true;
  record.ei = feature->getEi();

  // The key, unless the fields after the count begin at once.
  if (!line.ended()) {
    std::vector<Token> ahead;
    tokenizer.peekWords(ahead, 3);
    // A line that ends the text early is read like one that goes on.
    bool keyless = ahead.empty() || ahead[0].text == "\n" || ahead[0].text == "SUPERSEDE" ||
                   ahead[0].text == "VENDOR_STRING" || (ahead.size() >= 2 && ahead[1].text == "=");
    // This catches a backslash continuation just before a keyword, as in "\\", "HOSTID", "=".
    // There the keyword sits one token further on.
    if (!keyless && ahead.size() == 3) keyless = ahead[0].text == "\\" && ahead[2].text == "=";
    if (!keyless && line.next(word)) {
      feature->setKey(word.text);
      if (trace) logger().debug(5, "   Key = %s", LoggerUnit::params() << word.text);
    }
  }

  // Each remaining word is checked as a keyword. Words that are not keywords, and values the
  // branches do not read, pass through this loop as words of their own.
  while (line.next(word)) {
    const std::string keyword = word.text;
    if (keyword == "USER") {
      // This steps over the token after USER so that the following word is read as the user name.
      line.pass(1);
      if (line.next(word)) {
        feature->addLock(Feature::getLockType("USER"), word.text);
        record.floating = false;
      }
    } else if (keyword == "DEMO") {
      feature->addLock(Feature::getLockType("DEMO"), "");
    } else if (keyword == "BORROW") {
      // The two tokens after BORROW are stepped over, so its value is never taken for a keyword.
      line.pass(2);
    } else if (keyword == "asset_info") {
      parseAssetInfo(line, feature, record);
    } else if (keyword == "vendor_info") {
      parseVendorInfo(line, feature);
    } else if (keyword == "NOTICE") {
      parseNotice(line, feature);
    } else if (keyword == "AUTH") {
      parseAuth(line, feature);
    } else if (keyword == "VENDOR_STRING") {
      parseVendorString(line, feature);
      // "NA" is the placeholder for no ei, so it never replaces an ei the record already has.
      if (!FlexText::equalsIgnoreCase(feature->getEi(), "NA")) record.ei = feature->getEi();
    } else if (keyword == "SUPERSEDE") {
      feature->setSupersede(true);
    } else if (keyword == "ISSUED" || keyword == "START") {
      line.pass(1);
      if (!line.next(word)) break;
      // Unlike the expiry, these dates keep the year as written (a two-digit "24" stays 24) and
      // are not moved to the next day.
      const DateParts parts = cutDate(word.text);
      const DateTime date = localMidnight(FlexText::clampToInt(FlexText::toLong(parts.year)),
                                          LicenseType::getMonthNumber(parts.month),
                                          FlexText::clampToInt(FlexText::toLong(parts.day)));
      if (keyword == "ISSUED") {
        feature->setIssued(date);
        if (trace) logger().debug(5, "   Issued = %s", LoggerUnit::params() << dateText(date));
      } else {
        feature->setStart(date);
        if (trace) logger().debug(5, "   Start = %s", LoggerUnit::params() << dateText(date));
      }
    } else if (keyword == "HOSTID" || keyword == "feat_hostid") {
      parseHostId(line, feature, record);
    } else if (keyword == "DUP_GROUP" || keyword == "SUITE_DUP_GROUP" || keyword == "ck" ||
               keyword == "SN" || keyword == "SIGN" || keyword == "SIGN2") {
      line.pass(2);
    }
  }

  // Only lines with an asset_info ID are recorded. A second line with the same name and ID
  // replaces the earlier record. A name plus ID such as "f1 (ID=A7)" then becomes the feature's
  // name, except when the ID is quoted.
  if (!record.id.empty()) {
    IdTable& table = record.floating ? floatingIds_ : lockedIds_;
    table[record.name][record.id] = record;
    if (record.id[0] != '"') feature->setName(record.name + " (ID=" + record.id + ")");
  }
  // Token lines are grouped under the final name, which includes any ID suffix.
  if (tokenBased_) tokenLines_[feature->getName()].push_back(feature);
  return feature;
}

// HOSTID=ANY, HOSTID=ID=1234, HOSTID="ID=12 DISPLAY=pc1": each item a lock.
void Flex::parseHostId(LineCursor& line, const FeatureRef& feature, IdRecord& record) {
  Token word;
  line.pass(1);
  if (!line.next(word)) return;
  std::string value = word.text;
  Token ahead;
  // A value split by the tokenizer, such as "ID", "=", "1234", is joined back into "ID=1234".
  if (FlexText::peekLineWord(line.tokenizer(), ahead) && ahead.text == "=") {
    line.pass(1);
    value += "=";
    if (line.next(word)) value += word.text;
  }
  // Backslashes and line breaks from continued lines are dropped before the value is cut.
  StringTools::removeChars(value, "\\\n\r");
  std::vector<std::string> items;
  // A quoted value holds several locks at once. For example, "ID=12 DISPLAY=pc1" gives the items
  // "ID=12" and "DISPLAY=pc1". An unquoted value is one item.
  if (!value.empty() && value[0] == '"') {
    StringTools::unQuote(value);
    items = cutItems(value, false, ' ');
  } else {
    items.push_back(value);
  }
  for (const std::string& item : items) {
    const std::size_t equals = item.find('=');
    // An item with no "=", such as "ANY", is read as type text "HOSTID" with the whole item as its
    // value.
    std::string typeText = equals == std::string::npos ? "HOSTID" : item.substr(0, equals);
    const std::string lockValue = equals == std::string::npos ? item : item.substr(equals + 1);
    StringTools::trimSpace(typeText);
    const int type = Feature::getLockType(typeText);
    // Types 1 and 2 add their lock but leave the record floating. kOtherLock stores its type text
    // as the lock value. Every other type stores the value, and all types except 1 and 2 mark the
    // record as locked.
    if (type == 1 || type == 2) {
      feature->addLock(type, lockValue);
    } else if (type == Feature::kOtherLock) {
      feature->addLock(type, typeText);
      record.floating = false;
    } else {
      feature->addLock(type, lockValue);
      record.floating = false;
    }
  }
}

// VENDOR_STRING="tokens 5", VENDOR_STRING=vi=...:ei=E1:..., VENDOR_STRING=a,b,3 or the PPU
// form VENDOR_STRING="customer:C1 ppu:4".
void Flex::parseVendorString(LineCursor& line, const FeatureRef& feature) {
  Token word;
  line.pass(1);
  if (!line.next(word)) return;
  std::string value = word.text;
  Tokenizer& tokenizer = line.tokenizer();
  std::vector<std::string> items;
  bool commaForm = false;
  Token nextToken;
  // A quoted value is used whole. A word followed by "," starts the comma form instead.
  if (!value.empty() && value[0] == '"') {
    StringTools::unQuote(value);
  } else if (tokenizer.peek(nextToken) && nextToken.text == ",") {
    // The rest of the value runs to the next blank; it stops at the line's end too.
    commaForm = true;
    const std::string& text = *tokenizer.getText();
    const std::size_t from = tokenizer.getPosition();
    std::size_t end = from;
    while (end < text.size() && text[end] != ' ' && text[end] != '\n') ++end;
    // The raw text is copied and the tokenizer is moved past it, so "a,b,3" is read as one value
    // and cut into {"a", "b", "3"}.
    value.append(text, from, end - from);
    tokenizer.setPosition(end);
    items = cutItems(value, false, ',');
  }
  if (!commaForm) {
    // This check is case-sensitive. A value like "vi=X:ei=E1:y:" is cut at ':'; any other value is
    // cut at blanks.
    items = StringTools::patternMatch("*ei=*:*:", value) ? cutItems(value, false, ':')
                                                         : cutItems(value, true, ' ');
  }

  // This is reset for each vendor string, so applyCustomer can tell whether this line named a
  // customer.
  ppuCustomerSeen_ = false;
  // In the PPU form only the customer and ppu items count. For example, "customer:C1 ppu:4"
  // records the pair ("C1", "4") and adds 4 PPU. The sd, token and ei items are not read in this
  // form.
  if (hasPpuItem(items)) {
    std::string customer;
    std::string ppuText;
    int ppuCount = 0;
    for (const std::string& item : items) {
      if (StringTools::patternIMatch("customer:?*", item)) {
        ppuCustomerSeen_ = true;
        // substr(9) drops "customer:", and ppuCustomer_ keeps the value for later lines too.
        ppuCustomer_ = item.substr(9);
        customer = ppuCustomer_;
      } else if (StringTools::patternIMatch("ppu:?*", item)) {
        ppuCount = static_cast<int>(leadingNumber(item.substr(4)));
        ppuText = std::to_string(ppuCount);
      }
    }
    ppuCustomers_.emplace_back(customer, ppuText);
    applyCustomer(feature, "", ppuCount, "");
    return;
  }

  std::int64_t cost = -1;
  std::string pool;
  std::string localCustomer;
  std::string ei;
  int ppuCount = 0;
  // The branches are tried in order, and the first match wins. For example, a last item that is
  // both all digits and a token base name is not reached by the digits branch, because the token
  // base branch comes first.
  for (std::size_t i = 0; i < items.size(); ++i) {
    const std::string& item = items[i];
    if (StringTools::patternMatch("sd=*", item)) {
      // The sd= date has a numeric month. For example, "sd=31-12-25" becomes 31 Dec 2025 plus one
      // day, which is 1 Jan 2026. A year past 2037 or 0 gives DateTime::Max.
      const DateParts parts = cutDate(item.substr(3));
      if (parts.partCount < 3) continue;  // no day-month-year: nothing to extend to
      long year = FlexText::toLong(parts.year);
      DateTime extended(DateTime::Max);
      if (!widenYear(year)) {
        extended = localMidnight(static_cast<int>(year),
                                 FlexText::clampToInt(FlexText::toLong(parts.month)),
                                 FlexText::clampToInt(FlexText::toLong(parts.day)));
        extended.add(0, 0, 1);
      }
      // The expiry is only ever moved later, never earlier.
      if (feature->getExpiry() < extended) {
        feature->setExpiry(extended);
        logger().debug(5, "   Extended expiry date = %s",
                       LoggerUnit::params() << dateText(extended));
      }
    } else if (StringTools::patternMatch("BLV:?*", item)) {
      cost = leadingNumber(item.substr(4));
    } else if (StringTools::patternMatch("GROUP:?*", item)) {
      pool = item.substr(6);
      // "GROUP:base1,x" gives the pool "base1".
      pool = pool.substr(0, pool.find(','));
    } else if (tokenBases_.count(item) != 0) {
      pool = item;
    } else if (item == feature->getName()) {
      // The item after the feature's own name is its cost: "f1 3" and "f1 3:x" both give 3. ++i
      // then skips the cost item. When the name is the last item, the loop ends.
      if (i + 1 >= items.size()) break;
      const std::string& costItem = items[i + 1];
      cost = StringTools::patternMatch("?*:?*", costItem)
                 ? leadingNumber(costItem.substr(0, costItem.find(':')))
                 : leadingNumber(costItem);
      ++i;
    } else if (commaForm && StringTools::patternIMatch("?*:" + feature->getName(), item)) {
      cost = leadingNumber(item.substr(0, item.find(':')));
    } else if (i + 1 == items.size() && FlexText::isDigits(item)) {
      cost = leadingNumber(item);
    } else if (StringTools::patternIMatch("customer:?*", item)) {
      localCustomer = item.substr(9);
    } else if (StringTools::patternIMatch("ppu:?*", item)) {
      ppuCount = static_cast<int>(leadingNumber(item.substr(4)));
    } else if (StringTools::patternIMatch("ei=*", item)) {
      ei = item.substr(3);
    }
  }

  // The default cost of -1 stands for "not found", so both a cost and a pool are needed to make
  // the feature a token user.
  if (cost >= 0 && !pool.empty()) {
    feature->setTokenPool(pool);
    feature->setTokenCost(cost);
    // A vendor named in an earlier AUTH block is replaced by the vendor of that AUTH line.
    const auto real = authVendors_.find(feature->getVendor());
    if (real != authVendors_.end()) {
      feature->setVendor(real->second);
      logger().debug(5, "   Real vendor = %s", LoggerUnit::params() << feature->getVendor());
    }
    logger().debug(5, "   Token base = %s (cost = %i)",
                   LoggerUnit::params() << feature->getTokenPool()
                                        << static_cast<long long>(feature->getTokenCost()));
  }
  applyCustomer(feature, localCustomer, ppuCount, ei);
}

void Flex::applyCustomer(const FeatureRef& feature, const std::string& localCustomer, int ppuCount,
                         const std::string& ei) {
  // This is a reference, so every assignment below changes the client's customer ID directly.
  std::string& customerId = clientCustomerId();
  if (!ppuCustomer_.empty()) {
    // Once any line has given a PPU customer, it takes over only when no ID is set yet or when
    // this line named a customer itself.
    if (customerId.empty() || ppuCustomerSeen_) {
      customerId = ppuCustomer_;
      logger().debug(5, "   CustomerID = %s with PPU", LoggerUnit::params() << customerId);
    }
  } else if (customerId.empty() && !localCustomer.empty()) {
    customerId = localCustomer;
    logger().debug(5, "   CustomerID = %s", LoggerUnit::params() << customerId);
  }
  if (!ppuCustomer_.empty() || !localCustomer.empty()) {
    const std::string chosen = getPpuCustomer();
    // getPpuCustomer looks at every recorded pair and overrides the choices made just above.
    if (chosen != "-1") customerId = chosen;
  }
  // Lines without a ppu item pass 0, so addPpu is called for them too. Only a negative count is
  // skipped.
  if (ppuCount >= 0) {
    feature->addPpu(ppuCount);
    logger().debug(5, "   PPU = %i", LoggerUnit::params() << ppuCount);
  }
  if (!ei.empty()) {
    feature->setEi(ei);
    logger().debug(5, "   ei = %s", LoggerUnit::params() << ei);
  }
}

void Flex::markTokenBase(const FeatureRef& feature) {
  // emplace keeps the first feature of a name. The message is logged only when the name is new.
  if (tokenBases_.emplace(feature->getName(), feature).second) {
    logger().debug(5, "   Current feature is a token base");
  }
}

void Flex::parseVendorInfo(LineCursor& line, const FeatureRef& feature) {
  Token word;
  line.pass(1);
  if (line.next(word) && word.text.find("Main Token Feature") != std::string::npos) {
    markTokenBase(feature);
  }
}

void Flex::parseNotice(LineCursor& line, const FeatureRef& feature) {
  Token word;
  line.pass(1);
  if (line.next(word) && word.text.find("Tokens licenses") != std::string::npos) {
    markTokenBase(feature);
  }
}

void Flex::parseAssetInfo(LineCursor& line, const FeatureRef& feature, IdRecord& record) {
  Token word;
  line.pass(1);
  if (!line.next(word)) return;
  if (word.text.find("Token Pool") != std::string::npos) {
    markTokenBase(feature);
    return;
  }
  // Any other value becomes the record's ID, which makes the line be registered by
  // parseFeatureFields.
  record.id = StringTools::getUnQuoted(word.text);
  logger().debug(5, "   Asset info = %s", LoggerUnit::params() << record.id);
}

// AUTH={ vendorA=( ... ) vendorB=( ... ) }: each vendor named here sells under the line's
// vendor.
void Flex::parseAuth(LineCursor& line, const FeatureRef& feature) {
  // These step over the two tokens that open the block, the '=' and '{' in the form above.
  line.passToken();
  line.passToken();
  Token word;
  while (line.next(word)) {
    if (word.text == "}") return;
    // A vendor named again in a later AUTH block is mapped to that later line's vendor.
    authVendors_[word.text] = feature->getVendor();
    line.passToken();
    line.passToken();
    // The vendor's parenthesised words are skipped up to the first word that ends in ')'.
    while (line.next(word)) {
      if (word.text.back() == ')') break;
    }
  }
}

}  // namespace Zorvat
