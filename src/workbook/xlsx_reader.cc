#include "workbook/xlsx_reader.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>

#include "base/byte_words.h"
#include "base/gbk.h"
#include "base/message.h"
#include "workbook/workbook_error.h"

namespace tavorin {
namespace {

// The size of an .xlsx worksheet: its last column, XFD, is 16384. Row numbers and references
// beyond these limits are refused.
constexpr std::int64_t kMaxRow = 1048576;
constexpr int kMaxColumn = 16384;

// The most bytes of a cell's UTF-8 text that are kept: more than its kMaxCellBytes GBK bytes need.
constexpr std::size_t kMaxCellUtf8Bytes = 4 * WorkbookReader::kMaxCellBytes;

// The markup looked at for a row read in place: far more than a row of the export takes (about
// 1 KiB), and little of the XML reader's buffer, which moves what is left of it to its start
// whenever less is left.
constexpr std::size_t kPlainRowAhead = 16 * 1024;

// The bytes that end an attribute's value ('"') or refuse it, and those that end or interrupt a
// text, for the reading of a row in place: one lookup a byte.
constexpr std::array<bool, 256> StopTable(std::string_view stops) {
  std::array<bool, 256> table{};
  for (const char c : stops) table[static_cast<unsigned char>(c)] = true;
  return table;
}
constexpr std::array<bool, 256> kStopsValue = StopTable("\"&<");
constexpr std::array<bool, 256> kStopsText = StopTable("&<");

// The first byte from `pos` on that is '&' or '<' (or '"' for an attribute's value), or the end
// of `data`: eight bytes at a time, the rest one by one.
template <bool kValue>
std::size_t FindStop(std::string_view data, std::size_t pos) {
  for (; data.size() - pos >= 8; pos += 8) {
    const std::uint64_t word = LoadWord(data.data() + pos);
    std::uint64_t marks = BytesEqual(word, '&') | BytesEqual(word, '<');
    if constexpr (kValue) marks |= BytesEqual(word, '"');
    if (marks != 0) return pos + static_cast<std::size_t>(FirstMarkedByte(marks));
  }
  const std::array<bool, 256>& stops = kValue ? kStopsValue : kStopsText;
  while (pos < data.size() && !stops[static_cast<unsigned char>(data[pos])]) ++pos;
  return pos;
}

// Where the text from `pos` ends: the offset of its '<', or npos when `data` ends first or the
// text holds a reference other than the predefined entities. `references` tells whether it
// holds any. (A function of its own, so that the reading of the row keeps its position in a
// register.)
std::size_t PlainTextEnd(std::string_view data, std::size_t pos, bool& references) {
  for (; pos < data.size() && data[pos] != '<'; ++pos) {
    pos = FindStop<false>(data, pos);
    if (pos == data.size() || data[pos] == '<') break;
    references = true;
    const std::string_view rest = data.substr(pos + 1);
    if (!rest.starts_with("lt;") && !rest.starts_with("gt;") && !rest.starts_with("amp;") &&
        !rest.starts_with("quot;") && !rest.starts_with("apos;")) {
      return std::string_view::npos;
    }
  }
  return pos == data.size() ? std::string_view::npos : pos;
}

// Appends a piece of a cell's text to `utf8`, up to kMaxCellUtf8Bytes bytes in all. A longer text
// is cut where a character begins (the bytes of a character cut in two would read as a character
// that GBK cannot hold), and `cut` tells that the pieces after it are left out.
void AppendKept(std::string_view piece, std::string& utf8, bool& cut) {
  if (cut) return;
  // The subtraction cannot wrap: the callers' buffers start empty and grow only here, so they
  // never pass the limit.
  if (piece.size() <= kMaxCellUtf8Bytes - utf8.size()) {
    utf8 += piece;
    return;
  }
  // piece[end] is the first byte left out. If it is a continuation byte, its character straddles
  // the cut and is dropped whole: with 2 bytes of room before a three-byte character, end goes
  // from 2 to 0.
  std::size_t end = kMaxCellUtf8Bytes - utf8.size();
  // Back over the continuation bytes of the character at the cut, at most three.
  for (int i = 0; i < 3 && end > 0 && (static_cast<unsigned char>(piece[end]) & 0xC0) == 0x80;
       ++i) {
    --end;
  }
  utf8 += piece.substr(0, end);
  cut = true;
}

std::string_view Trim(std::string_view text) {
  while (!text.empty() && IsXmlSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsXmlSpace(text.back())) text.remove_suffix(1);
  return text;
}

// True for a number that is its own shortest form: an optional minus, an integer part without
// leading zeros, a fraction without trailing zeros, at most 15 digits in all, which a double
// holds exactly enough to give them back.
bool IsShortestForm(std::string_view number) {
  std::size_t i = number.starts_with('-') ? 1 : 0;
  const std::size_t integer_begin = i;
  while (i < number.size() && number[i] >= '0' && number[i] <= '9') ++i;
  std::size_t digits = i - integer_begin;
  // Refuses "-", ".5" and "007", while a lone 0 and the 0 of "0.5" pass.
  if (digits == 0 || (digits > 1 && number[integer_begin] == '0')) return false;
  if (i < number.size()) {
    if (number[i] != '.') return false;
    const std::size_t fraction_begin = ++i;
    while (i < number.size() && number[i] >= '0' && number[i] <= '9') ++i;
    // Refuses "1.", "1.50" and "1.5E3"; the last two are then rewritten by way of a double.
    if (i != number.size() || i == fraction_begin || number.back() == '0') return false;
    digits += i - fraction_begin;
  }
  // The 0 before a decimal point counts too: "0.5" has two digits.
  return digits <= 15;
}

// Replaces the _xHHHH_ escapes of a spreadsheet's texts by their characters (UTF-8).
void AppendUnescaped(std::string_view text, std::string& out) {
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t at = text.find("_x", i);
    // An escape takes seven bytes. Where they are not all there, or the closing underscore is
    // missing, "_x" is plain text: it is copied with what precedes it and the search goes on
    // behind it.
    if (at == std::string_view::npos || text.size() - at < 7 || text[at + 6] != '_') {
      out.append(
          text.substr(i, at == std::string_view::npos ? std::string_view::npos : at + 2 - i));
      if (at == std::string_view::npos) return;
      i = at + 2;
      continue;
    }
    std::uint32_t cp = 0;
    bool hex = true;
    for (std::size_t k = at + 2; k < at + 6; ++k) {
      const int d = HexValue(text[k]);
      if (d < 0) hex = false;
      cp = cp << 4 | static_cast<std::uint32_t>(d < 0 ? 0 : d);
    }
    out.append(text.substr(i, at - i));
    // A surrogate is no character by itself and has no UTF-8 form, so such an escape stays as
    // written; the bytes after its "_x" are copied by the next turn.
    if (!hex || (cp >= 0xD800 && cp <= 0xDFFF)) {
      out.append(text.substr(at, 2));
      i = at + 2;
      continue;
    }
    AppendUtf8(cp, out);
    // The closing underscore is consumed and cannot begin another escape: "_x005F_x0041_" gives
    // "_" and then the plain "x0041_", so the text "_x0041_" comes out literally.
    i = at + 7;
  }
}

// The text of a number cell: its shortest decimal form without exponent. A value that is not a
// number is kept as it is.
void AppendNumberText(std::string_view value, std::string& out) {
  std::string_view v = Trim(value);
  if (IsShortestForm(v)) {  // what this program and most spreadsheets write
    out += v;
    return;
  }
  if (v.starts_with('+')) v.remove_prefix(1);
  double number = 0;
  const auto parsed = std::from_chars(v.data(), v.data() + v.size(), number);
  if (parsed.ec != std::errc() || parsed.ptr != v.data() + v.size() || !std::isfinite(number)) {
    out += value;
    return;
  }
  // The shortest digits that read back as the same double, from the scientific form, laid out
  // without exponent: 1.23456789012345E+20 gives 123456789012345000000, where the fixed form of
  // the same double gives its exact value, 123456789012344995840.
  char buffer[32];  // "-d.ddddddddddddddddde-308" at most
  const auto written =
      std::to_chars(buffer, buffer + sizeof buffer, number, std::chars_format::scientific);
  const std::string_view scientific(buffer, static_cast<std::size_t>(written.ptr - buffer));
  const std::size_t e = scientific.find('e');
  std::string_view mantissa = scientific.substr(0, e);
  if (mantissa.starts_with('-')) {
    out += '-';
    mantissa.remove_prefix(1);
  }
  std::string digits;
  for (const char c : mantissa) {
    if (c != '.') digits += c;
  }
  int exponent = 0;
  std::string_view exponent_text = scientific.substr(e + 1);
  if (exponent_text.starts_with('+')) exponent_text.remove_prefix(1);
  std::from_chars(exponent_text.data(), exponent_text.data() + exponent_text.size(), exponent);
  const auto count = static_cast<int>(digits.size());
  if (exponent >= count - 1) {
    out += digits;
    out.append(static_cast<std::size_t>(exponent - (count - 1)), '0');
  } else if (exponent >= 0) {
    out.append(digits, 0, static_cast<std::size_t>(exponent + 1));
    out += '.';
    out.append(digits, static_cast<std::size_t>(exponent + 1));
  } else {
    out += "0.";
    out.append(static_cast<std::size_t>(-exponent - 1), '0');
    out += digits;
  }
}

// The directory of a part name, with its slash ("xl/" of "xl/workbook.xml").
std::string_view Directory(std::string_view part) {
  const std::size_t slash = part.rfind('/');
  return slash == std::string_view::npos ? std::string_view() : part.substr(0, slash + 1);
}

// The part name that `target` names from the directory `base`: absolute when it begins with a
// slash, "." and ".." segments resolved.
std::string ResolveTarget(std::string_view base, std::string_view target) {
  std::string joined = target.starts_with('/') ? std::string(target.substr(1))
                                               : std::string(base) + std::string(target);
  std::vector<std::string> segments;
  std::size_t pos = 0;
  // With <=, an empty text or one that ends in a slash gets a last turn at pos == size; its empty
  // segment is dropped below. From "xl/", "../docs/./a.xml" resolves to "docs/a.xml".
  while (pos <= joined.size()) {
    std::size_t slash = joined.find('/', pos);
    if (slash == std::string::npos) slash = joined.size();
    const std::string segment = joined.substr(pos, slash - pos);
    if (segment == "..") {
      // A ".." at the package's root has nothing to remove and is ignored.
      if (!segments.empty()) segments.pop_back();
    } else if (!segment.empty() && segment != ".") {
      segments.push_back(segment);
    }
    pos = slash + 1;
  }
  std::string name;
  for (const std::string& segment : segments) {
    if (!name.empty()) name += '/';
    name += segment;
  }
  return name;
}

// A cell reference such as "AB12": its column and row, or false when it is not one.
bool ParseReference(std::string_view ref, int& column, std::int64_t& row) {
  // At most three letters: "AAAA", the least of four, is past the last column already.
  std::size_t i = 0;
  std::int64_t c = 0;
  for (; i < ref.size(); ++i) {
    const unsigned letter = (static_cast<unsigned char>(ref[i]) | 0x20u) - 'a';
    if (letter >= 26) break;
    if (i == 3) return false;
    c = c * 26 + letter + 1;
  }
  if (i == 0 || i == ref.size() || c > kMaxColumn) return false;
  // Leading zeros are digits as any other.
  std::int64_t r = 0;
  for (; i < ref.size(); ++i) {
    const unsigned digit = static_cast<unsigned char>(ref[i]) - static_cast<unsigned>('0');
    if (digit > 9) return false;
    r = r * 10 + digit;
    if (r > kMaxRow) return false;
  }
  if (r < 1) return false;
  column = static_cast<int>(c);
  row = r;
  return true;
}

}  // namespace

