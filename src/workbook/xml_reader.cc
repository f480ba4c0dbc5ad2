/*
 * Turns the bytes of one workbook part into a run of start, end and text events, holding a single
 * fixed buffer however long the part is. Next looks at the bytes at pos_ and hands them to the
 * tag, text or CDATA reader, or passes over comments and processing instructions and looks again.
 * Available alone refills the buffer, and it moves the unread bytes to the front, so views and
 * pointers taken before it must not be used after it. Names of open elements are therefore copied
 * into names_, where end tags are checked against them. Every failure is thrown as a WorkbookError
 * with the part and line.
 */
#include "workbook/xml_reader.h"

#include <algorithm>
#include <cstring>

#include "base/gbk.h"
#include "base/message.h"
#include "workbook/workbook_error.h"

namespace tavorin {
namespace {

// The buffer never grows, so a tag under kMaxTagBytes and every count asked of Available must fit
// in it. A text may be longer than the buffer, which is why ReadText can gather it in pieces.
constexpr std::size_t kBufferBytes = 256 * 1024;
// The longest reference: &#x10FFFF; or &#1114111; with a few leading zeros.
constexpr std::size_t kMaxReferenceBytes = 16;

// Applied to character references only. It leaves out NUL, the surrogates 0xD800 to 0xDFFF, 0xFFFE
// and 0xFFFF, so &#0; and &#xD800; are errors.
bool IsXmlChar(std::uint32_t cp) {
  return cp == 0x9 || cp == 0xA || cp == 0xD || (cp >= 0x20 && cp <= 0xD7FF) ||
         (cp >= 0xE000 && cp <= 0xFFFD) || (cp >= 0x10000 && cp <= 0x10FFFF);
}

// Names are short: a plain loop beats a call.
bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i] != b[i]) return false;
  }
  return true;
}

// Characters that show a start tag's name has gone wrong, as in <a<b>, where the second < comes
// before the first tag has closed.
bool IsNameStop(char c) { return c == '=' || c == '"' || c == '\'' || c == '<' || c == '&'; }

// Counts the line feeds in [from, to); equal pointers give 0. A CR alone does not count as a line.
std::int64_t CountLines(const char* from, const char* to) {
  std::int64_t lines = 0;
  while ((from = static_cast<const char*>(std::memchr(from, '\n', to - from))) != nullptr) {
    ++lines;
    ++from;
  }
  return lines;
}

}  // namespace

// The first read happens here, so a source that fails can already throw from the constructor. A
// part shorter than three bytes keeps what it has, and Next judges it.
XmlReader::XmlReader(ByteSource& source, std::string path, std::string part)
    : source_(source), path_(std::move(path)), part_(std::move(part)), buffer_(kBufferBytes) {
  if (Available(3) && std::memcmp(buffer_.data(), "\xEF\xBB\xBF", 3) == 0) pos_ = 3;
}

std::int64_t XmlReader::LineAt(std::size_t offset) const {
  return 1 + consumed_lines_ + CountLines(buffer_.data(), buffer_.data() + offset);
}

void XmlReader::Fail(std::string_view what) const { FailAt(pos_, what); }

void XmlReader::FailAt(std::size_t offset, std::string_view what) const {
  throw WorkbookError(
      path_, Message("部件%1第%2行: %3"_gbk, {part_, std::to_string(LineAt(offset)), what}));
}

// False means that the part ended first; the bytes that are left stay readable from pos_ to end_.
// `n` must not exceed the buffer's size.
bool XmlReader::Available(std::size_t n) {
  while (end_ - pos_ < n) {
    if (at_end_) return false;
    if (pos_ > 0) {
      // The lines must be counted before the move overwrites the bytes they are in, or later
      // messages would name too low a line.
      consumed_lines_ += CountLines(buffer_.data(), buffer_.data() + pos_);
      std::memmove(buffer_.data(), buffer_.data() + pos_, end_ - pos_);
      end_ -= pos_;
      pos_ = 0;
    }
    // A read may give fewer bytes than asked for, hence the loop. Zero bytes mean the end, and
    // at_end_ keeps the source from being asked again.
    const std::size_t got = source_.Read(buffer_.data() + end_, buffer_.size() - end_);
    if (got == 0) at_end_ = true;
    end_ += got;
  }
  return true;
}

std::string_view XmlReader::Ahead(std::size_t n) {
  if (pending_end_) return {};
  // The result is ignored on purpose: near the end of the part the caller gets a shorter view, and
  // at the end an empty one.
  Available(n);
  return {buffer_.data() + pos_, end_ - pos_};
}

