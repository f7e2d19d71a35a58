// Text in files: the system's ANSI code page.
//
// Inside the program all text is UTF-8. Script and log files are written in the
// system's code page: the locale's encoding on POSIX, the active code page on Windows.
// A character the code page cannot represent becomes "?". A POSIX process left in the
// plain "C" locale writes UTF-8, so that a scheduler's bare environment does not turn
// object names into question marks.
#pragma once

#include <string>
#include <string_view>

namespace vantorel {

// Converts UTF-8 text to the system's code page ("?" for what it cannot hold, and for
// byte sequences that are not UTF-8).
std::string ToSystemCodePage(std::string_view utf8);

// Makes sure text is valid UTF-8, replacing every invalid byte sequence with "?".
std::string SanitizeUtf8(std::string_view text);

// UTF-8 <-> UTF-16 (the server's wire text and ODBC's wide characters). Invalid UTF-8
// becomes U+FFFD; an unpaired surrogate becomes U+FFFD.
std::u16string Utf8ToUtf16(std::string_view utf8);
std::string Utf16ToUtf8(std::u16string_view utf16);

}  // namespace vantorel
