// Placeholder: frame decoding, statistics and the log land here.
#include "Sarnavel/receiver/GoesProcessor.h"

int CGoesProcessor::HandleVcdu(int, const char*) { return 0; }
