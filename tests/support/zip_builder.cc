/*
 * Puts zip archives together in memory, and on top of them minimal spreadsheet workbooks.
 * BuildWorkbook writes the XML parts that link the sheets together and passes the list to
 * BuildZip. BuildZip makes one pass over the parts, adding a local header and data to the archive
 * while it collects the matching directory entries in a second string, which goes in after the
 * last part. Offsets are taken from the length of the archive so far, so each must be read before
 * anything more is appended.
 */
#include "support/zip_builder.h"

#include <zlib.h>

namespace tavorin {
namespace {

// Low byte first, as zip stores its numbers; bits above the sixteenth are dropped.
void Put16(std::string& out, std::uint32_t v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>(v >> 8 & 0xFF);
}
// The low half goes first: 0x04034b50 becomes the bytes 50 4B 03 04.
void Put32(std::string& out, std::uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

std::string Deflate(const std::string& data) {
  z_stream s{};
  // The negative window size asks zlib for raw deflate data, without the zlib header and checksum,
  // which is the form a zip entry holds.
  deflateInit2(&s, 6, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
  // deflateBound gives room for the worst case, so the single Z_FINISH call below can take all the
  // input at once.
  std::string out(deflateBound(&s, static_cast<uLong>(data.size())) + 16, '\0');
  s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  s.avail_in = static_cast<uInt>(data.size());
  s.next_out = reinterpret_cast<Bytef*>(out.data());
  s.avail_out = static_cast<uInt>(out.size());
  deflate(&s, Z_FINISH);
  // Cuts off the unused room, which would otherwise be counted in the entry's compressed size.
  out.resize(s.total_out);
  deflateEnd(&s);
  return out;
}

}  // namespace

std::string BuildZip(const std::vector<ZipPart>& parts) {
  std::string out;
  std::string directory;
  for (const ZipPart& part : parts) {
    const std::string data = part.deflate ? Deflate(part.content) : part.content;
    // The checksum covers the content before compression. A declared checksum or size replaces the
    // real one in both the local header and the directory entry, while the compressed size stays
    // true so that the data can still be located.
    const auto crc = part.declared_crc.value_or(
        static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(part.content.data()),
                                         static_cast<uInt>(part.content.size()))));
    const std::uint32_t size =
        part.declared_size.value_or(static_cast<std::uint32_t>(part.content.size()));
    // Taken before the local header is written, since the directory entry has to point at that
    // header; it is 0 for the first part.
    const auto offset = static_cast<std::uint32_t>(out.size());
    const std::uint32_t method = part.deflate ? 8 : 0;
    Put32(out, 0x04034b50);
    Put16(out, 20);
    Put16(out, 0);
    Put16(out, method);
    // One 32-bit zero fills the 16-bit time and date fields together.
    Put32(out, 0);
    Put32(out, crc);
    Put32(out, static_cast<std::uint32_t>(data.size()));
    Put32(out, size);
    Put16(out, static_cast<std::uint32_t>(part.name.size()));
    Put16(out, 0);
    out += part.name;
    out += data;

    // The directory entry repeats the local header's values, with an extra version field in front
    // and, after the lengths, the disk number, attributes and offset of the local header.
    Put32(directory, 0x02014b50);
    Put16(directory, 20);
    Put16(directory, 20);
    Put16(directory, 0);
    Put16(directory, method);
    Put32(directory, 0);
    Put32(directory, crc);
    Put32(directory, static_cast<std::uint32_t>(data.size()));
    Put32(directory, size);
    Put16(directory, static_cast<std::uint32_t>(part.name.size()));
    Put16(directory, 0);
    Put16(directory, 0);
    Put16(directory, 0);
    Put16(directory, 0);
    Put32(directory, 0);
    Put32(directory, offset);
    directory += part.name;
  }
  const auto directory_offset = static_cast<std::uint32_t>(out.size());
  out += directory;
  Put32(out, 0x06054b50);
  Put16(out, 0);
  Put16(out, 0);
  // The number of entries on this disk and the number in total, equal because the archive is in
  // one piece.
  Put16(out, static_cast<std::uint32_t>(parts.size()));
  Put16(out, static_cast<std::uint32_t>(parts.size()));
  Put32(out, static_cast<std::uint32_t>(directory.size()));
  Put32(out, directory_offset);
  // The comment length. With no comment the end record is the last 22 bytes, and an empty list of
  // parts gives just those.
  Put16(out, 0);
  return out;
}

std::string SheetXml(const std::string& rows) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
         "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
         "<sheetData>" +
         rows + "</sheetData></worksheet>";
}

std::string BuildWorkbook(const std::vector<std::pair<std::string, std::string>>& sheets,
                          const std::string& shared_strings) {
  const std::string rel_type =
      "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
  std::string workbook =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?><workbook "
      "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
      "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><sheets>";
  std::string rels =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships "
      "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
  std::vector<ZipPart> parts;
  for (std::size_t i = 0; i < sheets.size(); ++i) {
    // The number ties three places together: the first sheet has r:id "rId1" in the workbook, and
    // the relationship of that id leads to worksheets/sheet1.xml.
    const std::string n = std::to_string(i + 1);
    // The sheet name goes in unescaped, so a caller must pass text that is valid inside an XML
    // attribute.
    workbook +=
        "<sheet name=\"" + sheets[i].first + "\" sheetId=\"" + n + "\" r:id=\"rId" + n + "\"/>";
    rels += "<Relationship Id=\"rId" + n + "\" Type=\"" + rel_type +
            "worksheet\" Target=\"worksheets/sheet" + n + ".xml\"/>";
    parts.push_back({"xl/worksheets/sheet" + n + ".xml", sheets[i].second});
  }
  workbook += "</sheets></workbook>";
  if (!shared_strings.empty()) {
    // The id "rIdS" cannot clash with the numbered ids. This target is absolute, while those of
    // the sheets are relative to xl/.
    rels += "<Relationship Id=\"rIdS\" Type=\"" + rel_type +
            "sharedStrings\" Target=\"/xl/sharedStrings.xml\"/>";
    parts.push_back({"xl/sharedStrings.xml", shared_strings});
  }
  rels += "</Relationships>";
  // Added last because the workbook and its relationships are complete only now, but placed in
  // front of the sheets in the archive.
  parts.insert(parts.begin(),
               {{"[Content_Types].xml", "<Types/>"},
                {"_rels/.rels",
                 "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/"
                 "relationships\"><Relationship Id=\"rId1\" Type=\"" +
                     rel_type + "officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>"},
                {"xl/workbook.xml", workbook},
                {"xl/_rels/workbook.xml.rels", rels}});
  return BuildZip(parts);
}

}  // namespace tavorin
