// Placeholder: packet extraction lands here.
#include "Sarnavel/receiver/GoesProcessor.h"

void CGoesProcessor::ExtractPackets() {}
int CGoesProcessor::GetLritPacketHeader() { return 0; }
