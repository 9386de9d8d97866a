#include <gtest/gtest.h>

#include <signal.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <QCoreApplication>
#include <QDeadlineTimer>

#include "helpers/temp_dir.h"
#include "desktop/window_manager.h"

namespace tavelin::qt {
namespace {

namespace hp = host_protocol;
namespace fs = std::filesystem;

// A window host that says what it is told to say, whatever the program sends, and then runs
// `rest` (by default: writes down every line the program sends it, until its input ends).
fs::path scripted_host(const fs::path& folder, const std::vector<std::string>& lines, std::string rest = {}) {
  if (rest.empty()) rest = "exec cat > '" + (folder / "received.txt").string() + "'";
  const fs::path script = folder / "host.sh";
  std::ofstream out(script);
  out << "#!/bin/sh\ncat <<'EOF'\n";
  for (const std::string& line : lines) out << line << "\n";
  out << "EOF\n" << rest << "\n";
  out.close();
  fs::permissions(script, fs::perms::owner_all);
  return script;
}

std::vector<std::string> received(const fs::path& folder) {
  std::ifstream in(folder / "received.txt");
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Runs the event loop until `done` holds or a while has passed.
template <class Done>
bool run_until(Done done, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
  QDeadlineTimer deadline(limit);
  while (!done() && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  return done();
}

void settle() {
  run_until([] { return false; }, std::chrono::milliseconds(300));
}

WindowDefinition window(std::string label, std::string page) {
  WindowDefinition definition;
  definition.label = std::move(label);
  definition.page = std::move(page);
  return definition;
}

std::string read_text(const fs::path& file) {
  std::ifstream in(file);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

WindowManager::Callbacks no_callbacks() {
  return {[](const hp::PageRequest&, RequestTicket) {}, [](const std::string&) {}, [] {}, [](std::uint64_t) {},
          [](const std::string&) {}};
}

std::string type_and_label(const std::string& line) {
  auto message = hp::parse_program_message(line);
  if (!message) return "unreadable";
  if (std::holds_alternative<hp::ProgramHello>(*message)) return "hello";
  if (const auto* create = std::get_if<hp::CreateWindow>(&*message)) return "create " + create->window.label;
  if (const auto* command = std::get_if<hp::WindowCommand>(&*message)) {
    return (command->op == hp::WindowCommand::Op::Destroy ? "destroy " : "command ") + command->label;
  }
  if (const auto* reply = std::get_if<hp::Reply>(&*message)) {
    return "reply " + reply->label + " " + std::to_string(reply->instance) + (reply->ok ? " ok" : " refused");
  }
  if (const auto* event = std::get_if<hp::PageEvent>(&*message)) return "event " + event->label + " " + event->event;
  return "other";
}

// "main" is destroyed while "settings" keeps the host running, and built again before the host's
// reports about the old "main" arrive: everything the host says about the old one, the report of
// its destruction included, must leave the new one alone.
TEST(WindowManagerInstances, ReportsAboutAnOldWindowLeaveItsSuccessorAlone) {
  tavelin::testing::TempDir folder;
  const std::string state = R"("state":{"minimized":false,"visible":false,"focused":false})";
  // Instances are numbered as the program built the windows: main 1, settings 2, the new main 3.
  const fs::path host = scripted_host(folder.path(), {
      R"({"type":"hello","version":1})",
      R"({"type":"window","label":"main","kind":"other",)" + state + R"(,"instance":1})",
      R"({"type":"window","label":"main","kind":"destroyed",)" + state + R"(,"instance":1})",
      R"({"type":"request","label":"main","id":1,"cmd":"from the old page","args":{},"instance":1})",
      R"({"type":"request","label":"main","id":1,"cmd":"from the new page","args":{},"instance":3})",
  });

  std::vector<std::string> requests;
  std::vector<std::string> destroyed;
  WindowManager windows(QString::fromStdString(host.string()), hp::ProgramHello{},
                        {[&](const hp::PageRequest& request, RequestTicket) { requests.push_back(request.cmd); },
                         [&](const std::string& label) { destroyed.push_back(label); }, [] {}, [](std::uint64_t) {},
                         [](const std::string&) {}});

  // All of it before the event loop reads a line of the host.
  ASSERT_TRUE(windows.build(window("main", "index.html")).has_value());
  ASSERT_TRUE(windows.build(window("settings", "settings.html")).has_value());
  windows.destroy("main");
  ASSERT_TRUE(windows.build(window("main", "index.html")).has_value());

  ASSERT_TRUE(run_until([&] { return received(folder.path()).size() >= 6; })) << "the host got what was sent";
  run_until([&] { return !requests.empty(); });
  settle();

  EXPECT_TRUE(windows.has("main"));
  EXPECT_EQ(requests, std::vector<std::string>{"from the new page"});
  EXPECT_EQ(destroyed, std::vector<std::string>{"main"}) << "only the program's own destroy";
  auto main_state = windows.state("main");
  ASSERT_TRUE(main_state.has_value());
  EXPECT_TRUE(main_state->visible) << "the old window's hidden state went to the new one";

  std::vector<std::string> sent;
  for (const std::string& line : received(folder.path())) sent.push_back(type_and_label(line));
  // The old page's request is answered all the same, addressed to its own instance, which the host
  // no longer has.
  EXPECT_EQ(sent, (std::vector<std::string>{"hello", "create main", "create settings", "destroy main", "create main",
                                            "reply main 1 refused"}));
}

// A page that is loaded again, or moves to another of the program's pages, in the same window
// cannot be relied on to end what it subscribed to as it goes; the host says when the window has a
// new document, and the program hears it in its turn among that window's requests, and only for
// the window as it is now.
TEST(WindowManagerInstances, ANewDocumentIsToldInItsTurnAndOnlyForTheCurrentWindow) {
  tavelin::testing::TempDir folder;
  const std::string state = R"("state":{"minimized":false,"visible":true,"focused":false})";
  const auto new_document = [&](const std::string& label, int instance) {
    return R"({"type":"window","label":")" + label + R"(","kind":"new_document",)" + state +
           R"(,"instance":)" + std::to_string(instance) + "}";
  };
  // main is instance 1, settings instance 2; instance 7 was never built.
  const fs::path host = scripted_host(folder.path(), {
      R"({"type":"hello","version":1})",
      R"({"type":"request","label":"main","id":1,"cmd":"from the old document","args":{},"instance":1})",
      new_document("main", 1),
      R"({"type":"request","label":"main","id":1,"cmd":"from the new document","args":{},"instance":1})",
      new_document("main", 7),
      new_document("elsewhere", 2),
      new_document("settings", 2),
  });

  std::vector<std::string> heard;
  std::vector<std::string> window_events;
  WindowManager windows(QString::fromStdString(host.string()), hp::ProgramHello{},
                        {[&](const hp::PageRequest& request, RequestTicket) { heard.push_back(request.cmd); },
                         [&](const std::string& label) { heard.push_back("destroyed " + label); }, [] {},
                         [](std::uint64_t) {},
                         [&](const std::string& label) { heard.push_back("new document in " + label); }});
  ASSERT_TRUE(windows.build(window("main", "index.html")).has_value());
  ASSERT_TRUE(windows.build(window("settings", "settings.html")).has_value());
  windows.set_handler("main", [&](const WindowEvent& event) {
    window_events.push_back(std::to_string(static_cast<int>(event.kind)));
  });

  ASSERT_TRUE(run_until([&] { return heard.size() >= 4; }));
  settle();
  EXPECT_EQ(heard, (std::vector<std::string>{"from the old document", "new document in main", "from the new document",
                                             "new document in settings"}));
  EXPECT_TRUE(window_events.empty()) << "a new document is no event of the window";
  EXPECT_TRUE(windows.has("main"));
}

// The replies the host got, each as "label id ok" or "label id refused: <error>".
std::vector<std::string> replies(const fs::path& folder) {
  std::vector<std::string> found;
  for (const std::string& line : received(folder)) {
    auto message = hp::parse_program_message(line);
    const auto* reply = message ? std::get_if<hp::Reply>(&*message) : nullptr;
    if (!reply) continue;
    found.push_back(reply->label + " " + reply->id.dump() +
                    (reply->ok ? " ok" : " refused: " + reply->value.get<std::string>()));
  }
  return found;
}

std::string request_line(const std::string& label, int instance, int id) {
  return R"({"type":"request","label":")" + label + R"(","id":)" + std::to_string(id) +
         R"(,"cmd":"c","args":{},"instance":)" + std::to_string(instance) + "}";
}

// The requests a window manager was handed, by window and id, to be answered when a test says.
struct Asked {
  std::map<std::string, RequestTicket> tickets;
  std::map<std::string, hp::PageRequest> requests;
  int hosts_gone = 0;

  WindowManager::Callbacks callbacks() {
    return {[this](const hp::PageRequest& request, RequestTicket ticket) {
              const std::string key = request.label + " " + request.id.dump();
              tickets[key] = ticket;
              requests[key] = request;
            },
            [](const std::string&) {}, [] {}, [this](std::uint64_t) { ++hosts_gone; }, [](const std::string&) {}};
  }

  void answer(WindowManager& windows, const std::string& key, hp::Json value) {
    const hp::PageRequest& request = requests.at(key);
    windows.answer(tickets.at(key), hp::Reply{request.label, request.id, true, std::move(value), request.instance});
  }
};

// A page applies its answers in the order they come; so they come in the order it asked, however
// the commands behind them end: a printer list that takes long must not arrive after the stored
// schedule asked for after it. Each page waits only for its own earlier requests.
TEST(WindowManagerAnswers, EachPageGetsItsAnswersInTheOrderItAsked) {
  tavelin::testing::TempDir folder;
  const fs::path host = scripted_host(folder.path(), {
      R"({"type":"hello","version":1})",
      request_line("main", 1, 1),
      request_line("main", 1, 2),
      request_line("settings", 2, 1),
      request_line("main", 1, 3),
  });
  Asked asked;
  WindowManager windows(QString::fromStdString(host.string()), hp::ProgramHello{}, asked.callbacks());
  ASSERT_TRUE(windows.build(window("main", "index.html")).has_value());
  ASSERT_TRUE(windows.build(window("settings", "settings.html")).has_value());
  ASSERT_TRUE(run_until([&] { return asked.tickets.size() == 4; }));

  asked.answer(windows, "main 2", "second");
  asked.answer(windows, "settings 1", "its own");
  ASSERT_TRUE(run_until([&] { return replies(folder.path()).size() == 1; }));
  settle();
  EXPECT_EQ(replies(folder.path()), std::vector<std::string>{"settings 1 ok"}) << "an answer overtook an earlier one";

  // Too long for the channel: the page is answered all the same, with an error, in its turn.
  asked.answer(windows, "main 3", std::string(hp::kMaxLineBytes, 'y'));
  asked.answer(windows, "main 1", "first");
  ASSERT_TRUE(run_until([&] { return replies(folder.path()).size() == 4; }));
  EXPECT_EQ(replies(folder.path()),
            (std::vector<std::string>{"settings 1 ok", "main 1 ok", "main 2 ok",
                                      "main 3 refused: answer too large: 16777288 bytes, at most 16777216"}));
}

// Answers that wait for an earlier one are held, but not without bound: a page that asks much
// behind a listing that waits on a hung print system cannot make the program hold gigabytes.
TEST(WindowManagerAnswers, AnswersHeldForAnEarlierOneAreBoundedInBytes) {
  tavelin::testing::TempDir folder;
  std::vector<std::string> lines{R"({"type":"hello","version":1})"};
  for (int id = 1; id <= 6; ++id) lines.push_back(request_line("main", 1, id));
  const fs::path host = scripted_host(folder.path(), lines);
  Asked asked;
  WindowManager windows(QString::fromStdString(host.string()), hp::ProgramHello{}, asked.callbacks());
  ASSERT_TRUE(windows.build(window("main", "index.html")).has_value());
  ASSERT_TRUE(run_until([&] { return asked.tickets.size() == 6; }));

  // Five answers of 15 MiB each behind the first: the fifth would take the held ones past 64 MiB.
  for (int id = 2; id <= 6; ++id) asked.answer(windows, "main " + std::to_string(id), std::string(15u << 20, 'y'));
  asked.answer(windows, "main 1", "first");
  // The four held answers that fit, then the hello, the window and the six answers as lines.
  const fs::path file = folder.path() / "received.txt";
  ASSERT_TRUE(run_until([&] { return fs::exists(file) && fs::file_size(file) > (60u << 20); }, std::chrono::seconds(30)));
  ASSERT_TRUE(run_until([&] { return received(folder.path()).size() == 8; }));
  EXPECT_EQ(replies(folder.path()),
            (std::vector<std::string>{
                "main 1 ok", "main 2 ok", "main 3 ok", "main 4 ok", "main 5 ok",
                "main 6 refused: answer refused: the answers waiting for earlier ones would pass 67108864 bytes"}));
}

std::uintmax_t received_bytes(const fs::path& folder) {
  std::error_code error;
  const std::uintmax_t size = fs::file_size(folder / "received.txt", error);
  return error ? 0 : size;
}

// What the host was sent for the pages, in order: "reply <label> <id>" and "event <label> <name>".
std::vector<std::string> page_messages(const fs::path& folder) {
  std::vector<std::string> found;
  for (const std::string& line : received(folder)) {
    auto message = hp::parse_program_message(line);
    if (!message) continue;
    if (const auto* reply = std::get_if<hp::Reply>(&*message)) found.push_back("reply " + reply->label + " " + reply->id.dump());
    if (const auto* event = std::get_if<hp::PageEvent>(&*message)) found.push_back("event " + event->label + " " + event->event);
  }
  return found;
}

// A page applies answers and events in the order they come, so an event must not overtake an
// answer read before it happened: a stored schedule read, then held behind a slow printer list,
// would otherwise undo the stop the event told of. An event goes right behind the answers its
// page was already owed, and waits for nothing else.
TEST(WindowManagerAnswers, AnEventComesAfterTheAnswersItsPageWasOwed) {
  struct Case {
    std::string name;
    std::vector<std::string> steps;  // "answer <label> <id>" or "event <label> <name>"
    std::vector<std::string> sent;
  };
  const std::vector<Case> cases = {
      {"behind an answer held for an earlier one, not behind one still to come",
       {"answer main 2", "event main stopped", "answer main 1"},
       {"reply main 1", "reply main 2", "event main stopped"}},
      {"between held answers",
       {"answer main 2", "event main first", "answer main 3", "event main second", "answer main 1"},
       {"reply main 1", "reply main 2", "event main first", "reply main 3", "event main second"}},
      {"at once when nothing of its page is held",
       {"event main early", "answer main 2", "answer main 1", "answer main 3"},
       {"event main early", "reply main 1", "reply main 2", "reply main 3"}},
      {"at once, whatever another page has held",
       {"answer main 2", "event settings sync", "answer settings 1", "answer main 3", "answer main 1"},
       {"event settings sync", "reply settings 1", "reply main 1", "reply main 2", "reply main 3"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tavelin::testing::TempDir folder;
    const fs::path host = scripted_host(folder.path(), {
        R"({"type":"hello","version":1})",
        request_line("main", 1, 1),
        request_line("main", 1, 2),
        request_line("main", 1, 3),
        request_line("settings", 2, 1),
    });
    Asked asked;
    WindowManager windows(QString::fromStdString(host.string()), hp::ProgramHello{}, asked.callbacks());
    ASSERT_TRUE(windows.build(window("main", "index.html")).has_value());
    ASSERT_TRUE(windows.build(window("settings", "settings.html")).has_value());
    ASSERT_TRUE(run_until([&] { return asked.tickets.size() == 4; }));

    for (const std::string& step : c.steps) {
      const std::size_t space = step.find(' ', step.find(' ') + 1);
      const std::string label = step.substr(step.find(' ') + 1, space - step.find(' ') - 1);
      if (step.starts_with("answer ")) {
        asked.answer(windows, step.substr(7), "value");
      } else {
        windows.send_event(hp::PageEvent{label, step.substr(space + 1), 1, nullptr});
      }
    }
    ASSERT_TRUE(run_until([&] { return page_messages(folder.path()).size() == c.sent.size(); }));
    settle();
    EXPECT_EQ(page_messages(folder.path()), c.sent);
  }
}

// A page that is built again is another page: it waits for none of the answers, nor behind any
// held answer, of the page that had its label before.
TEST(WindowManagerAnswers, APageBuiltAgainWaitsForNothingOfThePageBeforeIt) {
  tavelin::testing::TempDir folder;
  const fs::path go = folder.path() / "go";
  // The new page's request only once the new page is there.
  const fs::path host = scripted_host(
      folder.path(), {R"({"type":"hello","version":1})", request_line("main", 1, 1), request_line("main", 1, 2)},
      "(while [ ! -e '" + go.string() + "' ]; do sleep 0.05; done; echo '" + request_line("main", 3, 7) +
          "') & exec cat > '" + (folder.path() / "received.txt").string() + "'");
  Asked asked;
  WindowManager windows(QString::fromStdString(host.string()), hp::ProgramHello{}, asked.callbacks());
  ASSERT_TRUE(windows.build(window("main", "index.html")).has_value());
  ASSERT_TRUE(windows.build(window("settings", "settings.html")).has_value());
  ASSERT_TRUE(run_until([&] { return asked.tickets.size() == 2; }));
  asked.answer(windows, "main 2", "held behind the old page's first");

  windows.destroy("main");
  ASSERT_TRUE(windows.build(window("main", "index.html")).has_value());
  windows.send_event(hp::PageEvent{"main", "for the new page", 1, nullptr});
  std::ofstream(go).close();
  ASSERT_TRUE(run_until([&] { return asked.tickets.count("main 7") == 1; }));
  asked.answer(windows, "main 7", "the new page's");

  ASSERT_TRUE(run_until([&] { return page_messages(folder.path()).size() == 2; }));
  settle();
  EXPECT_EQ(page_messages(folder.path()), (std::vector<std::string>{"event main for the new page", "reply main 7"}));
}

// The bound is on answers that wait; a page's first answer waits for nothing, so no other page's
// held answers can refuse it.
TEST(WindowManagerAnswers, APagesFirstAnswerIsNeverRefusedForWhatOthersHold) {
  tavelin::testing::TempDir folder;
  std::vector<std::string> lines{R"({"type":"hello","version":1})", request_line("main", 1, 1)};
  for (int id = 1; id <= 5; ++id) lines.push_back(request_line("settings", 2, id));
  const fs::path host = scripted_host(folder.path(), lines);
  Asked asked;
  WindowManager windows(QString::fromStdString(host.string()), hp::ProgramHello{}, asked.callbacks());
  ASSERT_TRUE(windows.build(window("main", "index.html")).has_value());
  ASSERT_TRUE(windows.build(window("settings", "settings.html")).has_value());
  ASSERT_TRUE(run_until([&] { return asked.tickets.size() == 6; }));

  // 60 MiB held for the settings page; 15 more would pass the bound if they were held.
  for (int id = 2; id <= 5; ++id) asked.answer(windows, "settings " + std::to_string(id), std::string(15u << 20, 'y'));
  asked.answer(windows, "main 1", std::string(15u << 20, 'y'));
  asked.answer(windows, "settings 1", "first");
  ASSERT_TRUE(run_until([&] { return received_bytes(folder.path()) > (75u << 20); }, std::chrono::seconds(60)));
  ASSERT_TRUE(run_until([&] { return replies(folder.path()).size() == 6; }));
  EXPECT_EQ(replies(folder.path()), (std::vector<std::string>{"main 1 ok", "settings 1 ok", "settings 2 ok",
                                                             "settings 3 ok", "settings 4 ok", "settings 5 ok"}));
}

// Held answers go together once their turn comes, far more at once than a host that reads
// could have left unread: that must not count as a host that does not read.
TEST(WindowManagerAnswers, ReleasingHeldAnswersKeepsAHostThatReads) {
  tavelin::testing::TempDir folder;
  std::vector<std::string> lines{R"({"type":"hello","version":1})"};
  for (int id = 1; id <= 5; ++id) lines.push_back(request_line("main", 1, id));
  const fs::path host = scripted_host(folder.path(), lines);
  Asked asked;
  WindowManager windows(QString::fromStdString(host.string()), hp::ProgramHello{}, asked.callbacks());
  ASSERT_TRUE(windows.build(window("main", "index.html")).has_value());
  ASSERT_TRUE(run_until([&] { return asked.tickets.size() == 5; }));

  // Four held answers as large as the held bound allows, then a first one of 4 MB.
  for (int id = 2; id <= 5; ++id) asked.answer(windows, "main " + std::to_string(id), std::string(16'000'000, 'y'));
  asked.answer(windows, "main 1", std::string(4'000'000, 'y'));
  ASSERT_TRUE(run_until([&] { return received_bytes(folder.path()) > 68'000'000 || asked.hosts_gone > 0; },
                        std::chrono::seconds(60)));
  settle();
  EXPECT_EQ(asked.hosts_gone, 0);
  EXPECT_EQ(replies(folder.path()),
            (std::vector<std::string>{"main 1 ok", "main 2 ok", "main 3 ok", "main 4 ok", "main 5 ok"}));
}

// At quit the program gives its host a moment to end after its input is closed; a host that is
// still there then is killed and reaped, so none outlives the program with its windows shown.
TEST(WindowManagerQuit, EndsAHostThatOutstaysItsDeadline) {
  tavelin::testing::TempDir folder;
  const fs::path pid_file = folder.path() / "pid";
  // The shell's own process becomes `sleep`, which reads nothing: the end of its input goes unseen.
  const fs::path host = scripted_host(folder.path(), {R"({"type":"hello","version":1})"},
                                      "echo $$ > '" + pid_file.string() + ".tmp'; mv '" + pid_file.string() +
                                          ".tmp' '" + pid_file.string() + "'; exec sleep 60");
  WindowManager windows(QString::fromStdString(host.string()), hp::ProgramHello{}, no_callbacks());
  ASSERT_TRUE(windows.build(window("main", "index.html")).has_value());
  ASSERT_TRUE(run_until([&] { return fs::exists(pid_file); }));
  const pid_t pid = std::stoi(read_text(pid_file));

  windows.end_host(300);

  // Gone and reaped: a zombie would still answer the signal test.
  const int answer = ::kill(pid, 0);
  const int error = errno;
  if (answer == 0) ::kill(pid, SIGKILL);
  EXPECT_EQ(answer, -1);
  EXPECT_EQ(error, ESRCH);
}

}  // namespace
}  // namespace tavelin::qt

int main(int argc, char** argv) {
  // The window manager lives on an event loop; the host it talks to here is a script, so no
  // display is needed.
  QCoreApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
