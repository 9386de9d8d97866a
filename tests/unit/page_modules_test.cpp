// What the modules the pages call do with the shell: events between pages, the program's folder
// and joined paths, windows by label, a window a page opens, start with login.
#include <gtest/gtest.h>

#include <set>

#include "helpers/files.h"
#include "helpers/page_requests.h"
#include "pages/webview_module.h"

namespace tavelin::testing {
namespace {

// The target every listen request in this file sends. The routing table shows that "Any" is the
// only kind accepted, so a narrower target would be refused before any subscription is made.
const Json kAnyTarget{{"kind", "Any"}};

// Builds on PageRouterTest, which supplies the shell_, router_, subscriptions_ and temp_ members
// and the answer helper used throughout, so each test starts from the fixture's fresh state.
class PageModulesTest : public PageRouterTest {
 protected:
  // Subscribes the window with this label to an event and returns the id the request resolves
  // with. On a failed answer it records the failure and returns 0, so the caller's checks still
  // run and fail visibly instead of stopping on a parse of error text.
  std::uint32_t listen(std::string_view label, std::string_view event) {
    const auto got =
        answer(label, "plugin:event|listen", Json{{"event", event}, {"target", kAnyTarget}});
    EXPECT_TRUE(got.ok) << got;
    // A successful answer's json is the bare id, such as "3", which is parsed as an unsigned
    // 32-bit number.
    return got.ok ? Json::parse(got.json).get<std::uint32_t>() : 0;
  }

  // Creation is always requested by "main", which matches the "parent" entry in settings_options_
  // below.
  PageAnswer create_window(const Json& options) {
    return answer("main", "plugin:webview|create_webview_window", Json{{"options", options}});
  }

