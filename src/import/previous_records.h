// The records of the database that an import replaces, paired with the rows that replace them,
// and what of them no column carries: the check compares them, the import names what it resets.
#ifndef TAVORIN_IMPORT_PREVIOUS_RECORDS_H_
#define TAVORIN_IMPORT_PREVIOUS_RECORDS_H_

#include <algorithm>
#include <array>
#include <bit>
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

// Where two records differ, their ids left out (the import gives ids anew): the bytes and the
// blocks of 64 bytes. Byte 64 * k + i is bit i of bytes[k], block k bit k of blocks; the bytes of a
// block that does not differ are 0.
struct DifferingWords {
  static constexpr std::size_t kWords = TagRecord::kSize / 8;
  static constexpr std::size_t kBlocks = TagRecord::kSize / 64;
  using ByteMask = std::array<std::uint64_t, kBlocks>;
  std::array<std::uint64_t, kBlocks> bytes{};
  std::uint64_t blocks = 0;

  bool none() const { return blocks == 0; }
  // Whether any of the bytes of `mask` (a set of bytes as `bytes`) differs.
  bool AnyOf(const ByteMask& mask) const {
    for (std::uint64_t left = blocks; left != 0; left &= left - 1) {
      const auto k = static_cast<std::size_t>(std::countr_zero(left));
      if ((bytes[k] & mask[k]) != 0) return true;
    }
    return false;
  }
  // Whether the word of eight bytes at byte 8 * `word` differs.
  bool Has(std::size_t word) const { return (bytes[word / 8] >> (word % 8 * 8) & 0xFF) != 0; }
};
DifferingWords WordsThatDiffer(const TagRecord& a, const TagRecord& b);

// The bytes of a record that no column carries and that an import resets: found by comparing the
// record that the import makes with the one of the same name that it replaces.
class ResetBytes {
 public:
  // Adds the bytes of `old_record` outside every column of `new_record`'s type that differ from
  // `new_record`'s, and counts the record when there are any. `words`: where the two differ.
  void Compare(const TagRecord& old_record, const TagRecord& new_record,
               const DifferingWords& words);
  void Compare(const TagRecord& old_record, const TagRecord& new_record) {
    Compare(old_record, new_record, WordsThatDiffer(old_record, new_record));
  }

  std::int64_t tags() const { return tags_; }
  // The fields found, "最大值、字节316–319": the first kMaxNames, then "等N处".
  std::string Fields() const;

  // The name of the field at byte `b` of a record of type `old_type`: the header of a column of
  // any type that holds it (of the old type's columns first: the record's fields lie differently
  // by type), the flag of a limit, or the run of bytes that no column of any type holds; and the
  // byte after that field or run.
  struct Named {
    std::string name;
    std::size_t end;
  };
  static Named NameOf(std::size_t b, std::int32_t old_type);

 private:
  static constexpr std::size_t kMaxNames = 12;

  // The name and end of a byte of a record of each old type (the last slot for any other type),
  // made when a record first differs there: the name's number + 1 (0 until made) and its end.
  struct Place {
    std::uint16_t name = 0;
    std::uint16_t end = 0;
  };
  const Place& Make(std::size_t slot, std::size_t b, std::int32_t old_type);

  std::int64_t tags_ = 0;
  std::vector<Place> places_;  // kUserTagTypes + 1 slots of TagRecord::kSize
  // Per slot, as DifferingWords::bytes, the bytes whose names are found already. A field or run
  // of bytes covers whole 4-byte words, and so does this mark: a record that differs, outside
  // the texts, only in such bytes adds no name.
  std::vector<std::uint64_t> named_;
  std::vector<std::string> names_;  // the names found, in the order found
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
      if (!peeked_) {
        next_ = walk_.Next(index);
        peeked_ = next_ != nullptr;
      }
      if (peeked_ && DatabaseTags::IsUserType(next_->Int(field::kType)) && HasName(*next_, name)) {
        peeked_ = false;
        ++in_order_;
        return next_;
      }
      if (!peeked_) {
        // Every record was matched in order (rows added at the end): none is left to index.
        walk_ended_ = true;
        return nullptr;
      }
    }
    return MatchByName(name);
  }

  // Gives `removed` the name and type of every record that no row matched, in index order. Ends
  // the matching. Throws FileError.
  template <typename Removed>
  void Finish(Removed removed) {
    if (!indexed_) {
      std::int64_t index = 0;
      if (peeked_) removed(next_->Text(field::kName), next_->Int(field::kType));
      while (const TagRecord* record = walk_.Next(index)) {
        removed(record->Text(field::kName), record->Int(field::kType));
      }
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
  // Whether the name of `record` is `name`, a text without NUL of at most the field's width: its
  // bytes and, behind them, the NUL or the field's end.
  static bool HasName(const TagRecord& record, std::string_view name) {
    const auto* text = reinterpret_cast<const char*>(record.data() + field::kName.offset);
    return name.size() <= field::kName.width && std::memcmp(text, name.data(), name.size()) == 0 &&
           (name.size() == field::kName.width || text[name.size()] == '\0');
  }

  // The rest of Match, once a row has left the order: out of line, so that the rows in order
  // pass by a short call.
  const TagRecord* MatchByName(std::string_view name);

  void Index() {
    UsedRecordWalk walk(database_, announced_);
    std::int64_t index = 0;
    while (const TagRecord* record = walk.Next(index)) {
      tags_.Add(record->Text(field::kName), index, record->Int(field::kType));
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
  const TagRecord* next_ = nullptr;  // the walk's next record, held by the walk
  TagRecord fetched_;                // the record found by name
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
