// TAGNAME.XLSX: a survey of the database for the order of the types and where their records lie,
// then one sheet per type.
#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "app/format.h"
#include "export/format_export.h"
#include "export/workbook_row.h"
#include "tagdb/database.h"
#include "workbook/xlsx_writer.h"

namespace tavorin {
namespace {

// A run of user records [begin, end) whose used records are all of one type.
struct Run {
  std::uint32_t type;
  std::int64_t begin;
  std::int64_t end;
};

// The survey of the database before the workbook is written: the types in the order of their
// first appearance and where their records lie. Past kMaxRuns runs only each type's first and
// last record are kept, and its sheet reads that whole range, so memory stays bounded.
struct Survey {
  static constexpr std::size_t kMaxRuns = 65536;
  WalkResult walk;
  std::vector<std::uint32_t> order;
  std::vector<Run> runs;
  bool coarse = false;
  std::array<Run, kUserTagTypes> range{};
  std::array<std::int64_t, kUserTagTypes> count{};  // the records of each type
  std::int64_t end = kFirstUserIndex;               // one past the last record read
};

Survey SurveyDatabase(File& database, std::int32_t next_index, const TagFilter& filter) {
  Survey survey;
  UsedRecordWalk walk(database, static_cast<std::int64_t>(next_index) - kFirstUserIndex);
  std::int64_t index = 0;
  while (const TagRecord* next = walk.Next(index)) {
    const TagRecord& record = *next;
    const auto type = static_cast<std::uint32_t>(record.Int(field::kType));
    if (type >= static_cast<std::uint32_t>(kUserTagTypes)) {
      ++survey.walk.skipped;
      continue;
    }
    if (!filter.empty() && !filter.Matches(record)) continue;
    ++survey.walk.rows;
    ++survey.count[type];
    Run& range = survey.range[type];
    if (std::find(survey.order.begin(), survey.order.end(), type) == survey.order.end()) {
      survey.order.push_back(type);
      range = {type, index, index + 1};
    }
    range.end = index + 1;
    if (survey.coarse) continue;
    if (!survey.runs.empty() && survey.runs.back().type == type) {
      survey.runs.back().end = index + 1;
    } else if (survey.runs.size() < Survey::kMaxRuns) {
      survey.runs.push_back({type, index, index + 1});
    } else {
      survey.coarse = true;
      survey.runs = {};
    }
  }
  survey.walk.used = walk.used();
  survey.end = walk.end();
  return survey;
}

// Writes one sheet per type, each from the records of its runs.
void WriteSheets(UserInterface& ui, File& database, const Survey& survey, const TagFilter& filter,
                 WorkbookWriter& writer) {
  UserRecordFetcher fetcher(database, survey.end);
  TagRecord record;
  TagProgress progress(ui, InfoOf(Format::kWorkbook).export_title, survey.walk.rows);
  WorkbookRowCache cache;
  std::int64_t done = 0;
  const auto write_range = [&](std::uint32_t type, std::int64_t begin, std::int64_t end) {
    for (std::int64_t index = begin; index < end; ++index) {
      if (!fetcher.Fetch(index, record, end - index)) {
        throw FileError(FileCause::kEndOfFile, database.path());  // shortened since the survey
      }
      if (record.Int(field::kId) == kFreeSlotId ||
          static_cast<std::uint32_t>(record.Int(field::kType)) != type ||
          (!filter.empty() && !filter.Matches(record))) {
        continue;
      }
      progress.Show(record, ++done);
      WorkbookTagRow(record, writer, cache);
    }
  };
  for (const std::uint32_t type : survey.order) {
    writer.BeginSheet(TagTypeText(static_cast<TagType>(type)),
                      WorkbookColumns(static_cast<TagType>(type)), survey.count[type]);
    if (survey.coarse) {
      write_range(type, survey.range[type].begin, survey.range[type].end);
      continue;
    }
    for (const Run& run : survey.runs) {
      if (run.type == type) write_range(type, run.begin, run.end);
    }
  }
}

}  // namespace

WalkResult WriteWorkbook(UserInterface& ui, File& database, std::int32_t next_index, File& target,
                         const TagFilter& filter) {
  const Survey survey = SurveyDatabase(database, next_index, filter);
  WorkbookWriter writer(target, WorkbookSharedWords());
  WriteSheets(ui, database, survey, filter, writer);
  writer.Finish();
  return survey.walk;
}

}  // namespace tavorin