// When two attributes share a local name under different prefixes, the first in the tag wins.
const std::string_view* XmlReader::Attribute(std::string_view local_name) const {
  for (std::size_t i = 0; i < attribute_count_; ++i) {
    if (SameName(attributes_[i].name, local_name)) return &attributes_[i].value;
  }
  return nullptr;
}

void XmlReader::AppendReference(std::string_view reference, std::string& out, std::size_t at) {
  if (reference == "lt") {
    out += '<';
  } else if (reference == "gt") {
    out += '>';
  } else if (reference == "amp") {
    out += '&';
  } else if (reference == "quot") {
    out += '"';
  } else if (reference == "apos") {
    out += '\'';
  } else if (reference.size() >= 2 && reference[0] == '#') {
    // For "#x41" the digits start at index 2 and give 4, then 4 * 16 + 1 = 65, the letter A. Only
    // a small x marks hexadecimal.
    const bool hex = reference[1] == 'x';
    std::uint32_t cp = 0;
    std::size_t digits = 0;
    for (const char c : reference.substr(hex ? 2 : 1)) {
      const int d = hex ? HexValue(c) : (c >= '0' && c <= '9' ? c - '0' : -1);
      if (d < 0) FailAt(at, "字符引用有误。"_gbk);
      cp = cp * (hex ? 16 : 10) + static_cast<std::uint32_t>(d);
      // Checked after each digit, so that cp is at most 0x10FFFF before the next multiplication
      // and cannot overflow 32 bits, however many digits follow.
      if (cp > 0x10FFFF) FailAt(at, "字符引用超出范围。"_gbk);
      ++digits;
    }
    if (digits == 0 || !IsXmlChar(cp)) FailAt(at, "字符引用有误。"_gbk);
    AppendUtf8(cp, out);
  } else {
    FailAt(at, Message("实体“&%1;”未定义(只接受XML预定义的五个实体和字符引用)。"_gbk,
                       {GbkCutToBytes(reference, 32)}));
  }
}

// Replaces the references of an attribute value. The parser calls it only for values that hold &
// or <; others stay as views of the buffer. Errors point at the start of the tag.
void XmlReader::Decode(std::string_view raw, std::string& out, std::size_t tag_begin) {
  out.clear();
  for (std::size_t i = 0; i < raw.size();) {
    const std::size_t amp = raw.find_first_of("&<", i);
    if (amp == std::string_view::npos) {
      out.append(raw.substr(i));
      break;
    }
    out.append(raw.substr(i, amp - i));
    if (raw[amp] == '<') FailAt(tag_begin, "属性值中不能有“<”。"_gbk);
    const std::size_t semi = raw.find(';', amp);
    if (semi == std::string_view::npos || semi - amp > kMaxReferenceBytes) {
      FailAt(tag_begin, "“&”之后缺少实体名或“;”。"_gbk);
    }
    AppendReference(raw.substr(amp + 1, semi - amp - 1), out, tag_begin);
    i = semi + 1;
  }
}

// Only looks ahead: pos_ stays at the declaration, and Next then skips it like any other
// processing instruction.
void XmlReader::CheckDeclaredEncoding() {
  // A declaration is short: one that does not end within this many bytes is refused.
  constexpr std::size_t kMaxDeclaration = 256;
  Available(kMaxDeclaration);
  const std::string_view data(buffer_.data() + pos_,
                              std::min<std::size_t>(end_ - pos_, kMaxDeclaration));
  const std::size_t close = data.find("?>");
  if (close == std::string_view::npos) Fail("XML声明过长或未结束。"_gbk);
  const std::string_view declaration = data.substr(0, close);
  const std::size_t at = declaration.find("encoding");
  if (at == std::string_view::npos) return;  // UTF-8, as XML says
  std::size_t i = at + 8;
  while (i < declaration.size() && IsXmlSpace(declaration[i])) ++i;
  if (i < declaration.size() && declaration[i] == '=') ++i;
  while (i < declaration.size() && IsXmlSpace(declaration[i])) ++i;
  if (i >= declaration.size() || (declaration[i] != '"' && declaration[i] != '\'')) {
    Fail("XML声明中的编码无法识别。"_gbk);
  }
  const std::size_t end = declaration.find(declaration[i], i + 1);
  if (end == std::string_view::npos) Fail("XML声明中的编码无法识别。"_gbk);
  const std::string_view name = declaration.substr(i + 1, end - i - 1);
  // Folds the declared name to capitals, so `expected` must be given in capitals.
  const auto is = [&](std::string_view expected) {
    return name.size() == expected.size() &&
           std::equal(name.begin(), name.end(), expected.begin(), [](char a, char b) {
             return (a >= 'a' && a <= 'z' ? static_cast<char>(a - 'a' + 'A') : a) == b;
           });
  };
  // The bytes are read as UTF-8; a part in UTF-16 would not begin with these bytes at all.
  if (is("UTF-8") || is("UTF8") || is("UTF-16")) return;
  // Messages are GBK while the part is UTF-8, so the name is converted, and cut to 40 bytes to
  // keep the message short.
  std::string declared;
  std::size_t replaced = 0;
  AppendUtf8AsGbk(name.substr(0, 40), declared, replaced);
  Fail(Message("声明的编码“%1”不受支持(只读取UTF-8编码的部件)。"_gbk, {declared}));
}