WorkbookReader::WorkbookReader(File& file, const ZipLimits& limits)
    : file_(file), zip_(file, limits) {
  // The workbook part: named by the package's relationships, or where spreadsheets put it.
  std::string workbook = "xl/workbook.xml";
  if (zip_.Find("_rels/.rels") != nullptr) {
    for (const Relationship& r : ReadRelationships("_rels/.rels")) {
      if (r.type.ends_with("/officeDocument")) {
        workbook = r.target;
        break;
      }
    }
  }
  struct SheetEntry {
    std::string name;
    std::string id;
  };
  std::vector<SheetEntry> entries;
  {
    std::unique_ptr<XmlReader> xml = OpenPart(workbook);
    for (XmlReader::Event e; (e = xml->Next()) != XmlReader::Event::kDocumentEnd;) {
      if (e != XmlReader::Event::kStart || xml->name() != "sheet") continue;
      if (entries.size() == kMaxSheets) {
        xml->Fail(Message("工作表过多（超过%1个：每种变量类型一个，另有至多6个）。"_gbk,
                          {std::to_string(kMaxSheets)}));
      }
      const std::string_view* name = xml->Attribute("name");
      const std::string_view* id = xml->Attribute("id");
      if (name == nullptr || id == nullptr) xml->Fail("工作表缺少名称或关系标识。"_gbk);
      std::size_t replaced = 0;
      std::string gbk;
      AppendUtf8AsGbk(*name, gbk, replaced);
      entries.push_back({std::move(gbk), std::string(*id)});
    }
  }
  const std::string_view base = Directory(workbook);
  std::string rels(base);
  rels += "_rels/";
  rels += workbook.substr(base.size());
  rels += ".rels";
  std::vector<Relationship> relationships;
  if (zip_.Find(rels) != nullptr) relationships = ReadRelationships(rels);
  for (const SheetEntry& entry : entries) {
    const auto r = std::find_if(relationships.begin(), relationships.end(),
                                [&](const Relationship& x) { return x.id == entry.id; });
    if (r == relationships.end()) {
      throw WorkbookError(file_.path(),
                          Message("工作表“%1”缺少部件(关系%2)。"_gbk, {entry.name, entry.id}));
    }
    if (!r->type.ends_with("/worksheet")) continue;  // a chart sheet or a dialog sheet
    // Each part is read once.
    const auto same = std::find_if(sheets_.begin(), sheets_.end(), [&](const WorkbookSheet& sheet) {
      return sheet.part == r->target;
    });
    if (same != sheets_.end()) {
      throw WorkbookError(file_.path(), Message("工作表“%1”与工作表“%2”是同一部件%3。"_gbk,
                                                {entry.name, same->name, r->target}));
    }
    sheets_.push_back({entry.name, r->target});
  }
  for (const Relationship& r : relationships) {
    if (r.type.ends_with("/sharedStrings")) {
      ReadSharedStrings(r.target);
      break;
    }
  }
}

