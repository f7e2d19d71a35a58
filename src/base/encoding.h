// Text in files: the system's ANSI code page, or UTF-8 where that cannot hold the text.
//
// Inside the program all text is UTF-8. Script and log files are written in the
// system's code page: the locale's encoding on POSIX, the active code page on Windows.
// A text that the code page cannot hold whole is never written with "?" for what is
// lost (a script would name an object that does not exist): `TextFile` then writes the
// file as UTF-8 with a byte-order mark, which sqlcmd and Management Studio read. A
// POSIX process left in the plain "C" locale writes UTF-8, so that a scheduler's bare
// environment changes nothing.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vantorel {

// The text in the system's code page, or nullopt when that cannot hold one of its
// characters. Byte sequences that are not UTF-8 become "?".
std::optional<std::string> ToSystemCodePageExactly(std::string_view utf8);

// Text in the system's code page (as this program wrote it) back to UTF-8.
std::string FromSystemCodePage(std::string_view text);

// Whether the system's code page is UTF-8 itself (Windows' code page 65001, a UTF-8 or
// C locale on POSIX).
bool SystemCodePageIsUtf8();

// Tests: the code page used instead of the system's, as a Windows code page number
// ("1252", "65001") or a POSIX encoding name ("CP1252", "UTF-8"); empty for the system's.
void SetCodePageForTesting(std::string code_page);

// The length of the UTF-8 sequence that starts at text[at] (1 for ASCII), or 0 where no
// valid one starts: a stray continuation byte, a cut sequence, an overlong form, a
// surrogate, a code point above U+10FFFF. `at` must be inside the text.
size_t Utf8SequenceLength(std::string_view text, size_t at);

// Whether every byte of `text` is below 0x80 (the same bytes in every code page written).
bool IsAscii(std::string_view text);

// Makes sure text is valid UTF-8, replacing every invalid byte sequence with "?".
std::string SanitizeUtf8(std::string_view text);

// UTF-8 <-> UTF-16 (the server's wire text and ODBC's wide characters). Invalid UTF-8
// becomes U+FFFD; an unpaired surrogate becomes U+FFFD.
std::u16string Utf8ToUtf16(std::string_view utf8);
std::string Utf16ToUtf8(std::u16string_view utf16);

}  // namespace vantorel
