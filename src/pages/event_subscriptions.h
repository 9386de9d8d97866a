#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace tavelin {

// One page's subscription to a named event: where the shell delivers the event, and the number
// the page told its handler by.
struct EventTarget {
  std::string label;
  std::uint32_t event_id = 0;

  bool operator==(const EventTarget&) const = default;
};

// Which pages listen to which events. Pages subscribe and unsubscribe through their requests;
// the shell asks for the targets of each event it delivers and forgets a window's subscriptions
// when the window is destroyed or its page replaced by another document. Safe to use from any
// thread.
class EventSubscriptions {
 public:
  // A new subscription of the window `label` to `event`; its number is unique for the run.
  std::uint32_t listen(std::string_view label, std::string_view event);
  // Ends the subscription with this number, only when it belongs to that window and event, so
  // that no page can end another's. False when there was no such subscription.
  bool unlisten(std::string_view label, std::string_view event, std::uint32_t event_id);
  // The subscriptions to `event`, in the order they were made.
  std::vector<EventTarget> targets(std::string_view event) const;
  // Ends every subscription of the window `label`.
  void forget_window(std::string_view label);

 private:
  mutable std::mutex mutex_;
  std::uint32_t last_id_ = 0;
  std::map<std::string, std::vector<EventTarget>, std::less<>> by_event_;
};

}  // namespace tavelin
