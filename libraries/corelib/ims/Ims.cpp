/*
 * Implements the in-process message bus. Each hook is stored once in hooks_ under its id, and its
 * id is also filed in one of three registries under its pattern triple. send() walks the
 * registries in order, using a copy taken under hookLock_, and calls each agent with no lock held.
 * It collects the ids of once-hooks and removes them only after every registry has been walked.
 * queue() files copies in delayed_ by due time, and update() drains the due ones while holding
 * queueLock_.
 */
#include "corelib/ims/Ims.h"

#include <new>
#include <string>
#include <utility>

#include "corelib/base/GlobMatcher.h"
#include "corelib/ims/ImsAgent.h"
#include "corelib/ims/Logger.h"
#include "corelib/time/DateTime.h"

namespace ZorvatCorelib {

// Filled lazily by getDefaultMessageSystem; nothing in this file deletes it.
Ims* Ims::DefaultMessageSystem = nullptr;

namespace {

// Holds a lock for one scope, so that an exception leaves no lock taken.
class LockHolder {
 public:
  explicit LockHolder(ThreadLock& lock) : lock_(lock) { lock_.lock(true); }
  ~LockHolder() { lock_.unlock(); }
  LockHolder(const LockHolder&) = delete;
  LockHolder& operator=(const LockHolder&) = delete;

