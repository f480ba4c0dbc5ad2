#include "workbook/xlsx_writer.h"

#include <algorithm>
#include <cctype>

#include "base/gbk.h"
#include "workbook/workbook_error.h"

namespace tavorin {
namespace {

constexpr std::size_t kFlushBytes = 32 * 1024;
constexpr std::string_view kXmlDeclaration =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
constexpr std::string_view kMainNamespace =
    "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
constexpr std::string_view kRelationshipNamespace =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
constexpr std::string_view kPackageRelationshipNamespace =
    "http://schemas.openxmlformats.org/package/2006/relationships";
constexpr std::size_t kMaxListFormulaCharacters = 255;

bool IsHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// True when `utf8` holds _xHHHH_ at `pos`, which a spreadsheet reads as an escaped character.
bool IsEscapeAt(std::string_view utf8, std::size_t pos) {
  if (utf8.size() - pos < 7 || utf8[pos] != '_' || utf8[pos + 1] != 'x' || utf8[pos + 6] != '_') {
    return false;
  }
  for (std::size_t i = 2; i < 6; ++i) {
    if (!IsHexDigit(utf8[pos + i])) return false;
  }
  return true;
}

void AppendEscapedCharacter(unsigned char c, std::string& out) {
  constexpr char kHex[] = "0123456789ABCDEF";
  out += "_x00";
  out += kHex[c >> 4];
  out += kHex[c & 0xF];
  out += '_';
}

// Appends UTF-8 text as XML character data (also fit for an attribute value): markup characters
// as references; control characters, which XML cannot hold, and CR, which XML readers turn into
// LF, as _xHHHH_; an underscore that would begin such an escape as _x005F_.
void AppendXmlText(std::string_view utf8, std::string& out) {
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const char c = utf8[i];
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '_':
        if (IsEscapeAt(utf8, i)) {
          out += "_x005F_";
        } else {
          out += c;
        }
        break;
      default:
        if (static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n') {
          AppendEscapedCharacter(static_cast<unsigned char>(c), out);
        } else {
          out += c;
        }
    }
  }
}

bool IsXmlSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

void AppendColumnName(int column, std::string& out) {  // column from 1
  char letters[4];
  int n = 0;
  while (column > 0) {
    --column;
    letters[n++] = static_cast<char>('A' + column % 26);
    column /= 26;
  }
  while (n > 0) out += letters[--n];
}

std::string ColumnName(int column) {
  std::string name;
  AppendColumnName(column, name);
  return name;
}

std::string Utf8(std::string_view gbk) {
  std::string out;
  AppendGbkAsUtf8(gbk, out);
  return out;
}

}  // namespace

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

WorkbookWriter::WorkbookWriter(File& file, std::span<const std::string_view> shared)
    : zip_(file), path_(file.path()), shared_(shared) {
  buffer_.reserve(kFlushBytes + 4096);
}

void WorkbookWriter::Flush() {
  zip_.Write(buffer_);
  buffer_.clear();
}

