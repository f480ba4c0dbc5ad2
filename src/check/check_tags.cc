#include "check/check_tags.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cassert>
#include <charconv>
#include <cstring>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "app/project.h"
#include "base/count_text.h"
#include "base/gbk.h"
#include "base/message.h"
#include "base/word_differences.h"
#include "check/value_fields.h"
#include "import/name_table.h"
#include "import/previous_records.h"
#include "import/report_text.h"
#include "import/row_findings.h"
#include "import/tag_rows.h"
#include "layout/column_layout.h"
#include "layout/column_value.h"
#include "tagdb/database.h"

namespace tavorin {
namespace {

void AppendTypeText(std::int32_t type, std::string& out) {
  out += " (";
  if (DatabaseTags::IsUserType(type)) {
    out += TagTypeText(static_cast<TagType>(type));
  } else {
    out += "类型代码"_gbk;
    out += std::to_string(type);
  }
  out += ')';
}

// "第N行：NAME (TYPE)".
void AppendRowTag(const TextRow& row, const TagRecord& record, std::string& out) {
  AppendRowsPlace(row.sheet(), row.line_number(), row.line_number(), out);
  out += "："_gbk;
  AppendShown(record.Text(field::kName), out);
  AppendTypeText(record.Int(field::kType), out);
}

// The header of the column of `layout` that shows `limit`; empty where none does.
std::string_view LimitHeader(const Layout& layout, Field limit) {
  for (const Column& column : layout.columns) {
    if (column.field.offset == limit.offset) return column.header;
  }
  return {};
}

void AddBytes(Field f, DifferingWords::ByteMask& mask) {
  for (std::size_t b = f.offset; b < std::size_t{f.offset} + f.width; ++b) {
    mask[b / 64] |= std::uint64_t{1} << (b % 64);
  }
}

// For the columns of a type, in the layout's order, the fields of their values; the bytes of all
// of them; for each word of a record, the columns whose fields it holds (bit i for column i); the
// bytes of the limit flags; and the header of each flag's limit, in the order of LimitFlags().
struct ColumnWords {
  std::vector<ValueFields> fields;
  DifferingWords::ByteMask value_bytes{};
  std::array<std::uint64_t, DifferingWords::kWords> columns_of_word{};
  DifferingWords::ByteMask flag_bytes{};
  std::vector<std::string_view> limit_headers;
};

using AllColumnWords = std::array<ColumnWords, kUserTagTypes>;

const AllColumnWords& TheColumnWords() {
  static const AllColumnWords all = [] {
    std::array<ColumnWords, kUserTagTypes> made;
    for (int t = 0; t < kUserTagTypes; ++t) {
      ColumnWords& c = made[static_cast<std::size_t>(t)];
      const Layout& layout = LayoutOf(static_cast<TagType>(t));
      const std::span<const Column> columns = layout.columns;
      assert(columns.size() <= 64);  // a bit for each
      for (std::size_t n = 0; n < columns.size(); ++n) {
        const ValueFields fields = FieldsOfValue(columns[n], layout);
        for (std::size_t i = 0; i < fields.count; ++i) {
          const Field f = fields.fields[i];
          AddBytes(f, c.value_bytes);
          for (std::size_t w = f.offset / 8; w * 8 < std::size_t{f.offset} + f.width; ++w) {
            c.columns_of_word[w] |= std::uint64_t{1} << n;
          }
        }
        c.fields.push_back(fields);
      }
      for (const LimitFlag& flag : LimitFlags()) {
        AddBytes(flag.flag, c.flag_bytes);
        c.limit_headers.push_back(LimitHeader(layout, flag.limit));
      }
    }
    return made;
  }();
  return all;
}

const ColumnWords& ColumnWordsOf(TagType type) {
  return TheColumnWords()[static_cast<std::size_t>(type)];
}

// Compares the column texts of two records.
class Comparer {
 public:
  // True when a column's text or a limit flag differs; each difference is listed in `out` (unless
  // it is null) as a line "  HEADER：OLD → NEW" of its own. `words`: where the two records differ.
  bool Compare(const TagRecord& old_record, const TagRecord& new_record,
               const DifferingWords& words, std::string* out) {
    // A record that the import made from the same row differs in its id alone.
    if (words.none()) return false;
    const std::int32_t old_type = old_record.Int(field::kType);
    const std::int32_t new_type = new_record.Int(field::kType);
    if (old_type == new_type) return CompareSameType(old_record, new_record, words, out);
    CompareTypes(old_record, new_record, out);
    return true;
  }

