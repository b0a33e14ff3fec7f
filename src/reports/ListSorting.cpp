#include "reports/ListSorting.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "platform/Text.h"
#include "reports/ReportCatalog.h"

namespace kovra {
namespace {

std::optional<double> NumberOf(std::string_view t) {
  if (t.empty()) return std::nullopt;
  double value = 0;
  const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), value);
  if (ec != std::errc() || end != t.data() + t.size()) return std::nullopt;
  return value;
}

// Reads the unsigned decimal at the front of t and moves past it; false when t starts with
// anything else.
bool TakeDigits(std::string_view& t, long long& value) {
  if (t.empty() || t.front() < '0' || t.front() > '9') return false;
  const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), value);
  if (ec != std::errc()) return false;
  t.remove_prefix(static_cast<std::size_t>(end - t.data()));
  return true;
}

bool TakeText(std::string_view& t, std::string_view lead) {
  if (t.substr(0, lead.size()) != lead) return false;
  t.remove_prefix(lead.size());
  return true;
}

// "-H:MM:SS" or "H:MM:SS" as signed seconds.
std::optional<double> SecondsOf(std::string_view t) {
  const bool negative = TakeText(t, "-");
  long long h = 0, m = 0, s = 0;
  if (!TakeDigits(t, h) || !TakeText(t, ":") || !TakeDigits(t, m) || !TakeText(t, ":") || !TakeDigits(t, s) ||
      !t.empty())
    return std::nullopt;
  const double seconds = static_cast<double>(h) * 3600.0 + static_cast<double>(m) * 60.0 + static_cast<double>(s);
  return negative ? -seconds : seconds;
}

// "10--11" as its first hour.
std::optional<double> FirstHourOf(std::string_view t) {
  long long from = 0, to = 0;
  if (!TakeDigits(t, from) || !TakeText(t, "--") || !TakeDigits(t, to) || !t.empty()) return std::nullopt;
  return static_cast<double>(from);
}

std::optional<double> ValueOf(SortKind kind, std::string_view cell) {
  const std::string_view t = TrimView(cell);
  switch (kind) {
    case SortKind::Duration: return SecondsOf(t);
    case SortKind::HourRange: return FirstHourOf(t);
    default: return NumberOf(t);
  }
}

const std::string& CellOf(const ReportRow& row, int column) {
  static const std::string empty;
  if (column == 0) return row.caption;
  const auto k = static_cast<std::size_t>(column - 1);
  return k < row.subItems.size() ? row.subItems[k] : empty;
}

std::uint64_t ToBigEndian(std::uint64_t w) {
  if constexpr (std::endian::native == std::endian::little) return __builtin_bswap64(w);
  return w;
}

unsigned FoldedByte(unsigned char c) { return static_cast<unsigned char>(AsciiUpper(static_cast<char>(c))); }

// One character's bytes in a text's sort key: its GB18030 bytes (at most four), a-z folded,
// from the top byte of bytes down; none for a character the conversion drops.
struct KeyUnit {
  std::uint32_t bytes = 0;
  std::uint32_t size = 0;
};

KeyUnit UnitOf(std::string_view gbk) {
  KeyUnit unit;
  unit.size = static_cast<std::uint32_t>(std::min<std::size_t>(gbk.size(), 4));
  for (std::uint32_t i = 0; i < unit.size; ++i)
    unit.bytes |= FoldedByte(static_cast<unsigned char>(gbk[i])) << (24 - 8 * i);
  return unit;
}

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
  } else {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
  }
  out += static_cast<char>(0x80 | (c & 0x3F));
}

bool IsSurrogate(char32_t c) { return c >= 0xD800 && c < 0xE000; }

// The key units of the characters U+0080 to U+FFFF, made once by one conversion of them all,
// each followed by a line break (a byte no GB18030 character holds): a text's key is then looked
// up a character at a time instead of converted.
const std::vector<KeyUnit>& BmpUnits() {
  static const std::vector<KeyUnit> units = [] {
    std::string all;
    for (char32_t c = 0x80; c < 0x10000; ++c) {
      if (IsSurrogate(c)) continue;
      AppendUtf8(all, c);
      all += '\n';
    }
    const std::string gbk = Utf8ToGbk(all);
    std::vector<KeyUnit> made(0x10000);
    std::size_t from = 0;
    for (char32_t c = 0x80; c < 0x10000; ++c) {
      if (IsSurrogate(c)) continue;
      const std::size_t end = gbk.find('\n', from);
      if (end == std::string::npos) break;
      made[c] = UnitOf(std::string_view(gbk).substr(from, end - from));
      from = end + 1;
    }
    return made;
  }();
  return units;
}

