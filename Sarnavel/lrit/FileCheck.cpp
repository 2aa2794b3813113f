// Placeholder: packet CRCs, header walk and dispatch land here.
#include "Sarnavel/receiver/GoesProcessor.h"

int CGoesProcessor::CalcCRC(int) { return 0; }
uint16_t CGoesProcessor::CRC(const uint8_t*, int) { return 0; }
int CGoesProcessor::Get(int) { return 0; }
