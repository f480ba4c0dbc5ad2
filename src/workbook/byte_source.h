// A sequence of bytes read front to back: a part of a zip file as it is inflated.
#ifndef TAVORIN_WORKBOOK_BYTE_SOURCE_H_
#define TAVORIN_WORKBOOK_BYTE_SOURCE_H_

#include <cstddef>

namespace tavorin {

class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Reads up to `size` bytes; 0 only at the end. Throws on damaged data.
  virtual std::size_t Read(char* data, std::size_t size) = 0;
};

}  // namespace tavorin

#endif  // TAVORIN_WORKBOOK_BYTE_SOURCE_H_