// The key made of a whole text by conversion: GB18030 bytes, a-z folded, the bytes that are
// no UTF-8 dropped.
std::string ConvertedKey(std::string_view text) {
  std::string key = Utf8ToGbk(text);
  for (char& c : key) c = AsciiUpper(c);
  return key;
}

// The character at the front of text (not ASCII) as its key unit and its length in bytes;
// false where the text is no UTF-8 there. bmp: BmpUnits().
bool DecodeUnit(std::string_view text, const KeyUnit* bmp, KeyUnit& unit, std::size_t& length) {
  const auto lead = static_cast<unsigned char>(text.front());
  if (lead >= 0xE0 && lead < 0xF0 && text.size() >= 3) {
    // Three bytes, as every Chinese character: the usual case, checked at once.
    const auto b1 = static_cast<unsigned char>(text[1]);
    const auto b2 = static_cast<unsigned char>(text[2]);
    const char32_t c = ((lead & 0x0Fu) << 12) | ((b1 & 0x3Fu) << 6) | (b2 & 0x3Fu);
    if ((b1 & 0xC0) != 0x80 || (b2 & 0xC0) != 0x80 || c < 0x800 || IsSurrogate(c)) return false;
    unit = bmp[c];
    length = 3;
    return true;
  }
  const auto trail = [text](std::size_t i) -> char32_t {
    const auto c = i < text.size() ? static_cast<unsigned char>(text[i]) : 0u;
    return (c & 0xC0) == 0x80 ? (c & 0x3F) : 0x100;  // 0x100: not a trailing byte
  };
  length = 0;
  char32_t c = 0;
  if (lead >= 0xC2 && lead < 0xE0) {
    length = 2;
    c = ((lead & 0x1Fu) << 6) | trail(1);
  } else if (lead >= 0xE0 && lead < 0xF0) {
    length = 3;
    c = ((lead & 0x0Fu) << 12) | (trail(1) << 6) | trail(2);
    if (c < 0x800 || IsSurrogate(c)) length = 0;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    c = ((lead & 0x07u) << 18) | (trail(1) << 12) | (trail(2) << 6) | trail(3);
    if (c < 0x10000 || c > 0x10FFFF) length = 0;
  }
  for (std::size_t i = 1; i < length; ++i)
    if (trail(i) > 0x3F) length = 0;
  if (length == 0) return false;
  // Past the table's plane, rare enough to convert.
  unit = length < 4 ? bmp[c] : UnitOf(Utf8ToGbk(text.substr(0, 4)));
  return true;
}

constexpr std::uint32_t kChunkBytes = 16;

// Sixteen bytes of a cell's key, big-endian in two words, zeros past its end: how the cell sorts
// so far; and the rest of its text, to read on from there.
struct KeyChunk {
  std::uint64_t high = 0;
  std::uint64_t low = 0;
  const char* rest = nullptr;  // the cell's text (or its converted key) not read yet
  std::uint32_t left = 0;      // the length of rest
  std::uint32_t cell = 0;
  std::uint8_t size = 0;       // how many of the sixteen bytes the key has; all: it may go on
  std::uint8_t unitRead = 0;   // of the character rest begins with, the key bytes given already
  bool converted = false;      // rest lies in the cell's converted key, whose bytes count as they are
};

// Reads the cells' keys sixteen bytes at a time where the cells lie, looked up a character at a
// time instead of converted. At a cell's first byte that is no UTF-8 its key is made after all,
// of the text shown for it or else by conversion, and read on from where the lookup had come:
// up to there both give the same key. (A cell is far below 4 GiB: it is one text of a list.)
class KeyReader {
 public:
  // shown: none, or the text shown for a cell that is no UTF-8.
  explicit KeyReader(std::span<const std::string_view> cells, const ShownTextOf* shown = nullptr)
      : cells_(cells), shown_(shown && *shown ? shown : nullptr) {}

