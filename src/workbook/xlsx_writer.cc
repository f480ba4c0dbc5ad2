#include "workbook/xlsx_writer.h"

#include <algorithm>
#include <charconv>
#include <cstring>

#include "base/gbk.h"
#include "workbook/workbook_error.h"
#include "workbook/xml_text.h"

namespace tavorin {
namespace {

// The most bytes that one byte of a GBK text becomes in a cell: a control character becomes
// _x001F_, a double-byte character three bytes of UTF-8.
constexpr std::size_t kMaxXmlPerGbkByte = 7;
// More than the markup of any cell besides its value: the start with the longest reference
// (<c r="XFD1048576"), the style and type, xml:space and the closing tags.
constexpr std::size_t kCellMarkupBytes = 128;
// Enough for the longest std::int64_t, -9223372036854775808 with its sign, so PutInteger need not
// check std::to_chars for an overflow.
constexpr std::size_t kMaxIntegerDigits = 20;
constexpr std::string_view kXmlDeclaration =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
constexpr std::string_view kMainNamespace =
    "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
constexpr std::string_view kRelationshipNamespace =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
// The namespace of the .rels parts themselves; kRelationshipNamespace is that of the r:id
// attributes that refer to their entries.
constexpr std::string_view kPackageRelationshipNamespace =
    "http://schemas.openxmlformats.org/package/2006/relationships";
// Spreadsheets accept a list spelled out in a validation formula only up to this length; EndSheet
// leaves out the validation of a longer one.
constexpr std::size_t kMaxListFormulaCharacters = 255;

// Copies `bytes` to `out` and returns their end.
char* Put(char* out, std::string_view bytes) {
  std::memcpy(out, bytes.data(), bytes.size());
  return out + bytes.size();
}

char* PutInteger(char* out, std::int64_t number) {
  return std::to_chars(out, out + kMaxIntegerDigits, number).ptr;
}

// True when `utf8` holds _xHHHH_ at `pos`, which a spreadsheet reads as an escaped character.
bool IsEscapeAt(std::string_view utf8, std::size_t pos) {
  // Also right for GBK text, though '_' and 'x' can be second bytes there: each byte checked here
  // follows an ASCII character, so it begins a character itself.
  if (utf8.size() - pos < 7 || utf8[pos] != '_' || utf8[pos + 1] != 'x' || utf8[pos + 6] != '_') {
    return false;
  }
  for (std::size_t i = 2; i < 6; ++i) {
    if (HexValue(utf8[pos + i]) < 0) return false;
  }
  return true;
}

// True for an ASCII character that stands for itself in XML character data and in a spreadsheet's
// text.
constexpr bool IsPlainXmlCharacter(char c) {
  return static_cast<unsigned char>(c) >= 0x20 && static_cast<unsigned char>(c) < 0x80 &&
         c != '&' && c != '<' && c != '>' && c != '"' && c != '_';
}

// IsPlainXmlCharacter of every byte.
constexpr std::array<bool, 256> kPlainXmlCharacters = [] {
  std::array<bool, 256> plain{};
  for (int c = 0; c < 256; ++c) plain[c] = IsPlainXmlCharacter(static_cast<char>(c));
  return plain;
}();

// Writes the ASCII character at `pos` of `text` as XML character data (also fit for an attribute
// value) at `out`, at most 7 bytes, and returns their end: markup characters as references;
// control characters, which XML cannot hold, and CR, which XML readers turn into LF, as _xHHHH_;
// an underscore that would begin such an escape as _x005F_.
char* PutXmlCharacter(std::string_view text, std::size_t pos, char* out) {
  const char c = text[pos];
  switch (c) {
    case '&':
      return Put(out, "&amp;");
    case '<':
      return Put(out, "&lt;");
    case '>':
      return Put(out, "&gt;");
    case '"':
      return Put(out, "&quot;");
    case '_':
      // The text _x0041_ becomes _x005F_x0041_, which reads back as typed and not as A. Its
      // closing underscore begins no escape and stays as it is.
      return Put(out, IsEscapeAt(text, pos) ? std::string_view("_x005F_") : "_");
    default:
      // CR (0x0D) gives _x000D_: the high digit 0, then D. With its seven bytes this is the
      // longest output, the one kMaxXmlPerGbkByte allows for.
      if (static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n') {
        constexpr char kHex[] = "0123456789ABCDEF";
        out = Put(out, "_x00");
        *out++ = kHex[static_cast<unsigned char>(c) >> 4];
        *out++ = kHex[c & 0xF];
        *out++ = '_';
      } else {
        *out++ = c;
      }
      return out;
  }
}

// Appends UTF-8 text as XML character data, each ASCII character as PutXmlCharacter writes it.
void AppendXmlText(std::string_view utf8, std::string& out) {
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    // All bytes of a multi-byte UTF-8 character are 0x80 or above, so they can be copied one by
    // one without being taken for markup.
    if (static_cast<unsigned char>(utf8[i]) >= 0x80) {
      out += utf8[i];
    } else {
      char bytes[kMaxXmlPerGbkByte];
      out.append(bytes, static_cast<std::size_t>(PutXmlCharacter(utf8, i, bytes) - bytes));
    }
  }
}

}  // namespace

