#include "Sarnavel/emwin/EmwinRing.h"

#include <algorithm>
#include <cstring>

#include "Sarnavel/receiver/GoesProcessor.h"

namespace emwin {

uint8_t* RingAdvance(uint8_t* begin, uint8_t* end, uint8_t* at, size_t count) {
  size_t size = static_cast<size_t>(end - begin);
  size_t offset = (static_cast<size_t>(at - begin) + count % size) % size;
  return begin + offset;
}

uint8_t* RingWrite(uint8_t* begin, uint8_t* end, uint8_t* at, const uint8_t* data, size_t count) {
  while (count > 0) {
    size_t piece = std::min(count, static_cast<size_t>(end - at));
    std::memcpy(at, data, piece);
    data += piece;
    count -= piece;
    at += piece;
    if (at == end) at = begin;
  }
  return at;
}

void RingRead(const uint8_t* begin, const uint8_t* end, const uint8_t* at, uint8_t* out,
              size_t count) {
  while (count > 0) {
    size_t piece = std::min(count, static_cast<size_t>(end - at));
    std::memcpy(out, at, piece);
    out += piece;
    count -= piece;
    at += piece;
    if (at == end) at = begin;
  }
}

}  // namespace emwin

// The file layer hands over the data of each unsegmented EMWIN-type file.
// Unread bytes are not protected: a stream that outruns the search
// overwrites them, as the broadcast's pace never does.
void CGoesProcessor::AppendEmwinBytes(const uint8_t* data, int length) {
  if (length <= 0 || !EmwinData) return;
  const uint32_t before = emwinBytesWritten;
  emwinWritePtr = emwin::RingWrite(EmwinData, emwinDataEnd, emwinWritePtr, data,
                                   static_cast<size_t>(length));
  emwinBytesWritten += static_cast<uint32_t>(length);
  ReleaseConsumedEmwin(before);
}
