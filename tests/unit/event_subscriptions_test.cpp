// Which pages listen to which events: numbers, ending a subscription, a destroyed window.
#include "pages/event_subscriptions.h"

#include <gtest/gtest.h>

#include <set>

namespace tavelin::testing {
namespace {

// Each listen returns a fresh nonzero number, even for a repeated window and event. targets lists
// label and number pairs in the order they were subscribed. Event names match exactly, so a
// different capital letter or an empty name finds nothing.
TEST(EventSubscriptions, EachSubscriptionIsATargetOfItsEventOnly) {
  EventSubscriptions subscriptions;
  const auto first = subscriptions.listen("main", "print-completed");
  const auto again = subscriptions.listen("main", "print-completed");
  const auto other = subscriptions.listen("settings", "app-settings-sync");
  const auto settings = subscriptions.listen("settings", "print-completed");

  EXPECT_NE(first, 0u);
  EXPECT_EQ(std::set({first, again, other, settings}).size(), 4u);
  const std::vector<EventTarget> expected{{"main", first}, {"main", again}, {"settings", settings}};
  EXPECT_EQ(subscriptions.targets("print-completed"), expected);
  EXPECT_EQ(subscriptions.targets("app-settings-sync"),
            (std::vector<EventTarget>{{"settings", other}}));
  EXPECT_TRUE(subscriptions.targets("Print-completed").empty());
  EXPECT_TRUE(subscriptions.targets("").empty());
}

// unlisten needs the label, the event and the number all to match. With any one wrong it returns
// false and removes nothing.
TEST(EventSubscriptions, OnlyTheOwningWindowEndsASubscriptionOfThatEvent) {
  EventSubscriptions subscriptions;
  const auto id = subscriptions.listen("main", "tick");
  const auto kept = subscriptions.listen("main", "tick");

  EXPECT_FALSE(subscriptions.unlisten("settings", "tick", id));
  EXPECT_FALSE(subscriptions.unlisten("main", "tock", id));
  EXPECT_FALSE(subscriptions.unlisten("main", "tick", id + 1000));
  EXPECT_EQ(subscriptions.targets("tick").size(), 2u);

  EXPECT_TRUE(subscriptions.unlisten("main", "tick", id));
  // A number already ended is not found again, so a second unlisten with it returns false.
  EXPECT_FALSE(subscriptions.unlisten("main", "tick", id));
  EXPECT_EQ(subscriptions.targets("tick"), (std::vector<EventTarget>{{"main", kept}}));
  EXPECT_TRUE(subscriptions.unlisten("main", "tick", kept));
  EXPECT_TRUE(subscriptions.targets("tick").empty());
}

// forget_window drops every subscription of that label across all events, and an unknown label
// changes nothing.
TEST(EventSubscriptions, ADestroyedWindowLosesEverySubscriptionAndNumbersAreNotReused) {
  EventSubscriptions subscriptions;
  const auto settings_tick = subscriptions.listen("settings", "tick");
  subscriptions.listen("settings", "tock");
  const auto main_tick = subscriptions.listen("main", "tick");

  subscriptions.forget_window("settings");
  EXPECT_EQ(subscriptions.targets("tick"), (std::vector<EventTarget>{{"main", main_tick}}));
  EXPECT_TRUE(subscriptions.targets("tock").empty());
  subscriptions.forget_window("nobody");
  EXPECT_EQ(subscriptions.targets("tick").size(), 1u);

  // A rebuilt window with the same label starts afresh; an old number cannot end a new one.
  const auto renewed = subscriptions.listen("settings", "tick");
  // The rebuilt window's subscription gets a number different from the old one, so the stale
  // number still held for the destroyed window ends nothing.
  EXPECT_NE(renewed, settings_tick);
  EXPECT_FALSE(subscriptions.unlisten("settings", "tick", settings_tick));
  EXPECT_EQ(subscriptions.targets("tick").size(), 2u);
}

}  // namespace
}  // namespace tavelin::testing
