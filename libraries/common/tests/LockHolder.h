#pragma once

// Another holder of a named monopoly: a process on POSIX systems, whose record locks exclude
// other processes only; a thread on Windows (win32/LockHolder.h).
#ifdef _WIN32
#include "common/tests/win32/LockHolder.h"
#else

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "common/Monopoly.h"

namespace ZorvatTest {

// A child process that takes a named monopoly and holds it until told to relax, or until
// the object goes (then the child ends and the system drops its lock).
class LockHolder {
 public:
  explicit LockHolder(const std::string& name) {
    if (::pipe(toChild_) != 0 || ::pipe(fromChild_) != 0) ADD_FAILURE() << "pipe failed";
    pid_ = ::fork();
    if (pid_ == 0) runChild(name);
    ::close(toChild_[0]);
    ::close(fromChild_[1]);
    took_ = answer() == 'y';
  }
  ~LockHolder() {
    ::close(toChild_[1]);
    ::close(fromChild_[0]);
    if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
  }
  LockHolder(const LockHolder&) = delete;
  LockHolder& operator=(const LockHolder&) = delete;

  bool took() const { return took_; }
  // Asks the child to relax and waits until it has.
  bool relax() { return command('r') == 'k'; }
  // Asks the child to relax a little later, without waiting.
  void relaxLater() { send('l'); }
  void kill() {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  [[noreturn]] void runChild(const std::string& name) {
    ::close(toChild_[1]);
    ::close(fromChild_[0]);
    Zorvat::Monopoly lock(name);
    char reply = lock.enforce() ? 'y' : 'n';
    ssize_t ignored = ::write(fromChild_[1], &reply, 1);
    char c;
    while (::read(toChild_[0], &c, 1) == 1) {
      if (c == 'l') std::this_thread::sleep_for(std::chrono::milliseconds(50));
      reply = lock.relax() ? 'k' : 'f';
      ignored = ::write(fromChild_[1], &reply, 1);
    }
    (void)ignored;
    ::_exit(0);
  }
  void send(char c) {
    if (::write(toChild_[1], &c, 1) != 1) ADD_FAILURE() << "write to child failed";
  }
  char answer() {
    char c = 0;
    if (::read(fromChild_[0], &c, 1) != 1) ADD_FAILURE() << "no answer from child";
    return c;
  }
  char command(char c) {
    send(c);
    return answer();
  }

  pid_t pid_ = -1;
  int toChild_[2] = {-1, -1};
  int fromChild_[2] = {-1, -1};
  bool took_ = false;
};

}  // namespace ZorvatTest

#endif