void WorkbookWriter::BeginSheet(std::string_view name, std::span<const SheetColumn> columns) {
  if (in_sheet_) EndSheet();
  // The name, unique among the sheets (case of Latin letters ignored, as spreadsheets compare).
  std::string base = Utf8(SheetName(name));
  std::string unique = base;
  for (int n = 2;; ++n) {
    bool taken = false;
    for (const Sheet& sheet : sheets_) {
      if (sheet.name.size() == unique.size() &&
          std::equal(sheet.name.begin(), sheet.name.end(), unique.begin(), [](char a, char b) {
            return std::tolower(static_cast<unsigned char>(a)) ==
                   std::tolower(static_cast<unsigned char>(b));
          })) {
        taken = true;
      }
    }
    if (!taken) break;
    unique = base + " (" + std::to_string(n) + ")";
  }
  sheets_.push_back({unique, 0, static_cast<int>(columns.size())});
  columns_ = columns;
  in_sheet_ = true;
  row_ = 0;

  zip_.BeginEntry("xl/worksheets/sheet" + std::to_string(sheets_.size()) + ".xml");
  buffer_ += kXmlDeclaration;
  buffer_ += "<worksheet xmlns=\"";
  buffer_ += kMainNamespace;
  buffer_ += "\" xmlns:r=\"";
  buffer_ += kRelationshipNamespace;
  buffer_ += "\">";
  // The header row stays in view: the pane below it scrolls.
  buffer_ += "<sheetViews><sheetView workbookViewId=\"0\"";
  if (sheets_.size() == 1) buffer_ += " tabSelected=\"1\"";
  buffer_ +=
      "><pane ySplit=\"1\" topLeftCell=\"A2\" activePane=\"bottomLeft\" state=\"frozen\"/>"
      "<selection pane=\"bottomLeft\" activeCell=\"A2\" sqref=\"A2\"/></sheetView></sheetViews>"
      "<sheetFormatPr defaultRowHeight=\"15\"/>";
  if (!columns.empty()) {
    buffer_ += "<cols>";
    int n = 1;
    for (const SheetColumn& column : columns) {
      // A width in widths of the digit 0: a GBK character of two bytes takes about two, and
      // the bold header and the filter button a few more.
      const std::size_t width = std::max<std::size_t>(8, column.header.size() + 4);
      buffer_ += "<col min=\"" + std::to_string(n) + "\" max=\"" + std::to_string(n) +
                 "\" width=\"" + std::to_string(width) + "\" customWidth=\"1\"/>";
      ++n;
    }
    buffer_ += "</cols>";
  }
  buffer_ += "<sheetData>";
  if (!columns.empty()) {
    BeginRow();
    for (const SheetColumn& column : columns) {
      BeginCell();
      buffer_ += " s=\"1\" t=\"inlineStr\"><is><t>";
      AppendText(column.header);
      buffer_ += "</t></is></c>";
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
  gap_ = false;
  row_digits_ = std::to_string(row_);
  buffer_ += "<row r=\"";
  buffer_ += row_digits_;
  buffer_ += "\">";
}

void WorkbookWriter::BeginCell() {
  ++column_;
  buffer_ += "<c";
  // A cell without a reference is the one after the cell before it.
  if (gap_) {
    buffer_ += " r=\"";
    AppendColumnName(column_, buffer_);
    buffer_ += row_digits_;
    buffer_ += '"';
    gap_ = false;
  }
}

// Appends the GBK text as escaped UTF-8 (see AppendXmlText): ASCII bytes escaped here, runs of
// double-byte characters converted as they are, since no markup character is among them.
void WorkbookWriter::AppendText(std::string_view gbk) {
  std::size_t pos = 0;
  while (pos < gbk.size()) {
    std::size_t end = pos;
    while (end < gbk.size() && static_cast<unsigned char>(gbk[end]) >= 0x80) {
      end += GbkCharLength(gbk, end);
    }
    if (end > pos) {
      AppendGbkAsUtf8(gbk.substr(pos, end - pos), buffer_);
      pos = end;
      continue;
    }
    while (end < gbk.size() && static_cast<unsigned char>(gbk[end]) < 0x80) ++end;
    const std::string_view ascii = gbk.substr(pos, end - pos);
    bool plain = true;
    for (const char c : ascii) {
      if (c == '&' || c == '<' || c == '>' || c == '"' || c == '_' ||
          static_cast<unsigned char>(c) < 0x20) {
        plain = false;
        break;
      }
    }
    if (plain) {
      buffer_ += ascii;
    } else {
      AppendXmlText(ascii, buffer_);
    }
    pos = end;
  }
}

void WorkbookWriter::AddText(std::string_view text) {
  if (text.empty()) {
    ++column_;
    gap_ = true;
    return;
  }
  BeginCell();
  buffer_ += " t=\"inlineStr\"><is><t";
  if (IsXmlSpace(text.front()) || IsXmlSpace(text.back())) buffer_ += " xml:space=\"preserve\"";
  buffer_ += '>';
  AppendText(text);
  buffer_ += "</t></is></c>";
}

void WorkbookWriter::AddSharedText(std::size_t index) {
  BeginCell();
  buffer_ += " t=\"s\"><v>";
  buffer_ += std::to_string(index);
  buffer_ += "</v></c>";
}

void WorkbookWriter::AddNumber(std::string_view number) {
  BeginCell();
  buffer_ += "><v>";
  buffer_ += number;
  buffer_ += "</v></c>";
}

void WorkbookWriter::EndRow() {
  buffer_ += "</row>";
  if (buffer_.size() >= kFlushBytes) Flush();
}

void WorkbookWriter::EndSheet() {
  buffer_ += "</sheetData>";
  Sheet& sheet = sheets_.back();
  sheet.rows = row_;
  if (!columns_.empty()) {
    const std::string last_column = ColumnName(static_cast<int>(columns_.size()));
    buffer_ += "<autoFilter ref=\"A1:" + last_column +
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
        const std::string word = Utf8(choice);
        list += word;
        characters += 1;
        for (const char c : word) characters += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
      }
      if (characters > kMaxListFormulaCharacters) continue;
      const std::string name = ColumnName(static_cast<int>(i) + 1);
      validations += "<dataValidation type=\"list\" allowBlank=\"1\" showInputMessage=\"1\"";
      validations += column.only_choices ? " showErrorMessage=\"1\"" : " showErrorMessage=\"0\"";
      validations += " sqref=\"" + name + "2:" + name + std::to_string(kMaxSheetRows) + "\">";
      validations += "<formula1>\"";
      AppendXmlText(list, validations);
      validations += "\"</formula1></dataValidation>";
      ++count;
    }
    if (count > 0) {
      buffer_ += "<dataValidations count=\"" + std::to_string(count) + "\">";
      buffer_ += validations;
      buffer_ += "</dataValidations>";
    }
  }
  buffer_ +=
      "<pageMargins left=\"0.7\" right=\"0.7\" top=\"0.75\" bottom=\"0.75\" header=\"0.3\" "
      "footer=\"0.3\"/></worksheet>";
  Flush();
  zip_.EndEntry();
  in_sheet_ = false;
}

