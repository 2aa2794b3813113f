// Placeholder until the decoder lands: accepts every block unchanged.
#include "Sarnavel/reedsolomon/ReedSolomon.h"

CReedSolomon::CReedSolomon(int, int, int, int, int, int, int, int) {}
CReedSolomon::~CReedSolomon() = default;
bool CReedSolomon::Decode(uint8_t*) { return true; }
uint32_t CReedSolomon::CorrectableErrorsInFrame() { return 0; }
uint32_t CReedSolomon::UncorrectableErrorsInFrame() { return 0; }
