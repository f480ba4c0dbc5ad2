/*
 * Writes zip archives byte by byte, and on top of them the smallest set of parts that makes a
 * workbook. BuildZip lays down a local header, name and data for each part while collecting the
 * central directory in a second string, which it appends at the end. BuildWorkbook writes the XML
 * that links the sheets and hands the parts to BuildZip. ReadZipPart goes the other way, through
 * the program's own ZipReader.
 */
#include "support/zip_builder.h"

#include <zlib.h>

#include <array>

#include "workbook/zip_format.h"
#include "workbook/zip_reader.h"

namespace tavorin {
namespace {

// Appends the bytes of `record`.
template <typename Record>
void Append(std::string& out, const Record& record) {
  std::array<std::uint8_t, Record::kSize> bytes{};
  record.Write(bytes);
  out.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

std::string Deflate(const std::string& data) {
  z_stream s{};
  // Negative window bits give a raw deflate stream without zlib's header and trailer, which is the
  // form a zip entry holds.
  deflateInit2(&s, 6, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
  // deflateBound needs the initialised stream. With room for the worst case, the single Z_FINISH
  // call below can finish the stream; total_out then gives the real length.
  std::string out(deflateBound(&s, static_cast<uLong>(data.size())) + 16, '\0');
  s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  s.avail_in = static_cast<uInt>(data.size());
  s.next_out = reinterpret_cast<Bytef*>(out.data());
  s.avail_out = static_cast<uInt>(out.size());
  deflate(&s, Z_FINISH);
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
    // The checksum covers the content before compression, as the zip format asks. A declared
    // checksum or size goes into both headers, so the two agree with each other even when they
    // contradict the data; the compressed size is always the real one.
    const auto crc = part.declared_crc.value_or(
        static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(part.content.data()),
                                         static_cast<uInt>(part.content.size()))));
    const std::uint32_t size =
        part.declared_size.value_or(static_cast<std::uint32_t>(part.content.size()));
    // Taken before the local header is appended, since the directory must point at that header.
    // With two stored parts "a" and "b" of 5 bytes each and the format's 30-byte local header, the
    // offsets are 0 and 30 + 1 + 5 = 36.
    const auto offset = static_cast<std::uint32_t>(out.size());
    zip::LocalFileHeader local;
    local.version_needed_to_extract = zip::kVersionNeeded;
    local.compression_method = part.deflate ? zip::kDeflated : zip::kStored;
    local.crc_32 = crc;
    local.compressed_size = static_cast<std::uint32_t>(data.size());
    local.uncompressed_size = size;
    local.file_name_length = static_cast<std::uint16_t>(part.name.size());
    Append(out, local);
    out += part.name;
    out += data;

    zip::CentralFileHeader central;
    central.version_made_by = zip::kVersionNeeded;
    central.version_needed_to_extract = zip::kVersionNeeded;
    central.compression_method = local.compression_method;
    central.crc_32 = crc;
    central.compressed_size = local.compressed_size;
    central.uncompressed_size = size;
    central.file_name_length = local.file_name_length;
    central.relative_offset_of_local_header = offset;
    Append(directory, central);
    directory += part.name;
  }
  zip::EndOfCentralDirectory end;
  // The counts are 16-bit and the sizes and offsets 32-bit, so an archive has to stay within 65535
  // parts and 4 GB.
  end.entries_in_central_directory_on_this_disk = static_cast<std::uint16_t>(parts.size());
  end.entries_in_central_directory = static_cast<std::uint16_t>(parts.size());
  end.size_of_central_directory = static_cast<std::uint32_t>(directory.size());
  // Read while `out` still ends with the last entry; after the directory is appended, its size
  // would no longer be the directory's start.
  end.offset_of_start_of_central_directory = static_cast<std::uint32_t>(out.size());
  out += directory;
  Append(out, end);
  return out;
}

std::string ReadZipPart(MemoryFileSystem& fs, const std::string& path, const std::string& name) {
  std::unique_ptr<File> file = fs.Open(path, OpenMode::kReadOnly);
  // The reader works on `file`, which is declared first and so outlives both `zip` and `source`.
  ZipReader zip(*file);
  const ZipEntry* entry = zip.Find(name);
  // The marker keeps a missing part distinct from an empty one, which gives "".
  if (entry == nullptr) return "(missing)";
  std::unique_ptr<ByteSource> source = zip.Open(*entry);
  std::string out;
  char buffer[4096];
  while (const std::size_t n = source->Read(buffer, sizeof buffer)) out.append(buffer, n);
  return out;
}

// `rows` goes in as it is, so the caller supplies well-formed, escaped XML.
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
    // The number ties three places together: the first sheet has r:id "rId1" in the workbook, the
    // relationship "rId1", and the part xl/worksheets/sheet1.xml. Sheet names are put into the
    // attribute unescaped.
    const std::string n = std::to_string(i + 1);
    workbook +=
        "<sheet name=\"" + sheets[i].first + "\" sheetId=\"" + n + "\" r:id=\"rId" + n + "\"/>";
    rels += "<Relationship Id=\"rId" + n + "\" Type=\"" + rel_type +
            "worksheet\" Target=\"worksheets/sheet" + n + ".xml\"/>";
    parts.push_back({"xl/worksheets/sheet" + n + ".xml", sheets[i].second});
  }
  workbook += "</sheets></workbook>";
  if (!shared_strings.empty()) {
    // "rIdS" cannot clash with the numbered sheet ids. This target is absolute, while the sheets'
    // targets are relative to xl/, so a reader meets both forms.
    rels += "<Relationship Id=\"rIdS\" Type=\"" + rel_type +
            "sharedStrings\" Target=\"/xl/sharedStrings.xml\"/>";
    parts.push_back({"xl/sharedStrings.xml", shared_strings});
  }
  rels += "</Relationships>";
  // Inserted last because `workbook` and `rels` are complete only now, but placed in front so that
  // the archive opens with the content types. That part declares no types; the sheets are found
  // through the relationships.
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
