#include "import/csv_reader.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "base/byte_words.h"
#include "base/field_marks.h"
#include "base/gbk.h"

namespace tavorin {
namespace {

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";

enum class State {
  kFieldStart,  // nothing of the field read yet
  kUnquoted,    // in a field that did not begin with a quote, or after a quoted field's close
  kQuoted,      // inside the quotes of a quoted field
  kQuoteSeen,   // a quote inside a quoted field: the close, or the first half of ""
};

// A check of UTF-8 fed piece by piece: well-formed sequences only (no overlong forms, no
// surrogates, nothing above U+10FFFF).
class Utf8Check {
 public:
  // False at the first byte that no valid UTF-8 has there.
  bool Take(std::string_view bytes) {
    for (const char ch : bytes) {
      const auto c = static_cast<unsigned char>(ch);
      if (pending_ > 0) {
        if (c < low_ || c > high_) return false;
        low_ = 0x80;
        high_ = 0xBF;
        --pending_;
        continue;
      }
      if (c < 0x80) continue;
      non_ascii_ = true;
      if (c >= 0xC2 && c <= 0xDF) {
        pending_ = 1;
      } else if (c >= 0xE0 && c <= 0xEF) {
        pending_ = 2;
        if (c == 0xE0) low_ = 0xA0;
        if (c == 0xED) high_ = 0x9F;
      } else if (c >= 0xF0 && c <= 0xF4) {
        pending_ = 3;
        if (c == 0xF0) low_ = 0x90;
        if (c == 0xF4) high_ = 0x8F;
      } else {
        return false;
      }
    }
    return true;
  }
  // True at the end of valid UTF-8 that holds a byte outside ASCII.
  bool Finish() const { return pending_ == 0 && non_ascii_; }

  // The bytes at the end of `bytes` that begin a sequence which would go on behind it (up to 3).
  static std::size_t IncompleteTail(std::string_view bytes) {
    for (std::size_t back = 1; back <= 3 && back <= bytes.size(); ++back) {
      const auto c = static_cast<unsigned char>(bytes[bytes.size() - back]);
      if (c < 0x80) return 0;
      if (c >= 0xC0) {
        const std::size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
        return length > back ? back : 0;
      }
    }
    return 0;
  }