WorkbookReader::~WorkbookReader() = default;

std::unique_ptr<XmlReader> WorkbookReader::OpenPart(const std::string& name) {
  const ZipEntry* entry = zip_.Find(name);
  if (entry == nullptr) throw WorkbookError(file_.path(), Message("缺少部件%1。"_gbk, {name}));
  source_ = zip_.Open(*entry);
  return std::make_unique<XmlReader>(*source_, file_.path(), entry->name);
}

std::vector<WorkbookReader::Relationship> WorkbookReader::ReadRelationships(
    const std::string& part) {
  // The targets are relative to the directory of the part that the relationships belong to:
  // "xl/_rels/workbook.xml.rels" belongs to "xl/workbook.xml".
  std::string_view owner_directory = Directory(part);
  // For "_rels/.rels" nothing remains, so the package's own targets start at its root.
  if (owner_directory.ends_with("_rels/")) owner_directory.remove_suffix(6);
  std::vector<Relationship> relationships;
  std::unique_ptr<XmlReader> xml = OpenPart(part);
  for (XmlReader::Event e; (e = xml->Next()) != XmlReader::Event::kDocumentEnd;) {
    if (e != XmlReader::Event::kStart || xml->name() != "Relationship") continue;
    const std::string_view* id = xml->Attribute("Id");
    const std::string_view* type = xml->Attribute("Type");
    const std::string_view* target = xml->Attribute("Target");
    const std::string_view* mode = xml->Attribute("TargetMode");
    if (id == nullptr || type == nullptr || target == nullptr) {
      xml->Fail("关系缺少Id、Type或Target。"_gbk);
    }
    // An external target lies outside the package and names no part, so it is neither resolved nor
    // counted against the limit.
    if (mode != nullptr && *mode == "External") continue;
    if (relationships.size() == zip_.limits().max_entries) xml->Fail("关系过多。"_gbk);
    relationships.push_back(
        {std::string(*id), std::string(*type), ResolveTarget(owner_directory, *target)});
  }
  return relationships;
}

