#pragma once
// The reader of ip.dbf's format: a dBase-III-style table whose 32-byte header and 32-byte
// field descriptors are scrambled with a one-byte key; its records are plain, texts GBK and
// blank-padded.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kovra {

// The key of every ip.dbf: the header is XORed with it, descriptor i (from 1) with the
// running key kDbfTableKey + 1 + 2 + ... + i (modulo 256).
inline constexpr std::uint8_t kDbfTableKey = 0x6B;
// At least one of the two stored (scrambled) bytes at kDbfSignatureOffset holds this.
inline constexpr std::uint8_t kDbfSignature = 0x1D;
inline constexpr int kDbfSignatureOffset = 62;
inline constexpr int kDbfHeaderSize = 32;
inline constexpr int kDbfDescriptorSize = 32;
inline constexpr int kDbfMaxFields = 255;

// Results of the table reader. The negative codes are the ones the IP query and the
// loader report; -10 and below are refusals of a header that does not fit its file.
enum DbfResult : int {
  kDbfOk = 0,
  kDbfCannotOpen = -1,      // empty path, a path beginning with four blanks, or no such file
  kDbfNoRecord = -5,        // Goto: the table has no records, or the number is outside them
  kDbfNoSignature = -7,     // neither signature byte is 0x1D
  kDbfNoField = -8,         // field number outside 1..field count
  kDbfBadHeader = -10,      // header or record length impossible for the file
  kDbfTooManyFields = -11,  // more than 255 field descriptors
  kDbfReadFailed = -12,     // a record could not be read (the file shrank while open)
};

// XORs the scrambled part of a table in place: bytes [0, 32) with the key, then each
// 32-byte descriptor with its running key. Scrambling and unscrambling are the same.
void DbfScramble(unsigned char* bytes, std::size_t size, std::uint8_t key = kDbfTableKey);
// The running key of descriptor i (from 1).
std::uint8_t DbfDescriptorKey(int i, std::uint8_t key = kDbfTableKey);

struct DbfFieldDesc {
  std::string name;   // up to 10 characters
  char type = 'C';
  int length = 0;     // bytes in the record (cut when the descriptor overran the record)
  int decimals = 0;
  int offset = 0;     // of the field in the record; field 1 starts at 1 after the deletion flag
};

// One open table, read-only. Each open has its own handle and buffers.
class DbfTable {
 public:
  ~DbfTable();
  DbfTable(const DbfTable&) = delete;
  DbfTable& operator=(const DbfTable&) = delete;

  const std::string& Path() const { return path_; }
  int Year() const { return year_; }  // 1900 + the stored byte
  int Month() const { return month_; }
  int Day() const { return day_; }
  // Records that can be read: the header's count, cut to the whole records in the file.
  int RecCount() const { return recCount_; }
  int HeaderLength() const { return headerLength_; }
  int RecordLength() const { return recordLength_; }
  int FieldCount() const { return static_cast<int>(fields_.size()); }
  // Field i, 1..FieldCount().
  const DbfFieldDesc& Field(int i) const { return fields_.at(static_cast<std::size_t>(i - 1)); }

  // Makes record n (1..RecCount()) current -> kDbfOk, kDbfNoRecord or kDbfReadFailed.
  int Goto(int n);
  int CurrentRecord() const { return current_; }
  // The stored bytes of the current record, deletion flag first.
  std::string_view RecordBytes() const { return record_; }
  // The stored bytes of field i of the current record (blank-padded) -> kDbfOk or kDbfNoField.
  int GetField(int i, std::string_view* bytes) const;
  // Field i trimmed of blanks and control characters and converted from GBK; "" for a bad i.
  std::string FieldText(int i) const;
  // Field i read into a blank-filled buffer of `width` bytes starts with the GBK bytes of
  // the prefix (so a prefix longer than width never matches). Case is significant.
  bool FieldBeginsWith(int i, std::string_view prefixUtf8, std::size_t width) const;

  // Appends the stored bytes of every record, in file order, with one read. False when the
  // read stopped short: the whole records read so far are kept.
  bool ReadAll(std::string& records);

  // What the reader worked around: a record count beyond the file, fields beyond the record.
  const std::vector<std::string>& Warnings() const { return warnings_; }

 private:
  friend std::unique_ptr<DbfTable> DbfOpen(const std::string& path, int* error);
  DbfTable() = default;
  int ReadHeader();

  std::string path_;
  std::FILE* file_ = nullptr;
  long long fileSize_ = 0;
  int year_ = 0, month_ = 0, day_ = 0;
  int recCount_ = 0;
  int headerLength_ = 0;
  int recordLength_ = 0;
  std::vector<DbfFieldDesc> fields_;
  std::string record_;         // the current record, recordLength_ bytes
  int current_ = 0;
  std::vector<char> block_;    // records read ahead: blockFirst_ .. blockFirst_ + blockCount_ - 1
  int blockFirst_ = 0;
  int blockCount_ = 0;
  std::vector<std::string> warnings_;
};

// Opens a table for reading and reads its first record. Null on failure, with *error set
// to kDbfCannotOpen, kDbfNoSignature, kDbfBadHeader or kDbfTooManyFields.
std::unique_ptr<DbfTable> DbfOpen(const std::string& path, int* error = nullptr);

// A stored text field: trimmed of blanks and control characters, read as GBK unless ASCII.
std::string GbkFieldToUtf8(std::string_view bytes);

}  // namespace kovra
