/*
 * Lists printer names through the spooler's enumeration in two calls: one learns the buffer size,
 * the second fills it with level-4 records, and each record's wide name is then converted to
 * UTF-8.
 */
#include "os/printers_windows.h"

#include "os/printers.h"
#include "os/text_windows.h"

namespace tavelin {

Result<std::vector<std::string>> printer_names_from(EnumeratePrinters enumerate) {
  constexpr DWORD kFlags = PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS;
  DWORD needed = 0;
  DWORD returned = 0;
  // The first call only learns the size; its own result says nothing more.
  enumerate(kFlags, nullptr, 4, nullptr, 0, &needed, &returned);
  // A size of zero means there are no printers, so an empty list is returned as a success.
  if (needed == 0) return std::vector<std::string>{};

  std::vector<BYTE> buffer(needed, 0);
  if (!enumerate(kFlags, nullptr, 4, buffer.data(), needed, &needed, &returned)) {
    return failure("Failed to enumerate printers via Win32 API");
  }
  const auto* records = reinterpret_cast<const PRINTER_INFO_4W*>(buffer.data());
  std::vector<std::string> names;
  for (DWORD i = 0; i < returned; ++i) {
    // A record without a name is skipped rather than failing the list.
    if (records[i].pPrinterName == nullptr) continue;
    names.push_back(from_wide(records[i].pPrinterName));
  }
  return names;
}

Result<std::vector<std::string>> printer_names() { return printer_names_from(&::EnumPrintersW); }

}  // namespace tavelin