  // The chunk at the start of the cell's key, not read yet.
  KeyChunk Start(std::uint32_t cell) const {
    KeyChunk chunk;
    chunk.cell = cell;
    chunk.rest = cells_[cell].data();
    chunk.left = static_cast<std::uint32_t>(cells_[cell].size());
    return chunk;
  }

  // The chunk's next sixteen bytes.
  void Read(KeyChunk& chunk) {
    std::string_view text(chunk.rest, chunk.left);
    if (chunk.unitRead == 0 && text.size() >= kChunkBytes) {
      // The text's own bytes at once: ASCII, or a converted key's (folded already).
      const std::uint64_t high = text_detail::LoadWord(text.data());
      const std::uint64_t low = text_detail::LoadWord(text.data() + 8);
      if (chunk.converted || ((high | low) & 0x8080808080808080ull) == 0) {
        chunk.high = ToBigEndian(AsciiUpper8(high));
        chunk.low = ToBigEndian(AsciiUpper8(low));
        chunk.size = kChunkBytes;
        chunk.rest += kChunkBytes;
        chunk.left -= kChunkBytes;
        return;
      }
    }
    std::array<std::uint8_t, kChunkBytes> bytes{};
    std::uint32_t size = 0;
    std::size_t at = 0;
    while (size < kChunkBytes && at < text.size()) {
      const auto lead = static_cast<unsigned char>(text[at]);
      if (lead < 0x80 || chunk.converted) {
        bytes[size++] = static_cast<std::uint8_t>(FoldedByte(lead));
        ++at;
        continue;
      }
      KeyUnit unit;
      std::size_t length = 0;
      if (!DecodeUnit(text.substr(at), bmp_, unit, length)) {
        const std::string_view whole = cells_[chunk.cell];
        const std::size_t given = TextSortKey(whole.substr(0, whole.size() - text.size() + at)).size();
        const std::string& key =
            converted_.emplace(chunk.cell, shown_ ? TextSortKey((*shown_)(whole)) : ConvertedKey(whole)).first->second;
        text = std::string_view(key).substr(std::min(given, key.size()));
        at = 0;
        chunk.converted = true;
        continue;
      }
      // The character's bytes not given yet, as many as the chunk still holds.
      while (chunk.unitRead < unit.size && size < kChunkBytes)
        bytes[size++] = static_cast<std::uint8_t>(unit.bytes >> (24 - 8 * chunk.unitRead++));
      if (chunk.unitRead < unit.size) break;  // the rest of the character in the next chunk
      chunk.unitRead = 0;
      at += length;
    }
    chunk.high = ToBigEndian(text_detail::LoadWord(reinterpret_cast<const char*>(bytes.data())));
    chunk.low = ToBigEndian(text_detail::LoadWord(reinterpret_cast<const char*>(bytes.data()) + 8));
    chunk.size = static_cast<std::uint8_t>(size);
    chunk.rest = text.data() + at;
    chunk.left = static_cast<std::uint32_t>(text.size() - at);
  }

 private:
  std::span<const std::string_view> cells_;
  const ShownTextOf* shown_;
  const KeyUnit* bmp_ = BmpUnits().data();
  std::unordered_map<std::uint32_t, std::string> converted_;
};

