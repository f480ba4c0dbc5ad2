// The used records of a database as rows of texts, as the export would write them to TAGNAME.CSV:
// a header row before every run of one type, then a row per record. The check reads a generation
// of TAGNAME.DB through it, as it reads TAGNAME.CSV, to tell what putting it back would change.
#ifndef TAVORIN_CHECK_DATABASE_ROWS_H_
#define TAVORIN_CHECK_DATABASE_ROWS_H_

#include <cstdint>
#include <string>

#include "base/file_services.h"
#include "base/text_row.h"
#include "import/row_source.h"
#include "tagdb/database.h"
#include "tagdb/tag_record.h"

namespace tavorin {

class DatabaseRowSource final : public RowSource {
 public:
  // Reads the header of `database`, which must outlive the source. Throws FileError.
  explicit DatabaseRowSource(File& database);

  bool Next(TextRow& row) override;

 private:
  UsedRecordWalk walk_;
  TagRecord record_;
  bool pending_ = false;  // record_ is still to be given, after its header row
  std::uint32_t previous_type_ = 0xFFFF;
  std::int64_t line_ = 0;
  std::string text_;
};

}  // namespace tavorin

#endif  // TAVORIN_CHECK_DATABASE_ROWS_H_
