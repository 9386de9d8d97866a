#pragma once

#include <windows.h>
#include <winspool.h>

#include <string>
#include <vector>

#include "os/result.h"

namespace tavelin {

// The spooler's enumeration, EnumPrintersW or a stand-in with its contract.
using EnumeratePrinters = BOOL(WINAPI*)(DWORD flags, LPWSTR name, DWORD level, LPBYTE buffer,
                                        DWORD size, LPDWORD needed, LPDWORD returned);

// The printer names through `enumerate` (level 4, local printers and connections).
Result<std::vector<std::string>> printer_names_from(EnumeratePrinters enumerate);

}  // namespace tavelin
