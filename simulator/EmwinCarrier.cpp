/*
 * Wraps the pieces of an EMWIN stream in LRIT files, turns them into packets and queues these on
 * the caller's multiplexer. The channel is flushed once, after the last file, so the frames come
 * back together.
 */
#include "simulator/EmwinCarrier.h"

#include <string>

#include "simulator/LritFileBuilder.h"
#include "simulator/Packetiser.h"

namespace sim {

Bytes EmwinCarrierFile(const Bytes& piece, uint16_t sequence) {
  return LritFileBuilder()
      .Primary(kEmwinFile)
      .Annotation("EMWIN_" + std::to_string(sequence) + ".lrit")
      .Data(piece)
      .Build();
}

std::vector<TransferFrame> EmwinCarrierFrames(const Bytes& emwinStream, Multiplexer& mux, int vcid,
                                              uint16_t apid) {
  // One packetiser serves all files of a call; the file numbers in the annotations start again at
  // 0 with the next call.
  Packetiser packetiser(apid);
  uint16_t sequence = 0;
  for (const Bytes& piece : CutEmwinPieces(emwinStream)) {
    Bytes file = EmwinCarrierFile(piece, sequence++);
    mux.Queue(vcid, packetiser.File(file, kMaxPacketDataField - kTransportHeaderBytes - 2));
  }
  return mux.Flush(vcid);
}

}  // namespace sim