void WorkbookWriter::Finish() {
  if (!in_sheet_ && sheets_.empty()) BeginSheet("Sheet1", {});
  if (in_sheet_) EndSheet();

  std::string part(kXmlDeclaration);
  part += "<workbook xmlns=\"";
  part += kMainNamespace;
  part += "\" xmlns:r=\"";
  part += kRelationshipNamespace;
  part += "\"><bookViews><workbookView activeTab=\"0\"/></bookViews><sheets>";
  for (std::size_t i = 0; i < sheets_.size(); ++i) {
    part += "<sheet name=\"";
    AppendXmlText(sheets_[i].name, part);
    part +=
        "\" sheetId=\"" + std::to_string(i + 1) + "\" r:id=\"rId" + std::to_string(i + 1) + "\"/>";
  }
  part += "</sheets>";
  std::string names;
  for (std::size_t i = 0; i < sheets_.size(); ++i) {
    const Sheet& sheet = sheets_[i];
    if (sheet.columns == 0) continue;
    std::string quoted;
    for (const char c : sheet.name) {
      quoted += c;
      if (c == '\'') quoted += c;
    }
    const std::string last = ColumnName(sheet.columns);
    names += "<definedName name=\"_xlnm._FilterDatabase\" localSheetId=\"" + std::to_string(i) +
             "\" hidden=\"1\">";
    AppendXmlText("'" + quoted + "'!$A$1:$" + last + "$" +
                      std::to_string(std::max<std::int64_t>(sheet.rows, 1)),
                  names);
    names += "</definedName>";
  }
  if (!names.empty()) part += "<definedNames>" + names + "</definedNames>";
  part += "</workbook>";
  zip_.BeginEntry("xl/workbook.xml");
  zip_.Write(part);
  zip_.EndEntry();

  part.assign(kXmlDeclaration);
  part += "<Relationships xmlns=\"";
  part += kPackageRelationshipNamespace;
  part += "\">";
  for (std::size_t i = 0; i < sheets_.size(); ++i) {
    part += "<Relationship Id=\"rId" + std::to_string(i + 1) +
            "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
            "worksheet\" Target=\"worksheets/sheet" +
            std::to_string(i + 1) + ".xml\"/>";
  }
  part += "<Relationship Id=\"rId" + std::to_string(sheets_.size() + 1) +
          "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles\" "
          "Target=\"styles.xml\"/>";
  if (!shared_.empty()) {
    part += "<Relationship Id=\"rId" + std::to_string(sheets_.size() + 2) +
            "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
            "sharedStrings\" Target=\"sharedStrings.xml\"/>";
  }
  part += "</Relationships>";
  zip_.BeginEntry("xl/_rels/workbook.xml.rels");
  zip_.Write(part);
  zip_.EndEntry();

  // Two cell formats: 0 the default, 1 bold for the header row.
  part.assign(kXmlDeclaration);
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
  zip_.BeginEntry("xl/styles.xml");
  zip_.Write(part);
  zip_.EndEntry();

  if (!shared_.empty()) {
    buffer_.assign(kXmlDeclaration);
    buffer_ += "<sst xmlns=\"";
    buffer_ += kMainNamespace;
    buffer_ += "\" uniqueCount=\"" + std::to_string(shared_.size()) + "\">";
    for (const std::string_view word : shared_) {
      buffer_ += "<si><t";
      if (!word.empty() && (IsXmlSpace(word.front()) || IsXmlSpace(word.back()))) {
        buffer_ += " xml:space=\"preserve\"";
      }
      buffer_ += '>';
      AppendText(word);
      buffer_ += "</t></si>";
    }
    buffer_ += "</sst>";
    zip_.BeginEntry("xl/sharedStrings.xml");
    Flush();
    zip_.EndEntry();
  }

  part.assign(kXmlDeclaration);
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
  zip_.BeginEntry("[Content_Types].xml");
  zip_.Write(part);
  zip_.EndEntry();

  part.assign(kXmlDeclaration);
  part += "<Relationships xmlns=\"";
  part += kPackageRelationshipNamespace;
  part +=
      "\"><Relationship Id=\"rId1\" "
      "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
      "officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>";
  zip_.BeginEntry("_rels/.rels");
  zip_.Write(part);
  zip_.EndEntry();
  zip_.Finish();
}

}  // namespace tavorin