void XmlReader::SkipPast(std::string_view terminator) {
  for (;;) {
    if (!Available(terminator.size())) Fail("文档意外结束。"_gbk);
    const std::string_view data(buffer_.data() + pos_, end_ - pos_);
    const std::size_t at = data.find(terminator);
    // Without a match the last bytes may be the start of a terminator cut by the buffer's end, so
    // one byte less than its length is kept. With 10 unread bytes and "-->", 8 are passed over and
    // 2 stay.
    const std::size_t skipped =
        at != std::string_view::npos ? at + terminator.size() : data.size() - terminator.size() + 1;
    pos_ += skipped;
    if (at != std::string_view::npos) return;
  }
}

// Gives the text up to the next < or the end of the part. A text that lies whole in the buffer and
// has no reference is returned as a view without a copy; otherwise its pieces are joined in text_.
void XmlReader::ReadText() {
  text_.clear();
  bool gathered = false;  // the text so far is in text_, not only in the buffer
  for (;;) {
    if (pos_ == end_ && !Available(1)) break;
    const char* from = buffer_.data() + pos_;
    const char* limit = buffer_.data() + end_;
    // Texts are short: a plain loop beats two calls.
    const char* stop = from;
    while (stop < limit && *stop != '<' && *stop != '&') ++stop;
    pos_ += static_cast<std::size_t>(stop - from);
    // This way out needs no length check, because the buffer is smaller than kMaxTextBytes.
    if (!gathered && stop < limit && *stop == '<') {
      text_view_ = std::string_view(from, static_cast<std::size_t>(stop - from));
      return;  // the whole text, as it stands in the buffer
    }
    text_.append(from, static_cast<std::size_t>(stop - from));
    gathered = true;
    if (text_.size() > kMaxTextBytes) Fail("文本过长。"_gbk);
    // The buffer ran out in the middle of the text: pos_ now equals end_, so the next round reads
    // on.
    if (stop == limit) continue;
    if (*stop == '<') break;
    // May move the bytes, after which `from`, `stop` and `limit` are stale; the reference is found
    // again from pos_.
    Available(kMaxReferenceBytes);
    const std::string_view data(buffer_.data() + pos_, std::min(end_ - pos_, kMaxReferenceBytes));
    const std::size_t semi = data.find(';');
    if (semi == std::string_view::npos) Fail("“&”之后缺少实体名或“;”。"_gbk);
    AppendReference(data.substr(1, semi - 1), text_, pos_);
    pos_ += semi + 1;
  }
  text_view_ = text_;
}

// Expects pos_ just past the opening mark and text_ cleared by the caller. As in SkipPast, the
// last two bytes are held back while "]]>" may be cut by the buffer's end.
void XmlReader::ReadCdata() {
  constexpr std::string_view kClose = "]]>";
  for (;;) {
    if (!Available(kClose.size())) Fail("文档意外结束。"_gbk);
    const std::string_view data(buffer_.data() + pos_, end_ - pos_);
    const std::size_t at = data.find(kClose);
    const std::size_t taken = at != std::string_view::npos ? at : data.size() - kClose.size() + 1;
    text_.append(data.substr(0, taken));
    pos_ += taken;
    if (text_.size() > kMaxTextBytes) Fail("文本过长。"_gbk);
    if (at != std::string_view::npos) {
      pos_ += kClose.size();
      text_view_ = text_;
      return;
    }
  }
}

