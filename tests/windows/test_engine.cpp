// A stand-in for the Windows print engine in tests. It writes what it received to the file named
// by TAVELIN_TEST_ENGINE_RECORD (a JSON object: the raw command line, the arguments as the C
// run time split them and as CommandLineToArgvW split them, without the program itself) and
// exits with the code in TAVELIN_TEST_ENGINE_EXIT (a signed decimal, 0 when unset).
#include <windows.h>
#include <shellapi.h>

#include <cstdlib>
#include <cwchar>
#include <nlohmann/json.hpp>
#include <string>

namespace {

std::string utf8(const wchar_t* wide) {
  const int size = ::WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
  if (size <= 1) return {};
  std::string out(static_cast<std::size_t>(size - 1), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, wide, -1, out.data(), size, nullptr, nullptr);
  return out;
}

nlohmann::json shell_split(const wchar_t* command_line) {
  nlohmann::json args = nlohmann::json::array();
  int count = 0;
  wchar_t** split = ::CommandLineToArgvW(command_line, &count);
  if (split == nullptr) return args;
  for (int i = 1; i < count; ++i) args.push_back(utf8(split[i]));
  ::LocalFree(split);
  return args;
}

bool record(const nlohmann::json& received) {
  const wchar_t* file = ::_wgetenv(L"TAVELIN_TEST_ENGINE_RECORD");
  if (file == nullptr) return true;
  const std::string text = received.dump();
  HANDLE out = ::CreateFileW(file, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
  if (out == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const bool ok = ::WriteFile(out, text.data(), static_cast<DWORD>(text.size()), &written,
                              nullptr) && written == text.size();
  ::CloseHandle(out);
  return ok;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  nlohmann::json received;
  received["command_line"] = utf8(::GetCommandLineW());
  received["crt"] = nlohmann::json::array();
  for (int i = 1; i < argc; ++i) received["crt"].push_back(utf8(argv[i]));
  received["shell"] = shell_split(::GetCommandLineW());
  if (!record(received)) return 90;

  const wchar_t* code = ::_wgetenv(L"TAVELIN_TEST_ENGINE_EXIT");
  if (code == nullptr) return 0;
  ::ExitProcess(static_cast<UINT>(std::wcstol(code, nullptr, 10)));
}