// Writes the GBK text as escaped UTF-8 (see PutXmlCharacter) at `out`, which must have room for
// kMaxXmlPerGbkByte bytes a byte of it; returns the end. The UTF-8 of a double-byte character is
// looked up in the cache, and converted and kept there when it is not.
char* WorkbookWriter::PutXmlText(std::string_view gbk, char* out) {
  for (std::size_t pos = 0; pos < gbk.size();) {
    const auto c = static_cast<unsigned char>(gbk[pos]);
    if (kPlainXmlCharacters[c]) {
      *out++ = static_cast<char>(c);
      ++pos;
    } else if (c >= 0x80) {
      // No markup character is part of a GBK character.
      if (gbk.size() - pos < 2) {
        out = PutGbkCharAsUtf8(gbk, pos, out);
        continue;
      }
      const auto code =
          static_cast<std::uint16_t>(c << 8 | static_cast<unsigned char>(gbk[pos + 1]));
      Utf8Char& known = utf8_chars_[(code >> 3 & 0x3E0) | (code & 0x1F)];
      if (known.code == code) {
        std::memcpy(out, known.bytes.data(), known.bytes.size());
        out += known.size;
        pos += 2;
        continue;
      }
      std::size_t next = pos;  // a copy: `pos` stays in a register
      char* const begin = out;
      out = PutGbkCharAsUtf8(gbk, next, out);
      const std::size_t length = next - pos;
      pos = next;
      if (length == 2) {  // a character of two bytes: the same wherever it stands
        known.code = code;
        known.size = static_cast<std::uint8_t>(out - begin);
        std::memcpy(known.bytes.data(), begin, known.size);
      }
    } else {
      out = PutXmlCharacter(gbk, pos, out);
      ++pos;
    }
  }
  return out;
}

namespace {

// Column names count in base 26 without a zero, hence the decrement before each digit. 28 becomes
// 27, giving B and leaving 1; that becomes 0, giving A; the letters come out last first and are
// reversed to AB. Likewise 26 becomes 25 and gives Z alone.
char* PutColumnName(int column, char* out) {  // column from 1, at most 3 letters
  char letters[3];
  int n = 0;
  while (column > 0) {
    --column;
    letters[n++] = static_cast<char>('A' + column % 26);
    column /= 26;
  }
  while (n > 0) *out++ = letters[--n];
  return out;
}

// The two pointers select the string's range constructor, so the letters need no terminating zero.
std::string ColumnName(int column) {
  char letters[3];
  return {letters, PutColumnName(column, letters)};
}

}  // namespace

// Makes a sheet name that spreadsheets accept, still in GBK: refused characters are dropped
// without counting towards the limit, so a/b gives ab, and a text with nothing left gives Sheet.
// The limit counts characters, not bytes, and stepping by whole characters keeps a second byte
// that equals a backslash or bracket from being dropped.
std::string SheetName(std::string_view text) {
  std::string name;
  std::size_t characters = 0;
  for (std::size_t pos = 0; pos < text.size() && characters < kMaxSheetNameCharacters;) {
    const std::size_t length = GbkCharLength(text, pos);
    const char c = text[pos];
    const bool refused =
        length == 1 && (c == '\\' || c == '/' || c == '?' || c == '*' || c == '[' || c == ']' ||
                        c == ':' || c == '\'' || static_cast<unsigned char>(c) < 0x20);
    if (!refused) {
      name.append(text.substr(pos, length));
      ++characters;
    }
    pos += length;
  }
  if (name.empty()) name = "Sheet";
  return name;
}

