#include "engine/LogFormat.h"

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

#include "engine/ClientAddress.h"
#include "engine/LogFieldParsers.h"
#include "engine/LogReader.h"
#include "platform/Text.h"

namespace kovra {

namespace {

constexpr std::array<int, 37> kKnownStatusCodes = {
    100, 101, 200, 201, 202, 203, 204, 205, 206, 300, 301, 302, 303,
    304, 305, 400, 401, 402, 403, 404, 405, 406, 407, 408, 409, 410,
    411, 412, 413, 414, 415, 500, 501, 502, 503, 504, 505};

// W3C "#Fields:" names and the column each sets ("cs-uri" is handled on its own).
struct W3cName {
  std::string_view name;
  int LogLayout::*column;
};
constexpr std::array<W3cName, 13> kW3cNames = {{
    {"date", &LogLayout::colDate},
    {"time", &LogLayout::colTime},
    {"c-ip", &LogLayout::colClientIp},
    {"cs-method", &LogLayout::colMethod},
    {"cs-uri-stem", &LogLayout::colUriStem},
    {"cs-uri-query", &LogLayout::colUriQuery},
    {"sc-status", &LogLayout::colStatus},
    {"time-taken", &LogLayout::colTimeTaken},
    {"cs(Referer)", &LogLayout::colReferer},
    {"cs-bytes", &LogLayout::colBytesReceived},
    {"sc-bytes", &LogLayout::colBytesSent},
    {"cs(User-Agent)", &LogLayout::colUserAgent},
    {"cs(Cookie)", &LogLayout::colCookie},
}};
constexpr std::size_t kMaxW3cName = 127;

// Netscape "format=" variables, compared by prefix; SYSDATE and the request are handled apart.
struct NetscapeName {
  std::string_view prefix;
  int LogLayout::*column;
};
constexpr std::array<NetscapeName, 6> kNetscapeNames = {{
    {"Ses->client.ip", &LogLayout::colClientIp},
    {"Req->headers.user-agent", &LogLayout::colUserAgent},
    {"Req->srvhdrs.clf-status", &LogLayout::colStatus},
    {"Referer", &LogLayout::colReferer},
    {"Req->headers.referer", &LogLayout::colReferer},
    {"Req->srvhdrs.content-length", &LogLayout::colBytesSent},
}};
constexpr std::size_t kMaxNetscapeName = 60;

// Request methods that mark a quoted request column when typing a line.
constexpr std::array<std::string_view, 20> kRequestMethods = {
    "GET",  "get",    "POST",   "post",    "HEAD",    "head",  "SEARCH",
    "search", "CONNECT", "connect", "PUT", "put", "DELETE", "delete",
    "OPTIONS", "options", "PATCH", "patch", "TRACE", "trace"};

constexpr std::array<std::string_view, 4> kUrlSchemes = {"http://", "HTTP://", "https://",
                                                         "HTTPS://"};

constexpr int kMaxTypedFields = 126;  // beyond this no usable layout
constexpr int kCountedLines = 16;     // lines after the header that decide the field count

bool StartsWithAny(std::string_view s, const auto& prefixes) {
  return std::any_of(prefixes.begin(), prefixes.end(),
                     [&](std::string_view p) { return StartsWith(s, p); });
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Value of the digits at the start of the text; -1 when it does not begin with a digit.
long LeadingInteger(std::string_view s) {
  if (s.empty() || !IsDigit(s[0])) return -1;
  long v = 0;
  for (char c : s) {
    if (!IsDigit(c)) break;
    if (v > 100000000) return v;  // large enough to match nothing
    v = v * 10 + (c - '0');
  }
  return v;
}

// The block's lines, each without its line feed. The text ends with a '\n' that is not part
// of the block, so every line handed out is followed by a readable line feed.
class BlockLines {
 public:
  BlockLines(const std::string& text, std::size_t blockSize, bool blockIsFileEnd)
      : text_(text), size_(blockSize), fileEnd_(blockIsFileEnd) {}

  // Next line from `pos`; false at the end of the block. `complete` is false for a last
  // line that the block cut off.
  bool Next(std::size_t& pos, std::string_view& line, bool& complete) const {
    if (pos >= size_) return false;
    std::size_t lf = text_.find('\n', pos);  // the closing sentinel guarantees one
    complete = lf < size_ || fileEnd_;
    line = std::string_view(text_).substr(pos, lf - pos);
    pos = lf + 1;
    return true;
  }

 private:
  const std::string& text_;
  std::size_t size_;
  bool fileEnd_;
};

// The most frequent field count of the first lines from `pos` up to the next header
// (directive lines and lines of one field skipped), the first count met winning a tie; 0 when
// there is no such line.
int MostFrequentFieldCount(const BlockLines& lines, std::size_t pos, char separator) {
  std::vector<std::pair<int, int>> counts;  // field count, lines, in order first met
  std::string_view line;
  bool complete = false;
  int seen = 0;
  while (seen < kCountedLines && lines.Next(pos, line, complete)) {
    if (!complete || IsHeaderLine(line)) break;  // lines after a header have its layout
    if (!line.empty() && line[0] == '#') continue;
    ++seen;
    int fields = SplitLogLine(line, separator, [](int, std::string_view, bool) {});
    if (fields <= 1) continue;
    auto it = std::find_if(counts.begin(), counts.end(),
                           [&](const auto& c) { return c.first == fields; });
    if (it == counts.end())
      counts.emplace_back(fields, 1);
    else
      ++it->second;
  }
  int best = 0;
  int bestLines = 0;
  for (const auto& [fields, n] : counts)
    if (n > bestLines) {
      best = fields;
      bestLines = n;
    }
  return best;
}

// The block begins with directive lines, one of them "#Fields:": a W3C header without
// "#Software".
bool DirectivesHoldFieldList(const BlockLines& lines) {
  std::size_t pos = 0;
  std::string_view line;
  bool complete = false;
  while (lines.Next(pos, line, complete) && !line.empty() && line[0] == '#')
    if (StartsWith(line, "#Fields:")) return true;
  return false;
}

bool DetectW3c(const BlockLines& lines, LogLayout& layout, std::string& headerDate) {
  layout.formatKind = kLogW3c;
  layout.separator = ' ';
  std::size_t pos = 0;
  std::string_view line;
  bool complete = false;
  while (lines.Next(pos, line, complete)) {
    if (StartsWith(line, "#Date:")) ReadHeaderDate(line, headerDate);
    if (!StartsWith(line, "#Fields:")) continue;
    std::string_view list = line.substr(8);
    if (!list.empty() && list.back() == '\r') list.remove_suffix(1);
    int column = 0;
    std::size_t i = 0;
    while (i < list.size()) {
      if (list[i] == ' ' || list[i] == '\t') {
        ++i;
        continue;
      }
      std::size_t e = list.find_first_of(" \t", i);
      if (e == std::string_view::npos) e = list.size();
      std::string_view name = list.substr(i, e - i);
      i = e;
      ++column;
      if (name.size() > kMaxW3cName) continue;
      if (name == "cs-uri") {
        // A whole URI: stem and query; the method only when no cs-method column names it.
        layout.colUriStem = layout.colUriQuery = column;
        if (layout.colMethod == 0) layout.colMethod = column;
        continue;
      }
      for (const auto& known : kW3cNames)
        if (name == known.name) layout.*known.column = column;
    }
    int counted = MostFrequentFieldCount(lines, pos, layout.separator);
    layout.columnCount = counted > 0 ? counted : column;
    return column > 0;
  }
  return false;  // no field list in the block: nothing can be read
}

bool DetectNetscape(const BlockLines& lines, const std::string& text, LogLayout& layout) {
  layout.formatKind = kLogNetscape;
  layout.separator = ' ';
  // The format line's columns are its fields, split as the log lines are split: a quoted
  // variable or a literal dash is one column; "[%SYSDATE%]" is two (date and time zone).
  std::size_t lf = text.find('\n');
  std::string_view first = std::string_view(text).substr(7, lf - 7);  // after "format="
  int counter = 1;
  SplitLogLine(first, ' ', [&](int, std::string_view token, bool last) {
    if (last && !token.empty() && token.back() == '\r') token.remove_suffix(1);
    int width = 1;
    std::size_t open = 0;
    while ((open = token.find('%', open)) != std::string_view::npos) {
      std::size_t close = token.find('%', open + 1);
      if (close == std::string_view::npos) break;
      std::string_view name = token.substr(open + 1, close - open - 1).substr(0, kMaxNetscapeName);
      if (StartsWith(name, "SYSDATE")) {
        layout.colDate = layout.colTime = counter;
        width = 2;
      } else if (StartsWith(name, "Req->reqpb.clf-request")) {
        layout.colMethod = layout.colUriStem = layout.colUriQuery = counter;
      } else {
        for (const auto& known : kNetscapeNames)
          if (StartsWith(name, known.prefix)) layout.*known.column = counter;
      }
      open = close + 1;
    }
    counter += width;
  });
  int counted = lf + 1 < text.size() ? MostFrequentFieldCount(lines, lf + 1, layout.separator) : 0;
  layout.columnCount = counted > 0 ? counted : counter - 1;
  return layout.columnCount > 0;
}

void ApplyIisLayout(LogLayout& layout) {
  layout = LogLayout{};
  layout.formatKind = kLogIisComma;
  layout.separator = ',';
  layout.columnCount = 15;
  layout.colClientIp = 1;
  layout.colDate = 3;
  layout.colTime = 4;
  layout.colTimeTaken = 8;
  layout.colBytesReceived = 9;
  layout.colBytesSent = 10;
  layout.colStatus = 11;
  layout.colMethod = 13;
  layout.colUriStem = 14;
  layout.colUriQuery = 15;
}

// "W3SVC" with digits and a comma: the site field of an IIS comma line.
bool HasIisSiteField(std::string_view text) {
  std::size_t at = 0;
  while ((at = text.find("W3SVC", at)) != std::string_view::npos) {
    std::size_t i = at + 5;
    while (i < text.size() && IsDigit(text[i])) ++i;
    if (i > at + 5 && i < text.size() && text[i] == ',') return true;
    at += 5;
  }
  return false;
}

// Sets the column(s) one field of the typed line stands for.
void TypeField(std::string_view f, int column, LogLayout& layout) {
  if (f.empty()) return;
  std::string_view fromSecond = f.substr(1);
  if ((std::count(f.begin(), f.end(), '.') == 3 && LeadingInteger(f) > 0) || IsIpv6Address(f)) {
    if (layout.colClientIp == 0) layout.colClientIp = column;  // the first address is the client
  } else if (f[0] == '[' && IsBracketDateTime(f)) {
    layout.colDate = layout.colTime = column;
  } else if (StartsWithAny(fromSecond, kRequestMethods)) {
    layout.colMethod = layout.colUriStem = layout.colUriQuery = column;
  } else if (StartsWithAny(fromSecond, kUrlSchemes)) {
    layout.colReferer = column;
  } else if (IsDigit(f[0]) && f.find('.') == std::string_view::npos && IsKnownStatus(f)) {
    // The first status-like column; a later byte count such as 200 must not move it.
    if (layout.colStatus == 0) {
      layout.colStatus = column;
      layout.colBytesSent = column + 1;
    }
  } else if (IsDashDate(f)) {
    layout.colDate = column;
  } else if (IsColonTime(f)) {
    layout.colTime = column;
  } else {
    if (StartsWith(f, "http://") || StartsWith(f, "HTTP://")) layout.colUriStem = column;
    if (f.find("http/") != std::string_view::npos || f.find("HTTP/") != std::string_view::npos)
      layout.colMethod = layout.colUriStem = layout.colUriQuery = column;
  }
}

bool DetectTyped(const std::string& text, std::size_t blockSize, LogLayout& layout) {
  layout.formatKind = kLogTyped;
  layout.separator = ' ';
  std::size_t s = 0;
  // A first line shorter than 128 bytes may be a header or a partial line: type the next.
  std::size_t lf = text.find('\n');
  if (lf < 128 && lf < blockSize) s = lf + 1;
  for (int k = 0; k < 128 && s < blockSize; ++k) {
    if (text[s] == '\n')
      s += 1;
    else if (text[s] == '\r' && s + 1 < blockSize && text[s + 1] == '\n')
      s += 2;
    else
      break;
  }
  std::size_t crlf = text.find("\r\n", s);
  if (crlf != std::string::npos && crlf + 1 < blockSize && crlf - s < 32) s = crlf + 2;
  if (s > blockSize) s = blockSize;

  std::size_t e = text.find('\n', s);
  std::string_view line = std::string_view(text).substr(s, e - s);
  bool refererFlag = true;  // the typed line looks like a combined log at column 9
  int fields = SplitLogLine(line, ' ', [&](int column, std::string_view f, bool last) {
    if (column > kMaxTypedFields + 1) return;
    if (last && !f.empty() && f.back() == '\r') f.remove_suffix(1);
    if (column == 9)
      refererFlag = StartsWith(f, "-") || StartsWith(f, "\"-\"") ||
                    (StartsWith(f, "\"") && StartsWith(f.substr(1), "http"));
    TypeField(f, column, layout);
  });
  layout.columnCount = fields;
  if (layout.colStatus == 7 && layout.colBytesSent == 8) {
    if (refererFlag) {
      layout.colReferer = 9;
      layout.colUserAgent = 10;
    } else {
      layout.colReferer = 10;
    }
  }
  layout.colCookie = 11;
  return fields <= kMaxTypedFields;
}

}  // namespace

bool IsHeaderLine(std::string_view line) {
  return StartsWith(line, "#Software") || StartsWith(line, "#Fields:") ||
         StartsWith(line, "format=%") || StartsWith(line, "format=[%");
}

// "#Date: 2007-09-17 00:00:00": the date after the directive, normalised.
void ReadHeaderDate(std::string_view line, std::string& headerDate) {
  if (!StartsWith(line, "#Date:")) return;
  line.remove_prefix(6);
  std::size_t b = line.find_first_not_of(' ');
  if (b == std::string_view::npos) return;
  line.remove_prefix(b);
  std::size_t e = line.find_first_of(" \r\t");
  std::string_view date = line.substr(0, e);
  if (!date.empty()) headerDate = NormalizeLogDate(date);
}

bool IsIisLogFileName(std::string_view path) {
  std::size_t slash = path.find_last_of("/\\");
  std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  if (name.size() < 8 || !StartsWith(name, "in")) return false;
  return std::all_of(name.begin() + 2, name.begin() + 8, IsDigit);
}

bool IsKnownStatus(std::string_view text) {
  long v = LeadingInteger(text);
  return std::find(kKnownStatusCodes.begin(), kKnownStatusCodes.end(), v) !=
         kKnownStatusCodes.end();
}

bool IsBracketDateTime(std::string_view text) {
  return std::count(text.begin(), text.end(), '/') == 2 &&
         std::count(text.begin(), text.end(), ':') == 3;
}

bool IsDashDate(std::string_view text) {
  return text.size() >= 8 && text.size() <= 10 && std::count(text.begin(), text.end(), '-') >= 2;
}

bool IsColonTime(std::string_view text) {
  return text.size() >= 5 && text.size() <= 8 && std::count(text.begin(), text.end(), ':') >= 2;
}

bool DetectLogLayout(std::string_view block, std::string_view path, LogLayout& layout,
                     std::string& headerDate) {
  layout = LogLayout{};
  const bool fileEnd = block.size() < kDetectBlockSize;
  block = block.substr(0, kDetectBlockSize);
  std::string text(block);
  text.push_back('\n');  // every line of the block is followed by a line feed
  BlockLines lines(text, block.size(), fileEnd);

  if (StartsWith(block, "#Software") || DirectivesHoldFieldList(lines))
    return DetectW3c(lines, layout, headerDate);
  if (StartsWith(block, "format=%") || StartsWith(block, "format=[%"))
    return DetectNetscape(lines, text, layout);
  if (IsIisLogFileName(path) || HasIisSiteField(block.substr(0, 2048))) {
    ApplyIisLayout(layout);
    return true;
  }
  return DetectTyped(text, block.size(), layout);
}

}  // namespace kovra
