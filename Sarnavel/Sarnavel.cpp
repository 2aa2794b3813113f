#include "Sarnavel/Sarnavel.h"

#include <new>

#include "Sarnavel/receiver/GoesProcessor.h"

namespace Sarnavel {

Sarnavel::Sarnavel(bool showIncomming, bool showCompleted, int berRate)
    : Sarnavel(showIncomming, showCompleted, berRate, Settings()) {}

Sarnavel::Sarnavel(bool showIncomming, bool showCompleted, int berRate, const Settings& settings)
    : lrit_processor(new CGoesProcessor(settings)) {
  if (!lrit_processor->InitializeProcessor(showIncomming, showCompleted, berRate)) {
    // The step's message is printed; processing with missing buffers is not
    // sound, so the object is not made, and what was never made is not
    // announced as torn down.
    lrit_processor->ReleaseBuffers();
    delete lrit_processor;
    throw std::bad_alloc();
  }
}

Sarnavel::~Sarnavel() {
  lrit_processor->UnInitializeProcessor();
  delete lrit_processor;
}

void Sarnavel::ProcessBuffer(uint8_t* buffer, int bufLength) {
  lrit_processor->ProcessLritDataBlock(buffer, bufLength, 5,
                                       lrit_processor->settings.logPath.c_str());
}

int Sarnavel::GetBadFrameCount() { return lrit_processor->unsyncedByteCount / 1024; }

Statistics Sarnavel::GetStatistics() const {
  Statistics copy = lrit_processor->stats;
  copy.lockState = lrit_processor->lockState;
  return copy;
}

}  // namespace Sarnavel