void WorkbookReader::ReadSharedStrings(const std::string& part) {
  std::unique_ptr<XmlReader> xml = OpenPart(part);
  bool in_item = false;
  std::size_t phonetic_depth = 0;  // inside <rPh>: its text is a reading aid, not the string
  bool in_text = false;
  std::string utf8;
  bool utf8_cut = false;
  for (XmlReader::Event e; (e = xml->Next()) != XmlReader::Event::kDocumentEnd;) {
    if (e == XmlReader::Event::kStart) {
      const std::string_view name = xml->name();
      if (name == "si") {
        in_item = true;
        utf8.clear();
        utf8_cut = false;
      } else if (name == "rPh") {
        ++phonetic_depth;
      } else if (name == "t" && in_item && phonetic_depth == 0) {
        in_text = true;
      }
    } else if (e == XmlReader::Event::kText) {
      if (in_text) AppendKept(xml->text(), utf8, utf8_cut);
    } else if (e == XmlReader::Event::kEnd) {
      const std::string_view name = xml->name();
      if (name == "t") {
        in_text = false;
      } else if (name == "rPh") {
        if (phonetic_depth > 0) --phonetic_depth;
      } else if (name == "si" && in_item) {
        in_item = false;
        if (string_ends_.size() == kMaxSharedStrings) {
          xml->Fail(Message("共享字符串过多(超过%1个)。"_gbk, {std::to_string(kMaxSharedStrings)}));
        }
        scratch_.clear();
        AppendUnescaped(utf8, scratch_);
        const std::size_t at = strings_.size();
        std::size_t replaced = 0;
        AppendUtf8AsGbk(scratch_, strings_, replaced);
        strings_.resize(at +
                        GbkCutToBytes(std::string_view(strings_).substr(at), kMaxCellBytes).size());
        if (strings_.size() > kMaxSharedStringBytes) {
          xml->Fail(
              Message("共享字符串过长(超过%1字节)。"_gbk, {std::to_string(kMaxSharedStringBytes)}));
        }
        if (replaced > 0) {
          string_replacements_.emplace_back(static_cast<std::uint32_t>(string_ends_.size()),
                                            static_cast<std::uint32_t>(replaced));
        }
        string_ends_.push_back(static_cast<std::uint32_t>(strings_.size()));
      }
    }
  }
}

