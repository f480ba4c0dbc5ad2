// The rows of TAGNAME.CSV as the export writes them: every column text followed by a comma, then
// CR LF. A text that holds a comma, a double quote, a CR or an LF is written as a quoted field
// (each inner quote doubled), so that the row keeps its columns; every other text is written as it
// is stored.
#ifndef TAVORIN_EXPORT_CSV_ROW_H_
#define TAVORIN_EXPORT_CSV_ROW_H_

#include <string>
#include <vector>

#include "layout/column_layout.h"
#include "tagdb/tag_record.h"
#include "tagdb/value_codes.h"

namespace tavorin {

// Sets `line` to the header row of `type`. Integer and real types of one kind share a header row.
void CsvHeaderRow(TagType type, std::string& line);

// Sets `line` to the tag row of `record`, whose type must be a user tag type (0 to 9). The row is
// never cut, however long its texts and numbers make it.
void CsvTagRow(const TagRecord& record, std::string& line);

// The renderings of number fields, appended to `out`.
// The float cut toward zero as "%d". A cut value outside the int32 range is written in full;
// NaN, infinities and magnitudes of 2^63 or more give 0.
void AppendWholeNumber(float value, std::string& out);
// The float widened to double as "%0.4f".
void AppendFixed(float value, std::string& out);
void AppendInteger(std::int32_t value, std::string& out);

// The text field that a register-name column shows: the long one for devices of kind 7.
Field RegisterField(const TagRecord& record);

enum class Quoting {
  kCsv,   // as the row holds it: quoted when the text holds a comma, quote, CR or LF
  kNone,  // the text itself
};

// Appends the text of one column of `record` as the tag row renders it; `layout` is the layout
// of the record's type and `column` one of its columns.
void AppendColumnText(const Column& column, const Layout& layout, const TagRecord& record,
                      std::string& out, Quoting quoting = Quoting::kCsv);

// True when every byte that the column's text is made of is the same in both records (of the
// same type), so that the column renders alike in both. False says nothing: the texts may still
// be the same (65.5 stored as two floats that both render as 65.5000).
bool SameColumnSource(const Column& column, const Layout& layout, const TagRecord& a,
                      const TagRecord& b);

// Sets `columns` to the columns of `layout` for which SameColumnSource is false.
void ColumnsOfOtherSource(const Layout& layout, const TagRecord& a, const TagRecord& b,
                          std::vector<const Column*>& columns);

}  // namespace tavorin

#endif  // TAVORIN_EXPORT_CSV_ROW_H_
