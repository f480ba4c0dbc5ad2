#include "import/merge.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "base/gbk.h"
#include "base/little_endian.h"
#include "base/message.h"
#include "base/refused_input.h"
#include "import/report_text.h"
#include "layout/column_layout.h"
#include "layout/column_value.h"
#include "tagdb/database.h"
#include "tagdb/value_codes.h"

namespace tavorin {
namespace {

bool IsUserType(std::int32_t type) {
  return static_cast<std::uint32_t>(type) < static_cast<std::uint32_t>(kUserTagTypes);
}

std::string_view TypeText(std::int32_t type, std::string& scratch) {
  if (IsUserType(type)) return TagTypeText(static_cast<TagType>(type));
  scratch = Message("类型代码%1"_gbk, {std::to_string(type)});
  return scratch;
}

// "NAME (TYPE)".
void AppendTag(std::string_view name, std::int32_t type, std::string& out) {
  std::string scratch;
  AppendShown(name, out);
  out += " (";
  out += TypeText(type, scratch);
  out += ')';
}

// The columns of a matched row written into its record: those whose value differs from the one
// that the export shows for the record as the columns before have left it, each through the
// import's filler. A device name written first gives the device kind back its reset value, as
// the import's record has it before the look-up. A limit flag follows its limit when the limit
// changed: on for a limit that is not 0, off for 0.
class ColumnWriter {
 public:
  // True when a byte of `record` changed; the changed columns are listed in `out` (unless it is
  // null) as lines "  HEADER：OLD → NEW".
  bool Write(TagType type, const TextRow& row, const ColumnMap* map, const DeviceTable& devices,
             TagRecord& record, std::string* out) {
    const Layout& layout = LayoutOf(type);
    bool changed = false;
    std::uint32_t limits = 0;  // the limits written, by their number in LimitFlags()
    int n = 0;
    for (const Column& column : layout.columns) {
      // By position, or where the header row puts the column; a column that it lacks is kept.
      const int field = map == nullptr ? n + 1 : map->fields[static_cast<std::size_t>(n)];
      ++n;
      if (field == 0) continue;
      const std::string_view text = row.Field(field);
      // The type is the record's, the name the one it was matched by.
      if (column.conversion == Conversion::kTypeText ||
          column.field.offset == field::kName.offset) {
        continue;
      }
      const ColumnValue before = ValueOf(column, layout, record);
      before_.clear();
      AppendValueText(before, before_);
      if (text == before_) continue;
      trial_ = record;
      if (column.conversion == Conversion::kDeviceName) {
        trial_.SetInt(field::kDeviceKind, fresh_.Int(field::kDeviceKind));
      }
      FillResult ignored;  // the reading of the row has reported the texts
      FillColumn(column, text, devices, trial_, ignored);
      const ColumnValue after = ValueOf(column, layout, trial_);
      if (SameValue(before, after) &&
          trial_.Int(field::kDeviceKind) == record.Int(field::kDeviceKind)) {
        continue;
      }
      after_.clear();
      AppendValueText(after, after_);
      record = trial_;
      changed = true;
      if (out != nullptr) AppendChange(column.header, {}, *out);
      const std::span<const LimitFlag> flags = LimitFlags();
      for (std::size_t i = 0; i < flags.size(); ++i) {
        if (flags[i].limit.offset == column.field.offset) limits |= 1u << i;
      }
    }
    if (layout.has_limit_flags && limits != 0) {
      const std::span<const LimitFlag> flags = LimitFlags();
      for (std::size_t i = 0; i < flags.size(); ++i) {
        if ((limits & (1u << i)) == 0) continue;
        const bool was_on = record.Int(flags[i].flag) != 0;
        const bool on = record.Real(flags[i].limit) != 0.0f;
        if (was_on == on) continue;
        record.SetInt(flags[i].flag, on ? 1 : 0);
        if (out == nullptr) continue;
        before_.assign(was_on ? "是"_gbk : "否"_gbk);
        after_.assign(on ? "是"_gbk : "否"_gbk);
        AppendChange(LimitHeader(layout, flags[i].limit), "(启用)"_gbk, *out);
      }
    }
    return changed;
  }

 private:
  static std::string_view LimitHeader(const Layout& layout, Field limit) {
    for (const Column& column : layout.columns) {
      if (column.field.offset == limit.offset) return column.header;
    }
    return {};
  }

  void AppendChange(std::string_view header, std::string_view suffix, std::string& out) const {
    AppendChangeLine(header, suffix, before_, after_, out);
  }

  static TagRecord Fresh() {
    TagRecord record;
    ResetTagRecord(record);
    return record;
  }

  const TagRecord fresh_ = Fresh();
  TagRecord trial_;
  std::string before_;
  std::string after_;
};

// The ids that a merge gives its new tags: from one above the highest id that a record holds on,
// and once that reaches kFreeSlotId, the lowest ids from kFirstUserId on that no record holds.
class IdSource {
 public:
  IdSource(const std::vector<bool>& held, std::int32_t max_id)
      : held_(held), next_(std::max(max_id + 1, kFirstUserId)) {}

