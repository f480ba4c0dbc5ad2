#include "export/csv_row.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "base/byte_words.h"
#include "layout/column_layout.h"
#include "layout/column_value.h"

namespace tavorin {
namespace {

constexpr std::string_view kLineEnd = "\r\n";

constexpr bool IsQuoteStop(char c) { return c == ',' || c == '"' || c == '\r' || c == '\n'; }

bool NeedsQuotes(std::string_view text) {
  // Eight bytes at a time: the bytes that call for quotes are all below '-', and GBK's are above.
  static_assert(',' < '-' && '"' < '-' && '\r' < '-' && '\n' < '-');
  std::size_t i = 0;
  for (; text.size() - i >= 8; i += 8) {
    std::uint64_t low = BytesBelow(LoadWord(text.data() + i), '-');
    while (low != 0) {
      if (IsQuoteStop(text[i + static_cast<std::size_t>(FirstMarkedByte(low))])) return true;
      low &= low - 1;  // the marks above the lowest may be false, each byte is tested again
    }
  }
  for (; i < text.size(); ++i) {
    if (IsQuoteStop(text[i])) return true;
  }
  return false;
}

// The fixed words padded to kWordBytes, copied whole without a call; the bytes past a word are
// overwritten by what follows it.
constexpr std::size_t kWordBytes = 16;
// The most bytes of a number or a padded word, and its comma.
constexpr std::size_t kFixedColumnBytes = std::max(kMaxNumberBytes, kWordBytes) + 1;
struct PaddedWord {
  std::array<char, kWordBytes> bytes{};
  std::size_t size = 0;
};

// What the rows need at hand, made once: the padded words, and for each type its layout and the
// enumeration words of its columns.
struct RowTables {
  struct Type {
    const Layout* layout;
    std::span<const ValueWords::Set* const> sets;
  };
  const ValueWords& words = TheValueWords();
  std::vector<PaddedWord> padded;
  std::array<Type, kUserTagTypes> types{};

  RowTables() {
    for (const std::string_view word : words.words()) {
      PaddedWord p;
      p.size = word.size();
      std::memcpy(p.bytes.data(), word.data(), std::min(word.size(), kWordBytes));
      padded.push_back(p);
    }
    for (int t = 0; t < kUserTagTypes; ++t) {
      const Layout& layout = LayoutOf(static_cast<TagType>(t));
      types[t] = {&layout, words.ColumnSets(static_cast<TagType>(t))};
    }
  }
};

inline const RowTables& TheRowTables() {
  static const RowTables tables;
  return tables;
}

char* Put(char* out, std::string_view bytes) {
  std::memcpy(out, bytes.data(), bytes.size());
  return out + bytes.size();
}

// Writes prefix + text as a quoted column, each quote of the text doubled.
char* PutQuoted(std::string_view prefix, std::string_view text, char* out) {
  *out++ = '"';
  if (!prefix.empty()) out = Put(out, prefix);
  for (const char c : text) {
    if (c == '"') *out++ = '"';
    *out++ = c;
  }
  *out++ = '"';
  return out;
}

// Writes the columns that VisitValue gives at `output.out`, each with its comma. The fixed words
// and the numbers never need quotes. Where it writes is its own until Release gives it back.
class ColumnWriter {
 public:
  // Writes `columns` columns and the line end.
  ColumnWriter(CsvRowOutput& output, const RowTables& tables, std::size_t columns)
      : output_(output),
        words_(tables.padded.data()),
        out_(output.out),
        end_(output.end),
        fixed_room_(columns * kFixedColumnBytes + kLineEnd.size()) {
    Room(0);
  }

