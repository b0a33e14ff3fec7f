#include "reports/RawRecordFunctions.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <cstring>

namespace kovra {

thread_local FirstRows* tFirstRows = nullptr;

namespace {

unsigned char AsciiLower(unsigned char c) { return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c + 32) : c; }

// Whether the n bytes of v hold the m bytes of `lowered` (in lower case), ASCII letters of v
// in either case, v ending at its first NUL. The places where the text's first byte stands,
// in either case, are found sixteen bytes at a time; only there is the rest compared.
bool ContainsLowered(const unsigned char* v, std::size_t n, const unsigned char* lowered, std::size_t m) {
  if (m == 0 || m > n) return m == 0;
  const unsigned char first = lowered[0];
  // Setting 0x20 folds a capital onto its small letter and leaves the small one as it is.
  const unsigned char fold = first >= 'a' && first <= 'z' ? 0x20 : 0;
  const std::size_t last = n - m;  // the last place where the text fits
  const auto at = [&](std::size_t i) {
    std::size_t k = 1;
    while (k < m && AsciiLower(v[i + k]) == lowered[k]) ++k;
    return k == m;
  };
  // The first place that holds the text decides: past a NUL, every later one is too.
  const auto beforeNul = [&](std::size_t i) { return std::memchr(v, 0, i + m) == nullptr; };
#if defined(__SSE2__)
  // A value shorter than a block is looked at in a copy; a longer one's last block ends at its
  // end, over places already looked at, which are left out.
  unsigned char small[16] = {};
  const unsigned char* blocks = v;
  if (n < 16) blocks = static_cast<const unsigned char*>(std::memcpy(small, v, n));
  const std::size_t end = std::max<std::size_t>(n, 16);
  const __m128i want = _mm_set1_epi8(static_cast<char>(first));
  const __m128i folding = _mm_set1_epi8(static_cast<char>(fold));
  for (std::size_t i = 0; i <= last; i += 16) {
    const std::size_t base = std::min(i, end - 16);
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(blocks + base));
    auto mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_or_si128(block, folding), want)));
    for (mask &= 0xFFFFu << (i - base); mask; mask &= mask - 1) {
      const std::size_t place = base + static_cast<std::size_t>(__builtin_ctz(mask));
      if (place > last) return false;
      if (at(place)) return beforeNul(place);
    }
  }
#else
  for (std::size_t i = 0; i <= last; ++i)
    if ((v[i] | fold) == first && at(i)) return beforeNul(i);
#endif
  return false;
}

// The text looked for, in lower case and up to its first NUL: made once per statement, as
// SQLite keeps it with the statement's constant argument.
struct ContainsText {
  std::string lowered;
};

// kovra_contains(value, text): whether the value holds the text, what "value like '%text%'"
// with the wildcards escaped answers, at a fraction of its cost: ASCII letters match in
// either case, every other byte only itself, both texts end at their first NUL, and NULL
// gives NULL.
void ContainsFunction(sqlite3_context* context, int, sqlite3_value** args) {
  const auto* kept = static_cast<const ContainsText*>(sqlite3_get_auxdata(context, 1));
  std::string made;
  if (!kept) {
    const unsigned char* text = sqlite3_value_text(args[1]);
    if (!text) {
      sqlite3_result_null(context);
      return;
    }
    for (; *text; ++text) made += static_cast<char>(AsciiLower(*text));
    // SQLite may drop it at once (an argument that is not constant); the copy made here serves.
    sqlite3_set_auxdata(context, 1, new ContainsText{made}, [](void* p) { delete static_cast<ContainsText*>(p); });
  }
  const unsigned char* value = sqlite3_value_text(args[0]);
  if (!value) {
    sqlite3_result_null(context);
    return;
  }
  const std::string& lowered = kept ? kept->lowered : made;
  sqlite3_result_int(context, ContainsLowered(value, static_cast<std::size_t>(sqlite3_value_bytes(args[0])),
                                              reinterpret_cast<const unsigned char*>(lowered.data()), lowered.size()));
}

// kovra_keep(riqi, fwsj, rowid): offers the row to the first rows being kept on the thread
// that steps the statement; always true, so it can stand last among a statement's conditions.
void KeepFunction(sqlite3_context* context, int, sqlite3_value** args) {
  if (FirstRows* rows = tFirstRows) rows->Offer(args[0], args[1], sqlite3_value_int64(args[2]));
  sqlite3_result_int(context, 1);
}

}  // namespace

bool AddContainsFunction(Database& db) {
  if (!db.IsOpen()) return false;
  try {
    db.Prepare("select kovra_contains('',''),kovra_keep('','',0)");
    return true;
  } catch (const DbError&) {
  }
  return sqlite3_create_function_v2(db.Handle(), "kovra_contains", 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                                    ContainsFunction, nullptr, nullptr, nullptr) == SQLITE_OK &&
         sqlite3_create_function_v2(db.Handle(), "kovra_keep", 3, SQLITE_UTF8 | SQLITE_DIRECTONLY, nullptr,
                                    KeepFunction, nullptr, nullptr, nullptr) == SQLITE_OK;
}

}  // namespace kovra
