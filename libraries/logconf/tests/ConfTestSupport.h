#pragma once

#include <memory>
#include <string>
#include <vector>

#include "common/SmartPointer.h"
#include "logconf/ConfReader.h"
#include "logconf/LogMessenger.h"
#include "logconf/LogRecord.h"
#include "logconf/LoggerCentre.h"
#include "logconf/LoggerUnit.h"
#include "testsupport/TestSupport.h"

namespace ZorvatTest {

// Keeps every record a centre sends instead of writing it, so that tests can read what the
// configuration reader logged.
class RecordingMessenger : public Zorvat::LogMessenger {
 public:
  RecordingMessenger() { setAgent(Zorvat::SmartPointer<Zorvat::LoggerAgent>()); }
  int log(const std::string& recordText) override {
    Zorvat::LogRecord record;
    if (record.fromText(recordText)) records.push_back(record);
    return 1;
  }

  // The debug texts, in order.
  std::vector<std::string> debugTexts() const {
    std::vector<std::string> texts;
    for (const auto& r : records) {
      if (r.kind == Zorvat::LogRecord::kDebug) texts.push_back(r.text);
    }
    return texts;
  }
  // The catalogue messages as "code:param|param|...", in order.
  std::vector<std::string> messages() const {
    std::vector<std::string> texts;
    for (const auto& r : records) {
      if (r.kind != Zorvat::LogRecord::kMessage) continue;
      std::string params = r.text;
      for (char& c : params) {
        if (c == '\x1A') c = '|';
      }
      texts.push_back(std::to_string(r.code) + ":" + params);
    }
    return texts;
  }

  std::vector<Zorvat::LogRecord> records;
};

// A configuration reader that logs into a RecordingMessenger at every level, and a folder
// for its files. Restores the process-wide thresholds afterwards.
class ConfReaderFixture {
 public:
  ConfReaderFixture()
      : messenger_(new RecordingMessenger()),
        centre_(new Zorvat::LoggerCentre(10, Zorvat::SmartPointer<Zorvat::LogMessenger>(
                                                 static_cast<Zorvat::LogMessenger*>(messenger_)))),
        oldSeverity_(Zorvat::LoggerUnit::getSeverity()),
        oldDebugLevel_(Zorvat::LoggerUnit::getDebugLevel()) {
    Zorvat::LoggerUnit::setSeverity(0);
    Zorvat::LoggerUnit::setDebugLevel(5);
    reader_ = std::make_unique<Zorvat::ConfReader>(centre_);
  }
  ~ConfReaderFixture() {
    reader_.reset();
    Zorvat::LoggerUnit::setSeverity(oldSeverity_);
    Zorvat::LoggerUnit::setDebugLevel(oldDebugLevel_);
  }
  ConfReaderFixture(const ConfReaderFixture&) = delete;
  ConfReaderFixture& operator=(const ConfReaderFixture&) = delete;

  // Writes text as a configuration file and builds the tree from it.
  bool build(const std::string& text, const std::string& name = "seatrak.conf") {
    const std::string path = dir_.file(name);
    if (!writeFile(path, text)) return false;
    return reader_->buildTree(path);
  }
  Zorvat::ConfReader& reader() { return *reader_; }
  RecordingMessenger& log() { return *messenger_; }
  const TempDir& dir() const { return dir_; }

 private:
  TempDir dir_;
  RecordingMessenger* messenger_;  // owned through the centre's messenger pointer
  Zorvat::SmartPointer<Zorvat::LoggerCentre> centre_;
  int oldSeverity_;
  int oldDebugLevel_;
  std::unique_ptr<Zorvat::ConfReader> reader_;
};

}  // namespace ZorvatTest