  // 0 when every id is held.
  std::int32_t Next() {
    while (true) {
      if (next_ >= kFreeSlotId) {
        if (wrapped_) return 0;
        wrapped_ = true;
        next_ = kFirstUserId;
      }
      const std::int32_t id = next_++;
      if (!held_[static_cast<std::size_t>(id)]) {
        held_[static_cast<std::size_t>(id)] = true;
        return id;
      }
    }
  }

 private:
  std::vector<bool> held_;
  std::int32_t next_;
  bool wrapped_ = false;
};

}  // namespace

MergedDatabase::MergedDatabase(File& out, File& previous) : out_(out) {
  previous.Seek(0);
  out_.Seek(0);
  const std::uint64_t length = CopyRest(previous, out_);
  if (length < kUserAreaOffset) {
    const std::vector<char> zeros(static_cast<std::size_t>(kUserAreaOffset - length), '\0');
    out_.Write(zeros.data(), zeros.size());
  }
}

void MergedDatabase::Write(std::int64_t index, const TagRecord& record) {
  out_.Seek(UserRecordOffset(index));
  out_.Write(record.data(), TagRecord::kSize);
}

void MergedDatabase::Append(std::int64_t index, const TagRecord& record) {
  if (gathered_.empty()) gathered_from_ = index;
  gathered_.insert(gathered_.end(), record.data(), record.data() + TagRecord::kSize);
  if (gathered_.size() == kChunkRecords * TagRecord::kSize) WriteGathered();
}

void MergedDatabase::WriteGathered() {
  if (gathered_.empty()) return;
  out_.Seek(UserRecordOffset(gathered_from_));
  out_.Write(gathered_.data(), gathered_.size());
  gathered_from_ += static_cast<std::int64_t>(gathered_.size() / TagRecord::kSize);
  gathered_.clear();
}

void MergedDatabase::MarkFree(std::int64_t index) {
  std::uint8_t bytes[4];
  EncodeInt32(bytes, kFreeSlotId);
  out_.Seek(UserRecordOffset(index) + field::kId.offset);
  out_.Write(bytes, sizeof bytes);
}

void MergedDatabase::Finish(std::int64_t next_index) {
  WriteGathered();
  std::uint8_t bytes[4];
  EncodeInt32(bytes, static_cast<std::int32_t>(next_index));
  out_.Seek(kNextIndexOffset);
  out_.Write(bytes, sizeof bytes);
}

TagMerger::TagMerger(File& database) : database_(database), held_ids_(kFreeSlotId, false) {
  announced_ = std::max(0, ReadNextIndex(database) - kFirstUserIndex);
  UsedRecordWalk walk(database, announced_);
  std::int64_t index = 0;
  last_index_ = kFirstUserIndex - 1;
  while (const TagRecord* record = walk.Next(index)) {
    bool added = false;
    const std::uint32_t name = names_.Add(record->Text(field::kName), added);
    const Entry entry{index, record->Int(field::kId), record->Int(field::kType), name};
    last_index_ = index;
    if (entry.id >= 0 && entry.id < kFreeSlotId) {
      held_ids_[static_cast<std::size_t>(entry.id)] = true;
      max_id_ = std::max(max_id_, entry.id);
    }
    if (!IsUserType(entry.type)) ++other_types_;
    if (added) {
      entry_of_name_.push_back(static_cast<std::uint32_t>(entries_.size()));
    } else {
      const Entry& first = entries_[entry_of_name_[name]];
      database_duplicates_.Add(
          "变量数据库中有两个变量名为“%1”(ID %2与ID %3)。"_gbk,
          {names_.Name(name), std::to_string(first.id), std::to_string(entry.id)});
    }
    entries_.push_back(entry);
  }
}

MergeResult TagMerger::Run(RowSource& rows, std::string_view source_name,
                           const DeviceTable& devices, const MergeOptions& options,
                           MergedDatabase* out, const TakeTagRow& each_row) {
  MergeResult result;
  result.source_name = source_name;
  result.delete_missing = options.delete_missing;
  result.database_tags = static_cast<std::int64_t>(entries_.size());
  result.duplicates = database_duplicates_;
  if (out != nullptr && result.stopped()) throw RefusedInput(result.duplicates.text());
  // A database that ends before the records its header counts: the merged one counts those
  // that there are.
  if (result.database_tags < announced_) {
    result.findings.Add(
        "变量数据库文件（TAGNAME.DB）提前结束：应有%1个变量，只读到%2个；合并后的变量数据库只计读到的变量。"_gbk,
        {announced_, result.database_tags});
  }

  std::vector<bool> named(entries_.size(), false);
  NameTable row_names;  // of the rows whose names no record has
  IdSource ids(held_ids_, max_id_);
  UserRecordFetcher fetcher(database_, last_index_ + 1);
  ColumnWriter writer;
  TagRecord merged;
  std::string changes;
  std::string scratch;
  std::int64_t next_index = last_index_ + 1;  // where the next new tag goes
  std::int64_t accepted = 0;                  // rows matched or added
  std::int64_t added = 0;

  const auto refuse = [&](const TextRow& row, std::string_view name, std::string_view why) {
    const std::string text = Message("%1的变量“%2”%3"_gbk, {RowPlace(row), name, why});
    result.refused.Add("%1"_gbk, {text});
    result.findings.Add("%1"_gbk, {text});
  };

  result.tags = ReadTagRows(
      rows, devices, result.findings,
      [&](TagRecord& record, const TextRow& row, const ColumnMap* map) {
        // The row's name as it stands (in the column that its header row names, the first by
        // position), or where no record has that, as the import stores it (cut to its field, up
        // to a NUL): a record whose name fills its field without a NUL is found.
        const int name_field = map == nullptr ? 1 : map->fields[0];
        std::string_view name = name_field > 0 ? row.Field(name_field) : std::string_view();
        std::uint32_t name_number = names_.Find(name);
        if (name_number == NameTable::kNotFound && record.Text(field::kName) != name) {
          name = record.Text(field::kName);
          name_number = names_.Find(name);
        }
        const std::int32_t type = record.Int(field::kType);
        // A name that an earlier row has: of a record, that record is named already; else the
        // earlier row's is among the names of the new tags.
        bool new_name = true;
        if (name_number != NameTable::kNotFound) {
          new_name = !named[entry_of_name_[name_number]];
        } else {
          row_names.Add(name, new_name);
        }
        if (!new_name) {
          if (std::string* text = result.duplicates.Add()) {
            AppendMessage(*text, "%1的变量名“%2”在%3中已出现过。"_gbk,
                          {RowPlace(row), name, source_name});
          }
          if (out != nullptr) throw RefusedInput(result.duplicates.text());
        }
        if (new_name && name_number != NameTable::kNotFound) {
          const std::uint32_t entry_number = entry_of_name_[name_number];
          const Entry& entry = entries_[entry_number];
          named[entry_number] = true;
          if (entry.type != type) {
            refuse(
                row, name,
                Message("在变量数据库中的类型是“%1”，不能改为“%2”，此行未合并。"_gbk,
                        {TypeText(entry.type, scratch), TagTypeText(static_cast<TagType>(type))}));
          } else {
            ++accepted;
            if (!fetcher.Fetch(entry.index, merged)) {
              throw FileError(FileCause::kEndOfFile,
                              database_.path());  // shortened since it was read
            }
            changes.clear();
            const bool listed = result.changed.count() < ReportList::kMaxListed;
            // A record that the import would make of the row as it is, but for its id, has the
            // value of every column already: the common case, found without a column's text.
            constexpr std::size_t kAfterId = field::kId.offset + field::kId.width;
            if (std::memcmp(merged.data() + kAfterId, record.data() + kAfterId,
                            TagRecord::kSize - kAfterId) == 0) {
              ++result.unchanged;
            } else if (!writer.Write(static_cast<TagType>(type), row, map, devices, merged,
                                     listed ? &changes : nullptr)) {
              ++result.unchanged;
            } else {
              if (std::string* text = result.changed.Add()) {
                *text += RowPlace(row);
                *text += "："_gbk;
                AppendTag(name, type, *text);
                *text += changes;
              }
              if (out != nullptr) out->Write(entry.index, merged);
            }
          }
        } else if (new_name) {
          // The tags of the merged database: without delete_missing every record stays; with it,
          // the rows' tags and the records that no row can name.
          const std::int64_t tags =
              options.delete_missing ? accepted + other_types_ : result.database_tags + added;
          const std::int32_t id = tags < kMaxImportedTags ? ids.Next() : 0;
          if (id == 0) {
            refuse(row, name, Message("未添加：变量数目将超过上限%1个。"_gbk, {kMaxImportedTags}));
          } else {
            ++accepted;
            ++added;
            record.SetInt(field::kId, id);
            if (std::string* text = result.added.Add()) {
              *text += RowPlace(row);
              *text += "："_gbk;
              AppendTag(name, type, *text);
              AppendMessage(*text, "，ID %1"_gbk, {std::to_string(id)});
            }
            if (out != nullptr) out->Append(next_index, record);
            ++next_index;
          }
        }
        if (each_row) each_row(record, row, map);
      },
      &names_);
  std::int64_t deleted = 0;
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    const Entry& entry = entries_[i];
    if (named[i] || !IsUserType(entry.type)) continue;
    ++result.missing;
    if (!options.delete_missing) continue;
    ++deleted;
    if (std::string* text = result.deleted.Add()) {
      AppendTag(names_.Name(entry.name), entry.type, *text);
      AppendMessage(*text, "，ID %1"_gbk, {std::to_string(entry.id)});
    }
    if (out != nullptr) out->MarkFree(entry.index);
  }
  result.next_index = kFirstUserIndex + result.database_tags - deleted + added;
  if (out != nullptr) out->Finish(result.next_index);
  return result;
}

}  // namespace tavorin
