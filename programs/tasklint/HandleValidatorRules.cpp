// The core sections of a handle: "executables" (the programs it concerns) and "licenses" (the
// licence manager, licence source and licences it uses).

#include <filesystem>

#include "common/BasicFile.h"
#include "common/FileOps.h"
#include "common/FileUtils.h"
#include "common/StringTools.h"
#include "tasklint/HandleValidator.h"

namespace Zorvat {

namespace {

// Messages quote the text as given; quotes inside it are not escaped.
std::string inQuotes(const std::string& text) { return "\"" + text + "\""; }

// The trimmed, non-empty pieces of a comma-separated list.
std::list<std::string> trimmedPieces(const std::string& list) {
  // Splits on commas, trims each piece and drops the ones left empty, so "a, ,b " gives "a" and
  // "b".
  std::vector<std::string> pieces;
  // 2147483647 is the largest int, so the count of pieces is in effect unlimited.
  StringTools::split(list, ',', pieces, 2147483647, true);
  std::list<std::string> result;
  for (std::string& piece : pieces) {
    StringTools::trim(piece);
    if (!piece.empty()) result.push_back(std::move(piece));
  }
  return result;
}

// The whole content of a licence file; false when it is no regular file or cannot be read.
bool readWholeFile(const std::string& path, std::string& content) {
  std::error_code ec;
  // The error_code overload does not throw: a missing path or a failed lookup simply gives false,
  // and links are followed.
  if (!std::filesystem::is_regular_file(FileOps::systemPath(path), ec)) return false;
  BasicFile file;
  if (!file.open(path, FAM_READ)) return false;
  // Reads as many bytes as the file's size at this moment; the result comes from the read alone.
  const bool ok = file.read(content, FileUtils::getFileSize(path));
  file.close();
  return ok;
}

}  // namespace

// A line without '=' is reported and stops here, before currentKey_ changes.
bool HandleValidator::splitSettingLine(const std::string& line, std::string& value) {
  if (line.find('=') == std::string::npos) {
    fail("Invalid element " + inQuotes(line));
    return false;
  }
  // keyLineDivider also sets currentKey_, which the section parsers read right after this call as
  // the line's key.
  value = keyLineDivider(line);
  return true;
}

// The steps run in a fixed order: a bad rule name stops at once; a similar-name warning is only
// reported and reading goes on; then the value is parsed, then its keys are checked against the
// allowed list, then repeated keys.
bool HandleValidator::checkRule(const std::string& label, const std::string& name,
                                const std::string& value, Params& params,
                                const std::string& allowed, bool filterRepeats,
                                const std::string& badValueMessage) {
  if (!checkInvalidRule(name)) return false;
  checkSimilarRules(label, name);
  if (!parseValue(value, params)) {
    fail(badValueMessage);
    return false;
  }
  if (!validateRuleParameters(params, allowed)) return false;
  return checkDoubleDeclaration(params, allowed, filterRepeats);
}

// ------------------------------------------------------------------------------ executables

bool HandleValidator::parseExecutables(const std::string& line) {
  std::string value;
  if (!splitSettingLine(line, value)) return false;
  // A copy, so the key stays fixed for this line whatever the later calls do to currentKey_.
  const std::string key = currentKey_;
  Settings& s = settings_;
  if (key == "multiple" || key == "use-display" || key == "case-sensitive") {
    // Each setting key is recorded in this section's set, so a repeat of it can be noticed.
    checkMultipleSectionItems(exeKeysSeen_, key);
    bool& target = key == "multiple"      ? s.multiple
                   : key == "use-display" ? s.useDisplay
                                          : s.caseSensitive;
    // An empty value leaves the default in place; a word other than true/yes/false/no gives false.
    return trueOrFalse(value, target);
  }
  if (key == "poll-interval" || key == "update-interval") {
    checkMultipleSectionItems(exeKeysSeen_, key);
    (key == "poll-interval" ? s.pollInterval : s.updateInterval) = getHMS(value);
    return true;
  }
  // Any other key is taken as the name of an executable rule.
  return parseExecutableRule(key, value);
}

bool HandleValidator::parseExecutableRule(const std::string& name, const std::string& value) {
  Params params;
  if (!checkRule("Executables", name, value, params,
                 "type,exe,args,child,child-args,child-only,required", false,
                 "Invalid value " + inQuotes(value))) {
    return false;
  }
  std::string type, exe, args, child, childArgs, childOnly, required;
  // Only type and exe are required; the other keys stay empty when absent.
  if (!getValueElement(params, "type", type, true)) return false;
  if (!getValueElement(params, "exe", exe, true)) return false;
  getValueElement(params, "args", args, false);
  getValueElement(params, "child", child, false);
  getValueElement(params, "child-args", childArgs, false);
  getValueElement(params, "child-only", childOnly, false);
  getValueElement(params, "required", required, false);
  if (type != "include" && type != "exclude") {
    fail("Invalid value of " + inQuotes(type) + " for \"type\"");
    return false;
  }
  ExePatternDef rule;
  rule.include = type == "include";
  if (!trueOrFalse(childOnly, rule.childOnly)) return false;
  if (!trueOrFalse(required, rule.required)) return false;
  rule.exe = exe;
  // An absent args or child-args becomes "*".
  rule.args = args.empty() ? "*" : args;
  rule.child = child;
  rule.childArgs = childArgs.empty() ? "*" : childArgs;
  // The rule is stored under its name before the blank-exe check and replaces any earlier rule of
  // that name.
  settings_.executableRules[name] = rule;
  if (exe.empty()) {
    fail("\"Exe\" must not be blank in " + inQuotes(name));
    return false;
  }
  // A required rule marks its exe, and its child when one is given, as required executables.
  if (rule.required) {
    settings_.requiredExecutables.insert(exe);
    if (!child.empty()) settings_.requiredExecutables.insert(child);
  }
  // Only accepted rules record their line.
  exeRuleLines_.push_back(lineNumber_);
  return true;
}

// --------------------------------------------------------------------------------- licenses

bool HandleValidator::parseLicenses(const std::string& line) {
  std::string value;
  if (!splitSettingLine(line, value)) return false;
  const std::string key = currentKey_;
  Settings& s = settings_;
  // Taken from the license-type seen so far, so a license-type written below these lines has no
  // effect on them; type 1 is none.
  const bool typeNone = s.licenseType == 1;
  static const std::set<std::string> kSettings = {"license-type",
                                                  "license-file",
                                                  "license-server",
                                                  "centralized-license",
                                                  "poller-bin",
                                                  "update-interval",
                                                  "use-link-timeout",
                                                  "link-timeout",
                                                  "direct-link-period",
                                                  "required",
                                                  "assume-hidden",
                                                  "require-available",
                                                  "require-same-available",
                                                  "ignore-vendors",
                                                  "ignore-features"};
  // Keys outside this list are licence rules named by their key.
  if (kSettings.count(key) == 0) return parseLicenseRule(key, value);
  checkMultipleSectionItems(licenseKeysSeen_, key);

  if (key == "license-type") {
    licenseTypeText_ = value;
    const int code = mapLicenseType(value);
    // Code 7 is treated as unrecognised; the text is still kept for later messages.
    if (code == 7) {
      fail("Invalid value " + inQuotes(value));
      return false;
    }
    s.licenseType = code;
    return true;
  }
  if (key == "license-file" || key == "poller-bin") {
    // Under type none, or with an empty value, the line is accepted but nothing is stored.
    if (value.empty() || typeNone) return true;
    // The existence check is skipped once setFilechecking has been called.
    if (!skipFileChecks_ && !FileOps::exists(value)) {
      fail("Non-existing or inaccessible " + key + " " + inQuotes(value));
      return false;
    }
    (key == "license-file" ? s.licenseFile : s.pollerBin) = value;
    return true;
  }
  if (key == "license-server") {
    if (value.empty()) return true;
    LicenseServerDef server;
    std::string port = value;
    // "27000@lic1" gives port "27000" and host "lic1"; without '@' the whole value is the port and
    // the host stays empty.
    const std::size_t at = value.find('@');
    if (at != std::string::npos) {
      port = value.substr(0, at);
      server.host = value.substr(at + 1);
    }
    if (!strToIntValidator(port, server.port)) return false;
    s.licenseServers.push_back(server);
    return true;
  }
  if (key == "centralized-license") {
    // Spaces are removed before splitting, and the new list replaces any earlier one.
    StringTools::removeChar(value, ' ');
    s.centralizedLicenses = trimmedPieces(value);
    return true;
  }
  if (key == "update-interval" || key == "link-timeout" || key == "direct-link-period") {
    (key == "update-interval" ? s.licenseUpdateInterval
     : key == "link-timeout"  ? s.linkTimeout
                              : s.directLinkPeriod) = getHMS(value);
    return true;
  }
  if (key == "use-link-timeout") return trueOrFalse(value, s.useLinkTimeout);
  if (key == "require-same-available") return trueOrFalse(value, s.requireSameAvailable);
  if (key == "required") {
    // Under type none, any value counts as empty and leaves the mode at 0.
    if (typeNone) value.clear();
    if (value == "any") {
      s.requiredMode = 1;
    } else if (value == "all") {
      s.requiredMode = 2;
    } else if (value.empty()) {
      s.requiredMode = 0;
    } else {
      // Any other text is a list of names, lowercased and appended: "FeatA, featB" gives mode 3
      // with "feata" and "featb".
      s.requiredMode = 3;
      for (std::string& name : trimmedPieces(value)) {
        StringTools::makeLower(name);
        s.requiredList.push_back(std::move(name));
      }
    }
    return true;
  }
  if (key == "assume-hidden") {
    // Only the exact words yes and no are accepted here, unlike the settings read with
    // trueOrFalse.
    if (value != "yes" && value != "no") {
      fail("Invalid value " + inQuotes(value));
      return false;
    }
    s.assumeHidden = value == "yes";
    return true;
  }
  if (key == "require-available") return parseRequireAvailable(value);
  // ignore-vendors, ignore-features
  std::set<std::string>& target = key == "ignore-vendors" ? s.ignoreVendors : s.ignoreFeatures;
  // Names go into a set, so repeats merge.
  for (std::string& name : trimmedPieces(value)) target.insert(std::move(name));
  return true;
}

// [vendor[:feature]=]count[%]
bool HandleValidator::parseRequireAvailable(const std::string& value) {
  AvailableReq req;
  // "acme:cad=5%" gives vendor acme, feature cad, count 5 as a percentage; "50%" has no vendor or
  // feature.
  std::string count = value;
  const std::size_t eq = count.find('=');
  if (eq != std::string::npos) {
    const std::string names = count.substr(0, eq);
    count.erase(0, eq + 1);
    const std::size_t colon = names.find(':');
    req.vendor = names.substr(0, colon);
    if (colon != std::string::npos) req.feature = names.substr(colon + 1);
  }
  // With an empty count the default of 1 is kept.
  if (!count.empty() && count.back() == '%') {
    req.percent = true;
    count.pop_back();
  }
  if (!strToIntValidator(count, req.count)) return false;
  auto& reqs = settings_.availableReqs;
  // Requirements naming a vendor go to the front, so they come before general ones, the latest
  // first.
  if (req.vendor.empty()) {
    reqs.push_back(std::move(req));
  } else {
    reqs.push_front(std::move(req));
  }
  return true;
}

bool HandleValidator::parseLicenseRule(const std::string& name, const std::string& value) {
  Params params;
  if (!checkRule("Licenses", name, value, params, "license-file,vendor,feature,version,certain",
                 false, "Invalid value " + inQuotes(value))) {
    return false;
  }
  std::string licenseFile, certain;
  LicenseDef def;
  getValueElement(params, "license-file", licenseFile, false);
  getValueElement(params, "vendor", def.vendor, false);
  getValueElement(params, "feature", def.feature, false);
  getValueElement(params, "version", def.version, false);
  getValueElement(params, "certain", certain, false);
  Settings& s = settings_;
  // With a licence type other than none, a rule with no parameters is rejected; under type none it
  // is accepted.
  if (s.licenseType != 1 && licenseFile.empty() && def.vendor.empty() && def.feature.empty() &&
      def.version.empty() && certain.empty()) {
    fail("Not a valid license for license type " + inQuotes(licenseTypeText_));
    return false;
  }
  // Vendor and feature are compared in lowercase; version keeps its case.
  StringTools::makeLower(def.vendor);
  StringTools::makeLower(def.feature);
  // An invalid "certain" is reported but does not stop the rule.
  trueOrFalse(certain, def.certain);
  // license-file=yes or true ties the rule to the section's licence file, which must have been set
  // by an earlier license-file line.
  if (licenseFile == "yes" || licenseFile == "true") {
    if (s.licenseFile.empty()) {
      fail("No (valid) license-file was specified prior " + inQuotes(value));
      return false;
    }
    std::string content;
    if (!readWholeFile(s.licenseFile, content)) {
      fail("Unable to load license-file " + inQuotes(s.licenseFile) + " in " + inQuotes(value));
      return false;
    }
    // The rule keeps a hash of the file's whole content.
    def.hash = StringTools::hashLarge(content);
  }
  s.licenseDefs.push_back(std::move(def));
  return true;
}

void HandleValidator::checkLicenseDetails() {
  const Settings& s = settings_;
  // Reported against the section's opening line when a licence type is set and licence rules
  // exist, but no licence file, server or centralized licence was given.
  if (s.licenseType != 1 && !skipFileChecks_ && !s.licenseDefs.empty() && s.licenseFile.empty() &&
      s.licenseServers.empty() && s.centralizedLicenses.empty()) {
    addToErrorList(
        "Licenses were specified but no valid license-file or license-server or centralized "
        "details",
        licensesSectionLine_);
  }
}

}  // namespace Zorvat
