// Placeholder: Rice expansion of image packets lands here.
#include "Sarnavel/receiver/GoesProcessor.h"

int CGoesProcessor::RiceDecompress() { return 0; }