 private:
  int pending_ = 0;  // continuation bytes still expected
  unsigned char low_ = 0x80;
  unsigned char high_ = 0xBF;
  bool non_ascii_ = false;
};

// The bytes that end a run of an unquoted field's text.
constexpr bool IsUnquotedStop(char c) { return c == ',' || c == '\n' || c == '\r'; }

// The first unquoted stop in [from, limit), or limit: eight bytes at a time, passing over words
// without a byte below ',' (the stops are the only such bytes in most texts; GBK's are all above).
const char* FindUnquotedStop(const char* from, const char* limit) {
  static_assert(',' > '\n' && ',' > '\r');
  while (limit - from >= 8) {
    const std::uint64_t low = BytesBelow(LoadWord(from), ',' + 1);
    if (low == 0) {
      from += 8;
      continue;
    }
    from += FirstMarkedByte(low);
    if (IsUnquotedStop(*from)) return from;
    ++from;
  }
  while (from < limit && !IsUnquotedStop(*from)) ++from;
  return from;
}

}  // namespace

CsvReader::CsvReader(File& file)
    : file_(file),
      buffer_(kBufferBytes),
      commas_(kBufferBytes / kMarkedBytes),
      stops_(kBufferBytes / kMarkedBytes) {
  file_.Seek(0);
  // A short read means the end of the file, but a few more tries cost nothing here.
  while (end_ < kUtf8Mark.size() && !at_end_) {
    const std::size_t n = file_.Read(buffer_.data() + end_, kBufferBytes - end_);
    if (n == 0) at_end_ = true;
    end_ += n;
  }
  if (std::string_view(buffer_.data(), end_).substr(0, kUtf8Mark.size()) == kUtf8Mark) {
    utf8_ = true;
    pos_ = kUtf8Mark.size();
  } else if (IsUtf8WithoutMark()) {
    utf8_ = true;
    guessed_ = true;
  }
}

bool CsvReader::Refill() {
  if (at_end_ || end_ - pos_ >= kMaxRowBytes + 2) return false;
  std::memmove(buffer_.data(), buffer_.data() + pos_, end_ - pos_);
  end_ -= pos_;
  pos_ = 0;
  marked_ = false;
  while (end_ < kBufferBytes) {
    const std::size_t n = file_.Read(buffer_.data() + end_, kBufferBytes - end_);
    if (n == 0) {
      at_end_ = true;
      break;
    }
    end_ += n;
  }
  return true;
}

const char* CsvReader::QuoteInBuffer(const char* from, std::int64_t& lines) const {
  // Inside quotes the marked stops are the closing quotes and LFs only, so the LFs before the
  // quote are counted by the way.
  const char* const base = buffer_.data();
  const std::size_t words = (end_ + kMarkedBytes - 1) / kMarkedBytes;
  const auto at = static_cast<std::size_t>(from - base);
  std::size_t word = at / kMarkedBytes;
  if (word == words) return nullptr;
  std::uint64_t stops = stops_[word] & ~std::uint64_t{0} << (at % kMarkedBytes);
  for (;;) {
    for (; stops != 0; stops &= stops - 1) {
      const char* const stop = base + word * kMarkedBytes + std::countr_zero(stops);
      if (*stop == '"') return stop;
      ++lines;
    }
    if (++word == words) return nullptr;
    stops = stops_[word];
  }
}

CsvReader::Quoted CsvReader::QuotedFieldInBuffer(TextRow& row, const char* field) {
  const char* const base = buffer_.data();
  const char* const limit = base + end_;
  Quoted quoted;
  const char* from = field + 1;
  const char* close = QuoteInBuffer(from, quoted.lines);
  if (close == nullptr) return {};
  if (close + 1 < limit && close[1] != '"' && IsUnquotedStop(close[1])) {
    // The common quoted field: its text as it stands.
    quoted.has_text = close > from;
    row.AddView(base, from, static_cast<std::size_t>(close - from));
    quoted.stop = close + 1;
    return quoted;
  }
  // "" within, or bytes after the close: the text is gathered in the row.
  const std::size_t begin = row.text_.size();
  for (;;) {
    row.text_.append(from, static_cast<std::size_t>(close - from));
    if (close + 1 >= limit) return {};
    if (close[1] != '"') break;
    row.text_ += '"';
    from = close + 2;
    close = QuoteInBuffer(from, quoted.lines);
    if (close == nullptr) return {};
  }
  const char* const stop = FindUnquotedStop(close + 1, limit);
  if (stop == limit) return {};
  row.text_.append(close + 1, static_cast<std::size_t>(stop - (close + 1)));
  quoted.has_text = row.text_.size() > begin;
  row.AddHeld(begin);
  quoted.stop = stop;
  return quoted;
}

bool CsvReader::NextInBuffer(TextRow& row) {
  if (!marked_) {
    MarkFieldBytes(buffer_.data(), end_, commas_.data(), stops_.data());
    marked_ = true;
  }
  using Span = TextRow::Span;
  constexpr std::uint32_t kInView = TextRow::kInView;
  const char* const base = buffer_.data();
  const std::size_t words = (end_ + kMarkedBytes - 1) / kMarkedBytes;
  const std::size_t start = pos_;
  row.view_ = base;
  std::int64_t lines = 0;
  // Whether a field holds text: for the quoted ones as they are read; for the unquoted ones at the
  // end, from the row's bytes that are neither a comma nor in a quoted field.
  bool has_text = false;
  std::size_t quoted_bytes = 0;
  // The row ends with the line end at `stop`: LF, or CR LF (a lone CR behind a quoted field is
  // left to the byte-run reading).
  const auto end_row = [&](std::size_t stop) {
    std::size_t line_end = 1;
    if (base[stop] == '\r') {
      if (stop + 1 == end_ || base[stop + 1] != '\n') return false;
      line_end = 2;
    }
    if (stop - start > kMaxRowBytes) return false;
    pos_ = stop + line_end;
    row.line_number_ = line_;
    line_ += lines + 1;
    const std::size_t commas = row.count_ - 1;
    row.has_text_ = has_text || stop - start > commas + quoted_bytes;
    return true;
  };

  // The field being read begins at `begin`; `commas` and `stops` are the marks of the word `word`
  // not looked at yet. The offsets carry the mark of a view, as the row's spans do (the buffer is
  // far below 2 GiB).
  std::uint32_t begin = 0;
  std::size_t word = 0;
  std::uint64_t commas = 0;
  std::uint64_t stops = 0;
  const auto field_from = [&](std::size_t at) {
    begin = static_cast<std::uint32_t>(at) | kInView;
    word = at / kMarkedBytes;
    if (word == words) return false;
    const std::uint64_t from_at = ~std::uint64_t{0} << (at % kMarkedBytes);
    commas = commas_[word] & from_at;
    stops = stops_[word] & from_at;
    return true;
  };
  if (!field_from(start)) return false;
  // The unquoted fields are cut at the commas straight into the row's spans; the quoted ones go
  // through the row.
  Span* out = row.fields_.data();
  Span* room = out + row.fields_.size();
  for (;;) {
    // Room for a field at every byte of the word, so that none is looked for as they are cut.
    if (static_cast<std::size_t>(room - out) < kMarkedBytes) {
      row.count_ = static_cast<std::size_t>(out - row.fields_.data());
      row.MakeRoom(kMarkedBytes);
      out = row.fields_.data() + row.count_;
      room = row.fields_.data() + row.fields_.size();
    }
    const std::uint32_t word_at = static_cast<std::uint32_t>(word * kMarkedBytes) | kInView;
    const auto cut = [&](std::uint64_t ends) {
      for (; ends != 0; ends &= ends - 1) {
        const std::uint32_t comma = word_at + static_cast<std::uint32_t>(std::countr_zero(ends));
        *out++ = {begin, comma};
        begin = comma + 1;
      }
    };
    // The word's stops in turn, the commas before each ending their fields first: LF ends the
    // row, a quote that begins a field is a quoted field, one inside a field an ordinary byte.
    bool moved = false;
    while (stops != 0) {
      const auto bit = static_cast<unsigned>(std::countr_zero(stops));
      const std::uint64_t before = (std::uint64_t{1} << bit) - 1;
      cut(commas & before);
      commas &= ~before;
      stops &= stops - 1;
      std::size_t stop = word * kMarkedBytes + bit;
      if (base[stop] == '\n') {
        // The last field ends at LF, or at the CR before it, which then begins the line end.
        if ((stop | kInView) > begin && base[stop - 1] == '\r') --stop;
        *out++ = {begin, static_cast<std::uint32_t>(stop) | kInView};
        row.count_ = static_cast<std::size_t>(out - row.fields_.data());
        return end_row(stop);
      }
      if ((stop | kInView) != begin) continue;
      row.count_ = static_cast<std::size_t>(out - row.fields_.data());
      const Quoted quoted = QuotedFieldInBuffer(row, base + stop);
      if (quoted.stop == nullptr) return false;
      lines += quoted.lines;
      has_text |= quoted.has_text;
      quoted_bytes += static_cast<std::size_t>(quoted.stop - (base + stop));
      stop = static_cast<std::size_t>(quoted.stop - base);
      if (base[stop] != ',') return end_row(stop);
      if (!field_from(stop + 1)) return false;
      out = row.fields_.data() + row.count_;
      room = row.fields_.data() + row.fields_.size();
      moved = true;
      break;
    }
    if (moved) continue;
    cut(commas);
    if (++word == words) return false;
    commas = commas_[word];
    stops = stops_[word];
  }
}

bool CsvReader::IsUtf8WithoutMark() const {
  // The first piece decides: a GBK file fails at its first Chinese character, which is in its
  // first tag row, and the file is read once. A sequence that the end of a full piece cuts is
  // taken as valid.
  Utf8Check check;
  const std::string_view piece(buffer_.data(), end_);
  const bool full = end_ == kBufferBytes;
  const std::size_t cut = full ? Utf8Check::IncompleteTail(piece) : 0;
  return check.Take(piece.substr(0, piece.size() - cut)) && check.Finish();
}

bool CsvReader::Fill() {
  if (pos_ < end_) return true;
  if (at_end_) return false;
  pos_ = 0;
  marked_ = false;
  end_ = file_.Read(buffer_.data(), kBufferBytes);
  if (end_ == 0) at_end_ = true;
  return end_ != 0;
}

void CsvReader::AddText(const char* bytes, std::size_t size) {
  if (size == 0) return;
  has_text_ = true;
  AddFrame(size);
  if (!too_long_) raw_.append(bytes, size);
}

void CsvReader::AddFrame(std::size_t size) {
  row_bytes_ += size;
  if (!too_long_ && row_bytes_ > kMaxRowBytes) {
    // Drop what was gathered; the rest of the row is only scanned for its end.
    too_long_ = true;
    raw_.clear();
    raw_ends_.clear();
  }
}

void CsvReader::EndField() {
  if (!too_long_) raw_ends_.push_back(raw_.size());
}

bool CsvReader::Next(TextRow& row) {
  row.Clear();
  if (!utf8_) {
    // Most rows lie whole in the buffer; the one that its end cuts is read again once the buffer
    // has been refilled behind it.
    if (NextInBuffer(row)) return true;
    row.Clear();
    if (Refill()) {
      if (NextInBuffer(row)) return true;
      row.Clear();
    }
  }
  return NextInByteRuns(row);
}

bool CsvReader::NextInByteRuns(TextRow& row) {
  if (!Fill()) return false;
  row.line_number_ = line_;
  row_bytes_ = 0;
  too_long_ = false;
  has_text_ = false;
  raw_.clear();
  raw_ends_.clear();

  State state = State::kFieldStart;
  // A CR outside quotes: the first half of a line end if an LF follows, else an ordinary byte.
  bool pending_cr = false;
  for (;;) {
    if (!Fill()) {
      if (pending_cr) AddText("\r", 1);
      EndField();
      break;
    }
    const char c = buffer_[pos_];
    const char* const from = buffer_.data() + pos_;
    const char* const limit = buffer_.data() + end_;
    if (pending_cr) {
      pending_cr = false;
      if (c == '\n') {
        ++pos_;
        ++line_;
        EndField();
        break;
      }
      AddText("\r", 1);
      state = State::kUnquoted;
    }
    if (state == State::kFieldStart) {
      if (c == '"') {
        ++pos_;
        AddFrame(1);
        state = State::kQuoted;
        continue;
      }
      state = State::kUnquoted;
    }
    if (state == State::kQuoteSeen) {
      if (c == '"') {
        ++pos_;
        AddText("\"", 1);
        state = State::kQuoted;
        continue;
      }
      state = State::kUnquoted;
    }
    if (state == State::kQuoted) {
      const char* const to = std::find(from, limit, '"');
      line_ += std::count(from, to, '\n');
      AddText(from, static_cast<std::size_t>(to - from));
      pos_ += static_cast<std::size_t>(to - from);
      if (pos_ < end_) {
        ++pos_;
        AddFrame(1);
        state = State::kQuoteSeen;
      }
      continue;
    }
    // kUnquoted: the text up to the next separator or line end, then that byte, in one step.
    const char* to = from;
    while (to < limit && !IsUnquotedStop(*to)) ++to;
    AddText(from, static_cast<std::size_t>(to - from));
    pos_ += static_cast<std::size_t>(to - from);
    if (to == limit) continue;  // the buffer ends first
    ++pos_;
    if (*to == ',') {
      AddFrame(1);
      EndField();
      state = State::kFieldStart;
    } else if (*to == '\n') {
      ++line_;
      EndField();
      break;
    } else {
      pending_cr = true;
    }
  }

  row.too_long_ = too_long_;
  std::size_t begin = 0;
  for (const std::size_t end : raw_ends_) {
    const std::string_view field = std::string_view(raw_).substr(begin, end - begin);
    const std::size_t held = row.text_.size();
    if (utf8_) {
      AppendUtf8AsGbk(field, row.text_, row.replaced_);
    } else {
      row.text_ += field;
    }
    row.AddHeld(held);
    begin = end;
  }
  row.has_text_ = has_text_;
  return true;
}

}  // namespace tavorin
