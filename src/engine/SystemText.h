#pragma once
// Day and time texts in which every date is stored and compared ("yyyy/mm/dd"), wildcard
// file copy and delete, an in-place text replacement, and the site-address form.
#include <cstddef>
#include <string>
#include <string_view>

#include "platform/CivilTime.h"

namespace kovra {

// Decimal digits of the number with '0' in front up to the width.
std::string ZeroPad(long long number, int width);
std::string DateText(const CivilTime& day);
std::string DateTimeText(const CivilTime& value, bool withTime);

// Copies every regular file matching the pattern ("folder/*.*", '*' and '?' wildcards in the
// name part) into the destination folder (the text up to its last '/'). Sources are opened
// read-only; false when a source or destination cannot be opened or an I/O error occurs.
bool CopyMatchingFiles(const std::string& sourcePattern, const std::string& destination);
// Deletes every regular file matching the pattern; false only when nothing matched.
// The working folder is never changed.
bool DeleteMatchingFiles(const std::string& pattern);

// Replaces every occurrence in the NUL-terminated buffer, in place. Returns the buffer, or
// nullptr when a replacement would not fit the capacity (bytes including the NUL).
char* StrReplaceAll(char* buffer, std::size_t capacity, std::string_view from, std::string_view to);

// Trimmed, '/' at the end, "http://" in front when there is no "//", upper case.
std::string NormalizeDomain(std::string_view text);

}  // namespace kovra