// `shared` is kept as a view: its array and the texts it points to must stay alive and unchanged
// until Finish writes them.
WorkbookWriter::WorkbookWriter(File& file, std::span<const std::string_view> shared)
    : zip_(file), path_(file.path()), shared_(shared) {}

void WorkbookWriter::BeginSheet(std::string_view name, std::span<const SheetColumn> columns,
                                std::int64_t data_rows) {
  if (in_sheet_) EndSheet();
  sheets_.push_back({GbkToUtf8(SheetName(name)), 0, static_cast<int>(columns.size())});
  columns_ = columns;
  cell_starts_size_ = std::min(columns.size(), cell_starts_.size());
  for (std::size_t i = 0; i < cell_starts_size_; ++i) {
    CellStart& start = cell_starts_[i];
    start.bytes.fill(0);
    char* const end = PutColumnName(static_cast<int>(i) + 1, Put(start.bytes.data(), "<c r=\""));
    start.size = static_cast<std::size_t>(end - start.bytes.data());
  }
  in_sheet_ = true;
  row_ = 0;

  zip_.BeginEntry("xl/worksheets/sheet" + std::to_string(sheets_.size()) + ".xml");
  std::string head(kXmlDeclaration);
  head += "<worksheet xmlns=\"";
  head += kMainNamespace;
  head += "\" xmlns:r=\"";
  head += kRelationshipNamespace;
  head += "\">";
  // The range of the sheet's cells, for readers that size a sheet before they read its rows.
  const std::int64_t rows =
      std::min<std::int64_t>(kMaxSheetRows, std::max<std::int64_t>(0, data_rows) + 1);
  head += "<dimension ref=\"A1";
  if (columns.size() > 1 || rows > 1) {
    head +=
        ':' + ColumnName(std::max<int>(1, static_cast<int>(columns.size()))) + std::to_string(rows);
  }
  head += "\"/>";
  // The header row stays in view: the pane below it scrolls.
  head += "<sheetViews><sheetView workbookViewId=\"0\"";
  if (sheets_.size() == 1) head += " tabSelected=\"1\"";
  head +=
      "><pane ySplit=\"1\" topLeftCell=\"A2\" activePane=\"bottomLeft\" state=\"frozen\"/>"
      "<selection pane=\"bottomLeft\" activeCell=\"A2\" sqref=\"A2\"/></sheetView></sheetViews>"
      "<sheetFormatPr defaultRowHeight=\"15\"/>";
  if (!columns.empty()) {
    head += "<cols>";
    int n = 1;
    for (const SheetColumn& column : columns) {
      // A width in widths of the digit 0: a GBK character of two bytes takes about two, and
      // the bold header and the filter button a few more.
      const std::size_t width = std::max<std::size_t>(8, column.header.size() + 4);
      head += "<col min=\"" + std::to_string(n) + "\" max=\"" + std::to_string(n) + "\" width=\"" +
              std::to_string(width) + "\" customWidth=\"1\"/>";
      ++n;
    }
    head += "</cols>";
  }
  head += "<sheetData>";
  Append(head);
  if (!columns.empty()) {
    BeginRow();
    for (const SheetColumn& column : columns) {
      AddInlineText(" s=\"1\" t=\"inlineStr\"", column.header);
    }
    EndRow();
  }
}

void WorkbookWriter::BeginRow() {
  if (row_ == kMaxSheetRows) {
    throw WorkbookError(path_, "工作表的行数超过上限1048576, 无法写出。"_gbk);
  }
  ++row_;
  column_ = 0;
  row_digits_size_ = static_cast<std::size_t>(PutInteger(row_digits_, row_) - row_digits_);
  const std::string_view digits(row_digits_, row_digits_size_);
  row_digits_[row_digits_size_++] = '"';  // the end of the references of its cells
  char* out = Room(digits.size() + 16);
  out = Put(out, "<row r=\"");
  out = Put(out, digits);
  Taken(Put(out, "\">"));
}