  void Text(std::string_view prefix, std::string_view text) {
    char* out = Room(2 * (prefix.size() + text.size()) + 3);  // doubled with its quotes at most
    if (NeedsQuotes(text)) {
      out = PutQuoted(prefix, text, out);
    } else {
      if (!prefix.empty()) out = Put(out, prefix);  // 分段线性: before its points
      out = Put(out, text);
    }
    Done(out);
  }
  // The text of a field, copied eight bytes at a time while its NUL is looked for: bytes below
  // '-' are the NUL and the quote stops, also a few others (the space, control characters). A
  // text that holds one of those before its NUL takes Text.
  [[gnu::always_inline]] void TextField(const TagRecord& record, Field f) {
    const char* text = reinterpret_cast<const char*>(record.data()) + f.offset;
    char* out = Room(2 * f.width + 3);
    std::size_t length = 0;
    for (;; length += 8) {
      std::uint64_t word = 0;
      if (f.width - length >= 8) {
        word = LoadWord(text + length);
        std::memcpy(out + length, text + length, 8);
      } else if (length < f.width) {
        // The last bytes of the field and zeros, which end the text where the field ends.
        for (std::size_t i = 0; length + i < f.width; ++i) {
          word |= std::uint64_t{static_cast<unsigned char>(text[length + i])} << (8 * i);
          out[length + i] = text[length + i];
        }
      } else {
        break;  // no NUL: the whole field
      }
      const std::uint64_t low = BytesBelow(word, '-');
      if (low != 0) {
        const int first = FirstMarkedByte(low);
        if (((word >> (8 * first)) & 0xFF) != 0) return Text({}, record.Text(f));
        length += static_cast<std::size_t>(first);
        break;
      }
    }
    Done(out + length);
  }
  void Word(std::uint32_t word) {
    const PaddedWord& padded = words_[word];
    if (padded.size > kWordBytes) {
      const std::string_view text = TheValueWords().words()[word];
      return Done(Put(Room(text.size() + 1), text));
    }
    std::memcpy(out_, padded.bytes.data(), kWordBytes);
    Done(out_ + padded.size);
  }
  [[gnu::always_inline]] void Integer(std::int32_t integer) { Done(PutInteger(integer, out_)); }
  [[gnu::always_inline]] void Flag(std::int32_t flag) { Integer(flag); }
  [[gnu::always_inline]] void Real(float real) { Done(PutFixed(real, out_)); }
  [[gnu::always_inline]] void WholeNumber(float real) { Done(PutWholeNumber(real, out_)); }
  void End() { out_ = Put(out_, kLineEnd); }

  // Gives the output back, up to what was written.
  void Release() { output_.out = out_; }

 private:
  // Room for `size` bytes besides the room that the row keeps for its columns of fixed size.
  char* Room(std::size_t size) {
    if (static_cast<std::size_t>(end_ - out_) < size + fixed_room_) {
      output_.out = out_;
      output_.MakeRoom(size + fixed_room_);
      out_ = output_.out;
      end_ = output_.end;
    }
    return out_;
  }
  void Done(char* out) {
    *out++ = ',';
    out_ = out;
  }

  CsvRowOutput& output_;
  const PaddedWord* words_;
  char* out_;
  char* end_;
  // The room kept for every column written as a number or a padded word, and the line end: the
  // most bytes that the rest of the row can take without its texts.
  std::size_t fixed_room_;
};

// A std::string as the place of a row: grown as the row needs, cut to the row when done.
class StringOutput final : public CsvRowOutput {
 public:
  explicit StringOutput(std::string& line) : line_(line) { out = end = line.data() + line.size(); }
  ~StringOutput() { line_.resize(static_cast<std::size_t>(out - line_.data())); }

  void MakeRoom(std::size_t size) override {
    const auto used = static_cast<std::size_t>(out - line_.data());
    line_.resize(std::max(used + size, 2 * line_.size()));
    out = line_.data() + used;
    end = line_.data() + line_.size();
  }

 private:
  std::string& line_;
};

}  // namespace

void AppendCsvColumn(const Column& column, const Layout& layout, const TagRecord& record,
                     std::string& out) {
  StringOutput output(out);
  const RowTables& tables = TheRowTables();
  ColumnWriter writer(output, tables, 1);
  VisitValue(tables.words, column, nullptr, layout, record, writer);
  writer.Release();
  --output.out;  // the comma
}

void PutCsvTagRow(const TagRecord& record, CsvRowOutput& output) {
  const RowTables& tables = TheRowTables();
  const RowTables::Type type = tables.types[static_cast<std::size_t>(record.Int(field::kType))];
  const Layout& layout = *type.layout;
  const std::span<const Column> columns = layout.columns;
  ColumnWriter writer(output, tables, columns.size());
  for (std::size_t i = 0; i < columns.size(); ++i) {
    VisitValue(tables.words, columns[i], type.sets[i], layout, record, writer);
  }
  writer.End();
  writer.Release();
}

std::string_view CsvHeaderText(TagType type) {
  static const std::array<std::string, kUserTagTypes> rows = [] {
    std::array<std::string, kUserTagTypes> made;
    for (int t = 0; t < kUserTagTypes; ++t) {
      for (const Column& column : LayoutOf(static_cast<TagType>(t)).columns) {
        made[t] += column.header;
        made[t] += ',';
      }
      made[t] += kLineEnd;
    }
    return made;
  }();
  return rows[static_cast<std::size_t>(type)];
}

void CsvHeaderRow(TagType type, std::string& line) { line.assign(CsvHeaderText(type)); }

void CsvTagRow(const TagRecord& record, std::string& line) {
  line.clear();
  AppendCsvTagRow(record, line);
}

void AppendCsvTagRow(const TagRecord& record, std::string& line) {
  StringOutput output(line);
  PutCsvTagRow(record, output);
}

}  // namespace tavorin
