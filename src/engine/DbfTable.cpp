/*
 * Opens a scrambled dBase-style file, checks its header against the real file size and serves its
 * records by number or in bulk. DbfOpen builds the table and ReadHeader fills in the layout that
 * all later reads rely on. Goto then copies one record out of a read-ahead block into record_, and
 * the field getters look only at that copy. Counts and fields that overrun are cut and noted as
 * warnings, while impossible lengths refuse the file.
 */
#include "engine/DbfTable.h"

#include <sys/stat.h>

#include <algorithm>

#include "platform/Text.h"

namespace kovra {
namespace {

// Records read ahead per file read, so loading the whole table takes few reads.
constexpr std::size_t kReadAheadBytes = 1 << 16;

// Little-endian and signed: a stored length above 32767 comes out negative, so ReadHeader refuses
// it as a bad header.
int Int16At(const unsigned char* p) { return static_cast<std::int16_t>(p[0] | (p[1] << 8)); }
long long Int32At(const unsigned char* p) {
  // The bytes are joined unsigned, so shifting a high top byte cannot overflow a signed int.
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
                                   (static_cast<std::uint32_t>(p[2]) << 16) |
                                   (static_cast<std::uint32_t>(p[3]) << 24));
}

}  // namespace

std::string GbkFieldToUtf8(std::string_view bytes) {
  std::string_view t = TrimView(bytes);
  return IsAscii(t) ? std::string(t) : GbkToUtf8(t);
}

std::uint8_t DbfDescriptorKey(int i, std::uint8_t key) {
  // The sum 1 + 2 + ... + i in closed form, wrapped to a byte by the cast. Descriptor 3 with key
  // 0x6B gets 0x6B + 6 = 0x71.
  return static_cast<std::uint8_t>(key + static_cast<unsigned>(i) * static_cast<unsigned>(i + 1) / 2);
}

void DbfScramble(unsigned char* bytes, std::size_t size, std::uint8_t key) {
  for (std::size_t k = 0; k < size && k < kDbfHeaderSize; ++k) bytes[k] ^= key;
  // A buffer may end inside a descriptor; the inner loop stops at size.
  for (std::size_t start = kDbfHeaderSize, i = 1; start < size; start += kDbfDescriptorSize, ++i) {
    std::uint8_t running = DbfDescriptorKey(static_cast<int>(i), key);
    for (std::size_t k = start; k < size && k < start + kDbfDescriptorSize; ++k) bytes[k] ^= running;
  }
}

DbfTable::~DbfTable() {
  if (file_) std::fclose(file_);
}

std::unique_ptr<DbfTable> DbfOpen(const std::string& path, int* error) {
  auto fail = [error](int code) {
    if (error) *error = code;
    return std::unique_ptr<DbfTable>();
  };
  if (path.empty() || path.rfind("    ", 0) == 0) return fail(kDbfCannotOpen);
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return fail(kDbfCannotOpen);
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return fail(kDbfCannotOpen);
  // From here the table owns the handle, so every later failure closes the file through the
  // destructor.
  std::unique_ptr<DbfTable> table(new DbfTable);
  table->path_ = path;
  table->file_ = file;
  table->fileSize_ = static_cast<long long>(st.st_size);
  if (int r = table->ReadHeader(); r != kDbfOk) return fail(r);
  // The result is not checked: if this read fails, the table is still returned, with current
  // record 0 and a blank record.
  if (table->recCount_ > 0) table->Goto(1);
  if (error) *error = kDbfOk;
  return table;
}

// Reads the file start twice: first the 64 bytes that tell the header length, then the header with
// all descriptors, whose number is known only after the first pass.
int DbfTable::ReadHeader() {
  constexpr long long kFirstFieldEnd = kDbfHeaderSize + kDbfDescriptorSize;
  if (fileSize_ < kFirstFieldEnd) return kDbfNoSignature;
  std::vector<unsigned char> head(kFirstFieldEnd);
  if (std::fseek(file_, 0, SEEK_SET) != 0 || std::fread(head.data(), 1, head.size(), file_) != head.size())
    return kDbfCannotOpen;
  // Tested on the stored bytes, before any unscrambling. Offset 62 lies in the first descriptor,
  // which is why a file under 64 bytes is turned away above.
  if (head[kDbfSignatureOffset] != kDbfSignature && head[kDbfSignatureOffset + 1] != kDbfSignature)
    return kDbfNoSignature;

  DbfScramble(head.data(), kDbfHeaderSize);
  year_ = 1900 + static_cast<std::int8_t>(head[1]);
  month_ = static_cast<std::int8_t>(head[2]);
  day_ = static_cast<std::int8_t>(head[3]);
  long long recCount = Int32At(&head[4]);
  headerLength_ = Int16At(&head[8]);
  recordLength_ = Int16At(&head[10]);

  // A terminator byte after the descriptors does not make another field.
  if (headerLength_ < kFirstFieldEnd) return kDbfBadHeader;
  // Whole division drops the terminator: a header of 97 bytes gives 65 / 32 = 2 fields.
  int fieldCount = (headerLength_ - kDbfHeaderSize) / kDbfDescriptorSize;
  if (fieldCount > kDbfMaxFields) return kDbfTooManyFields;
  // A record length of at least 1 also keeps the divisions by it here and in Goto and ReadAll from
  // dividing by zero.
  if (headerLength_ > fileSize_ || recordLength_ < 1) return kDbfBadHeader;

  std::vector<unsigned char> desc(static_cast<std::size_t>(kDbfHeaderSize + fieldCount * kDbfDescriptorSize));
  if (std::fseek(file_, 0, SEEK_SET) != 0 || std::fread(desc.data(), 1, desc.size(), file_) != desc.size())
    return kDbfCannotOpen;
  DbfScramble(desc.data(), desc.size());

  fields_.clear();
  int offset = 1;
  for (int i = 1; i <= fieldCount; ++i) {
    const unsigned char* d = &desc[static_cast<std::size_t>(kDbfHeaderSize + (i - 1) * kDbfDescriptorSize)];
    DbfFieldDesc f;
    std::size_t nameLen = 0;
    while (nameLen < 10 && d[nameLen] != 0) ++nameLen;
    f.name = std::string(TrimView(std::string_view(reinterpret_cast<const char*>(d), nameLen)));
    f.type = static_cast<char>(d[11]);
    f.length = d[16];
    f.decimals = static_cast<std::int8_t>(d[17]);
    // Kept within the record so that GetField's substr cannot throw. With 20-byte records, a
    // 10-byte field at 15 is cut to 5, and the one after it, due at 25, sits at 20 with length 0.
    f.offset = std::min(offset, recordLength_);
    if (offset + f.length > recordLength_) {
      warnings_.push_back("ip库文件字段 " + f.name + " 超出记录长度 " + std::to_string(recordLength_) +
                          "，已截短");
      f.length = std::max(0, recordLength_ - offset);
    }
    // Advances by the stored length, not the cut one, so later fields keep their declared places.
    offset += d[16];
    fields_.push_back(std::move(f));
  }

  // Only whole records count; a partial one at the file's end is left out.
  long long fits = (fileSize_ - headerLength_) / recordLength_;
  if (recCount < 0) {
    warnings_.push_back("ip库文件记录数 " + std::to_string(recCount) + " 无效，按 0 条读取");
    recCount = 0;
  } else if (recCount > fits) {
    warnings_.push_back("ip库文件记录数 " + std::to_string(recCount) + " 超出文件长度，只读取 " +
                        std::to_string(fits) + " 条完整记录");
    recCount = fits;
  }
  recCount_ = static_cast<int>(recCount);
  // Blank until the first successful Goto, so fields read before it come out as blanks.
  record_.assign(static_cast<std::size_t>(recordLength_), ' ');
  current_ = 0;
  blockFirst_ = blockCount_ = 0;
  return kDbfOk;
}

