/*
 * Keeps subscriptions per event name under one mutex, each event holding a vector in creation
 * order. Event names with no subscription left are erased, so a lookup of one finds nothing.
 */
#include "pages/event_subscriptions.h"

#include <algorithm>

namespace tavelin {

std::uint32_t EventSubscriptions::listen(std::string_view label, std::string_view event) {
  std::lock_guard lock(mutex_);
  // Zero is never handed out, also after the counter wraps (billions of subscriptions later).
  if (++last_id_ == 0) ++last_id_;
  // A window may subscribe to the same event several times, each entry with its own number.
  by_event_[std::string(event)].push_back({std::string(label), last_id_});
  return last_id_;
}

bool EventSubscriptions::unlisten(std::string_view label, std::string_view event,
                                  std::uint32_t event_id) {
  std::lock_guard lock(mutex_);
  auto found = by_event_.find(event);
  if (found == by_event_.end()) return false;
  auto& targets = found->second;
  const auto removed = std::erase_if(targets, [&](const EventTarget& target) {
    return target.event_id == event_id && target.label == label;
  });
  if (targets.empty()) by_event_.erase(found);
  return removed > 0;
}

std::vector<EventTarget> EventSubscriptions::targets(std::string_view event) const {
  std::lock_guard lock(mutex_);
  const auto found = by_event_.find(event);
  if (found == by_event_.end()) return {};
  // Returned by value, so the caller can deliver events after the lock is released.
  return found->second;
}

void EventSubscriptions::forget_window(std::string_view label) {
  std::lock_guard lock(mutex_);
  for (auto entry = by_event_.begin(); entry != by_event_.end();) {
    std::erase_if(entry->second, [&](const EventTarget& target) { return target.label == label; });
    // erase hands back the entry after the erased one, so the loop never steps from an erased
    // entry.
    entry = entry->second.empty() ? by_event_.erase(entry) : std::next(entry);
  }
}

}  // namespace tavelin