 private:
  ThreadLock& lock_;
};

// An empty pattern matches any text; otherwise the whole type string must match the glob.
bool patternMatches(const std::string& pattern, const std::string& text) {
  return pattern.empty() || GlobMatcher::match(text, pattern, 0, UINT64_MAX);
}

}  // namespace

Ims::Hook_Duplicate::Hook_Duplicate(const std::string& message, const std::string& location,
                                    ParamStream values)
    : Exception(message, location, std::move(values)) {
  name_ = "Hook_Duplicate";
}

Ims::Hook_Duplicate::~Hook_Duplicate() = default;

Ims::Ims_OutOfMemory::Ims_OutOfMemory(const std::string& message, const std::string& location,
                                      ParamStream values)
    : Exception(message, location, std::move(values)) {
  name_ = "Ims_OutOfMemory";
}

Ims::Ims_OutOfMemory::~Ims_OutOfMemory() = default;

Ims::Ims() = default;

Ims::~Ims() = default;

Ims* Ims::getDefaultMessageSystem() {
  if (DefaultMessageSystem == nullptr) {
    // The nothrow form makes a failed allocation come back as null, which is then reported as
    // Ims_OutOfMemory instead of std::bad_alloc.
    DefaultMessageSystem = new (std::nothrow) Ims();
    if (DefaultMessageSystem == nullptr) {
      throw Ims_OutOfMemory("@out-of-memory{Out of memory};",
                            Logger::formatSource(__FILE__, __LINE__), ParamStream());
    }
  }
  return DefaultMessageSystem;
}

Ims::Registry& Ims::registryOf(HookType type) {
  // Any value other than HookFirst and HookNormal lands here in the last registry, so a type of 5
  // behaves as HookLast.
  if (type == HookFirst) return firstRegistry_;
  if (type == HookNormal) return secondRegistry_;
  return thirdRegistry_;
}

bool Ims::findHooksReg(const ImsMessage& pattern, Registry::iterator* entry, Registry** registry) {
  // The search stops at the first registry holding the triple, in the order first, normal, last.
  for (Registry* candidate : {&firstRegistry_, &secondRegistry_, &thirdRegistry_}) {
    const auto found = candidate->find(pattern);
    if (found == candidate->end()) continue;
    if (entry != nullptr) *entry = found;
    if (registry != nullptr) *registry = candidate;
    return true;
  }
  return false;
}

bool Ims::messageMatchesHook(const ImsMessage& pattern, const ImsMessage& message) {
  return patternMatches(pattern.getGeneralType(), message.getGeneralType()) &&
         patternMatches(pattern.getGroupType(), message.getGroupType()) &&
         patternMatches(pattern.getMessageType(), message.getMessageType()) &&
         (pattern.getSource() == nullptr || pattern.getSource() == message.getSource());
}

bool Ims::haveIdenticalHook(const MessageHook& hook) {
  Registry::iterator entry;
  // Only the first registry that holds the triple is checked, and only the agent is compared; once
  // and source play no part.
  if (!findHooksReg(hook.pattern, &entry)) return false;
  for (std::uint64_t id : entry->second) {
    const auto found = hooks_.find(id);
    if (found != hooks_.end() && found->second.agent == hook.agent) return true;
  }
  return false;
}

std::uint64_t Ims::setMessageHook(ImsAgent& agent, bool once, const std::string& general,
                                  const std::string& group, const std::string& message,
                                  ImsAgent* source, HookType type) {
  MessageHook hook{&agent, ImsMessage(general, group, message, nullptr), once};
  hook.pattern.setSource(source);

  LockHolder hold(hookLock_);
  if (haveIdenticalHook(hook)) {
    throw Hook_Duplicate(
        "@ims.hook.duplicate{Trying to set a hook identical to a hook already set};",
        Logger::formatSource(__FILE__, __LINE__), ParamStream());
  }
  // For example, ids 1, 2 and 7 give 8. If the largest id is removed, its number is handed out
  // again: with hooks 1 and 2, removing 2 makes the next id 2.
  const std::uint64_t id = hooks_.empty() ? 1 : hooks_.rbegin()->first + 1;
  const auto stored = hooks_.emplace(id, hook).first;
  Registry& registry = registryOf(type);
  // When the triple is already a key, the existing key and its source filter stay, and only the
  // new id joins its set.
  auto entry = registry.find(stored->second.pattern);
  if (entry == registry.end()) {
    entry = registry.emplace(stored->second.pattern, std::set<std::uint64_t>()).first;
  }
  entry->second.insert(id);
  return id;
}

bool Ims::removeMessageHook(std::uint64_t id) {
  LockHolder hold(hookLock_);
  const auto hook = hooks_.find(id);
  if (hook == hooks_.end()) return false;
  Registry::iterator entry;
  Registry* registry = nullptr;
  if (findHooksReg(hook->second.pattern, &entry, &registry)) {
    entry->second.erase(id);
    // An empty set is erased so that the triple stops being matched and walked at all.
    if (entry->second.empty()) registry->erase(entry);
  }
  hooks_.erase(hook);
  return true;
}

MessageHandleCode Ims::sendToHook(std::uint64_t id, const ImsMessage& message, bool& once) {
  ImsAgent* agent = nullptr;
  {
    LockHolder hold(hookLock_);
    const auto hook = hooks_.find(id);
    // The agent and the once flag are copied under the lock, because the entry may be removed as
    // soon as the lock is released.
    if (hook == hooks_.end() || hook->second.agent == nullptr) return NotHandled;
    agent = hook->second.agent;
    once = hook->second.once;
  }
  // The agent runs with no lock of the bus held: it may send, queue and hook, also through
  // other threads.
  const MessageHandleCode result = agent->hookMessage(id, message);
  // Any other code the agent returns counts as NotHandled.
  if (result == Handled || result == HandledStop) return result;
  return NotHandled;
}

void Ims::sendToHooks(const ImsMessage& message, const Registry& registry,
                      std::list<std::uint64_t>& onceIds, MessageHandleCode& code) {
  // A copy is walked so that hooks may set or remove hooks during delivery. An id removed in the
  // meantime yields NotHandled from sendToHook.
  const Registry snapshot = [&] {
    LockHolder hold(hookLock_);
    return registry;
  }();
  for (const auto& [pattern, ids] : snapshot) {
    if (code == HandledStop) return;
    if (!messageMatchesHook(pattern, message)) continue;
    for (std::uint64_t id : ids) {
      if (code == HandledStop) return;
      bool once = false;
      const MessageHandleCode result = sendToHook(id, message, once);
      // code keeps the latest result that was not NotHandled. So if a Handled hook is followed by
      // a once-hook that returns NotHandled, the once-hook is still queued for removal.
      if (result != NotHandled) code = result;
      if (once && code != NotHandled) onceIds.push_back(id);
    }
  }
}

bool Ims::send(const ImsMessage& message) {
  MessageHandleCode code = NotHandled;
  std::list<std::uint64_t> onceIds;
  sendToHooks(message, firstRegistry_, onceIds, code);
  if (code != HandledStop) sendToHooks(message, secondRegistry_, onceIds, code);
  if (code != HandledStop) sendToHooks(message, thirdRegistry_, onceIds, code);
  // An id already removed by a hook during delivery just returns false here.
  for (std::uint64_t id : onceIds) removeMessageHook(id);
  return code != NotHandled;
}

bool Ims::queue(const ImsMessage& message, std::uint64_t due) {
  TimeDelayMsg delayed{nullptr, message};
  LockHolder hold(queueLock_);
  // The first message for a due time creates its list; later messages for the same due time are
  // appended behind it.
  delayed_[due].push_back(delayed);
  return true;
}

bool Ims::queue(ImsAgent& target, const ImsMessage& message, std::uint64_t due) {
  TimeDelayMsg delayed{&target, message};
  LockHolder hold(queueLock_);
  delayed_[due].push_back(delayed);
  return true;
}

void Ims::update() {
  // The queue lock is held while the due messages are delivered, so that updates of several
  // threads deliver in due order; it is recursive, so a handler on this thread may queue,
  // send or update.
  LockHolder hold(queueLock_);
  if (delayed_.empty()) return;
  // now is read once. A message queued by a handler for any time up to now is still delivered in
  // this same loop.
  const std::uint64_t now = DateTime::getCurrentTime();
  while (!delayed_.empty() && delayed_.begin()->first <= now) {
    std::list<TimeDelayMsg>& due = delayed_.begin()->second;
    // A list becomes empty once its last message is popped, and it is erased on the next pass.
    if (due.empty()) {
      delayed_.erase(delayed_.begin());
      continue;
    }
    // Taken off the queue before delivery: a throwing hook loses only its own message, and a
    // handler that queues for the same time appends behind the rest of this list.
    const TimeDelayMsg item = due.front();  // takes the parameter over
    due.pop_front();
    if (item.target == nullptr) {
      // An exception from send leaves update at once. This message has already been popped, and
      // the rest stay queued.
      send(item.message);
      continue;
    }
    try {
      item.target->handleMessage(item.message);
    } catch (...) {
      // A target's failure must not keep the other queued messages from delivery.
    }
  }
}

void Ims::updateDefault() { getDefaultMessageSystem()->update(); }

bool Ims::sendDefault(const ImsMessage& message) {
  return getDefaultMessageSystem()->send(message);
}

bool Ims::queueDefault(const ImsMessage& message, std::uint64_t due) {
  return getDefaultMessageSystem()->queue(message, due);
}

bool Ims::queueDefault(ImsAgent& target, const ImsMessage& message, std::uint64_t due) {
  return getDefaultMessageSystem()->queue(target, message, due);
}

}  // namespace ZorvatCorelib
