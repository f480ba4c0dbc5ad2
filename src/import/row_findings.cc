/*
 * Turns what was found wrong in the rows of an import into report lines that name the rows they
 * hold for. FallbackFindings queues a row's cells with Take, and Report words each one with the
 * value the record holds, written into a text that RowFindings::Add hands out. EndRow then closes
 * the row and joins equal texts of successive rows into one run, which is listed once it stops. So
 * Report has to come before EndRow of the same row, and Flush after the last row, or the runs
 * still open are never listed.
 */
#include "import/row_findings.h"

#include <algorithm>
#include <charconv>
#include <iterator>

#include "base/gbk.h"
#include "base/message.h"
#include "tagdb/value_codes.h"

namespace tavorin {
namespace {

// The most bytes of a text that a finding shows; a longer one is cut, and "…" follows.
constexpr std::size_t kShownBytes = 64;

}  // namespace

// Cuts before the line ends are escaped, so the limit counts bytes of the source and no "\n"
// escape is split; 64 bytes with one line end among them show as 65.
std::string Shown(std::string_view text) {
  const std::string_view cut = GbkCutToBytes(text, kShownBytes);
  std::string out;
  AppendShown(cut, out);
  if (cut.size() < text.size()) out += "…"_gbk;
  return out;
}

namespace {

// A text folded for a comparison that passes over blanks, letter case and full-width characters:
// blanks (also the full-width one) dropped, full-width ASCII characters as ASCII, in `cased` as
// they are and in `folded` with letters in lower case.
struct Folded {
  std::string cased;
  std::string folded;
  // Both flags keep what the two strings no longer tell: that a blank was dropped, or that a
  // character was full-width. A full-width blank sets only `blanks`.
  bool blanks = false;
  bool full_width = false;
};

Folded Fold(std::string_view text) {
  Folded f;
  const auto add = [&f](char c) {
    f.cased += c;
    f.folded += c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  };
  for (std::size_t pos = 0; pos < text.size();) {
    const std::size_t length = GbkCharLength(text, pos);
    const auto lead = static_cast<unsigned char>(text[pos]);
    if (length == 2) {
      const auto trail = static_cast<unsigned char>(text[pos + 1]);
      if (lead == 0xA1 && trail == 0xA1) {
        f.blanks = true;
      } else if (lead == 0xA3 && trail >= 0xA1 && trail <= 0xFE) {
        f.full_width = true;
        // The trail bytes 0xA1 to 0xFE become 0x21 to 0x7E: 0xA3 0xC1 gives 0x41, "A" in `cased`
        // and "a" in `folded`.
        add(static_cast<char>(trail - 0x80));
      } else {
        // Copied around `add`, because the trail byte of a GBK character can lie between 'A' and
        // 'Z', and lowering it would make another character.
        f.cased.append(text.substr(pos, 2));
        f.folded.append(text.substr(pos, 2));
      }
    } else if (text[pos] == ' ' || text[pos] == '\t') {
      f.blanks = true;
    } else {
      for (std::size_t i = 0; i < length; ++i) add(text[pos + i]);
    }
    pos += length;
  }
  return f;
}

// How `found` differs from `word` when it differs only by blanks, letter case or full-width
// characters ("空格、大小写"); empty when it differs otherwise.
std::string Difference(const Folded& found, std::string_view word) {
  const Folded w = Fold(word);
  // A word that itself has blanks or full-width characters gives no answer, since the flags of
  // `found` would then not show what differs. For the word "Yes", " yes" folds to the same "yes"
  // and yields "空格、大小写"; an exact match yields an empty text as well.
  if (found.folded != w.folded || w.blanks || w.full_width) return {};
  std::string out;
  const auto add = [&out](std::string_view what) {
    if (!out.empty()) out += "、"_gbk;
    out += what;
  };
  if (found.blanks) add("空格"_gbk);
  if (found.cased != w.cased) add("大小写"_gbk);
  if (found.full_width) add("全角字符"_gbk);
  return out;
}

// The characters of a text, each as its bytes.
std::vector<std::string_view> Characters(std::string_view text) {
  std::vector<std::string_view> chars;
  for (std::size_t pos = 0; pos < text.size();) {
    const std::size_t length = GbkCharLength(text, pos);
    chars.push_back(text.substr(pos, length));
    pos += length;
  }
  return chars;
}

// True when one character added, dropped or replaced makes `a` into `b`.
bool OneCharacterApart(std::string_view a, std::string_view b) {
  const std::vector<std::string_view> x = Characters(a);
  const std::vector<std::string_view> y = Characters(b);
  const std::vector<std::string_view>& longer = x.size() >= y.size() ? x : y;
  const std::vector<std::string_view>& shorter = x.size() >= y.size() ? y : x;
  if (longer.size() - shorter.size() > 1) return false;
  std::size_t head = 0;
  while (head < shorter.size() && shorter[head] == longer[head]) ++head;
  std::size_t tail = 0;
  // The tail stops where the head ends, so that no character of the shorter text counts twice:
  // "aa" and "a" give head 1 and tail 0.
  while (tail < shorter.size() - head &&
         shorter[shorter.size() - 1 - tail] == longer[longer.size() - 1 - tail]) {
    ++tail;
  }
  return head + tail + 1 >= longer.size() && head + tail < longer.size();
}

// The words of an enumeration: its listed texts, then its other text.
std::vector<std::string_view> WordsOf(const Enumeration& e) {
  std::vector<std::string_view> words;
  for (const CodeText& c : e.codes) words.push_back(c.text);
  words.push_back(e.other_text);
  return words;
}

}  // namespace

std::string RowsPlace(std::string_view sheet, std::int64_t first, std::int64_t last) {
  std::string place;
  AppendRowsPlace(sheet, first, last, place);
  return place;
}

// Appends without clearing `out`. Rows 12 to 15 give "第12–15行", a single row "第12行", and an empty
// `sheet` leaves out the sheet part.
void AppendRowsPlace(std::string_view sheet, std::int64_t first, std::int64_t last,
                     std::string& out) {
  // Line numbers are written without a thousands separator (第1022行), as counts are not.
  const auto append_number = [&out](std::int64_t n) {
    char digits[24];
    // to_chars writes no NUL, so the length comes from its end pointer; an int64 takes at most 20
    // characters.
    const char* const end = std::to_chars(std::begin(digits), std::end(digits), n).ptr;
    out.append(digits, static_cast<std::size_t>(end - digits));
  };
  if (!sheet.empty()) {
    out += "工作表“"_gbk;
    out += sheet;
    out += "”"_gbk;
  }
  out += "第"_gbk;
  append_number(first);
  if (first != last) {
    out += "–"_gbk;
    append_number(last);
  }
  out += "行"_gbk;
}

// Hands out a cleared slot of `row_`. EndRow resets only the count, so the strings are used again
// for later rows.
std::string& RowFindings::Add() {
  if (row_count_ == row_.size()) row_.emplace_back();
  std::string& text = row_[row_count_++];
  text.clear();
  return text;
}

void RowFindings::EndRow(std::string_view sheet, std::int64_t line) {
  if (row_count_ == 0 && runs_.empty()) return;  // the common row: nothing to find
  if (sheet != sheet_) {
    // The open runs belong to the old sheet, and List reads `sheet_`, so they are listed before
    // the name changes.
    Flush();
    sheet_.assign(sheet);
  }
  for (Run& run : runs_) run.continued = false;
  std::vector<Run> started;
  for (std::size_t i = 0; i < row_count_; ++i) {
    // A run takes one finding per row: if a row has the same text twice, the second needs another
    // run or starts its own.
    const auto same = [&](const Run& run) { return !run.continued && run.text == row_[i]; };
    const auto run = std::find_if(runs_.begin(), runs_.end(), same);
    if (run != runs_.end() && run->last < line) {
      run->continued = true;
      run->last = line;
    } else {
      // Held apart until the row is done, so that a later finding of this row cannot join a run
      // that began in it.
      started.push_back({row_[i], line, line, true});
    }
  }
  row_count_ = 0;
  std::size_t kept = 0;
  for (std::size_t i = 0; i < runs_.size(); ++i) {
    // A run that this row did not continue is over and is listed now, so runs appear in the order
    // they end. The others move down over the gaps in their old order; the test against `i` avoids
    // moving a run onto itself.
    if (!runs_[i].continued) {
      List(runs_[i]);
    } else if (kept++ != i) {
      runs_[kept - 1] = std::move(runs_[i]);
    }
  }
  runs_.resize(kept);
  for (Run& run : started) runs_.push_back(std::move(run));
}

void RowFindings::Flush() {
  for (const Run& run : runs_) List(run);
  runs_.clear();
}

void RowFindings::List(const Run& run) {
  // With no text to write to, the finding's wording is dropped here.
  if (std::string* text = list_.Add()) {
    *text += RowsPlace(sheet_, run.first, run.last);
    *text += run.text;
  }
}

// Keeps the column by address, so it must outlive the next Report.
void FallbackFindings::Take(FallbackKind kind, const Column& column, std::string_view text) {
  if (count_ == entries_.size()) entries_.emplace_back();
  entries_[count_++] = {kind, &column, text};
}

// Looks first for a device equal after folding, then for one a single character apart; the first
// in table order wins. The result is a view of `last_nearest_`, which a call with another name
// overwrites.
std::string_view FallbackFindings::NearestDevice(std::string_view name) {
  // Repeated names skip the search through the whole table, also when nothing was near.
  // `looked_up_` keeps an empty first name from passing for one already searched.
  if (looked_up_ && name == last_device_) return last_nearest_;
  looked_up_ = true;
  last_device_.assign(name);
  last_nearest_.clear();
  const Folded found = Fold(name);
  for (int i = 0; i < devices_.count(); ++i) {
    const std::string_view device = devices_.Name(i);
    if (!device.empty() && Fold(device).folded == found.folded) {
      last_nearest_.assign(device);
      return last_nearest_;
    }
  }
  // One character apart, when the names are long enough for that to be a slip.
  if (Characters(name).size() >= 3) {
    for (int i = 0; i < devices_.count(); ++i) {
      const std::string_view device = devices_.Name(i);
      if (!device.empty() && OneCharacterApart(name, device)) {
        last_nearest_.assign(device);
        break;
      }
    }
  }
  return last_nearest_;
}

// Quotes the imported values from `record`, which must therefore be filled already. Each queued
// entry becomes one finding.
void FallbackFindings::Report(const TagRecord& record, RowFindings& findings) {
  const TagType type = static_cast<TagType>(record.Int(field::kType));
  const Layout& layout = LayoutOf(type);
  for (std::size_t i = 0; i < count_; ++i) {
    const Entry& entry = entries_[i];
    const Column& column = *entry.column;
    const std::string shown = Shown(entry.text);
    value_.clear();
    AppendValueText(ValueOf(column, layout, record), value_);
    std::string& out = findings.Add();
    switch (entry.kind) {
      case FallbackKind::kNotChoice: {
        std::vector<std::string_view> words;
        const std::string_view* other_kind_word = nullptr;
        std::vector<std::string_view> other_words;
        if (column.conversion == Conversion::kDataType) {
          const std::int32_t kind = record.Int(field::kDeviceKind);
          words = WordsOf(enumeration::DataTypeFor(kind));
          // Any kind but the long register one selects the other list, so the kind after it stands
          // for them all. Only an exact word of that list counts as belonging to the other kind.
          other_words = WordsOf(enumeration::DataTypeFor(kind == kLongRegisterDeviceKind
                                                             ? kLongRegisterDeviceKind + 1
                                                             : kLongRegisterDeviceKind));
          const auto found = std::find(other_words.begin(), other_words.end(), entry.text);
          if (found != other_words.end()) other_kind_word = &*found;
        } else {
          const ColumnChoices choices = ChoicesOf(column);
          words.assign(choices.words.begin(), choices.words.end());
          if (column.conversion == Conversion::kOneZero) words = {"1", "0"};
        }
        if (other_kind_word != nullptr) {
          AppendMessage(out, "：%1“%2”是另一类设备的数据类型，按“%3”导入。"_gbk,
                        {column.header, shown, value_});
          break;
        }
        const Folded found = Fold(entry.text);
        std::string difference;
        std::string_view meant;
        for (const std::string_view word : words) {
          // Assigned anew for each word, so after the break it describes `meant`, the first word
          // that is near.
          difference = Difference(found, word);
          if (!difference.empty()) {
            meant = word;
            break;
          }
        }
        if (meant.empty()) {
          AppendMessage(out, "：%1“%2”不是可选值，按“%3”导入。"_gbk,
                        {column.header, shown, value_});
        } else {
          AppendMessage(out, "：%1“%2”不是可选值（与“%3”只差%4），按“%5”导入。"_gbk,
                        {column.header, shown, meant, difference, value_});
        }
        break;
      }
      case FallbackKind::kNotNumber:
        AppendMessage(out, "：%1“%2”不是数值，按“%3”导入。"_gbk, {column.header, shown, value_});
        break;
      case FallbackKind::kNumberPrefix:
        AppendMessage(out, "：%1“%2”的数值后还有其他文字，按“%3”导入。"_gbk,
                      {column.header, shown, value_});
        break;
      case FallbackKind::kOutOfRange:
        AppendMessage(out, "：%1“%2”超出范围，按“%3”导入。"_gbk, {column.header, shown, value_});
        break;
      case FallbackKind::kUnknownDevice: {
        const std::string_view nearest = NearestDevice(entry.text);
        if (nearest.empty()) {
          AppendMessage(out, "：%1“%2”不在设备表（DEVICE.DRV）中，按未知设备导入。"_gbk,
                        {column.header, shown});
        } else {
          AppendMessage(
              out, "：%1“%2”不在设备表（DEVICE.DRV）中（最接近的是“%3”），按未知设备导入。"_gbk,
              {column.header, shown, Shown(nearest)});
        }
        break;
      }
      case FallbackKind::kPriorityOrder: {
        std::string start;
        std::string end;
        AppendInteger(record.Int(field::kStartPriority), start);
        AppendInteger(record.Int(field::kEndPriority), end);
        // The entry's column names the end priority, while the start's header is taken by
        // position: column 4 of the layout has to remain the start priority.
        AppendMessage(out, "：%1%2大于%3%4，照原样导入。"_gbk,
                      {layout.columns[4].header, start, column.header, end});
        break;
      }
    }
  }
  // Empties the queue but keeps its slots, which Take fills again from the first.
  count_ = 0;
}

}  // namespace tavorin
