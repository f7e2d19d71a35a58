// Writing JSON text: how the snapshot writer puts a string into the file.
//
// The text is quoted; `"` and `\` are escaped, the control characters that JSON has a
// short escape for get it (\b \f \n \r \t) and the others \u00xx in lower-case hex;
// everything else, DEL, "/" and every non-ASCII character included, is written as it is.
// This is the form every snapshot file has always held, so files diff well across versions.
#pragma once

#include <string>
#include <string_view>

namespace vantorel::serveradmin {

// Appends the quoted text; false, with nothing appended, when the text is not UTF-8.
bool AppendJsonString(std::string& out, std::string_view text);

}  // namespace vantorel::serveradmin
