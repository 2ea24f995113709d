#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

#include "common/Monopoly.h"

namespace ZorvatTest {

// Another holder of a named monopoly, which takes it and holds it until told to relax, or until
// the object goes. A named monopoly of Windows is a named mutex, which only the thread that took
// it can give back and which excludes every other object of that name, in this process too:
// the holder runs on a thread of its own, answering the same requests as the holding process
// of POSIX systems.
class LockHolder {
 public:
  explicit LockHolder(const std::string& name) : thread_([this, name] { run(name); }) {
    took_ = answer() == 'y';
  }
  ~LockHolder() {
    send('q');
    thread_.join();
  }
  LockHolder(const LockHolder&) = delete;
  LockHolder& operator=(const LockHolder&) = delete;

  bool took() const { return took_; }
  // Asks the holder to relax and waits until it has.
  bool relax() {
    send('r');
    return answer() == 'k';
  }
  // Asks the holder to relax a little later, without waiting.
  void relaxLater() { send('l'); }

 private:
  void run(const std::string& name) {
    Zorvat::Monopoly lock(name);
    reply(lock.enforce() ? 'y' : 'n');
    for (char c = receive(); c != 'q'; c = receive()) {
      if (c == 'l') std::this_thread::sleep_for(std::chrono::milliseconds(50));
      reply(lock.relax() ? 'k' : 'f');
    }
  }
  static void put(std::deque<char>& queue, char c, std::mutex& mutex,
                  std::condition_variable& changed) {
    {
      std::lock_guard<std::mutex> guard(mutex);
      queue.push_back(c);
    }
    changed.notify_all();
  }
  static char take(std::deque<char>& queue, std::mutex& mutex, std::condition_variable& changed) {
    std::unique_lock<std::mutex> guard(mutex);
    changed.wait(guard, [&queue] { return !queue.empty(); });
    const char c = queue.front();
    queue.pop_front();
    return c;
  }
  void send(char c) { put(requests_, c, mutex_, changed_); }
  char receive() { return take(requests_, mutex_, changed_); }
  void reply(char c) { put(answers_, c, mutex_, changed_); }
  char answer() { return take(answers_, mutex_, changed_); }

  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<char> requests_;
  std::deque<char> answers_;
  bool took_ = false;
  std::thread thread_;  // last: it starts once the queues are there
};

}  // namespace ZorvatTest
