// The records of the database that an import replaces, paired with the rows that replace them,
// and what of them no column carries: the check compares them, the import names what it resets.
#ifndef TAVORIN_IMPORT_PREVIOUS_RECORDS_H_
#define TAVORIN_IMPORT_PREVIOUS_RECORDS_H_

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/file_services.h"
#include "base/gbk.h"
#include "base/message.h"
#include "import/name_table.h"
#include "import/tag_rows.h"
#include "layout/column_layout.h"
#include "tagdb/database.h"
#include "tagdb/tag_record.h"
#include "tagdb/value_codes.h"

namespace tavorin {

inline constexpr std::uint32_t kNoPreviousRecord = 0xFFFFFFFF;

// The used records of the database, found by name.
class DatabaseTags {
 public:
  struct Tag {
    std::int64_t index;  // of the record
    std::int32_t type;
    std::uint32_t name;                              // its number in the name table
    std::uint32_t next_of_name = kNoPreviousRecord;  // the next record of the same name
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
  // type); kNoPreviousRecord when there is none. Marks it matched.
  std::uint32_t Match(std::string_view name) {
    const std::uint32_t name_number = names_.Find(name);
    if (name_number == NameTable::kNotFound) return kNoPreviousRecord;
    std::uint32_t& next = next_[name_number];
    while (next != kNoPreviousRecord && (tags_[next].matched || !IsUserType(tags_[next].type))) {
      next = tags_[next].next_of_name;
    }
    const std::uint32_t found = next;
    if (found == kNoPreviousRecord) return kNoPreviousRecord;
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

// The bytes of a record that no column carries and that an import resets: found by comparing the
// record that the import makes with the one of the same name that it replaces.
class ResetBytes {
 public:
  // Adds the bytes of `old_record` outside every column of `new_record`'s type that differ from
  // `new_record`'s, and counts the record when there are any.
  void Compare(const TagRecord& old_record, const TagRecord& new_record) {
    // A record that the import made from the same row differs in its id alone.
    constexpr std::size_t kAfterId = field::kId.offset + field::kId.width;
    if (std::memcmp(old_record.data() + kAfterId, new_record.data() + kAfterId,
                    TagRecord::kSize - kAfterId) == 0) {
      return;
    }
    // Equal words are passed over; the bytes that the columns carry are marked at the first
    // difference.
    std::array<bool, TagRecord::kSize> carried;
    bool marked = false;
    bool any = false;
    const std::uint8_t* a = old_record.data();
    const std::uint8_t* n = new_record.data();
    for (std::size_t b = 0; b < TagRecord::kSize;) {
      if (b % 8 == 0 && std::memcmp(a + b, n + b, 8) == 0) {
        b += 8;
        continue;
      }
      if (a[b] == n[b]) {
        ++b;
        continue;
      }
      if (!marked) {
        carried.fill(false);
        MarkCarried(new_record, old_record, carried);
        marked = true;
      }
      if (carried[b]) {
        ++b;
        continue;
      }
      // One field, or one run of bytes of no field, at a time.
      const Named named = NameOf(b, old_record.Int(field::kType));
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
    std::fill_n(carried.begin() + f.offset, f.width, true);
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
          MarkText(column.field, record, old_record, carried);
          break;
        case Conversion::kDeviceName:  // and the device kind that the name gives
          MarkText(column.field, record, old_record, carried);
          Mark(field::kDeviceKind, carried);
          break;
        case Conversion::kRegisterName:
          MarkText(record.Int(field::kDeviceKind) == kLongRegisterDeviceKind
                       ? field::kLongRegisterName
                       : field::kRegisterName,
                   record, old_record, carried);
          break;
        case Conversion::kInitialNumber:  // which fills both from its text
          Mark(field::kInitialInteger, carried);
          Mark(field::kInitialReal, carried);
          break;
        case Conversion::kConversionMode:
          // The point list is shown with the mode, or the mode's change is.
          Mark(column.field, carried);
          MarkText(field::kPiecewiseText, record, old_record, carried);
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
  // The layouts of the old record's type first: the record's fields lie differently by type.
  static Named NameOf(std::size_t b, std::int32_t old_type) {
    const auto in_layout = [](const Layout& layout, std::size_t at) -> const Column* {
      for (const Column& column : layout.columns) {
        const Field f = column.field;
        if (column.conversion != Conversion::kTypeText && at >= f.offset &&
            at < std::size_t{f.offset} + f.width) {
          return &column;
        }
      }
      return nullptr;
    };
    const auto holding = [&](std::size_t at) -> const Column* {
      if (old_type >= 0 && old_type < kUserTagTypes) {
        if (const Column* c = in_layout(LayoutOf(static_cast<TagType>(old_type)), at)) return c;
      }
      for (int t = 0; t < kUserTagTypes; ++t) {
        if (const Column* c = in_layout(LayoutOf(static_cast<TagType>(t)), at)) return c;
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
    if (tag == kNoPreviousRecord) return nullptr;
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

// Adds the finding of the bytes outside every column that `reset` found, when there are any.
void AddResetBytesFinding(ReportList& findings, const ResetBytes& reset);

}  // namespace tavorin

#endif  // TAVORIN_IMPORT_PREVIOUS_RECORDS_H_