// `index` must be below string_ends_.size(), which NextRow checks before it calls. The string's
// replacements are added to `replaced`, not assigned.
std::string_view WorkbookReader::SharedString(std::size_t index, std::size_t& replaced) const {
  const std::size_t begin = index == 0 ? 0 : string_ends_[index - 1];
  if (!string_replacements_.empty()) {
    // Recorded counts are above 0, so (index, 0) sorts just before the entry of that index, if
    // there is one.
    const auto it = std::lower_bound(
        string_replacements_.begin(), string_replacements_.end(),
        std::pair<std::uint32_t, std::uint32_t>(static_cast<std::uint32_t>(index), 0));
    if (it != string_replacements_.end() && it->first == index) replaced += it->second;
  }
  return std::string_view(strings_).substr(begin, string_ends_[index] - begin);
}

void WorkbookReader::FailInSheet(std::string_view what) const {
  throw WorkbookError(file_.path(), Message("工作表“%1”%2"_gbk, {sheets_[sheet_].name, what}));
}

std::int64_t WorkbookReader::DimensionRows(std::size_t index) {
  std::unique_ptr<XmlReader> xml = OpenPart(sheets_[index].part);
  std::int64_t rows = 0;
  for (;;) {
    const XmlReader::Event e = xml->Next();
    if (e == XmlReader::Event::kDocumentEnd) break;
    if (e != XmlReader::Event::kStart) continue;
    if (xml->name() == "sheetData") break;
    if (xml->name() != "dimension") continue;
    if (const std::string_view* ref = xml->Attribute("ref")) {
      // "A1:O13", or "A1" alone: the row of the range's last cell.
      std::string_view last = Trim(*ref);
      if (const std::size_t colon = last.rfind(':'); colon != std::string_view::npos) {
        last.remove_prefix(colon + 1);
      }
      while (!last.empty() &&
             (last.front() == '$' || (last.front() >= 'A' && last.front() <= 'Z') ||
              (last.front() >= 'a' && last.front() <= 'z'))) {
        last.remove_prefix(1);
      }
      std::int64_t value = 0;
      const auto parsed = std::from_chars(last.data(), last.data() + last.size(), value);
      if (parsed.ec == std::errc() && parsed.ptr == last.data() + last.size() && value >= 1 &&
          value <= kMaxRow) {
        rows = value;
      }
    }
    break;
  }
  xml.reset();
  source_.reset();
  return rows;
}

void WorkbookReader::OpenSheet(std::size_t index) {
  // The old reader goes first, since OpenPart replaces the source under it.
  xml_.reset();
  sheet_ = index;
  xml_ = OpenPart(sheets_[index].part);
  in_data_ = false;
  last_row_ = 0;
}