// The cells' positions in the order of their keys (ascending, or descending), equal keys in
// the order of their positions. Every key is read sixteen bytes at a time, and read on only
// while it ties with another: a cell's text is visited once a round, not once a comparison,
// which on a year's list would mostly wait for memory.
std::vector<std::size_t> KeyOrder(const std::vector<std::string_view>& cells, bool descending,
                                  const ShownTextOf& shown) {
  KeyReader reader(cells, &shown);
  std::vector<KeyChunk> chunks(cells.size());
  for (std::size_t i = 0; i < chunks.size(); ++i) {
    chunks[i] = reader.Start(static_cast<std::uint32_t>(i));
    reader.Read(chunks[i]);
  }
  // A key that ends within the chunk goes before the longer ones it begins.
  const auto before = [descending](const KeyChunk& a, const KeyChunk& b) {
    if (a.high != b.high) return descending ? a.high > b.high : a.high < b.high;
    if (a.low != b.low) return descending ? a.low > b.low : a.low < b.low;
    if (a.size != b.size) return descending ? a.size > b.size : a.size < b.size;
    return a.cell < b.cell;
  };
  const auto tie = [](const KeyChunk& a, const KeyChunk& b) {
    return a.high == b.high && a.low == b.low && a.size == b.size;
  };
  std::vector<std::pair<std::size_t, std::size_t>> unsorted{{0, chunks.size()}};
  while (!unsorted.empty()) {
    const auto [from, to] = unsorted.back();
    unsorted.pop_back();
    const auto first = chunks.begin() + static_cast<std::ptrdiff_t>(from);
    const auto last = chunks.begin() + static_cast<std::ptrdiff_t>(to);
    if (!std::is_sorted(first, last, before)) std::sort(first, last, before);
    for (auto run = first; run != last;) {
      const auto end = std::find_if_not(run + 1, last, [&](const KeyChunk& c) { return tie(c, *run); });
      if (run->size == kChunkBytes && end - run > 1) {
        for (auto c = run; c != end; ++c) reader.Read(*c);
        unsorted.emplace_back(static_cast<std::size_t>(run - chunks.begin()), static_cast<std::size_t>(end - chunks.begin()));
      }
      run = end;
    }
  }
  std::vector<std::size_t> order;
  order.reserve(chunks.size());
  for (const KeyChunk& c : chunks) order.push_back(c.cell);
  return order;
}

}  // namespace

std::string TextSortKey(std::string_view text) {
  std::string key;
  key.reserve(text.size() * 2);
  KeyReader reader({&text, 1});
  KeyChunk chunk = reader.Start(0);
  do {
    reader.Read(chunk);
    for (std::uint32_t i = 0; i < chunk.size; ++i)
      key.push_back(static_cast<char>((i < 8 ? chunk.high : chunk.low) >> (56 - 8 * (i % 8))));
  } while (chunk.size == kChunkBytes);
  return key;
}

bool IsSortable(int index) {
  const ReportNode* node = ReportNodeAt(index);
  return !node || node->category || !node->sortKinds.empty();
}

SortKind SortKindOf(const std::string& kinds, int column) {
  if (column < 0 || column >= static_cast<int>(kinds.size())) return SortKind::Text;
  switch (kinds[static_cast<std::size_t>(column)]) {
    case 'n': return SortKind::Number;
    case 'd': return SortKind::Duration;
    case 'h': return SortKind::HourRange;
    default: return SortKind::Text;
  }
}

SortKind ColumnSortKind(int index, int column) {
  const ReportNode* node = ReportNodeAt(index);
  return node ? SortKindOf(node->sortKinds, column) : SortKind::Text;
}

std::vector<std::size_t> SortedOrder(const std::vector<ReportRow>& rows, int index, int column, int flip) {
  return SortedOrderAs(rows, ColumnSortKind(index, column), column, flip);
}

std::vector<std::size_t> SortedOrderAs(const std::vector<ReportRow>& rows, SortKind kind, int column, int flip) {
  std::vector<std::string_view> cells;
  cells.reserve(rows.size());
  for (const ReportRow& row : rows) cells.push_back(CellOf(row, column));
  return SortedCellOrder(cells, kind, flip);
}

std::vector<std::size_t> SortedCellOrder(const std::vector<std::string_view>& cells, SortKind kind, int flip,
                                         const ShownTextOf& shown) {
  if (kind == SortKind::Text) {
    // Keys read where the cells lie, as far as they decide the order.
    return KeyOrder(cells, flip != 0, shown);
  }
  std::vector<std::size_t> order(cells.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  // Keys made once per sort, not once per comparison.
  std::vector<std::optional<double>> keys;
  keys.reserve(cells.size());
  for (const std::string_view cell : cells)
    keys.push_back(!shown || IsValidUtf8(cell) ? ValueOf(kind, cell) : ValueOf(kind, shown(cell)));
  const bool largestFirst = (kind == SortKind::Number) == (flip == 0);
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    const auto& x = keys[a];
    const auto& y = keys[b];
    if (!x || !y) return x.has_value() && !y.has_value();
    return largestFirst ? *x > *y : *x < *y;
  });
  return order;
}

}  // namespace kovra
