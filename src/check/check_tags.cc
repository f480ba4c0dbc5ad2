#include "check/check_tags.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "app/project.h"
#include "base/count_text.h"
#include "base/gbk.h"
#include "base/message.h"
#include "import/name_table.h"
#include "import/row_findings.h"
#include "import/tag_rows.h"
#include "layout/column_layout.h"
#include "layout/column_value.h"
#include "tagdb/database.h"

namespace tavorin {
namespace {

constexpr std::uint32_t kNoTag = 0xFFFFFFFF;

// The used records of the database, found by name.
class DatabaseTags {
 public:
  struct Tag {
    std::int64_t index;  // of the record
    std::int32_t type;
    std::uint32_t name;                   // its number in the name table
    std::uint32_t next_of_name = kNoTag;  // the next record of the same name
    bool matched = false;
  };

  void Add(std::string_view name, std::int64_t index, std::int32_t type) {
    const auto number = static_cast<std::uint32_t>(tags_.size());
    bool added = false;
    const std::uint32_t name_number = names_.Add(name, added);
    tags_.push_back({index, type, name_number});
    if (added) {
      next_.push_back(number);
      last_.push_back(number);
    } else {
      tags_[last_[name_number]].next_of_name = number;
      last_[name_number] = number;
    }
  }

  // The first record of `name` that no row has matched yet and that the CSV can hold (a user tag
  // type); kNoTag when there is none. Marks it matched.
  std::uint32_t Match(std::string_view name) {
    const std::uint32_t name_number = names_.Find(name);
    if (name_number == NameTable::kNotFound) return kNoTag;
    std::uint32_t& next = next_[name_number];
    while (next != kNoTag && (tags_[next].matched || !IsUserType(tags_[next].type))) {
      next = tags_[next].next_of_name;
    }
    const std::uint32_t found = next;
    if (found == kNoTag) return kNoTag;
    next = tags_[found].next_of_name;
    tags_[found].matched = true;
    return found;
  }

  static bool IsUserType(std::int32_t type) {
    return static_cast<std::uint32_t>(type) < static_cast<std::uint32_t>(kUserTagTypes);
  }

  const std::vector<Tag>& tags() const { return tags_; }
  std::string_view Name(std::uint32_t tag) const { return names_.Name(tags_[tag].name); }

 private:
  NameTable names_;
  std::vector<std::uint32_t> next_;  // per name: the first record not matched yet
  std::vector<std::uint32_t> last_;  // per name: its last record so far
  std::vector<Tag> tags_;
};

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
  out += RowPlace(row);
  out += "："_gbk;
  AppendShown(record.Text(field::kName), out);
  AppendTypeText(record.Int(field::kType), out);
}

// The bytes of a record that no column carries and that an import resets: found by comparing the
// record that the import makes with the one of the same name that it replaces.
class ResetBytes {
 public:
  // Adds the bytes of `old_record` outside every column of `new_record`'s type that differ from
  // `new_record`'s, and counts the record when there are any.
  void Compare(const TagRecord& old_record, const TagRecord& new_record) {
    std::array<bool, TagRecord::kSize> carried{};
    MarkCarried(new_record, old_record, carried);
    bool any = false;
    for (std::size_t b = 0; b < TagRecord::kSize;) {
      if (carried[b] || old_record.data()[b] == new_record.data()[b]) {
        ++b;
        continue;
      }
      // One field, or one run of bytes of no field, at a time.
      const Named named = NameOf(b);
      any = true;
      if (std::find(names_.begin(), names_.end(), named.name) == names_.end()) {
        names_.push_back(named.name);
      }
      b = named.end;
    }
    if (any) ++tags_;
  }

  std::int64_t tags() const { return tags_; }
  // The fields found, "最大值、字节316–319": the first kMaxNames, then "等N处".
  std::string Fields() const {
    std::string out;
    for (std::size_t i = 0; i < names_.size() && i < kMaxNames; ++i) {
      if (i > 0) out += "、"_gbk;
      out += names_[i];
    }
    if (names_.size() > kMaxNames) AppendMessage(out, "等%1处"_gbk, {names_.size()});
    return out;
  }