bool WorkbookReader::NextRow(TextRow& row) {
  if (xml_ == nullptr) return false;
  XmlReader& xml = *xml_;
  if (in_data_ && ReadPlainRow(row)) return true;
  bool in_row = false;
  cell_ = {};
  for (;;) {
    const XmlReader::Event e = xml.Next();
    if (e == XmlReader::Event::kDocumentEnd) {
      xml_.reset();
      source_.reset();
      return false;
    }
    if (e == XmlReader::Event::kText) {
      if (cell_.in_value) {
        AppendKept(xml.text(), value_, value_cut_);
      } else if (cell_.in_text) {
        AppendKept(xml.text(), inline_, inline_cut_);
      }
      continue;
    }
    const std::string_view name = xml.name();
    if (e == XmlReader::Event::kStart) {
      if (!in_data_) {
        if (name == "sheetData") in_data_ = true;
      } else if (!in_row) {
        if (name != "row") continue;
        in_row = true;
        StartRow(xml.Attribute("r"), row);
      } else if (!cell_.open) {
        if (name == "c") StartCell(xml.Attribute("r"), xml.Attribute("t"), row);
      } else {
        StartInCell(name);
      }
      continue;
    }
    // kEnd.
    if (!in_data_) continue;
    if (cell_.open) {
      EndInCell(name, row);
      continue;
    }
    if (in_row && name == "row") return true;
    if (name == "sheetData") in_data_ = false;
  }
}

bool WorkbookReader::ReadPlainRow(TextRow& row) {
  const std::string_view data = xml_->Ahead(kPlainRowAhead);
  std::size_t pos = 0;
  // Markup is short: plain loops and comparisons of a few bytes beat calls.
  const auto take = [&]<std::size_t N>(const char(&expected)[N]) {
    constexpr std::size_t size = N - 1;
    if (data.size() - pos < size || std::memcmp(data.data() + pos, expected, size) != 0) {
      return false;
    }
    pos += size;
    return true;
  };
  // An attribute's value to its closing quote; false when it runs past the data or holds a
  // reference or '<'.
  const auto value = [&](std::string_view& out) {
    const std::size_t begin = pos;
    pos = FindStop<true>(data, pos);
    if (pos == data.size() || data[pos] != '"') return false;
    out = data.substr(begin, pos++ - begin);
    return true;
  };
  // Text to the next '<'; false when it runs past the data or holds a reference other than the
  // predefined entities.
  const auto text = [&](PlainCell& cell) {
    std::size_t stop = FindStop<false>(data, pos);
    if (stop < data.size() && data[stop] == '&') stop = PlainTextEnd(data, stop, cell.references);
    if (stop >= data.size()) return false;
    cell.text = data.substr(pos, stop - pos);
    pos = stop;
    return true;
  };

  while (pos < data.size() && IsXmlSpace(data[pos])) ++pos;
  if (!take("<row")) return false;
  std::string_view row_r;
  const bool has_row_r = take(" r=\"");
  if ((has_row_r && !value(row_r)) || !take(">")) return false;
  // Each cell is taken as the general reading takes it once its markup has been read. Markup
  // that is not plain leaves the row to the general reading from its start: the steps taken so
  // far are taken again (the row and the cell are started anew), and the row before it is set
  // back. Any failure of a step is the general reading's as well, which fails at the same cell
  // first.
  const std::int64_t row_before = last_row_;
  const auto leave = [&] {
    last_row_ = row_before;
    return false;
  };
  StartRow(has_row_r ? &row_r : nullptr, row);
  // Each step looks at the byte that tells which markup can follow.
  const auto next = [&](std::size_t ahead) {
    return pos + ahead < data.size() ? data[pos + ahead] : 0;
  };
  for (;;) {
    if (next(0) == '<' && next(1) == '/') {
      if (!take("</row>")) return leave();
      break;
    }
    if (!take("<c")) return leave();
    PlainCell cell;
    while (next(0) == ' ') {
      if (next(1) == 'r' && take(" r=\"")) {
        if (cell.has_r || !value(cell.r)) return leave();
        cell.has_r = true;
      } else if (next(1) == 't' && take(" t=\"")) {
        if (cell.has_t) return leave();
        // The types of the export's cells, without a scan.
        if (take("inlineStr\"")) {
          cell.t = "inlineStr";
        } else if (take("s\"")) {
          cell.t = "s";
        } else if (!value(cell.t)) {
          return leave();
        }
        cell.has_t = true;
      } else {
        return leave();
      }
    }
    if (next(0) != '/' || !take("/>")) {
      if (!take(">")) return leave();
      if (next(0) == '<' && next(1) == 'v') {
        if (!take("<v>") || !text(cell) || !take("</v>")) return leave();
      } else if (next(0) == '<' && next(1) == 'i') {
        if (!take("<is><t>") && !take("<is><t xml:space=\"preserve\">")) return leave();
        cell.inline_text = true;
        if (!text(cell) || !take("</t></is>")) return leave();
      }
      if (!take("</c>")) return leave();
    }
    StartCell(cell.has_r ? &cell.r : nullptr, cell.has_t ? &cell.t : nullptr, row);
    cell_.open = false;
    if (!cell.references && cell.text.size() <= kMaxCellUtf8Bytes) {
      // Whole, as AppendKept would keep it.
      EndCell(row, cell.inline_text ? std::string_view() : cell.text,
              cell.inline_text ? cell.text : std::string_view());
    } else {
      EndPlainCell(cell, row);
    }
  }
  cell_ = {};
  xml_->Skip(pos);
  return true;
}

