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
    // Equal words are passed over; a differing byte is looked up in the carried bytes of the
    // new record's type, made once.
    const Carried& carried = CarriedOf(new_record.Int(field::kType));
    bool any = false;
    const std::uint8_t* a = old_record.data();
    const std::uint8_t* n = new_record.data();
    for (std::size_t b = 0; b < TagRecord::kSize;) {
      if (b % 8 == 0 && std::memcmp(a + b, n + b, 8) == 0) {
        b += 8;
        continue;
      }
      if (a[b] == n[b] || IsCarried(carried, b, old_record, new_record)) {
        ++b;
        continue;
      }
      // One field, or one run of bytes of no field, at a time.
      const FieldNames& table = Names();
      const std::int32_t type = old_record.Int(field::kType);
      const std::size_t slot = type >= 0 && type < kUserTagTypes ? type : kUserTagTypes;
      const std::uint16_t id = table.id[slot][b];
      any = true;
      if (seen_.empty()) seen_.assign(table.names.size(), false);
      if (!seen_[id]) {
        seen_[id] = true;
        found_.push_back(id);
      }
      b = table.end[slot][b];
    }
    if (any) ++tags_;
  }

  std::int64_t tags() const { return tags_; }
  // The fields found, "最大值、字节316–319": the first kMaxNames, then "等N处".
  std::string Fields() const {
    std::string out;
    for (std::size_t i = 0; i < found_.size() && i < kMaxNames; ++i) {
      if (i > 0) out += "、"_gbk;
      out += Names().names[found_[i]];
    }
    if (found_.size() > kMaxNames) AppendMessage(out, "等%1处"_gbk, {found_.size()});
    return out;
  }

 private:
  static constexpr std::size_t kMaxNames = 12;
  struct Named {
    std::string name;
    std::size_t end;  // the byte after the field or run
  };

  // NameOf for every byte of a record of each old type (the last slot for any other type), made
  // once: the name's number and the byte after its field or run.
  struct FieldNames {
    std::vector<std::string> names;
    std::array<std::array<std::uint16_t, TagRecord::kSize>, kUserTagTypes + 1> id{};
    std::array<std::array<std::uint16_t, TagRecord::kSize>, kUserTagTypes + 1> end{};
  };
  static const FieldNames& Names() {
    static const FieldNames table = [] {
      FieldNames t;
      for (int slot = 0; slot <= kUserTagTypes; ++slot) {
        for (std::size_t b = 0; b < TagRecord::kSize; ++b) {
          const Named named = NameOf(b, slot < kUserTagTypes ? slot : -1);
          const auto at = std::find(t.names.begin(), t.names.end(), named.name);
          t.id[slot][b] = static_cast<std::uint16_t>(at - t.names.begin());
          if (at == t.names.end()) t.names.push_back(named.name);
          t.end[slot][b] = static_cast<std::uint16_t>(named.end);
        }
      }
      return t;
    }();
    return table;
  }

  // The bytes that the columns of a type carry: kFixed for a field that a column fills whole,
  // the number of a text field + 1 for the bytes of a text, which a column carries up to the
  // longer of its two texts with the NUL behind it (the bytes after both NULs are shown by none).
  static constexpr std::uint8_t kNotCarried = 0;
  static constexpr std::uint8_t kFixed = 0xFF;
  struct Carried {
    std::array<std::uint8_t, TagRecord::kSize> byte{};
    std::vector<Field> texts;
    bool register_name = false;  // the register fields: the one that the device kind selects
  };

  static void Mark(Field f, std::uint8_t value, Carried& c) {
    std::fill_n(c.byte.begin() + f.offset, f.width, value);
  }
  static void MarkText(Field f, Carried& c) {
    c.texts.push_back(f);
    Mark(f, static_cast<std::uint8_t>(c.texts.size()), c);
  }

  static Carried MakeCarried(const Layout& layout) {
    Carried c;
    Mark(field::kId, kFixed, c);
    Mark(field::kType, kFixed, c);
    for (const Column& column : layout.columns) {
      switch (column.conversion) {
        case Conversion::kTypeText:
          break;
        case Conversion::kText:
          MarkText(column.field, c);
          break;
        case Conversion::kDeviceName:  // and the device kind that the name gives
          MarkText(column.field, c);
          Mark(field::kDeviceKind, kFixed, c);
          break;
        case Conversion::kRegisterName:
          MarkText(field::kRegisterName, c);
          MarkText(field::kLongRegisterName, c);
          c.register_name = true;
          break;
        case Conversion::kInitialNumber:  // which fills both from its text
          Mark(field::kInitialInteger, kFixed, c);
          Mark(field::kInitialReal, kFixed, c);
          break;
        case Conversion::kConversionMode:
          // The point list is shown with the mode, or the mode's change is.
          Mark(column.field, kFixed, c);
          MarkText(field::kPiecewiseText, c);
          break;
        default:
          Mark(column.field, kFixed, c);
          break;
      }
    }
    if (layout.has_limit_flags) {
      for (const LimitFlag& flag : LimitFlags()) Mark(flag.flag, kFixed, c);
    }
    return c;
  }

  static const Carried& CarriedOf(std::int32_t type) {
    static const std::array<Carried, kUserTagTypes> carried = [] {
      std::array<Carried, kUserTagTypes> all;
      for (int t = 0; t < kUserTagTypes; ++t)
        all[t] = MakeCarried(LayoutOf(static_cast<TagType>(t)));
      return all;
    }();
    return carried[static_cast<std::size_t>(type)];  // the import makes user types only
  }

  static bool IsCarried(const Carried& c, std::size_t b, const TagRecord& old_record,
                        const TagRecord& new_record) {
    const std::uint8_t value = c.byte[b];
    if (value == kNotCarried || value == kFixed) return value == kFixed;
    const Field f = c.texts[value - 1u];
    if (c.register_name &&
        (f.offset == field::kRegisterName.offset || f.offset == field::kLongRegisterName.offset)) {
      const Field used = new_record.Int(field::kDeviceKind) == kLongRegisterDeviceKind
                             ? field::kLongRegisterName
                             : field::kRegisterName;
      if (f.offset != used.offset) return false;
    }
    const std::size_t length = std::max(old_record.Text(f).size(), new_record.Text(f).size()) + 1;
    return b < f.offset + length;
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
        // The initial value's column fills the real behind the integer too.
        const Field real = field::kInitialReal;
        if (column.conversion == Conversion::kInitialNumber && at >= real.offset &&
            at < std::size_t{real.offset} + real.width) {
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
      std::size_t end = std::size_t{column->field.offset} + column->field.width;
      if (end <= b) end = std::size_t{field::kInitialReal.offset} + field::kInitialReal.width;
      return {std::string(column->header), std::max(end, b + 1)};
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
  std::vector<bool> seen_;            // by name number
  std::vector<std::uint16_t> found_;  // the names found, in the order found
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
