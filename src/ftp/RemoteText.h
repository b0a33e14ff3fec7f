#pragma once
// Texts that come from an FTP server. Remote names are kept as the bytes the server sent, so
// that a GBK name on a Chinese server goes back byte for byte in RETR, DELE or CWD; they are
// decoded only for display (UTF-8 when valid, else GB18030). Everything here is pure and
// raises nothing.
#include <QString>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kovra {

// The name as a person reads it: UTF-8 when the bytes are valid UTF-8, else GB18030.
QString DisplayName(std::string_view bytes);

// The name with every byte outside ASCII, and "%", written as "%XX": how a name is told apart
// from another whose bytes differ but that DisplayName shows alike (a GBK and a UTF-8 name).
QString EscapedName(std::string_view bytes);

// True when the text holds a C0 control character or DEL. Such a name could carry a second
// command (CR LF) or be cut short (NUL), so listings and caches drop it.
bool HasControlCharacter(std::string_view bytes);

// The longest prefix of at most maxBytes bytes that ends on a character boundary, reading the
// text as UTF-8 when it is valid UTF-8 and as GB18030 otherwise.
std::string CutText(std::string_view bytes, std::size_t maxBytes);

// Case-insensitive comparison in the user's locale: -1, 0 or 1; an empty text is below any
// other. Names that differ only in the case of their letters compare equal.
int optimizedAnsiCompareText(std::string_view a, std::string_view b);
// The same comparison of texts already decoded with DisplayName, for sorting many at once.
int CompareDisplayNames(const QString& a, const QString& b);

// Equality with the case of letters ignored (Unicode case folding of the displayed text;
// plain ASCII folding when both are ASCII). FoldedName gives a key with the same equality.
bool SameNameNoCase(std::string_view a, std::string_view b);
std::string FoldedName(std::string_view bytes);

// Whole-name wildcard match, case-sensitive: "*" any run of characters (also none), "?"
// exactly one character, anything else itself. Pattern and name are compared as displayed
// text, so a pattern typed in UTF-8 matches a GBK name and "?" takes one Chinese character.
bool fnmatch(std::string_view pattern, std::string_view name);

// A number as servers write sizes, "," as thousands separator allowed ("1,234,567");
// nothing when the text is no 64-bit integer.
std::optional<std::int64_t> UnformatInteger(std::string_view text);

// A copy usable as one file name: "/" and "\" become "-"; double quote, "*", ":", "?" and
// control characters become c.
std::string ReplaceInvalidChars(std::string_view text, char c);

}  // namespace kovra
