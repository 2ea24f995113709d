#include "seatrak/datalog/OutputWriter.h"

#include "common/Exception.h"
#include "common/FileOps.h"
#include "common/FileUtils.h"
#include "seatrak/licensetype/LicenseType.h"

namespace Zorvat {

namespace {

// The first data-log version whose check line carries the cipher header.
constexpr long kFirstHeaderSignatureVersion = 24;

// "x.make" becomes "x.data": the last four characters are replaced.
std::string finalName(const std::string& name) {
  if (name.size() < 4) return name + ".data";
  return name.substr(0, name.size() - 4) + "data";
}

constexpr char kOpenSuffix[] = ".make";
constexpr std::size_t kOpenSuffixLength = sizeof kOpenSuffix - 1;
// Names a writer tries before it gives up.
constexpr int kNameAttempts = 1000;
// A number before the suffix with more digits than this is taken as no number.
constexpr std::size_t kMaxCounterDigits = 18;

// "Seatrak.1700000000.Flex.1.41.make" becomes "Seatrak.1700000000.Flex.1.42.make": the number
// before ".make" counted up; a name without one gets ".2" before the suffix.
std::string nextName(const std::string& name) {
  const bool hasSuffix =
      name.size() >= kOpenSuffixLength &&
      name.compare(name.size() - kOpenSuffixLength, kOpenSuffixLength, kOpenSuffix) == 0;
  const std::size_t end = hasSuffix ? name.size() - kOpenSuffixLength : name.size();
  std::size_t start = end;
  while (start > 0 && name[start - 1] >= '0' && name[start - 1] <= '9') --start;
  if (start == end || end - start > kMaxCounterDigits || start == 0 || name[start - 1] != '.') {
    return name.substr(0, end) + ".2" + name.substr(end);
  }
  const unsigned long long counter = std::stoull(name.substr(start, end - start));
  return name.substr(0, start) + std::to_string(counter + 1) + name.substr(end);
}

}  // namespace

OutputWriter::OutputWriter(const std::string& fileName) : fileName_(fileName) {}

OutputWriter::~OutputWriter() {
  // An open log is closed with its check line and renamed, a closed one that awaits its name
  // renamed; failures are dropped.
  try {
    if (isOpen()) close(true);
    rename();
  } catch (...) {
  }
  closeAfterFailure();
  deleteDigest();
}

bool OutputWriter::resetDigest() {
  deleteDigest();
  Crypto::createDigest(digest_, true);
  return digest_ != nullptr;
}

void OutputWriter::deleteDigest() { Crypto::deleteDigest(digest_); }

void OutputWriter::appendBlock(const std::string& text) {
  std::string failure;
  const std::size_t kept = appendBytes(text, failure);
  if (failure.empty()) return;
  // The file could not be cut back: the digest takes the stray bytes, so that the check line
  // still covers the file as it is.
  if (kept > 0) {
    Crypto::addToDigest(digest_, text.substr(0, kept));
    holdsStrayBytes_ = true;
  }
  throw FileException(FL_WRITE, fileName_ + " - " + failure, __FILE__, __LINE__);
}

void OutputWriter::write(const std::string& text) {
  try {
    if (!isOpen()) {
      openFile();
      if (!resetDigest()) {
        // Bytes without a digest could never be checked: the empty file goes, and the next
        // write creates it afresh.
        closeAfterFailure();
        FileUtils::remove(fileName_, true);
        throw SeatrakException(ST_UNKNOWN, "Write", __FILE__, __LINE__);
      }
    }
    appendBlock(text);
    holdsData_ = true;
    if (!Crypto::addToDigest(digest_, text)) {
      throw SeatrakException(ST_UNKNOWN, "Write", __FILE__, __LINE__);
    }
  } catch (FileException& caught) {
    caught.addLocation(__FILE__, __LINE__);
    throw;
  } catch (const SeatrakException&) {
    throw;
  } catch (...) {
    throw SeatrakException(ST_UNKNOWN, "Write", __FILE__, __LINE__);
  }
}

void OutputWriter::finalize(bool keep) {
  close(keep);
  rename();
}

void OutputWriter::close(bool keep) {
  if (!isOpen()) throw SeatrakException(ST_PREMATURE_FINALIZE, "", __FILE__, __LINE__);
  nameFailure_.clear();
  if (!holdsData_) {
    // Not even the first poll reached the file: there is nothing for a check line to vouch
    // for (a digest that took no text gives an empty one), and a collector would take a
    // ".data" name for a log. What the file holds (nothing, or stray bytes a failed write
    // could not take back) stays unfinished.
    deleteDigest();
    std::string failure;
    const bool closed = closeFile(failure);
    if (!keep || !holdsStrayBytes_) FileUtils::remove(fileName_, true);
    if (!closed) {
      throw FileException(FL_CANNOT_CLOSE, fileName_ + " - " + failure, __FILE__, __LINE__);
    }
    return;
  }
  const std::string check = LicenseType::getDataLogVersion() >= kFirstHeaderSignatureVersion
                                ? Crypto::getSignatureAES(digest_, true)
                                : Crypto::getSignatureDES16(digest_, false);
  deleteDigest();

  try {
    appendBlock(check + "\n");
    std::string failure;
    // A log that is to take its final name must be on the disk first: the name stands for a
    // complete log, also after a power loss.
    if (keep && !syncFile(failure)) {
      throw FileException(FL_FLUSH, fileName_ + " - " + failure, __FILE__, __LINE__);
    }
    if (!closeFile(failure)) {
      throw FileException(FL_CANNOT_CLOSE, fileName_ + " - " + failure, __FILE__, __LINE__);
    }
  } catch (FileException& caught) {
    closeAfterFailure();
    caught.addLocation(__FILE__, __LINE__);
    throw;
  } catch (...) {
    closeAfterFailure();
    throw SeatrakException(ST_UNKNOWN, "Finalize", __FILE__, __LINE__);
  }

  if (!keep) {
    FileUtils::remove(fileName_, true);
    return;
  }
  awaitsName_ = true;
}

void OutputWriter::rename() {
  if (awaitsName_) renameAll({this});
  if (nameFailure_.empty()) return;
  std::string failure;
  failure.swap(nameFailure_);
  throw FileException(FL_RENAME, failure, __FILE__, __LINE__);
}

void OutputWriter::renameAll(const std::vector<OutputWriter*>& writers) {
  std::vector<OutputWriter*> moving;
  std::vector<FileOps::Move> moves;
  for (OutputWriter* writer : writers) {
    if (writer == nullptr || !writer->awaitsName_) continue;
    writer->awaitsName_ = false;
    const std::string target = finalName(writer->fileName_);
    // Whatever stands under the log's name now was not written here: a ".data" name given to
    // it would vouch for a file without this run's polls, or make a link's target pass for a
    // log.
    std::string failure;
    if (!writer->namesOwnFile(failure)) {
      writer->nameFailure_ = writer->fileName_ +
                             " - its name no longer stands for the file this run wrote (" +
                             failure + "), so it was not renamed to \"" + target + "\"";
      continue;
    }
    moving.push_back(writer);
    moves.push_back(FileOps::Move{writer->fileName_, target});
  }
  // The rename never replaces a file: an existing ".data" file belongs to another log. A log
  // left under its ".make" name keeps all data and its check line, and its owner logs why.
  FileOps::renameEach(moves);
  for (std::size_t i = 0; i < moves.size(); ++i) {
    const FileOps::Move& move = moves[i];
    if (move.done) {
      // A system that cannot flush a folder keeps the rename as well as it can; the log
      // itself is on the disk already.
      FileOps::syncFolderOf(move.target);
      continue;
    }
    const std::string reason =
        FileOps::exists(move.target) ? "the target exists" : errorText(move.error);
    moving[i]->nameFailure_ =
        move.source + " - it could not be renamed to \"" + move.target + "\": " + reason;
  }
}

std::string OutputWriter::getFinalName() const { return finalName(fileName_); }

void OutputWriter::openFile() {
  std::string name = fileName_;
  for (int attempt = 0; attempt < kNameAttempts; ++attempt, name = nextName(name)) {
    // A name whose closed twin exists could never be renamed to it.
    if (FileOps::exists(finalName(name))) continue;
    if (!createFile(name)) continue;
    fileName_ = name;
    holdsData_ = false;
    holdsStrayBytes_ = false;
    return;
  }
  throw FileException(FL_CANNOT_OPEN, fileName_ + " - no free name", __FILE__, __LINE__);
}

void OutputWriter::closeAfterFailure() {
  // A log that cannot be completed stays as far as it got, as a ".make" file that a reader
  // knows to be unfinished; the writer is closed so that no later call appends to it.
  std::string ignored;
  if (isOpen()) closeFile(ignored);
}

}  // namespace Zorvat
