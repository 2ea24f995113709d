#pragma once

#include <string>

namespace Zorvat {

// The program's version and revision texts, written into the header of every log file.
inline constexpr char kLogVersionText[] = "VERSION(7.0.0.0)";
inline constexpr char kLogRevisionText[] = "REVISION(25749)";

// The destination of rendered log lines: owns a file or a channel and writes whole lines
// into it. A messenger holds exactly one agent.
class LoggerAgent {
 public:
  // Kinds of agent, as getKind() answers them.
  static constexpr int kFileKind = 0;
  static constexpr int kFileThreadKind = 1;
  // Agents of the operating system's log; no such agent exists in this system.
  static constexpr int kSystemKind = 2;
  static constexpr int kSystemForwardKind = 3;

  explicit LoggerAgent(int kind) : kind_(kind) {}
  virtual ~LoggerAgent() = default;
  LoggerAgent(const LoggerAgent&) = delete;
  LoggerAgent& operator=(const LoggerAgent&) = delete;

  virtual std::string getURL() const = 0;
  virtual bool isReady() { return true; }
  // One line without its line end; true when it was written (or queued).
  virtual bool write(const std::string& line) = 0;

  int getKind() const { return kind_; }

 private:
  int kind_;
};

}  // namespace Zorvat