// On failure the previous record stays current, with its bytes untouched.
int DbfTable::Goto(int n) {
  if (recCount_ <= 0 || n < 1 || n > recCount_) return kDbfNoRecord;
  const std::size_t length = static_cast<std::size_t>(recordLength_);
  if (n < blockFirst_ || n >= blockFirst_ + blockCount_) {
    // At least one record even when it is longer than the block; 100-byte records give 65536 / 100
    // = 655. The block starts at n, so it helps forward walks, while stepping back before it reads
    // again.
    std::size_t want = std::max<std::size_t>(1, kReadAheadBytes / length);
    want = std::min(want, static_cast<std::size_t>(recCount_ - n + 1));
    block_.resize(want * length);
    off_t position = static_cast<off_t>(headerLength_) + static_cast<off_t>(n - 1) * static_cast<off_t>(length);
    std::size_t got = 0;
    if (fseeko(file_, position, SEEK_SET) == 0) got = std::fread(block_.data(), 1, block_.size(), file_);
    blockFirst_ = n;
    // A short read keeps the whole records it got.
    blockCount_ = static_cast<int>(got / length);
    if (blockCount_ == 0) {
      // The block is now empty, so the next Goto tries the file again.
      blockFirst_ = 0;
      return kDbfReadFailed;
    }
  }
  record_.assign(block_.data() + static_cast<std::size_t>(n - blockFirst_) * length, length);
  current_ = n;
  return kDbfOk;
}

// Leaves the current record and the block alone. It moves the file position, which is harmless
// because Goto seeks before each read.
bool DbfTable::ReadAll(std::string& records) {
  if (recCount_ <= 0) return true;
  const std::size_t length = static_cast<std::size_t>(recordLength_);
  const std::size_t start = records.size();
  records.resize(start + static_cast<std::size_t>(recCount_) * length);
  std::size_t got = 0;
  if (fseeko(file_, static_cast<off_t>(headerLength_), SEEK_SET) == 0)
    got = std::fread(records.data() + start, 1, records.size() - start, file_);
  // Drops a partial last record but keeps what the caller already had: 250 bytes of 100-byte
  // records leave 200.
  records.resize(start + got / length * length);
  return got == static_cast<std::size_t>(recCount_) * length;
}

// The view points into record_, so it holds only until the next successful Goto or the table's
// end.
int DbfTable::GetField(int i, std::string_view* bytes) const {
  if (i < 1 || i > FieldCount()) return kDbfNoField;
  const DbfFieldDesc& f = Field(i);
  *bytes = std::string_view(record_).substr(static_cast<std::size_t>(f.offset), static_cast<std::size_t>(f.length));
  return kDbfOk;
}

std::string DbfTable::FieldText(int i) const {
  std::string_view bytes;
  if (GetField(i, &bytes) != kDbfOk) return {};
  return GbkFieldToUtf8(bytes);
}

bool DbfTable::FieldBeginsWith(int i, std::string_view prefixUtf8, std::size_t width) const {
  std::string_view bytes;
  if (GetField(i, &bytes) != kDbfOk) return false;
  std::string prefix = Utf8ToGbk(prefixUtf8);
  if (prefix.size() > width) return false;
  for (std::size_t k = 0; k < prefix.size(); ++k) {
    // Past the field's end the buffer counts as blanks, so a 2-byte field "AB" matches the prefix
    // "AB " at width 3.
    char c = k < bytes.size() ? bytes[k] : ' ';
    if (c != prefix[k]) return false;
  }
  return true;
}

}  // namespace kovra
