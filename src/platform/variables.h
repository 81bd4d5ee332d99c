// The process environment as the libraries started later will read it. The report never
// reads it: it shows the environment captured at start.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

/// The value of the variable name, nothing when it is not set.
std::optional<std::string> Variable(const char* name);

/// Sets the variable name to value.
void SetVariable(const char* name, const std::string& value);

/// Removes every entry for which drop(name, value) is true, in one pass over the environment
/// however many entries go. Entries without '=' stay.
void DropVariables(const std::function<bool(std::string_view name, std::string_view value)>& drop);

}  // namespace platform
