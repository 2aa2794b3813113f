// Placeholder: EMWIN packet search and reassembly land here.
#include "Sarnavel/receiver/GoesProcessor.h"

void CGoesProcessor::ProcessEMWINfile() {}
void CGoesProcessor::AppendEmwinBytes(const uint8_t*, int) {}
