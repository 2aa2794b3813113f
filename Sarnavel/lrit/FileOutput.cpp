// Placeholder: naming and writing of LRIT files land here.
#include "Sarnavel/receiver/GoesProcessor.h"

void CGoesProcessor::ProcessLRITfile(int) {}