 private:
  static constexpr std::size_t kMaxNames = 12;
  struct Named {
    std::string name;
    std::size_t end;  // the byte after the field or run
  };

  static void Mark(Field f, std::array<bool, TagRecord::kSize>& carried) {
    for (std::size_t b = f.offset; b < std::size_t{f.offset} + f.width; ++b) carried[b] = true;
  }
  // A text is carried up to the longer of its two texts, with the NUL behind it: bytes after both
  // NULs are no part of the text that a column shows.
  static void MarkText(Field f, const TagRecord& a, const TagRecord& b,
                       std::array<bool, TagRecord::kSize>& carried) {
    const std::size_t length = std::max(a.Text(f).size(), b.Text(f).size()) + 1;
    Mark({f.offset, static_cast<std::uint16_t>(std::min<std::size_t>(length, f.width)), f.kind},
         carried);
  }

  static void MarkCarried(const TagRecord& record, const TagRecord& old_record,
                          std::array<bool, TagRecord::kSize>& carried) {
    const Layout& layout = LayoutOf(static_cast<TagType>(record.Int(field::kType)));
    Mark(field::kId, carried);
    Mark(field::kType, carried);
    for (const Column& column : layout.columns) {
      switch (column.conversion) {
        case Conversion::kTypeText:
          break;
        case Conversion::kText:
        case Conversion::kDeviceName:
          MarkText(column.field, record, old_record, carried);
          break;
        case Conversion::kRegisterName:
          MarkText(record.Int(field::kDeviceKind) == kLongRegisterDeviceKind
                       ? field::kLongRegisterName
                       : field::kRegisterName,
                   record, old_record, carried);
          break;
        case Conversion::kInitialNumber:
          Mark(layout.real_numbers ? field::kInitialReal : field::kInitialInteger, carried);
          break;
        case Conversion::kConversionMode:
          Mark(column.field, carried);
          if (record.Int(column.field) == kPiecewiseLinear) {
            MarkText(field::kPiecewiseText, record, old_record, carried);
          }
          break;
        default:
          Mark(column.field, carried);
          break;
      }
    }
    if (layout.has_limit_flags) {
      for (const LimitFlag& flag : LimitFlags()) Mark(flag.flag, carried);
    }
  }

  // The name of the field at byte `b`: the header of a column of any type that holds it, or the
  // run of bytes that no column of any type holds.
  static Named NameOf(std::size_t b) {
    const auto holding = [](std::size_t at) -> const Column* {
      for (int t = 0; t < kUserTagTypes; ++t) {
        for (const Column& column : LayoutOf(static_cast<TagType>(t)).columns) {
          const Field f = column.field;
          if (column.conversion != Conversion::kTypeText && at >= f.offset &&
              at < std::size_t{f.offset} + f.width) {
            return &column;
          }
        }
      }
      return nullptr;
    };
    if (const Column* column = holding(b)) {
      return {std::string(column->header), std::size_t{column->field.offset} + column->field.width};
    }
    for (const LimitFlag& flag : LimitFlags()) {
      if (b >= flag.flag.offset && b < std::size_t{flag.flag.offset} + flag.flag.width) {
        // The header of the flag's limit.
        const Column* limit = holding(flag.limit.offset);
        std::string name(limit != nullptr ? limit->header : std::string_view());
        name += "(启用)"_gbk;
        return {name, std::size_t{flag.flag.offset} + flag.flag.width};
      }
    }
    std::size_t end = b + 1;
    while (end < TagRecord::kSize && holding(end) == nullptr) ++end;
    // The runs are named by their 4-byte words, as the fields lie.
    const std::size_t first = b / 4 * 4;
    const std::size_t last = (end + 3) / 4 * 4 - 1;
    return {Message("字节%1–%2"_gbk, {std::to_string(first), std::to_string(last)}), end};
  }

