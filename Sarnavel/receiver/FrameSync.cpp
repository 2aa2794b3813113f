// Placeholder: input buffering and frame synchronisation land here.
#include "Sarnavel/receiver/GoesProcessor.h"

int CGoesProcessor::ProcessLritDataBlock(uint8_t*, int, int, const char*) { return 1; }
int CGoesProcessor::LRIT_Main(int, const char*) { return 0; }