 private:
  bool CompareSameType(const TagRecord& old_record, const TagRecord& new_record,
                       const DifferingWords& words, std::string* out) {
    const auto type = static_cast<TagType>(new_record.Int(field::kType));
    const Layout& layout = LayoutOf(type);
    const ColumnWords& column_words = column_words_[static_cast<std::size_t>(type)];
    bool changed = false;
    // A column whose fields agree byte for byte has the same value: most of them. The others
    // are those of the words where the fields differ, in the layout's order.
    std::uint64_t columns = 0;
    for (std::uint64_t blocks = words.blocks; blocks != 0; blocks &= blocks - 1) {
      const auto k = static_cast<std::size_t>(std::countr_zero(blocks));
      const std::uint64_t differ = words.bytes[k] & column_words.value_bytes[k];
      if (differ == 0) continue;
      for (std::uint64_t left = WordsOfBytes(differ); left != 0; left &= left - 1) {
        columns |= column_words.columns_of_word[k * 8 + std::countr_zero(left)];
      }
    }
    for (; columns != 0; columns &= columns - 1) {
      const auto i = static_cast<std::size_t>(std::countr_zero(columns));
      const ValueFields& fields = column_words.fields[i];
      if (fields.Agree(old_record, new_record) || fields.SameWholeNumber(old_record, new_record)) {
        continue;
      }
      const Column& column = layout.columns[i];
      const ColumnValue old_value = ValueOf(column, layout, old_record);
      const ColumnValue new_value = ValueOf(column, layout, new_record);
      // Most columns are the same value; only the others are rendered.
      if (SameValue(old_value, new_value)) continue;
      Render(old_value, old_text_);
      Render(new_value, new_text_);
      if (old_text_ == new_text_ || (IsNumber(new_value) && SameNumber())) continue;
      changed = true;
      if (out != nullptr) AppendChange(column.header, {}, *out);
    }
    if (layout.has_limit_flags && words.AnyOf(column_words.flag_bytes)) {
      changed |= CompareLimitFlags(type, old_record, new_record, out);
    }
    return changed;
  }

  // Records of two types: the columns of the same header are compared, numbers by their value
  // (an integer type writes 0 where a real type writes 0.0000); a column that one of the layouts
  // lacks has the empty text there.
  void CompareTypes(const TagRecord& old_record, const TagRecord& new_record, std::string* out) {
    if (out == nullptr) return;
    const Layout& old_layout = LayoutOf(static_cast<TagType>(old_record.Int(field::kType)));
    const Layout& new_layout = LayoutOf(static_cast<TagType>(new_record.Int(field::kType)));
    for (const Column& column : new_layout.columns) {
      old_text_.clear();
      const Column* old_column = FindHeader(old_layout, column.header);
      bool old_number = false;
      if (old_column != nullptr) {
        const ColumnValue old_value = ValueOf(*old_column, old_layout, old_record);
        Render(old_value, old_text_);
        old_number = IsNumber(old_value);
      }
      const ColumnValue new_value = ValueOf(column, new_layout, new_record);
      Render(new_value, new_text_);
      if (old_text_ == new_text_) continue;
      if (old_number && IsNumber(new_value) && SameNumber()) continue;
      AppendChange(column.header, {}, *out);
    }
    for (const Column& column : old_layout.columns) {
      if (FindHeader(new_layout, column.header) != nullptr) continue;
      Render(ValueOf(column, old_layout, old_record), old_text_);
      new_text_.clear();
      if (!old_text_.empty()) AppendChange(column.header, {}, *out);
    }
    if (old_layout.has_limit_flags && new_layout.has_limit_flags) {
      CompareLimitFlags(static_cast<TagType>(new_record.Int(field::kType)), old_record, new_record,
                        out);
    }
  }

  // A flag is on when it is not 0; the import sets it from its limit.
  // `type`: the type whose headers name the limits.
  static bool CompareLimitFlags(TagType type, const TagRecord& old_record,
                                const TagRecord& new_record, std::string* out) {
    bool changed = false;
    const std::vector<std::string_view>& headers = ColumnWordsOf(type).limit_headers;
    const std::span<const LimitFlag> flags = LimitFlags();
    for (std::size_t i = 0; i < flags.size(); ++i) {
      const bool old_on = old_record.Int(flags[i].flag) != 0;
      const bool new_on = new_record.Int(flags[i].flag) != 0;
      if (old_on == new_on) continue;
      changed = true;
      if (out == nullptr) continue;
      AppendChangeLine(headers[i], "(启用)"_gbk, old_on ? "是"_gbk : "否"_gbk,
                       new_on ? "是"_gbk : "否"_gbk, *out);
    }
    return changed;
  }

