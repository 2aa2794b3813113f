#pragma once
// The EMWIN stream as the downlink carries it: each 836-byte piece in an
// unsegmented LRIT file of type 214 (primary header, annotation, the piece
// as data field), one packet per file on one APID, framed on one virtual
// channel.
#include <cstdint>
#include <vector>

#include "simulator/EmwinBuilder.h"
#include "simulator/Multiplexer.h"
#include "simulator/TransferFrame.h"

namespace sim {

// The LRIT file that carries one piece.
Bytes EmwinCarrierFile(const Bytes& piece, uint16_t sequence);

// The frames carrying `emwinStream`, cut into 836-byte pieces (the last one
// zero-padded), on `vcid` of `mux`.
std::vector<TransferFrame> EmwinCarrierFrames(const Bytes& emwinStream, Multiplexer& mux,
                                              int vcid = 20, uint16_t apid = 400);

}  // namespace sim