char* WorkbookWriter::BeginCell(std::size_t value_bytes) {
  char* out = Room(value_bytes + kCellMarkupBytes);
  ++column_;
  // Every cell names its place: several readers lose a cell without a reference. The start of
  // each column's cells and the row's number are copied whole, the bytes past them overwritten.
  if (static_cast<std::size_t>(column_) <= cell_starts_size_) {
    const CellStart& start = cell_starts_[static_cast<std::size_t>(column_) - 1];
    std::memcpy(out, start.bytes.data(), start.bytes.size());
    out += start.size;
  } else {
    out = Put(out, "<c r=\"");
    out = PutColumnName(column_, out);
  }
  static_assert(sizeof row_digits_ >= 8 && kMaxSheetRows < 10000000);  // 7 digits and a quote
  std::memcpy(out, row_digits_, 8);
  return out + row_digits_size_;
}

// `attributes` goes into the tag unescaped and must begin with a space. The longest markup here,
// with reference, style and xml:space, is 79 bytes and so stays within kCellMarkupBytes.
void WorkbookWriter::AddInlineText(std::string_view attributes, std::string_view text) {
  char* out = BeginCell(text.size() * kMaxXmlPerGbkByte);
  out = Put(out, attributes);
  out = Put(out, "><is><t");
  // Without xml:space a reader may trim the outer blanks. Testing the last byte is right for GBK
  // too, since a second byte is never as low as a space.
  if (!text.empty() && (IsXmlSpace(text.front()) || IsXmlSpace(text.back()))) {
    out = Put(out, " xml:space=\"preserve\"");
  }
  *out++ = '>';
  out = PutXmlText(text, out);
  Taken(Put(out, "</t></is></c>"));
}

void WorkbookWriter::AddText(std::string_view text) {
  if (text.empty()) {
    ++column_;
    return;
  }
  AddInlineText(" t=\"inlineStr\"", text);
}

void WorkbookWriter::AddSharedText(std::size_t index) {
  char* out = BeginCell(kMaxIntegerDigits);
  out = Put(out, " t=\"s\"><v>");
  if (index < 10) {  // the words of most cells, without a call
    *out++ = static_cast<char>('0' + index);
  } else {
    out = PutInteger(out, static_cast<std::int64_t>(index));
  }
  Taken(Put(out, "</v></c>"));
}

// A cell without a type is a number. The text is copied without escaping, so it must already be a
// number in the form XML expects, with a point for decimals.
void WorkbookWriter::AddNumber(std::string_view number) {
  char* out = BeginCell(number.size());
  out = Put(out, "><v>");
  out = Put(out, number);
  Taken(Put(out, "</v></c>"));
}

void WorkbookWriter::AddInteger(std::int64_t number) {
  char* out = BeginCell(kMaxIntegerDigits);
  out = Put(out, "><v>");
  out = PutInteger(out, number);
  Taken(Put(out, "</v></c>"));
}

void WorkbookWriter::EndRow() { Append("</row>"); }

// Needs an open sheet whose last row has been ended. The format fixes the order of what follows
// the rows: filter, validations, page margins.
void WorkbookWriter::EndSheet() {
  std::string tail = "</sheetData>";
  Sheet& sheet = sheets_.back();
  sheet.rows = row_;
  if (!columns_.empty()) {
    const std::string last_column = ColumnName(static_cast<int>(columns_.size()));
    // Three columns with a header and nine rows give A1:C10.
    tail += "<autoFilter ref=\"A1:" + last_column +
            std::to_string(std::max<std::int64_t>(row_, 1)) + "\"/>";
    std::string validations;
    int count = 0;
    for (std::size_t i = 0; i < columns_.size(); ++i) {
      const SheetColumn& column = columns_[i];
      if (column.choices.empty()) continue;
      std::string list;
      std::size_t characters = 0;
      for (const std::string_view choice : column.choices) {
        if (!list.empty()) list += ',';
        const std::string word = GbkToUtf8(choice);
        list += word;
        // Counts characters and not bytes, by skipping UTF-8 continuation bytes, plus one per
        // choice for a comma: ab and c count as 5. Escaping comes later and does not add to the
        // count.
        characters += 1;
        for (const char c : word) characters += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
      }
      if (characters > kMaxListFormulaCharacters) continue;
      const std::string name = ColumnName(static_cast<int>(i) + 1);
      validations += "<dataValidation type=\"list\" allowBlank=\"1\" showInputMessage=\"1\"";
      // With the error message on, a spreadsheet refuses other entries; with it off, the list only
      // offers suggestions.
      validations += column.only_choices ? " showErrorMessage=\"1\"" : " showErrorMessage=\"0\"";
      // The range runs from below the header to the last possible row, so rows added later by hand
      // get the list too.
      validations += " sqref=\"" + name + "2:" + name + std::to_string(kMaxSheetRows) + "\">";
      validations += "<formula1>\"";
      AppendXmlText(list, validations);
      validations += "\"</formula1></dataValidation>";
      ++count;
    }
    // Only the validations kept are counted, and an empty <dataValidations> would break the
    // format.
    if (count > 0) {
      tail += "<dataValidations count=\"" + std::to_string(count) + "\">";
      tail += validations;
      tail += "</dataValidations>";
    }
  }
  tail +=
      "<pageMargins left=\"0.7\" right=\"0.7\" top=\"0.75\" bottom=\"0.75\" header=\"0.3\" "
      "footer=\"0.3\"/></worksheet>";
  Append(tail);
  zip_.EndEntry();
  in_sheet_ = false;
}

