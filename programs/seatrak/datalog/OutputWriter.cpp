#include "seatrak/datalog/OutputWriter.h"

#include "common/Exception.h"
#include "common/FileOps.h"
#include "common/FilePlain.h"
#include "common/FileUtils.h"
#include "seatrak/licensetype/LicenseType.h"

namespace Zorvat {

namespace {

// Writing at the end, created when absent, in place: no work file and no lock file, so every
// flushed byte is in the named file at once.
constexpr std::int16_t kDataLogMode = FM_WRITE | FM_CREATE | FM_APPEND | FM_DIRECT | FM_NO_LOCK;
static_assert(kDataLogMode == 0x76);

// The first data-log version whose check line carries the cipher header.
constexpr long kFirstHeaderSignatureVersion = 24;

// "x.make" becomes "x.data": the last four characters are replaced.
std::string finalName(const std::string& name) {
  if (name.size() < 4) return name + ".data";
  return name.substr(0, name.size() - 4) + "data";
}

}  // namespace

OutputWriter::OutputWriter(const std::string& fileName)
    : fileName_(fileName), file_(new FilePlain(fileName)) {}

OutputWriter::~OutputWriter() {
  // An open log is closed with its check line; for a writer that is closed already the
  // premature-finalize exception is the expected answer and is dropped like any other.
  try {
    finalize(true);
  } catch (...) {
  }
  deleteDigest();
}

bool OutputWriter::resetDigest() {
  deleteDigest();
  Crypto::createDigest(digest_, true);
  return digest_ != nullptr;
}

void OutputWriter::deleteDigest() { Crypto::deleteDigest(digest_); }

void OutputWriter::write(const std::string& text) {
  FileBase& file = *file_.get();
  try {
    if (!file.hasAccess(FM_WRITE)) {
      file.open(kDataLogMode);
      if (!resetDigest()) throw SeatrakException(ST_UNKNOWN, "Write", __FILE__, __LINE__);
    }
    // One write per poll's text and a flush at once: a run killed between polls leaves the
    // file ending where a poll's text ends.
    file.write(text);
    file.flush();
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
  FileBase& file = *file_.get();
  if (!file.hasAccess(FM_WRITE)) {
    throw SeatrakException(ST_PREMATURE_FINALIZE, "", __FILE__, __LINE__);
  }
  const std::string check = LicenseType::getDataLogVersion() >= kFirstHeaderSignatureVersion
                                ? Crypto::getSignatureAES(digest_, true)
                                : Crypto::getSignatureDES16(digest_, false);
  deleteDigest();

  try {
    file.write(check + "\n");
    file.close();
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
  const std::string target = finalName(fileName_);
  // The rename never replaces a file: an existing ".data" file belongs to another log. The
  // closed ".make" file keeps all data and its check line, and the caller logs the failure.
  if (!file.rename(target)) {
    throw FileException(FL_RENAME,
                        "Data log \"" + fileName_ + "\" could not be renamed to \"" + target +
                            "\"" + (FileOps::exists(target) ? ": the target exists" : ""),
                        __FILE__, __LINE__);
  }
}

void OutputWriter::closeAfterFailure() {
  // A log that cannot be completed stays as far as it got, as a ".make" file that a reader
  // knows to be unfinished; the writer is closed so that no later call appends to it.
  try {
    file_.get()->close();
  } catch (...) {
  }
}

}  // namespace Zorvat