void WorkbookReader::EndPlainCell(const PlainCell& cell, TextRow& row) {
  std::string_view cell_text = cell.text;
  if (cell.references) {
    decoded_.clear();
    for (std::size_t i = 0; i < cell_text.size();) {
      if (cell_text[i] != '&') {
        decoded_ += cell_text[i++];
        continue;
      }
      const std::string_view rest = cell_text.substr(i + 1);
      const char c = rest.starts_with("lt;")     ? '<'
                     : rest.starts_with("gt;")   ? '>'
                     : rest.starts_with("amp;")  ? '&'
                     : rest.starts_with("quot;") ? '"'
                                                 : '\'';
      decoded_ += c;
      i += rest.find(';') + 2;
    }
    cell_text = decoded_;
  }
  if (cell.inline_text) {
    AppendKept(cell_text, inline_, inline_cut_);
  } else {
    AppendKept(cell_text, value_, value_cut_);
  }
  EndCell(row, value_, inline_);
}

void WorkbookReader::StartRow(const std::string_view* r, TextRow& row) {
  std::int64_t number = last_row_ + 1;
  if (r != nullptr) {
    std::int64_t value = 0;
    const std::string_view digits = Trim(*r);
    const auto parsed = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (parsed.ec != std::errc() || parsed.ptr != digits.data() + digits.size() || value < 1 ||
        value > kMaxRow) {
      FailInSheet(Message("的行号“%1”超出范围。"_gbk, {GbkCutToBytes(*r, 32)}));
    }
    number = value;
  } else if (number > kMaxRow) {
    FailInSheet("的行数超出范围。"_gbk);
  }
  row.Start(number);
  if (number <= last_row_) row.MarkOutOfOrder();
  row_shows_text_ = false;
  last_row_ = number;
  last_column_ = 0;
}

void WorkbookReader::StartCell(const std::string_view* r, const std::string_view* t, TextRow& row) {
  cell_ = {};
  cell_.open = true;
  cell_.column = last_column_ + 1;
  if (r != nullptr) {
    std::int64_t cell_row = 0;
    if (!ParseReference(*r, cell_.column, cell_row)) {
      FailInSheet(Message("的单元格引用“%1”超出范围或有误。"_gbk, {GbkCutToBytes(*r, 32)}));
    }
    if (cell_.column <= last_column_) row.MarkCellsOutOfOrder();
  } else if (cell_.column > kMaxColumn) {
    FailInSheet(Message("第%1行的列数超出范围。"_gbk, {std::to_string(row.line_number())}));
  }
  last_column_ = cell_.column;
  cell_.type = t == nullptr || *t == "n" ? CellType::kNumber
               : *t == "s"               ? CellType::kSharedString
               : *t == "inlineStr"       ? CellType::kInlineString
               : *t == "b"               ? CellType::kBoolean
                                         : CellType::kText;
  value_.clear();
  value_cut_ = false;
  inline_.clear();
  inline_cut_ = false;
}

void WorkbookReader::StartInCell(std::string_view name) {
  if (name == "v") {
    cell_.in_value = true;
  } else if (name == "is") {
    cell_.in_inline = true;
  } else if (name == "rPh") {
    ++cell_.phonetic_depth;
  } else if (name == "t" && cell_.in_inline && cell_.phonetic_depth == 0) {
    cell_.in_text = true;
  }
}

void WorkbookReader::EndInCell(std::string_view name, TextRow& row) {
  if (name == "v") {
    cell_.in_value = false;
  } else if (name == "t") {
    cell_.in_text = false;
  } else if (name == "rPh") {
    if (cell_.phonetic_depth > 0) --cell_.phonetic_depth;
  } else if (name == "is") {
    cell_.in_inline = false;
  } else if (name == "c") {
    cell_.open = false;
    EndCell(row, value_, inline_);
  }
}