void WorkbookWriter::Finish() {
  // A workbook must hold at least one sheet, so an empty one is added when none was begun.
  if (!in_sheet_ && sheets_.empty()) BeginSheet("Sheet1", {});
  // Has to come before WorkbookPart, which reads the row count that EndSheet stores.
  if (in_sheet_) EndSheet();
  WritePart("xl/workbook.xml", WorkbookPart());
  WritePart("xl/_rels/workbook.xml.rels", WorkbookRelationships());
  WritePart("xl/styles.xml", StylesPart());
  // WorkbookRelationships and ContentTypes mention this part under the same condition; all three
  // must change together.
  if (!shared_.empty()) WriteSharedStrings();
  WritePart("[Content_Types].xml", ContentTypes());
  WritePart("_rels/.rels", PackageRelationships());
  zip_.Finish();
}

void WorkbookWriter::WritePart(std::string_view name, std::string_view text) {
  zip_.BeginEntry(name);
  zip_.Write(text);
  zip_.EndEntry();
}

std::string WorkbookWriter::WorkbookPart() const {
  std::string part(kXmlDeclaration);
  part += "<workbook xmlns=\"";
  part += kMainNamespace;
  part += "\" xmlns:r=\"";
  part += kRelationshipNamespace;
  part += "\"><bookViews><workbookView activeTab=\"0\"/></bookViews><sheets>";
  // Sheet i gets rId i + 1, the Id that WorkbookRelationships gives to its part.
  for (std::size_t i = 0; i < sheets_.size(); ++i) {
    part += "<sheet name=\"";
    AppendXmlText(sheets_[i].name, part);
    part +=
        "\" sheetId=\"" + std::to_string(i + 1) + "\" r:id=\"rId" + std::to_string(i + 1) + "\"/>";
  }
  part += "</sheets>";
  std::string names;
  // Spreadsheets keep a filter's range also as this hidden name, so it must match the autoFilter
  // of EndSheet. localSheetId is the position from 0, unlike sheetId, which starts at 1.
  for (std::size_t i = 0; i < sheets_.size(); ++i) {
    const Sheet& sheet = sheets_[i];
    if (sheet.columns == 0) continue;
    const std::string last = ColumnName(sheet.columns);
    names += "<definedName name=\"_xlnm._FilterDatabase\" localSheetId=\"" + std::to_string(i) +
             "\" hidden=\"1\">";
    // The name holds no apostrophe (SheetName leaves it out) that the quotes would double.
    AppendXmlText("'" + sheet.name + "'!$A$1:$" + last + "$" +
                      std::to_string(std::max<std::int64_t>(sheet.rows, 1)),
                  names);
    names += "</definedName>";
  }
  if (!names.empty()) part += "<definedNames>" + names + "</definedNames>";
  part += "</workbook>";
  return part;
}

