// The rows of TAGNAME.XLSX as the export writes them: the same columns as the rows of
// TAGNAME.CSV, each cell typed. Texts are text cells, the fixed words (type texts, yes/no, the
// words of the enumerations) as shared strings of WorkbookSharedWords(), every other text inline;
// integers, whole numbers and the 1/0 of an initial discrete value are number cells; reals are
// number cells holding the stored float32 exactly (its shortest decimal form), or, for infinities
// and NaN, which a cell cannot hold as a number, the CSV's text.
#ifndef TAVORIN_EXPORT_WORKBOOK_ROW_H_
#define TAVORIN_EXPORT_WORKBOOK_ROW_H_

#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "tagdb/tag_record.h"
#include "tagdb/value_codes.h"
#include "workbook/xlsx_writer.h"

namespace tavorin {

// The columns of the sheet of `type`: the headers of its CSV header row, and a drop-down list of
// the words of every column that takes fixed words (yes/no, the enumerations, the data type; the
// conversion mode's list leaves room for the point list).
std::span<const SheetColumn> WorkbookColumns(TagType type);

// The fixed words of the cells, for the WorkbookWriter that writes the rows.
std::span<const std::string_view> WorkbookSharedWords();

// What the rows of one workbook share: a place for a text of two parts, and the texts of the reals
// met before (a real is written as the same text wherever it stands), each in the place that the
// bits of its float give.
struct WorkbookRowCache {
  struct Real {
    std::uint32_t bits = 0;
    std::uint8_t size = 0;  // 0: none
    std::array<char, 27> text{};
  };
  std::string scratch;
  std::array<Real, 256> reals{};
};

// Appends the row of `record`, whose type must be a user tag type (0 to 9).
void WorkbookTagRow(const TagRecord& record, WorkbookWriter& writer, WorkbookRowCache& cache);

// The shortest decimal form of the float, without exponent, that reads back as the same float.
void AppendShortestReal(float value, std::string& out);

}  // namespace tavorin

#endif  // TAVORIN_EXPORT_WORKBOOK_ROW_H_
