// Placeholder: EMWIN naming and output land here.
#include "Sarnavel/receiver/GoesProcessor.h"

void CGoesProcessor::EmwinDisplay(int) {}
