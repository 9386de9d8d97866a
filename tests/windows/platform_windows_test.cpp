// The Windows services the program stands on: the data folder, its own path, the environment,
// the system's error texts, the active code page and the local clock.
#include <windows.h>

#include "helpers/time_zone.h"
#include "os/clock.h"
#include "os/paths.h"
#include "windows/windows_fixture.h"

namespace tavelin::testing {
namespace {

using PlatformWindows = WindowsTest;

// With APPDATA set, the folder is its fixed-name child; without it a fallback is still returned,
// absolute and with the same leaf name.
TEST_F(PlatformWindows, TheDataFolderIsUnderAppData) {
  env_.set("APPDATA", path_to_utf8(folder()).c_str());
  EXPECT_EQ(user_data_folder(), folder() / "com.morvek.tavelin");
  env_.set("APPDATA", nullptr);
  auto fallback = user_data_folder();
  ASSERT_TRUE(fallback) << fallback.error();
  EXPECT_EQ(fallback->filename(), "com.morvek.tavelin");
  EXPECT_TRUE(fallback->is_absolute());
}

// The test binary is the running program, so its own file name is expected.
TEST_F(PlatformWindows, TheProgramsOwnPath) {
  auto exe = current_exe_path();
  ASSERT_TRUE(exe) << exe.error();
  EXPECT_EQ(exe->filename(), "tavelin_tests.exe");
  EXPECT_TRUE(std::filesystem::is_regular_file(*exe));
}

// env_var gives UTF-8 or nothing: text that cannot be converted is reported the same way as an
// unset variable.
TEST_F(PlatformWindows, EnvironmentValuesAreUnicodeTextOrNothing) {
  struct Case {
    const char* what;
    const wchar_t* value;  // nullptr: unset
    std::optional<std::string> expected;
  };
  const Case cases[] = {
      {"plain", L"C:\\Temp", "C:\\Temp"},
      {"not ASCII", L"C:\\Users\\Zo\u00eb\\\u6d4b\u8bd5", "C:\\Users\\Zo\xC3\xAB\\\xE6\xB5\x8B\xE8\xAF\x95"},
      {"an unpaired surrogate is not Unicode", L"C:\\\xDC00", std::nullopt},
      {"unset", nullptr, std::nullopt},
  };
  for (const auto& c : cases) {
    // Set through the Windows call rather than env_, so the variable is removed by hand after the
    // loop; a null value deletes it.
    ASSERT_TRUE(::SetEnvironmentVariableW(L"TAVELIN_TEST_VALUE", c.value));
    EXPECT_EQ(env_var("TAVELIN_TEST_VALUE"), c.expected) << c.what;
  }
  ::SetEnvironmentVariableW(L"TAVELIN_TEST_VALUE", nullptr);
}

// Two known codes and one unknown code must each give a non-empty message without line breaks,
// with the number in the trailing suffix.
TEST(PlatformWindowsTexts, SystemErrorsReadAsMessageAndNumber) {
  for (const int code : {2, 5, 1234567}) {
    const auto text = os_error_text(code);
    const auto suffix = " (os error " + std::to_string(code) + ")";
    ASSERT_TRUE(text.ends_with(suffix)) << text;
    EXPECT_GT(text.size(), suffix.size()) << "a message comes first";
    EXPECT_EQ(text.find_first_of("\r\n"), std::string::npos) << text;
  }
  // An error_code in the generic category uses the portable message and the errno value, not a
  // Windows message.
  EXPECT_EQ(os_error_text(std::make_error_code(std::errc::is_a_directory)),
            std::generic_category().message(EISDIR) + " (os error " + std::to_string(EISDIR) + ")");
}

// With UTF-8 as the active code page, narrow-character Windows calls take and return UTF-8 text.
TEST(PlatformWindowsTexts, UTF8IsTheActiveCodePage) { EXPECT_EQ(::GetACP(), CP_UTF8); }

// The scheduler's local clock, in the Central European zone the tests run in.
TEST(PlatformWindowsClock, LocalTimesAcrossTheDaylightSavingChanges) {
  ScopedTimeZone zone(kBerlinTime);
  // Skips when the zone could not be put in force, since every expected second depends on it.
  TAVELIN_SKIP_UNLESS_IN_FORCE(zone);
  SystemClock clock;
  struct Case {
    LocalCalendar local;
    std::optional<std::int64_t> unix_seconds;
  };
  // Worked example: 12:00 on 15 January is winter time, one hour ahead of UTC, so 11:00 UTC, which
  // is 1736938800; 03:30 on 26 October comes after the change back, also one hour ahead, giving
  // 1761445800.
  const Case cases[] = {
      {{2025, 1, 15, 2, 12, 0, 0}, 1736938800},
      {{2025, 7, 1, 1, 8, 30, 15}, 1751351415},
      {{2025, 3, 30, 6, 2, 30, 0}, std::nullopt},  // skipped by the change to summer time
      {{2025, 10, 26, 6, 2, 30, 0}, std::nullopt},  // happens twice
      {{2025, 10, 26, 6, 3, 30, 0}, 1761445800},
      {{2025, 2, 30, 0, 9, 0, 0}, std::nullopt},  // no such day
  };
  for (const auto& c : cases) {
    const auto instant = clock.from_local_calendar(c.local);
    // Gaps, repeated hours and impossible dates must all give no instant; a mismatch stops the
    // test because the lines below dereference the result.
    ASSERT_EQ(instant.has_value(), c.unix_seconds.has_value()) << c.local.month << "/" << c.local.day;
    if (!instant) continue;
    EXPECT_EQ(std::chrono::duration_cast<std::chrono::seconds>(instant->time_since_epoch()).count(),
              *c.unix_seconds);
    // Converting back must give every field, weekday included, so the mapping holds in both
    // directions for each unambiguous case.
    const auto back = clock.to_local_calendar(*instant);
    EXPECT_EQ(std::tie(back.year, back.month, back.day, back.weekday, back.hour, back.minute,
                       back.second),
              std::tie(c.local.year, c.local.month, c.local.day, c.local.weekday, c.local.hour,
                       c.local.minute, c.local.second));
  }
}

}  // namespace
}  // namespace tavelin::testing
