#pragma once

#include <optional>
#include <string>

namespace tavelin {

// A variable of the process's environment block as UTF-16, empty values included; nothing when
// it is unset. The environment that child processes inherit, not the C run time's copy.
std::optional<std::wstring> environment_value(const std::wstring& name);

}  // namespace tavelin