void WorkbookReader::EndCell(TextRow& row, std::string_view value, std::string_view inline_text) {
  // The cell's text, as UTF-8 (in the markup, or in scratch_), or as GBK from the shared strings.
  std::string_view utf8;
  std::string_view gbk;
  bool from_shared = false;
  std::size_t replaced = 0;
  // The text with its escapes replaced; most texts have none and are taken as they stand.
  const auto unescaped = [&](std::string_view text) -> std::string_view {
    if (text.find("_x") == std::string_view::npos) return text;
    scratch_.clear();
    AppendUnescaped(text, scratch_);
    return scratch_;
  };
  switch (cell_.type) {
    case CellType::kSharedString:
      from_shared = SharedCellText(row, value, gbk, replaced);
      break;
    case CellType::kInlineString:
      utf8 = unescaped(inline_text);
      break;
    case CellType::kBoolean: {
      const std::string_view v = Trim(value);
      utf8 = v == "1" ? "TRUE" : v == "0" ? "FALSE" : v;
      break;
    }
    case CellType::kNumber:
      if (const std::string_view v = Trim(value); !v.empty()) {
        if (IsShortestForm(v)) {  // what AppendNumberText gives it, without the copy
          utf8 = v;
        } else {
          scratch_.clear();
          AppendNumberText(value, scratch_);
          utf8 = scratch_;
        }
      }
      break;
    case CellType::kText:  // str (a formula's text), e (an error value), d (a date as text)
      utf8 = unescaped(value);
      break;
  }
  if (cell_.column > kKeptColumns) {
    if (from_shared ? !gbk.empty() : !utf8.empty()) row_shows_text_ = true;
    return;
  }
  if (cell_.column > row.field_count()) {
    // A new column, the common case: the text goes straight into the row.
    std::string& text = row.StartNewField(cell_.column);
    const std::size_t begin = text.size();
    if (from_shared) {
      text += gbk;
    } else if (utf8.size() <= kMaxCellBytes && AsciiPrefixLength(utf8) == utf8.size()) {
      text += utf8;  // the same in GBK, and whole: numbers, references, names in ASCII
    } else {
      AppendUtf8AsGbk(utf8, text, replaced);
      text.resize(begin +
                  GbkCutToBytes(std::string_view(text).substr(begin), kMaxCellBytes).size());
    }
    const bool shows = text.size() > begin;
    row.EndNewField();
    row.AddReplaced(replaced);
    if (shows) row_shows_text_ = true;
    return;
  }
  if (!from_shared) {
    cell_text_.clear();
    AppendUtf8AsGbk(utf8, cell_text_, replaced);
    cell_text_.resize(GbkCutToBytes(cell_text_, kMaxCellBytes).size());
    gbk = cell_text_;
  }
  row.AddReplaced(replaced);
  row.SetField(cell_.column, gbk);
  if (!gbk.empty()) row_shows_text_ = true;
}

bool WorkbookReader::SharedCellText(const TextRow& row, std::string_view value,
                                    std::string_view& gbk, std::size_t& replaced) {
  // The index as spreadsheets write it, a few digits alone, is read here; any other form (with
  // spaces around it) as from_chars reads it.
  std::size_t index = 0;
  bool read = !value.empty() && value.size() <= 9;
  for (std::size_t i = 0; read && i < value.size(); ++i) {
    const unsigned digit = static_cast<unsigned char>(value[i]) - static_cast<unsigned>('0');
    read = digit <= 9;
    index = index * 10 + digit;
  }
  if (read && index < string_ends_.size()) {
    gbk = SharedString(index, replaced);
    return true;
  }
  const std::string_view digits = Trim(value);
  if (digits.empty()) return false;
  index = 0;
  const auto parsed = std::from_chars(digits.data(), digits.data() + digits.size(), index);
  if (parsed.ec != std::errc() || parsed.ptr != digits.data() + digits.size() ||
      index >= string_ends_.size()) {
    FailInSheet(Message("第%1行的共享字符串索引“%2”超出范围(共有%3个共享字符串)。"_gbk,
                        {std::to_string(row.line_number()), GbkCutToBytes(digits, 32),
                         std::to_string(string_ends_.size())}));
  }
  gbk = SharedString(index, replaced);
  return true;
}

}  // namespace tavorin