  // True when the old and the new text are numbers of the same value, spelt apart: 0.0000 and
  // -0.0000 (the rendering of -0.00004), or 0 and 0.0000.
  bool SameNumber() const {
    const auto value = [](const std::string& text) -> std::optional<double> {
      double v = 0;
      const auto result = std::from_chars(text.data(), text.data() + text.size(), v);
      if (result.ec != std::errc() || result.ptr != text.data() + text.size()) return std::nullopt;
      return v;
    };
    const std::optional<double> old_value = value(old_text_);
    return old_value && old_value == value(new_text_);
  }

  static const Column* FindHeader(const Layout& layout, std::string_view header) {
    for (const Column& column : layout.columns) {
      if (column.header == header) return &column;
    }
    return nullptr;
  }

  static void Render(const ColumnValue& value, std::string& text) {
    text.clear();
    AppendValueText(value, text);
  }

  void AppendChange(std::string_view header, std::string_view suffix, std::string& out) const {
    AppendChangeLine(header, suffix, old_text_, new_text_, out);
  }

  // Taken once: the table's guard is not passed for every record.
  const AllColumnWords& column_words_ = TheColumnWords();
  std::string old_text_;
  std::string new_text_;
};

// Opens the database and reads its header: kValid when its records can be compared, with the
// file open in `file` and the number of tags that nextIndex announces in `announced`.
DatabaseState OpenDatabase(FileSystem& fs, const std::string& path, std::unique_ptr<File>& file,
                           std::int64_t& announced) {
  if (!fs.Exists(path)) return DatabaseState::kMissing;
  file = fs.Open(path, OpenMode::kReadOnly);
  if (file->Length() == 0) return DatabaseState::kMissing;
  if (!HasValidSignature(*file)) return DatabaseState::kNotDatabase;
  const std::int32_t next_index = ReadNextIndex(*file);
  if (next_index < kFirstUserIndex) return DatabaseState::kDamaged;
  announced = static_cast<std::int64_t>(next_index) - kFirstUserIndex;
  return DatabaseState::kValid;
}

}  // namespace

CheckResult CheckTags(FileSystem& fs, RowSource& rows, std::string_view source_name,
                      const std::string& database_path, const DeviceTable& devices) {
  CheckResult result;
  result.source_name = source_name;
  result.encoding = rows.encoding();
  std::unique_ptr<File> database;
  result.database = OpenDatabase(fs, database_path, database, result.announced);
  std::unique_ptr<DatabaseMatcher> matcher;
  if (result.database == DatabaseState::kValid) {
    matcher = std::make_unique<DatabaseMatcher>(*database, result.announced);
  } else if (database) {
    database->Close();
    database.reset();
  }

  ReportList findings;
  Comparer comparer;
  ResetBytes reset;
  std::string changes;
  std::int64_t taken = 0;
  rows.set_expected_rows(result.announced);
  result.tags = ReadTagRows(
      rows, devices, findings, [&](TagRecord& record, const TextRow& row, const ColumnMap*) {
        // The id that the import gives the record: from 101 on, in the order of the rows.
        const std::int64_t new_id = kFirstUserId + taken++;
        const TagRecord* old_record = matcher ? matcher->Match(record.Text(field::kName)) : nullptr;
        if (old_record == nullptr) {
          if (std::string* text = result.added.Add()) AppendRowTag(row, record, *text);
          return;
        }
        if (old_record->Int(field::kId) != new_id) ++result.renumbered;
        const DifferingWords words = WordsThatDiffer(*old_record, record);
        reset.Compare(*old_record, record, words);
        changes.clear();
        const bool listed = result.changed.count() < ReportList::kMaxListed;
        if (!comparer.Compare(*old_record, record, words, listed ? &changes : nullptr)) {
          ++result.unchanged;
          return;
        }
        if (std::string* text = result.changed.Add()) {
          AppendRowTag(row, record, *text);
          *text += changes;
        }
      });

  if (matcher) {
    matcher->Finish([&](std::string_view name, std::int32_t type) {
      if (std::string* text = result.removed.Add()) {
        AppendShown(name, *text);
        AppendTypeText(type, *text);
      }
    });
    database->Close();
    result.database_tags = matcher->used();
    if (result.database_tags < result.announced) result.database = DatabaseState::kEndsEarly;
  }
  // The import warns of a file without tag rows over a database that counts tags, as it does of
  // the rows' findings.
  AddResetBytesFinding(findings, reset);
  if (result.tags == 0) AddNoTagRowsFinding(findings, source_name, result.announced);
  result.findings = findings.count();
  result.findings_text = FindingsText(findings);
  result.reset_tags = reset.tags();
  result.reset_fields = reset.Fields();
  return result;
}

}  // namespace tavorin