// Needs two bytes at pos_, which Next has made sure of. A tag cut by the buffer's end is parsed
// again from its start, so the parsers change no open-element state until they have seen the whole
// tag.
XmlReader::Event XmlReader::ReadTag() {
  for (;;) {
    const bool end_tag = buffer_[pos_ + 1] == '/';
    const std::size_t past = end_tag ? ParseEndTag() : ParseStartTag();
    if (past > 0) {
      pos_ = past;
      return end_tag ? Event::kEnd : Event::kStart;
    }
    // The tag runs past the buffered bytes: read more, and parse it again from its start.
    const std::size_t size = end_ - pos_;
    // The limit is well below the buffer's size, so there is always room for one more byte once
    // the tag has moved to the front.
    if (size >= kMaxTagBytes) Fail("标记过长。"_gbk);
    if (!Available(size + 1)) Fail("文档意外结束。"_gbk);
  }
}

// The tag parsers read the tag at pos_ in one pass and give the offset past its '>', or 0 when
// the buffered bytes end first; failures name the tag's line. Names are short and so are most
// values: plain loops beat calls.

std::size_t XmlReader::ParseEndTag() {
  const char* p = buffer_.data() + pos_ + 2;
  const char* const limit = buffer_.data() + end_;
  const char* const name = p;
  const char* local = p;
  while (p < limit && *p != '>' && !IsXmlSpace(*p)) {
    if (*p == ':') local = p + 1;
    ++p;
  }
  const char* const name_end = p;
  while (p < limit && IsXmlSpace(*p)) ++p;
  if (p == limit) return 0;
  if (*p != '>') FailAt(pos_, "结束标记有误。"_gbk);
  const std::string_view qualified(name, static_cast<std::size_t>(name_end - name));
  // Compares names with their prefixes, so <x:a> is not closed by </y:a>. The depth is tested
  // first because OpenName needs an open element.
  if (depth_ == 0 || !SameName(OpenName(), qualified)) {
    FailAt(pos_, "结束标记与开始标记不配对。"_gbk);
  }
  name_ = std::string_view(local, static_cast<std::size_t>(name_end - local));
  Pop();
  return static_cast<std::size_t>(p + 1 - buffer_.data());
}

std::size_t XmlReader::ParseStartTag() {
  const char* p = buffer_.data() + pos_ + 1;
  const char* const limit = buffer_.data() + end_;
  const char* const name = p;
  const char* local = p;
  while (p < limit && *p != '>' && *p != '/' && !IsXmlSpace(*p)) {
    if (IsNameStop(*p)) FailAt(pos_, "标记名有误。"_gbk);
    if (*p == ':') local = p + 1;
    ++p;
  }
  if (p == limit) return 0;
  const char* const name_end = p;
  if (name_end == name) FailAt(pos_, "标记名有误。"_gbk);
  if (root_closed_) FailAt(pos_, "根元素之后还有元素。"_gbk);
  // Tested before the name is pushed, which keeps name_begins_[depth_] within its array.
  if (depth_ == kMaxDepth) FailAt(pos_, "元素嵌套过深。"_gbk);

  // Starts afresh on every attempt, so attributes from a parse that ran out of bytes are not
  // counted twice.
  attribute_count_ = 0;
  bool empty = false;
  for (;;) {
    const char* const after_previous = p;
    while (p < limit && IsXmlSpace(*p)) ++p;
    if (p == limit) return 0;
    if (*p == '>') break;
    if (*p == '/') {
      if (p + 1 == limit) return 0;
      if (p[1] != '>') FailAt(pos_, "标记名有误。"_gbk);
      empty = true;
      ++p;
      break;
    }
    // No white space was passed since the name or the last value, as in <c r="A1"t="s">.
    if (p == after_previous) FailAt(pos_, "属性之间缺少空白。"_gbk);
    const char* const attribute = p;
    const char* attribute_local = p;
    while (p < limit && *p != '=' && *p != '>' && !IsXmlSpace(*p)) {
      if (*p == ':') attribute_local = p + 1;
      ++p;
    }
    if (p == limit) return 0;
    const char* const attribute_end = p;
    if (attribute_end == attribute) FailAt(pos_, "属性名有误。"_gbk);
    while (p < limit && IsXmlSpace(*p)) ++p;
    if (p == limit) return 0;
    if (*p != '=') FailAt(pos_, "属性缺少“=”。"_gbk);
    ++p;
    while (p < limit && IsXmlSpace(*p)) ++p;
    if (p == limit) return 0;
    if (*p != '"' && *p != '\'') FailAt(pos_, "属性值缺少引号。"_gbk);
    const char quote = *p++;
    const char* const value = p;
    bool plain = true;
    // Only the opening quote character ends the value, so a > or the other kind of quote inside it
    // does not end the tag or the value.
    while (p < limit && *p != quote) {
      if (*p == '&' || *p == '<') plain = false;
      ++p;
    }
    if (p == limit) return 0;
    const std::string_view raw(value, static_cast<std::size_t>(p - value));
    ++p;
    if (attribute_count_ == kMaxAttributes) FailAt(pos_, "属性过多。"_gbk);
    if (attribute_count_ == attributes_.size()) attributes_.emplace_back();
    Attr& a = attributes_[attribute_count_++];
    a.name = std::string_view(attribute_local,
                              static_cast<std::size_t>(attribute_end - attribute_local));
    if (plain) {
      a.value = raw;
    } else {
      Decode(raw, a.decoded, pos_);
      a.value = a.decoded;
    }
  }
  const auto size = static_cast<std::size_t>(name_end - name);
  // From here the tag is known to be complete, and the element is opened. Offsets rather than
  // pointers mark the names, so they survive the resize.
  if (names_end_ + size > names_.size())
    names_.resize(std::max(2 * names_.size(), names_end_ + size));
  std::memcpy(names_.data() + names_end_, name, size);
  name_begins_[depth_++] = names_end_;
  names_end_ += size;
  seen_root_ = true;
  name_ = std::string_view(local, static_cast<std::size_t>(name_end - local));
  pending_end_ = empty;
  return static_cast<std::size_t>(p + 1 - buffer_.data());
}