  // A centred, fixed-size child window loaded from the application's own settings.html. The
  // refused-options test shows that a foreign URL is rejected, so this must stay a local page for
  // the creation tests to reach the build.
  const Json settings_options_{
      {"label", "settings"}, {"url", "settings.html"}, {"title", "Settings"}, {"width", 500},
      {"height", 420},       {"center", true},         {"resizable", false},  {"parent", "main"}};
};

TEST_F(PageModulesTest, AnEmittedEventGoesToTheShellOnceAndIsForTheSubscribersOnly) {
  const auto main_sync = listen("main", "app-settings-sync");
  const auto settings_sync = listen("settings", "app-settings-sync");
  const auto main_print = listen("main", "print-completed");
  // Ids must be distinct across windows and events. Otherwise an unlisten by id could name a
  // different subscription than the caller meant.
  EXPECT_EQ(std::set({main_sync, settings_sync, main_print}).size(), 3u);

  const Json payload{{"autoStart", true}, {"schedulerActive", true}, {"status", "ok"}};
  // The emitting page gets null back, and the shell records a single "event" call with an empty
  // label field rather than one per subscriber. Reaching the subscribers is left to the
  // subscription table, which lists main and settings for the sync event and only main for
  // print-completed.
  EXPECT_EQ(answer("settings", "plugin:event|emit",
                   Json{{"event", "app-settings-sync"}, {"payload", payload}}),
            resolved(nullptr));
  EXPECT_EQ(shell_.calls_of("event"),
            (std::vector<ShellCall>{{"event", "app-settings-sync", "", payload}}));
  EXPECT_EQ(subscriptions_.targets("app-settings-sync"),
            (std::vector<EventTarget>{{"main", main_sync}, {"settings", settings_sync}}));
  EXPECT_EQ(subscriptions_.targets("print-completed"),
            (std::vector<EventTarget>{{"main", main_print}}));
}

// Ending a subscription needs both its id and the label that made it.
TEST_F(PageModulesTest, APageEndsOnlyItsOwnSubscriptions) {
  const auto id = listen("main", "print-completed");
  const Json request{{"event", "print-completed"}, {"eventId", id}};

  // When settings unlistens main's id, the answer is still null, but the subscription stays.
  EXPECT_EQ(answer("settings", "plugin:event|unlisten", request), resolved(nullptr));
  EXPECT_EQ(subscriptions_.targets("print-completed").size(), 1u);
  EXPECT_EQ(answer("main", "plugin:event|unlisten", request), resolved(nullptr));
  EXPECT_TRUE(subscriptions_.targets("print-completed").empty());
  // Repeating the unlisten after the subscription is gone still resolves null instead of failing.
  EXPECT_EQ(answer("main", "plugin:event|unlisten", request), resolved(nullptr));
}

// The "Resource" directory resolves to the parent folder of shell_.exe. Here that is .../Program
// Files/Tavelin, with the space kept as it is.
TEST_F(PageModulesTest, TheResourceDirectoryIsTheExecutablesFolder) {
  shell_.exe = temp_.path() / "Program Files" / "Tavelin" / "tavelin";
  const auto folder = (temp_.path() / "Program Files" / "Tavelin").string();
  EXPECT_EQ(answer("main", "plugin:path|resolve_directory", Json{{"directory", "Resource"}}),
            resolved(folder));

  // What the main page prints: the document beside the program, as list_resources names it.
  write_text_file(shell_.exe.parent_path() / "resources" / "Nozzle Page.pdf", "%PDF-1.4\n");
  // list_resources names the files in "resources" beside the executable by bare file name, not by
  // full path.
  EXPECT_EQ(answer("main", "list_resources", Json::object()),
            resolved(Json::array({"Nozzle Page.pdf"})));
  // Joining the resource folder and the relative name gives the same text as building the path
  // with std::filesystem.
  EXPECT_EQ(
      answer("main", "plugin:path|join", Json{{"paths", {folder, "resources/Nozzle Page.pdf"}}}),
      resolved((shell_.exe.parent_path() / "resources" / "Nozzle Page.pdf").string()));

  // An executable path with no folder part has no parent to resolve. The request is rejected with
  // that path in the text, rather than answered with an empty string.
  shell_.exe = "tavelin";
  EXPECT_EQ(answer("main", "plugin:path|resolve_directory", Json{{"directory", "Resource"}}),
            rejected("the executable's path has no folder: tavelin"));
}

TEST_F(PageModulesTest, JoinMakesOnePathOfTheSegments) {
  // An empty list joins to "". Empty segments are skipped, so "a", "", "b" gives "a/b". A trailing
  // slash is not doubled. An absolute segment replaces what came before, so "a", "/abs" gives
  // "/abs". Non-ASCII names pass through unchanged.
  const std::pair<Json, std::string> cases[] = {
      {Json::array(), ""},
      {{"a"}, "a"},
      {{"/opt/tavelin", "resources/x.pdf"}, "/opt/tavelin/resources/x.pdf"},
      {{"/opt/tavelin/", "resources/x.pdf"}, "/opt/tavelin/resources/x.pdf"},
      {{"a", "", "b"}, "a/b"},
      {{"a", ""}, "a"},
      {{"a", "/abs"}, "/abs"},
      {{"Drücker", "Düsen Test.pdf"}, "Drücker/Düsen Test.pdf"},
  };
  for (const auto& [paths, joined] : cases) {
    // The dumped segments name the failing case in the message.
    EXPECT_EQ(answer("main", "plugin:path|join", Json{{"paths", paths}}), resolved(joined))
        << paths.dump();
  }
}

TEST_F(PageModulesTest, WindowsByLabel) {
  // Indexing the map creates the window entries, so get_all_windows has two labels to list.
  shell_.windows["main"];
  shell_.windows["settings"];
  EXPECT_EQ(answer("main", "plugin:window|get_all_windows", Json::object()),
            resolved(Json::array({"main", "settings"})));

  // Each window request acts on the window named in its "label" argument, not on the caller. Main
  // shows and focuses settings, and settings retitles itself. The shell log then holds the show,
  // focus and title calls in request order.
  EXPECT_EQ(answer("main", "plugin:window|show", Json{{"label", "settings"}}), resolved(nullptr));
  EXPECT_EQ(answer("main", "plugin:window|set_focus", Json{{"label", "settings"}}),
            resolved(nullptr));
  EXPECT_EQ(
      answer("settings", "plugin:window|set_title", Json{{"label", "settings"}, {"value", "设置"}}),
      resolved(nullptr));
  EXPECT_TRUE(shell_.is_window_visible("settings").value());
  EXPECT_TRUE(shell_.windows["settings"].state.focused);
  EXPECT_EQ(shell_.calls_of("window"),
            (std::vector<ShellCall>{{"window", "show", "settings", nullptr},
                                    {"window", "focus", "settings", nullptr},
                                    {"window", "title", "settings", "设置"}}));

  // An unknown label is rejected with its name in the text, and the request does not resolve.
  EXPECT_EQ(answer("main", "plugin:window|show", Json{{"label", "gone"}}),
            rejected("window not found: gone"));
}

TEST_F(PageModulesTest, ACreatedWindowIsAnsweredAtOnceThenBuiltVisible) {
  shell_.windows["main"];
  // Creation resolves null, and the shell logs a single build of "settings", which is then
  // visible. No event is emitted when the build succeeds.
  EXPECT_EQ(create_window(settings_options_), resolved(nullptr));
  EXPECT_EQ(shell_.calls_of("window"),
            (std::vector<ShellCall>{{"window", "build", "settings", nullptr}}));
  EXPECT_TRUE(shell_.is_window_visible("settings").value());
  EXPECT_TRUE(shell_.calls_of("event").empty());
}

TEST_F(PageModulesTest, AWindowThatCannotBeBuiltIsReportedAsAnEventAfterTheAnswer) {
  std::vector<PageAnswer> got;
  bool answered_before_build = false;
  // The hook runs as the shell sees each call. It records whether the page's answer had already
  // arrived by the time the build was attempted.
  shell_.on_call = [&](const ShellCall& call) {
    if (call.first == "build") answered_before_build = got.size() == 1;
  };
  // The build fails at the Build stage. The page's answer still stays resolved null, and the
  // failure arrives afterwards as one event carrying the label and the error text.
  shell_.build_error = WindowBuildError{WindowBuildError::Stage::Build, "no display"};
  router_.handle("main", "plugin:webview|create_webview_window",
                 Json{{"options", settings_options_}}, InvokeReply([&](bool ok, std::string json) {
                   got.push_back({ok, json});
                 }));

  EXPECT_EQ(got, std::vector<PageAnswer>{resolved(nullptr)});
  EXPECT_TRUE(answered_before_build);
  EXPECT_EQ(shell_.calls_of("event"),
            (std::vector<ShellCall>{{"event", std::string(kWindowCreateErrorEvent), "",
                                     Json{{"label", "settings"}, {"error", "no display"}}}}));
}

TEST_F(PageModulesTest, ASecondWindowWithALabelInUseIsReportedAndTheFirstKept) {
  // The label is already in use before creation is asked for.
  shell_.windows["settings"].state.visible = true;
  // Creation still resolves null. The clash comes through a "window-create-error" event, and the
  // shell keeps only the original window.
  EXPECT_EQ(create_window(settings_options_), resolved(nullptr));
  EXPECT_EQ(shell_.calls_of("event"),
            (std::vector<ShellCall>{
                {"event", "window-create-error", "",
                 Json{{"label", "settings"}, {"error", "a window labelled settings exists"}}}}));
  EXPECT_EQ(shell_.window_labels(), std::vector<std::string>{"settings"});
}

TEST_F(PageModulesTest, RefusedOptionsAreAnErrorAnswerAndBuildNothing) {
  // Options the reader refuses, here a URL outside the application's pages, give a rejected
  // answer. This differs from build failures, which resolve first. Nothing reaches the window or
  // event logs.
  EXPECT_EQ(create_window({{"label", "evil"}, {"url", "https://example.com"}}),
            rejected("invalid args `options` for command `create_webview_window`: a window may "
                     "show only the application's own pages, not `https://example.com`"));
  EXPECT_TRUE(shell_.calls_of("window").empty());
  EXPECT_TRUE(shell_.calls_of("event").empty());
}

TEST_F(PageModulesTest, StartWithLoginThroughTheShellsPlugin) {
  const auto is_enabled = [&] {
    return answer("settings", "plugin:autostart|is_enabled", Json::object());
  };
  // Start with login is off at first. Enabling writes Tavelin.desktop into the shell's autostart
  // folder, and disabling turns it off again.
  EXPECT_EQ(is_enabled(), resolved(false));
  EXPECT_EQ(answer("settings", "plugin:autostart|enable", Json::object()), resolved(nullptr));
  EXPECT_EQ(is_enabled(), resolved(true));
  EXPECT_TRUE(std::filesystem::exists(shell_.autostart_folder() / "Tavelin.desktop"));
  EXPECT_EQ(answer("settings", "plugin:autostart|disable", Json::object()), resolved(nullptr));
  EXPECT_EQ(is_enabled(), resolved(false));

  // Replacing the autostart folder's parent with a plain file makes enable fail. The rejection
  // text carries the operating system's error number.
  std::filesystem::remove_all(shell_.autostart_folder().parent_path());
  write_text_file(shell_.autostart_folder().parent_path(), "a file where the folder should be");
  const auto failed = answer("settings", "plugin:autostart|enable", Json::object());
  EXPECT_FALSE(failed.ok);
  EXPECT_NE(failed.json.find("(os error 20)"), std::string::npos) << failed;
}

}  // namespace
}  // namespace tavelin::testing
