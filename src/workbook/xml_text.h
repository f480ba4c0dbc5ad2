// The characters of XML text that both the workbook's writer and its reader look at.
#ifndef TAVORIN_WORKBOOK_XML_TEXT_H_
#define TAVORIN_WORKBOOK_XML_TEXT_H_

namespace tavorin {

// True for the white space of XML: space, tab, LF and CR.
constexpr bool IsXmlSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The value of a hexadecimal digit (either case), or -1 for any other character.
constexpr int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace tavorin

#endif  // TAVORIN_WORKBOOK_XML_TEXT_H_
