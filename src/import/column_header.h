// The header rows of TAGNAME.CSV and of a workbook's sheets, read as rows of column names: the
// rows under a header row that names the columns of a type in another order, or without some of
// them, are read by name.
#ifndef TAVORIN_IMPORT_COLUMN_HEADER_H_
#define TAVORIN_IMPORT_COLUMN_HEADER_H_

#include "base/text_row.h"
#include "import/fill_record.h"
#include "import/tag_rows.h"
#include "layout/column_layout.h"

namespace tavorin {

// What a header row says of the rows under it.
struct ColumnHeader {
  // The layout whose columns the header names; nullptr when it names none of any layout.
  const Layout* layout = nullptr;
  // True when the rows of `layout` are read through `map`: the header names the layout's columns
  // in another order, lacks some of them or has cells of no column. False for the header that
  // the export writes, whose rows are read by position.
  bool by_name = false;
  ColumnMap map;

  // The map for a row of `layout`, or nullptr when the row is read by position.
  const ColumnMap* MapFor(const Layout& row_layout) const {
    return by_name && row_layout.columns.data() == layout->columns.data() ? &map : nullptr;
  }
};

// Reads `row`, a header row (its second column is "变量类型"), as the header of the rows of
// `layout`, the layout of the first tag row under it, and lists in `findings` what those rows are
// read otherwise than by position: a notice of columns in another order, the columns that it
// lacks, which keep their reset value (`merging`: the tags of the database keep theirs, the new
// ones take the reset value), and its cells that are no column, which are ignored. A header of
// the layout's first columns in their order (the export's, or one cut short) has its rows read by
// position, as ever.
ColumnHeader ReadColumnHeader(const TextRow& row, const Layout& layout, ReportList& findings,
                              bool merging = false);

// A header row as the reading keeps it until the first tag row under it gives it its layout. The
// common one, the export's header of a layout (its columns in order), is kept as that layout and
// the row's place, without a copy of its cells; any other is copied.
class PendingHeader {
 public:
  // Takes `row`, a header row.
  void Take(const TextRow& row);
  // ReadColumnHeader of the row taken.
  ColumnHeader Read(const Layout& layout, ReportList& findings, bool merging) const;

 private:
  const Layout* exported_ = nullptr;  // the layout whose export header the row is, if it is one
  TextRow row_;  // the row, or where it is an export header, only its line and sheet
};

}  // namespace tavorin

#endif  // TAVORIN_IMPORT_COLUMN_HEADER_H_
