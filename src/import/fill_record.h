// The filling of a tag record from one row of TAGNAME.CSV, column by column, through the same
// column tables that the export renders.
#ifndef TAVORIN_IMPORT_FILL_RECORD_H_
#define TAVORIN_IMPORT_FILL_RECORD_H_

#include <string_view>

#include "import/csv_reader.h"
#include "tagdb/device_table.h"
#include "tagdb/tag_record.h"
#include "tagdb/value_codes.h"

namespace tavorin {

// Text columns of a row that have something to report: how many, and the header of the first.
struct TextColumns {
  int count = 0;
  std::string_view first_header;

  void Add(std::string_view header) {
    if (count++ == 0) first_header = header;
  }
};

struct FillResult {
  TextColumns cut;      // texts cut to fit their field
  TextColumns not_gbk;  // texts whose bytes are not all GBK characters, stored as they are
  TextColumns nul_cut;  // texts that a NUL byte ends early: the field keeps the part before it
};

// Fills `record`, already reset and given its type, from the columns of `row`. A column that the
// row does not have converts like the empty text. I/O rows look their device up in `devices`
// before their register name and data type are read.
FillResult FillRecord(TagType type, const CsvRow& row, const DeviceTable& devices,
                      TagRecord& record);

}  // namespace tavorin

#endif  // TAVORIN_IMPORT_FILL_RECORD_H_
