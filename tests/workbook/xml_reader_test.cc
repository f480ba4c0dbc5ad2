/*
 * Runs small XML documents through XmlReader and compares what comes out with expected text.
 * PiecewiseSource limits how much each read returns, and Events drains the reader into one string
 * until the document ends or a WorkbookError stops it. The table test repeats each document at
 * three piece sizes, so a result that depends on where a read ends fails.
 */
#include "workbook/xml_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "base/gbk.h"
#include "workbook/workbook_error.h"

namespace tavorin {
namespace {

// A document handed over a few bytes at a time, so that every construct meets the end of a read.
class PiecewiseSource final : public ByteSource {
 public:
  PiecewiseSource(std::string bytes, std::size_t piece) : bytes_(std::move(bytes)), piece_(piece) {}
  std::size_t Read(char* data, std::size_t size) override {
    // With 10 bytes and a piece of 7, successive reads give 7, 3 and then 0; pos_ never passes the
    // end, so the subtraction cannot wrap.
    const std::size_t n = std::min({size, piece_, bytes_.size() - pos_});
    std::memcpy(data, bytes_.data() + pos_, n);
    pos_ += n;
    return n;
  }

 private:
  std::string bytes_;
  std::size_t piece_;
  std::size_t pos_ = 0;
};

// The events of `xml` as a text: <name a=VALUE> for a start (with its attribute a, if any),
// </name> for an end, [text] for text; or the cause of the error.
std::string Events(const std::string& xml, std::size_t piece) {
  PiecewiseSource source(xml, piece);
  std::string out;
  try {
    XmlReader reader(source, "/w.xlsx", "p.xml");
    for (;;) {
      switch (reader.Next()) {
        case XmlReader::Event::kStart:
          out += "<" + std::string(reader.name());
          // A null pointer means the attribute is absent, so an empty value would still print "
          // a=".
          if (const std::string_view* a = reader.Attribute("a")) out += " a=" + std::string(*a);
          out += ">";
          break;
        case XmlReader::Event::kEnd:
          out += "</" + std::string(reader.name()) + ">";
          break;
        case XmlReader::Event::kText:
          out += "[" + std::string(reader.text()) + "]";
          break;
        case XmlReader::Event::kDocumentEnd:
          return out;
      }
    }
  } catch (const WorkbookError& error) {
    // Events delivered before the failure stay in front, which shows how far the reader got.
    return out + "error: " + error.cause();
  }
}

TEST(XmlReaderTest, EventsOfDocumentsWholeAndInPieces) {
  // The prefix of x:b is dropped, comments and processing instructions give no event, and CDATA
  // comes as a text event of its own.
  const struct {
    std::string xml;
    std::string events;
  } cases[] = {
      {"\xEF\xBB\xBF<?xml version=\"1.0\"?><r a='x&amp;y'><x:b a=\"&#x4E2D;\"/></r>",
       "<r a=x&y><b a=\xE4\xB8\xAD></b></r>"},
      {"<r><!-- a comment --><?pi?>t&lt;<![CDATA[<c>]]></r>", "<r>[t<][<c>]</r>"},
      {"<r>&lt;&gt;&amp;&quot;&apos;&#65;&#x42;</r>", "<r>[<>&\"'AB]</r>"},
      {"<!DOCTYPE r [<!ENTITY e \"bomb\">]><r>&e;</r>", "error: "},
      {"<r>&e;</r>", "<r>error: "},
      {"<r><a></b></r>", "<r><a>error: "},
      {"<r>", "<r>error: "},
      {"<r/><s/>", "<r></r>error: "},
  };
  for (const auto& c : cases) {
    for (const std::size_t piece : {std::size_t{1}, std::size_t{7}, c.xml.size()}) {
      const std::string events = Events(c.xml, piece);
      // The cause's wording follows "error: ", so these cases compare only the beginning.
      if (c.events.ends_with("error: ")) {
        EXPECT_TRUE(events.starts_with(c.events)) << c.xml << " / " << piece << ": " << events;
      } else {
        EXPECT_EQ(events, c.events) << c.xml << " / " << piece;
      }
    }
  }
}

TEST(XmlReaderTest, ErrorsNameThePartAndTheLine) {
  PiecewiseSource source("<r>\n\n<a></b></r>", 64);
  XmlReader reader(source, "/w.xlsx", "xl/p.xml");
  try {
    while (reader.Next() != XmlReader::Event::kDocumentEnd) {
    }
    FAIL() << "no error";
  } catch (const WorkbookError& error) {
    EXPECT_EQ(error.cause(), "部件xl/p.xml第3行: 结束标记与开始标记不配对。"_gbk);
    EXPECT_EQ(error.path(), "/w.xlsx");
  }
}

}  // namespace
}  // namespace tavorin
