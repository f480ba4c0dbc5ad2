// A small pull reader of XML 1.0 for the parts of a workbook (docs/formats.md, "TAGNAME.XLSX").
//
// It reads UTF-8 (a byte-order mark is skipped) and gives start tags with their attributes, end
// tags and text, with element names and attribute names stripped of their namespace prefix. It
// checks that tags nest and close by name. Character references and the five predefined
// entities (&lt; &gt; &amp; &quot; &apos;) are replaced; every other entity is an error, and a
// document type declaration (<!DOCTYPE ...>) is refused outright, so no entity can be declared
// and nothing expands. Comments and processing instructions are skipped; CDATA sections are
// text. Line ends are not normalised (the workbook parts carry their CRs as _x000D_ or &#13;).
//
// Limits, each an error when exceeded: a tag of kMaxTagBytes, kMaxAttributes attributes,
// kMaxDepth open elements, kMaxTextBytes of text in one piece. Memory: one read buffer, the
// current tag and text.
#ifndef TAVORIN_WORKBOOK_XML_READER_H_
#define TAVORIN_WORKBOOK_XML_READER_H_

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "workbook/byte_source.h"
#include "workbook/xml_text.h"

namespace tavorin {

class XmlReader {
 public:
  static constexpr std::size_t kMaxTagBytes = 64 * 1024;
  static constexpr std::size_t kMaxAttributes = 64;
  static constexpr std::size_t kMaxDepth = 64;
  static constexpr std::size_t kMaxTextBytes = 1024 * 1024;

  enum class Event { kStart, kEnd, kText, kDocumentEnd };

  // `path` (the file) and `part` (the part's name) go into the errors. Throws WorkbookError.
  XmlReader(ByteSource& source, std::string path, std::string part);

  // The next event. An empty element (<a/>) gives kStart and then kEnd. At the end of the
  // document the root element must have been closed. Views stay valid until the next call.
  Event Next();

  // The local name of the element of kStart and kEnd.
  std::string_view name() const { return name_; }
  // The value of the attribute whose local name is `local_name` on the last kStart, or nullptr.
  const std::string_view* Attribute(std::string_view local_name) const;
  // The text of kText (references replaced).
  std::string_view text() const { return text_view_; }
  // Throws a WorkbookError about this part at the current line.
  [[noreturn]] void Fail(std::string_view what) const;

  // For a caller that reads a run of plain markup itself (the rows of a sheet): the unread bytes
  // of the buffer, at least `n` of them when the part holds so many more, read on as needed; empty
  // while the end of an empty element is still to come. Throws WorkbookError.
  std::string_view Ahead(std::size_t n);
  // Passes over the first `n` bytes of what Ahead gave, which the caller has read: text and whole
  // elements, each of them closed within those bytes, that this reader would have read alike.
  void Skip(std::size_t n) { pos_ += n; }

 private:
  // Refuses the XML declaration at the position when it names an encoding other than UTF-8
  // (or UTF-16, which bytes that begin with "<?xml" cannot be).
  void CheckDeclaredEncoding();
  bool Available(std::size_t n);  // at least n bytes from pos_ in the buffer, reading as needed
  void SkipPast(std::string_view terminator);
  void ReadText();
  void ReadCdata();
  Event ReadTag();
  std::size_t ParseStartTag();
  std::size_t ParseEndTag();
  // The line of the byte at `offset` of the buffer; lines are counted only for messages.
  std::int64_t LineAt(std::size_t offset) const;
  [[noreturn]] void FailAt(std::size_t offset, std::string_view what) const;
  // `at`: where the reference is, for the message of its error.
  void AppendReference(std::string_view reference, std::string& out, std::size_t at);
  void Decode(std::string_view raw, std::string& out, std::size_t tag_begin);
  void Pop();
  // The qualified name of the innermost open element.
  std::string_view OpenName() const {
    return {names_.data() + name_begins_[depth_ - 1], names_end_ - name_begins_[depth_ - 1]};
  }

  ByteSource& source_;
  std::string path_;
  std::string part_;
  std::vector<char> buffer_;
  std::size_t pos_ = 0;
  std::size_t end_ = 0;
  bool at_end_ = false;
  std::int64_t consumed_lines_ = 0;  // the lines ended in the bytes read past and dropped

  // The qualified names of the open elements, one after another in the first names_end_ bytes
  // of names_, and where each begins.
  std::vector<char> names_;
  std::size_t names_end_ = 0;
  std::array<std::size_t, kMaxDepth> name_begins_{};
  std::size_t depth_ = 0;
  bool pending_end_ = false;
  bool root_closed_ = false;
  bool seen_root_ = false;
  std::string_view name_;       // in the buffer, which stays as it is until the next call
  std::string text_;            // the text of kText when it was gathered from pieces
  std::string_view text_view_;  // the text of kText, in the buffer or in text_
  struct Attr {
    std::string_view name;   // local name, in the buffer
    std::string_view value;  // in the buffer, or in `decoded` when it held references
    std::string decoded;
  };
  std::vector<Attr> attributes_;
  std::size_t attribute_count_ = 0;
};

}  // namespace tavorin

#endif  // TAVORIN_WORKBOOK_XML_READER_H_