// Drops the innermost name by moving the end back to where it began. With "sheetData" and "row"
// open, the names begin at 0 and 9 and end at 12; after the call they end at 9.
void XmlReader::Pop() {
  names_end_ = name_begins_[--depth_];
  if (depth_ == 0) root_closed_ = true;
}

XmlReader::Event XmlReader::Next() {
  // The second half of an empty element such as <a/>. Nothing is read here, so name_ still holds
  // the name from the start tag.
  if (pending_end_) {
    pending_end_ = false;
    Pop();
    return Event::kEnd;
  }
  for (;;) {
    if (pos_ == end_ && !Available(1)) {
      if (depth_ > 0) Fail("文档意外结束(元素未闭合)。"_gbk);
      if (!seen_root_) Fail("没有根元素。"_gbk);
      return Event::kDocumentEnd;
    }
    if (buffer_[pos_] != '<') {
      ReadText();
      // Outside the root element white space is dropped without an event, and any other text is
      // refused.
      if (depth_ == 0) {
        if (std::any_of(text_view_.begin(), text_view_.end(),
                        [](char c) { return !IsXmlSpace(c); })) {
          Fail("根元素之外有文本。"_gbk);
        }
        continue;
      }
      return Event::kText;
    }
    // Nine bytes are the length of "<![CDATA[" and "<!DOCTYPE", the longest openings compared
    // below. Having fewer is no error in itself, since a closing </a> may be the last thing in the
    // part.
    if (end_ - pos_ < 9) Available(9);
    if (end_ - pos_ < 2) Fail("文档意外结束。"_gbk);
    const char second = buffer_[pos_ + 1];
    if (second != '?' && second != '!') return ReadTag();
    const std::string_view head(buffer_.data() + pos_, std::min<std::size_t>(end_ - pos_, 9));
    if (head.starts_with("<?")) {
      // The white space after the name tells the declaration from instructions such as
      // <?xml-stylesheet.
      if (head.size() > 5 && head.starts_with("<?xml") && IsXmlSpace(head[5])) {
        CheckDeclaredEncoding();
      }
      SkipPast("?>");
      continue;
    }
    if (head.starts_with("<!--")) {
      SkipPast("-->");
      continue;
    }
    if (head.starts_with("<![CDATA[")) {
      if (depth_ == 0) Fail("根元素之外有文本。"_gbk);
      pos_ += 9;
      text_.clear();
      ReadCdata();
      // A section is an event of its own, even when empty: a<![CDATA[b]]>c gives three kText
      // events. A comment splits text in the same way, so a caller must join the pieces until a
      // tag comes.
      return Event::kText;
    }
    if (head.starts_with("<!DOCTYPE")) Fail("含有文档类型声明(DOCTYPE), 不予读取。"_gbk);
    Fail("不支持的声明。"_gbk);
  }
}

}  // namespace tavorin
