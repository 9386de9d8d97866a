// The printer list through the spooler: Wine's spooler answers from the private CUPS scheduler
// that scripts/test-windows.sh starts (its queues named in TAVELIN_TEST_PRINTERS, one a line),
// and a stand-in spooler gives the answers Wine's cannot.
#include <windows.h>

#include <cstring>

#include "os/printers.h"
#include "os/printers_windows.h"
#include "printer/print_lists.h"
#include "windows/windows_fixture.h"

namespace tavelin::testing {
namespace {

// The names a stand-in spooler holds (a null one included) and whether its second call fails.
std::vector<const wchar_t*> g_names;
// Lets the size query answer normally and then fails the call that brings a large enough buffer.
bool g_fail_second_call = false;

// Answers like EnumPrintersW at level 4 only: a call without a buffer, or with one that is too
// small, fails with ERROR_INSUFFICIENT_BUFFER and reports the size needed, and a call with enough
// room fills the buffer.
BOOL WINAPI fake_enumerate(DWORD, LPWSTR, DWORD level, LPBYTE buffer, DWORD size,
                           LPDWORD needed, LPDWORD returned) {
  if (level != 4) return FALSE;
  DWORD strings = 0;
  for (const auto* name : g_names) strings += name ? (std::wcslen(name) + 1) * sizeof(wchar_t) : 0;
  *needed = g_names.empty() ? 0 : static_cast<DWORD>(g_names.size() * sizeof(PRINTER_INFO_4W) + strings);
  if (buffer == nullptr || size < *needed) {
    ::SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  if (g_fail_second_call) {
    ::SetLastError(RPC_S_SERVER_UNAVAILABLE);
    return FALSE;
  }
  auto* records = reinterpret_cast<PRINTER_INFO_4W*>(buffer);
  // Names are packed into the same buffer right after the record array, so the pointers stay valid
  // as long as the caller's buffer does.
  auto* text = reinterpret_cast<wchar_t*>(buffer + g_names.size() * sizeof(PRINTER_INFO_4W));
  for (std::size_t i = 0; i < g_names.size(); ++i) {
    records[i] = PRINTER_INFO_4W{};
    // A null name leaves a zeroed record, whose null pPrinterName must be skipped by the code
    // under test.
    if (g_names[i] == nullptr) continue;
    std::wcscpy(text, g_names[i]);
    records[i].pPrinterName = text;
    text += std::wcslen(g_names[i]) + 1;
  }
  *returned = static_cast<DWORD>(g_names.size());
  return TRUE;
}

// An unpaired surrogate is replaced inside the name instead of failing the list; a failing second
// call gives the fixed text, not the system's.
TEST(PrintersWindows, TheSpoolersAnswersBecomeNamesOrTheFixedText) {
  struct Case {
    const char* what;
    std::vector<const wchar_t*> names;
    bool fail;
    Result<std::vector<std::string>> expected;
  };
  const Case cases[] = {
      {"no printers", {}, false, std::vector<std::string>{}},
      {"names in the spooler's order, a nameless record left out",
       {L"Zebra", nullptr, L"\\\\server\\Laser \"A\"", L"B\u00fcro \u6253\u5370"},
       false,
       std::vector<std::string>{"Zebra", "\\\\server\\Laser \"A\"",
                                "B\xC3\xBCro \xE6\x89\x93\xE5\x8D\xB0"}},
      {"an unpaired surrogate", {L"A\xD800" L"B"}, false,
       std::vector<std::string>{"A\xEF\xBF\xBD" "B"}},
      {"the second call fails", {L"Office"}, true,
       failure("Failed to enumerate printers via Win32 API")},
  };
  for (const auto& c : cases) {
    g_names = c.names;
    g_fail_second_call = c.fail;
    EXPECT_EQ(printer_names_from(&fake_enumerate), c.expected) << c.what;
  }
}

// Splits TAVELIN_TEST_PRINTERS at newlines: "A\nB" gives "A" then "B"; a trailing newline ends the
// loop without an empty name, and an unset variable gives none.
std::vector<std::string> expected_queues() {
  std::vector<std::string> names;
  const auto listed = get_env("TAVELIN_TEST_PRINTERS");
  if (!listed) return names;
  std::size_t start = 0;
  while (start < listed->size()) {
    const auto end = listed->find('\n', start);
    // When end is npos, end - start exceeds what remains, so substr takes the rest of the string.
    names.push_back(listed->substr(start, end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return names;
}

TEST(PrintersWindows, TheSpoolerListsThePrivateSchedulersQueues) {
  const auto expected = expected_queues();
  // Without the variable there is no scheduler to compare against, so the test skips instead of
  // failing.
  if (expected.empty()) GTEST_SKIP() << "no private CUPS scheduler (scripts/test-windows.sh starts one)";
  auto names = printer_names();
  ASSERT_TRUE(names) << names.error();
  // Both lists are sorted because the spooler's order is not part of this comparison.
  std::vector<std::string> sorted = *names;
  std::sort(sorted.begin(), sorted.end());
  auto wanted = expected;
  std::sort(wanted.begin(), wanted.end());
  EXPECT_EQ(sorted, wanted);

  auto json = list_printers();
  ASSERT_TRUE(json);
  Json parsed = Json::parse(*json);
  ASSERT_EQ(parsed.size(), expected.size());
  // Each JSON entry must have exactly one member.
  for (const auto& entry : parsed) EXPECT_EQ(entry.size(), 1u);
}

}  // namespace
}  // namespace tavelin::testing
