// The reader of TAGNAME.CSV: rows and their fields as spreadsheets write them.
//
// Fields (RFC 4180 as spreadsheets save it):
// - Fields are separated by commas. A field that begins with a double quote is a quoted field:
//   its text runs to the closing quote, "" inside it stands for one quote, and commas and line
//   ends (CR, LF, CR LF) inside it are part of the text. Bytes between the closing quote and the
//   next separator are appended as they are.
// - A double quote inside a field that does not begin with one is an ordinary byte.
// - Outside quotes a row ends at CR LF or at a lone LF; a lone CR is an ordinary byte. The end of
//   the file ends the last row, also inside an unclosed quoted field. NUL is an ordinary byte.
// - Line numbers count physical lines: every LF, also one inside a quoted field, begins a line.
//
// Limits: a row of more than kMaxRowBytes bytes in the file (its line end excluded) is reported as
// too long and its fields are dropped; the reader skips it up to its real end, quotes respected,
// and reads the next row normally. Memory stays bounded whatever the file holds: one read buffer,
// its marks, and the fields of one row.
//
// Speed: a row that ends with LF within the buffer is cut in one pass over it: the commas, quotes
// and LFs of the buffer are marked as bits once after each read (base/field_marks.h), the unquoted
// fields are cut at the marked commas, the quoted ones by the marks too, and the fields that need
// no unquoting are handed out as views into the buffer. The row that the buffer's end cuts is read
// again after a refill, which moves the unread bytes to the buffer's front and reads on, so that a
// whole row of the longest kind fits. A row that this does not end (too long, a lone CR behind a
// quoted field, the file's last line without a line end) is read again byte run by byte run from
// its start.
//
// A file that begins with the UTF-8 byte-order mark is read as UTF-8: the mark is skipped and the
// fields are converted to GBK. The separators, quotes and line ends are the same bytes in both
// encodings and never the trail byte of a GBK character, so the rows are cut alike. So is a file
// without the mark whose first piece (kBufferBytes) is valid UTF-8 and holds a byte outside
// ASCII: GBK text is valid UTF-8 only by rare chance (never the type texts of the tag rows, one
// of which a first piece holds), and the reading tells it (utf8_without_mark). Bytes further on
// that are not UTF-8 are replaced by '?' and counted as replaced characters of their row.
#ifndef TAVORIN_IMPORT_CSV_READER_H_
#define TAVORIN_IMPORT_CSV_READER_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/file_services.h"
#include "base/text_row.h"
#include "import/row_source.h"

namespace tavorin {

// The longest row the reader takes, in bytes of the file, its line end excluded. Every row that
// the export can write is far shorter (about 2.5 KB at most).
inline constexpr std::size_t kMaxRowBytes = 16384;

// Reads TAGNAME.CSV sequentially from offset 0 to its end through one fixed buffer.
class CsvReader final : public RowSource {
 public:
  // The size of the read buffer: the file is read in pieces of this size.
  static constexpr std::size_t kBufferBytes = 64 * 1024;

  // Positions `file` at its start and reads its first piece to look for the byte-order mark.
  // Throws FileError from the file. The file must outlive the reader; nothing else may move its
  // position while the reader is in use.
  explicit CsvReader(File& file);

  // Reads the next row into `row`; false at the end of the file (an empty file has no row at
  // all; a file whose last line ends with a line end has no extra empty row after it). Throws
  // FileError from the file.
  bool Next(TextRow& row) override;

  // True when the file is read as UTF-8: it began with the byte-order mark EF BB BF, or it is
  // valid UTF-8 with bytes outside ASCII.
  bool utf8() const { return utf8_; }
  bool utf8_without_mark() const override { return guessed_; }
  std::string_view encoding() const override { return utf8_ ? "UTF-8" : "GBK"; }

 private:
  // Makes at least one unread byte available; false at the end of the file.
  bool Fill();
  // When fewer unread bytes are left than a row of kMaxRowBytes and its line end, moves them to
  // the buffer's front and reads on until the buffer is full or the file ends (true); else
  // leaves the reader as it was (false).
  bool Refill();
  // Reads the next row, which begins at pos_, in one pass when it ends with a line end within
  // the buffer and is not too long (true); else leaves the reader as it was (false).
  bool NextInBuffer(TextRow& row);
  // For NextInBuffer: the quoted field that begins at `field`, added to the row. Its stop is null
  // when the row is left to the byte-run reading.
  struct Quoted {
    const char* stop = nullptr;
    std::int64_t lines = 0;
    bool has_text = false;
  };
  // Apart from the common path, which keeps its registers (the quoted fields are few).
  [[gnu::noinline]] Quoted QuotedFieldInBuffer(TextRow& row, const char* field);
  // For QuotedFieldInBuffer: the first quote at or behind `from` in the buffer, found by the
  // marks, the LFs before it added to `lines`; null when the buffer holds none.
  const char* QuoteInBuffer(const char* from, std::int64_t& lines) const;
  // Reads the next row, which begins at pos_, byte run by byte run: every row of a UTF-8 file,
  // and those that NextInBuffer leaves. Apart from the common path, which stays small.
  [[gnu::noinline]] bool NextInByteRuns(TextRow& row);
  // True when the first piece, read, is valid UTF-8 and holds a byte outside ASCII.
  bool IsUtf8WithoutMark() const;
  // Adds bytes of the row's content, and their text to the current field unless the row is
  // already too long.
  void AddText(const char* bytes, std::size_t size);
  // Counts bytes of the row's content that are not text (quotes, separators).
  void AddFrame(std::size_t size);
  void EndField();

  File& file_;
  std::vector<char> buffer_;  // kBufferBytes
  // The commas, and the quotes, CR and LF, of the bytes read (base/field_marks.h), marked when
  // the one-pass reading first needs them after a read.
  std::vector<std::uint64_t> commas_;
  std::vector<std::uint64_t> stops_;
  bool marked_ = false;
  std::size_t pos_ = 0;
  std::size_t end_ = 0;
  bool at_end_ = false;
  bool utf8_ = false;
  bool guessed_ = false;  // read as UTF-8 without the mark
  std::int64_t line_ = 1;

  // The row being read byte run by byte run: its content bytes so far, and its fields, gathered in
  // raw_ / raw_ends_ and handed to the row (in UTF-8 mode converted) at its end.
  std::size_t row_bytes_ = 0;
  bool too_long_ = false;
  bool has_text_ = false;
  std::string raw_;
  std::vector<std::size_t> raw_ends_;
};

}  // namespace tavorin

#endif  // TAVORIN_IMPORT_CSV_READER_H_
