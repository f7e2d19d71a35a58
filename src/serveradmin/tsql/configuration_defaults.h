// The value each server configuration option (sp_configure, sys.configurations) has on a
// new installation, per major version: the one table the configuration script compares a
// server against, so that only what a DBA changed is written.
//
// The values are those Microsoft's documentation gives as each option's default for the
// versions that have the option (the setup program of 2019 and later may propose other
// values for max degree of parallelism and the memory limits; the option's own default
// is the one listed). An option the table does not hold for a version is reported as
// unknown, never guessed.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace vantorel::tsql {

// The default of the option on a new installation of that major version (10 = 2008 ...
// 16 = 2022; a newer version reads as 16), or nothing when the table does not know it.
// Option names compare without regard to letter case, as the server compares them.
std::optional<int32_t> DefaultConfigurationValue(std::string_view name, int major_version);

}  // namespace vantorel::tsql