std::string WorkbookWriter::WorkbookRelationships() const {
  std::string part(kXmlDeclaration);
  part += "<Relationships xmlns=\"";
  part += kPackageRelationshipNamespace;
  part += "\">";
  for (std::size_t i = 0; i < sheets_.size(); ++i) {
    part += "<Relationship Id=\"rId" + std::to_string(i + 1) +
            "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
            "worksheet\" Target=\"worksheets/sheet" +
            std::to_string(i + 1) + ".xml\"/>";
  }
  // The ids go on after the sheets: with three sheets the styles are rId4 and the shared strings
  // rId5. Nothing refers to these two ids, as readers find both parts by type.
  part += "<Relationship Id=\"rId" + std::to_string(sheets_.size() + 1) +
          "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles\" "
          "Target=\"styles.xml\"/>";
  if (!shared_.empty()) {
    part += "<Relationship Id=\"rId" + std::to_string(sheets_.size() + 2) +
            "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
            "sharedStrings\" Target=\"sharedStrings.xml\"/>";
  }
  part += "</Relationships>";
  return part;
}

// Cells choose a format by position in cellXfs: 0 is the default, 1 the bold header. The first two
// fills are reserved by spreadsheets and must stay none and gray125.
std::string WorkbookWriter::StylesPart() {
  std::string part(kXmlDeclaration);
  part += "<styleSheet xmlns=\"";
  part += kMainNamespace;
  part +=
      "\"><fonts count=\"2\"><font><sz val=\"11\"/><name val=\"Calibri\"/><family val=\"2\"/>"
      "</font><font><b/><sz val=\"11\"/><name val=\"Calibri\"/><family val=\"2\"/></font></fonts>"
      "<fills count=\"2\"><fill><patternFill patternType=\"none\"/></fill><fill><patternFill "
      "patternType=\"gray125\"/></fill></fills><borders count=\"1\"><border><left/><right/><top/>"
      "<bottom/><diagonal/></border></borders><cellStyleXfs count=\"1\"><xf numFmtId=\"0\" "
      "fontId=\"0\" fillId=\"0\" borderId=\"0\"/></cellStyleXfs><cellXfs count=\"2\"><xf "
      "numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/><xf numFmtId=\"0\" "
      "fontId=\"1\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyFont=\"1\"/></cellXfs>"
      "<cellStyles count=\"1\"><cellStyle name=\"Normal\" xfId=\"0\" builtinId=\"0\"/>"
      "</cellStyles></styleSheet>";
  return part;
}

void WorkbookWriter::WriteSharedStrings() {
  zip_.BeginEntry("xl/sharedStrings.xml");
  Append(kXmlDeclaration);
  Append("<sst xmlns=\"");
  Append(kMainNamespace);
  Append("\" uniqueCount=\"" + std::to_string(shared_.size()) + "\">");
  // Cells refer to strings by position, so each word gets its <si> in the given order, even when
  // empty or repeated.
  for (const std::string_view word : shared_) {
    char* out = Room(word.size() * kMaxXmlPerGbkByte + kCellMarkupBytes);
    out = Put(out, "<si><t");
    if (!word.empty() && (IsXmlSpace(word.front()) || IsXmlSpace(word.back()))) {
      out = Put(out, " xml:space=\"preserve\"");
    }
    *out++ = '>';
    out = PutXmlText(word, out);
    Taken(Put(out, "</t></si>"));
  }
  Append("</sst>");
  zip_.EndEntry();
}

// The xml default covers only the generic type; each part with a type of its own needs an
// override, named by its full path with a leading slash.
std::string WorkbookWriter::ContentTypes() const {
  std::string part(kXmlDeclaration);
  part +=
      "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
      "<Default Extension=\"rels\" "
      "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
      "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
      "<Override PartName=\"/xl/workbook.xml\" "
      "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
      "<Override PartName=\"/xl/styles.xml\" "
      "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\"/>";
  if (!shared_.empty()) {
    part +=
        "<Override PartName=\"/xl/sharedStrings.xml\" ContentType=\"application/"
        "vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml\"/>";
  }
  for (std::size_t i = 0; i < sheets_.size(); ++i) {
    part += "<Override PartName=\"/xl/worksheets/sheet" + std::to_string(i + 1) +
            ".xml\" ContentType=\"application/"
            "vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>";
  }
  part += "</Types>";
  return part;
}

// The entry point of the package: a reader starts here to find the workbook part, and goes on from
// there through the workbook's own relationships.
std::string WorkbookWriter::PackageRelationships() {
  std::string part(kXmlDeclaration);
  part += "<Relationships xmlns=\"";
  part += kPackageRelationshipNamespace;
  part +=
      "\"><Relationship Id=\"rId1\" "
      "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
      "officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>";
  return part;
}

}  // namespace tavorin
