#pragma once
// The walk over an LRIT file's header records.
#include <cstdint>

class CGoesProcessor;

// Reads the header records from the processor's parsePtr on into its header
// fields, never past `limit` (the end of the first packet's user data). Each
// record is stepped over by its own length; its fields are read only when
// that length holds them. The primary header also leaves the file's stated
// lengths, the segment record the number of segments announced.
// `compression` receives the compression code of the product record.
// Returns false when the file is to be dropped: a record that would cross
// `limit`, a record length below 3, or an over-long text record.
bool WalkHeaderRecords(CGoesProcessor& p, const uint8_t* limit, int& compression);
