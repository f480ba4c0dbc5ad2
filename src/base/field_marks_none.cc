// Where the processor has no lanes of bytes the bytes are marked a word at a time.
#include "base/field_marks.h"

namespace tavorin {

std::vector<FieldMarker> FieldMarkers() { return {&MarkFieldBytesInWords}; }

void MarkFieldBytes(const char* bytes, std::size_t size, std::uint64_t* commas,
                    std::uint64_t* stops) {
  MarkFieldBytesInWords(bytes, size, commas, stops);
}

}  // namespace tavorin