  std::int64_t tags_ = 0;
  std::vector<std::string> names_;
};

// Compares the column texts of two records.
class Comparer {
 public:
  // True when a column's text or a limit flag differs; each difference is listed in `out` (unless
  // it is null) as a line "  HEADER：OLD → NEW" of its own.
  bool Compare(const TagRecord& old_record, const TagRecord& new_record, std::string* out) {
    // A record that the import made from the same row differs in its id alone.
    constexpr std::size_t kAfterId = field::kId.offset + field::kId.width;
    if (std::memcmp(old_record.data() + kAfterId, new_record.data() + kAfterId,
                    TagRecord::kSize - kAfterId) == 0) {
      return false;
    }
    const std::int32_t old_type = old_record.Int(field::kType);
    const std::int32_t new_type = new_record.Int(field::kType);
    if (old_type == new_type) return CompareSameType(old_record, new_record, out);
    CompareTypes(old_record, new_record, out);
    return true;
  }

 private:
  bool CompareSameType(const TagRecord& old_record, const TagRecord& new_record, std::string* out) {
    const Layout& layout = LayoutOf(static_cast<TagType>(new_record.Int(field::kType)));
    bool changed = false;
    for (const Column& column : layout.columns) {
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
    if (layout.has_limit_flags) changed |= CompareLimitFlags(layout, old_record, new_record, out);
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
      CompareLimitFlags(new_layout, old_record, new_record, out);
    }
  }

  // A flag is on when it is not 0; the import sets it from its limit.
  bool CompareLimitFlags(const Layout& layout, const TagRecord& old_record,
                         const TagRecord& new_record, std::string* out) {
    bool changed = false;
    for (const LimitFlag& flag : LimitFlags()) {
      const bool old_on = old_record.Int(flag.flag) != 0;
      const bool new_on = new_record.Int(flag.flag) != 0;
      if (old_on == new_on) continue;
      changed = true;
      if (out == nullptr) continue;
      old_text_.assign(old_on ? "是"_gbk : "否"_gbk);
      new_text_.assign(new_on ? "是"_gbk : "否"_gbk);
      AppendChange(LimitHeader(layout, flag.limit), "(启用)"_gbk, *out);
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

  static std::string_view LimitHeader(const Layout& layout, Field limit) {
    for (const Column& column : layout.columns) {
      if (column.field.offset == limit.offset) return column.header;
    }
    return {};
  }

  static void Render(const ColumnValue& value, std::string& text) {
    text.clear();
    AppendValueText(value, text);
  }

  void AppendChange(std::string_view header, std::string_view suffix, std::string& out) const {
    out += "\n  ";
    out += header;
    out += suffix;
    out += "："_gbk;
    AppendShown(old_text_, out);
    out += " → "_gbk;
    AppendShown(new_text_, out);
  }

  std::string old_text_;
  std::string new_text_;
};

// Finds the record of the database that each row is compared with: the n-th row of a name with
// the n-th record of that name. Rows in the order of the records, as the export writes them and
// an edit in place leaves them, are matched in one walk through the database. At the first row
// that is not the next record, the records are indexed by name in a second walk, and the rows
// from then on are found by name. When the walk runs out first, every record has its row, and the
// rows after (tags added at the end) are added without that walk.
class DatabaseMatcher {
 public:
  DatabaseMatcher(File& database, std::int64_t announced)
      : database_(database), announced_(announced), walk_(database, announced) {}

  // The record of the row named `name`, or nullptr when the database has none left (the tag is
  // added). The record stays valid until the next call. Throws FileError.
  const TagRecord* Match(std::string_view name) {
    if (walk_ended_) return nullptr;
    if (!indexed_) {
      std::int64_t index = 0;
      if (!peeked_) peeked_ = walk_.Next(next_, index);
      if (peeked_ && DatabaseTags::IsUserType(next_.Int(field::kType)) &&
          next_.Text(field::kName) == name) {
        peeked_ = false;
        ++in_order_;
        return &next_;
      }
      if (!peeked_) {
        // Every record was matched in order (rows added at the end): none is left to index.
        walk_ended_ = true;
        return nullptr;
      }
      Index();
    }
    const std::uint32_t tag = tags_.Match(name);
    if (tag == kNoTag) return nullptr;
    if (!fetcher_->Fetch(tags_.tags()[tag].index, next_)) {
      throw FileError(FileCause::kEndOfFile, database_.path());  // shortened since it was read
    }
    return &next_;
  }

  // Gives `removed` the name and type of every record that no row matched, in index order. Ends
  // the matching. Throws FileError.
  template <typename Removed>
  void Finish(Removed removed) {
    if (!indexed_) {
      std::int64_t index = 0;
      if (peeked_) removed(next_.Text(field::kName), next_.Int(field::kType));
      while (walk_.Next(next_, index)) removed(next_.Text(field::kName), next_.Int(field::kType));
      used_ = walk_.used();
      return;
    }
    const std::vector<DatabaseTags::Tag>& tags = tags_.tags();
    for (std::uint32_t tag = 0; tag < tags.size(); ++tag) {
      if (!tags[tag].matched) removed(tags_.Name(tag), tags[tag].type);
    }
  }

  // The used records found; known once Finish has run.
  std::int64_t used() const { return used_; }

 private:
  void Index() {
    UsedRecordWalk walk(database_, announced_);
    TagRecord record;
    std::int64_t index = 0;
    while (walk.Next(record, index)) {
      tags_.Add(record.Text(field::kName), index, record.Int(field::kType));
    }
    // The records matched in order are the first ones, each the first of its name still open.
    for (std::int64_t tag = 0; tag < in_order_; ++tag) tags_.Match(tags_.Name(tag));
    used_ = walk.used();
    fetcher_ = std::make_unique<UserRecordFetcher>(database_, walk.end());
    indexed_ = true;
  }

  File& database_;
  std::int64_t announced_;
  UsedRecordWalk walk_;
  TagRecord next_;
  bool peeked_ = false;
  bool indexed_ = false;
  bool walk_ended_ = false;    // the walk ran out before a row left the order
  std::int64_t in_order_ = 0;  // the rows matched in the walk
  DatabaseTags tags_;
  std::unique_ptr<UserRecordFetcher> fetcher_;
  std::int64_t used_ = 0;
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
  result.tags = ReadTagRows(rows, devices, findings, [&](TagRecord& record, const TextRow& row) {
    // The id that the import gives the record: from 101 on, in the order of the rows.
    const std::int64_t new_id = kFirstUserId + taken++;
    const TagRecord* old_record = matcher ? matcher->Match(record.Text(field::kName)) : nullptr;
    if (old_record == nullptr) {
      if (std::string* text = result.added.Add()) AppendRowTag(row, record, *text);
      return;
    }
    if (old_record->Int(field::kId) != new_id) ++result.renumbered;
    constexpr std::size_t kAfterId = field::kId.offset + field::kId.width;
    if (std::memcmp(old_record->data() + kAfterId, record.data() + kAfterId,
                    TagRecord::kSize - kAfterId) != 0) {
      reset.Compare(*old_record, record);
    }
    changes.clear();
    const bool listed = result.changed.count() < ReportList::kMaxListed;
    if (!comparer.Compare(*old_record, record, listed ? &changes : nullptr)) {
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
  if (result.tags == 0) AddNoTagRowsFinding(findings, source_name, result.announced);
  result.findings = findings.count();
  result.findings_text = FindingsText(findings);
  result.reset_tags = reset.tags();
  result.reset_fields = reset.Fields();
  return result;
}

}  // namespace tavorin
