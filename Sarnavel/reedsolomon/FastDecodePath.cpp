/*
 * Corrects a block of interleaved Reed-Solomon codewords in place, using tables built once in the
 * constructor. Decode first runs the remainder kernel over the whole block and returns at once if
 * that reports it clean. Otherwise each codeword with a non-zero remainder passes through
 * syndromes, locator polynomial, root search and error values, in that order, because each step
 * reads the member arrays the previous ones filled. These scratch arrays are shared by all calls,
 * so one object cannot decode two blocks at the same time.
 */
#include "Sarnavel/reedsolomon/FastDecodePath.h"

#include <cstring>
#include <numeric>

// With a poa of 5, for example, beta^t would repeat after 51 steps, and one root would show up at
// several positions.
bool CReedSolomonFastPath::Serves(int correctableErrors, int poa, int interleave) {
  return correctableErrors == kErrors && interleave == rsfast::kInterleave && std::gcd(poa, kN) == 1;
}

// The order matters: exp_ and log_ come first because Mul and MulPower, used for all later tables,
// read them. unit_ is the field's one in the chosen representation, which need not be the byte 1.
CReedSolomonFastPath::CReedSolomonFastPath(const uint8_t* powers, int mo, int poa, int virtualFill)
    : mo_(mo), poa_(poa), virtualFill_(virtualFill), unit_(powers[0]) {
  for (int e = 0; e < 2 * kN; ++e) exp_[e] = powers[e % kN];
  std::memset(log_, 0, sizeof log_);
  for (int e = 0; e < kN; ++e) log_[powers[e]] = static_cast<uint8_t>(e);

  // g(x) = prod (x + beta^(mo + s)), coefficient of x^k at index k; g_32 = 1.
  uint8_t g[kParity + 1] = {unit_};
  for (int s = 0; s < kParity; ++s) {
    const uint8_t root = exp_[((mo + s) * poa) % kN];
    // Runs from high to low so that g[k - 1] still holds the coefficient from before this factor.
    for (int k = s + 1; k > 0; --k) g[k] = g[k - 1] ^ Mul(g[k], root);
    g[0] = Mul(g[0], root);
  }
  for (int f = 0; f < 256; ++f)
    for (int w = 0; w < kParity / 8; ++w) {
      uint64_t word = 0;
      for (int b = 0; b < 8; ++b) {
        const uint8_t product = Mul(static_cast<uint8_t>(f), g[8 * w + b]);
        // The same product is stored in two layouts. For w = 1 and b = 2 it is coefficient 10, at
        // highFirst index 21 and in bits 16 to 23 of word 1.
        remainderTables_.highFirst[f][kParity - 1 - (8 * w + b)] = product;
        word |= uint64_t{product} << (8 * b);
      }
      remainderTables_.words[f][w] = word;
    }

  for (int s = 0; s < kParity; ++s) {
    const int rootLog = ((mo + s) * poa) % kN;
    for (int x = 0; x < 256; ++x) rootTimes_[s][x] = x ? MulPower(static_cast<uint8_t>(x), rootLog) : 0;
    // A rootLog of 10 gives 320 % 255 = 65 and a scale of 190, and 320 + 190 is a multiple of 255.
    // The outer modulo turns 255 into 0, as MulPower needs an exponent below 255.
    rootScale_[s] = (kN - (kParity * rootLog) % kN) % kN;
  }

  rsfast::VectorTables& v = vectorTables_;
  for (int c = 0; c < 256; ++c)
    for (int n = 0; n < 16; ++n) {
      // Multiplication distributes over XOR, so c * x is mulLow[c][x & 15] ^ mulHigh[c][x >> 4].
      v.mulLow[c][n] = Mul(static_cast<uint8_t>(c), static_cast<uint8_t>(n));
      v.mulHigh[c][n] = Mul(static_cast<uint8_t>(c), static_cast<uint8_t>(n << 4));
    }
  for (int k = 0; k < kParity; ++k)
    for (int s = 0; s < kParity; ++s) {
      const int rootLog = ((mo + s) * poa) % kN;
      // The exponent k + 223 equals k - 32 modulo 255, so these weights already include the
      // scaling that rootScale_ applies in the scalar form.
      v.syndromeWeights[k][s] = exp_[(rootLog * (k + kN - kParity)) % kN];
    }
  for (int j = 0; j <= kErrors; ++j) {
    // Moving from point t to t + l multiplies term j by beta^(j * l); blockStep does the same for
    // 16 points.
    for (int l = 0; l < 16; ++l) v.lanePowers[j][l] = exp_[(poa * j * l) % kN];
    v.blockStep[j] = exp_[(poa * j * 16) % kN];
  }
  std::memcpy(v.exp, exp_, sizeof v.exp);
  std::memcpy(v.log, log_, sizeof v.log);
  v.poa = poa;
}

void CReedSolomonFastPath::Decode(uint8_t* r, uint32_t& correctedSymbols,
                                  uint32_t& uncorrectableCodewords) {
  correctedSymbols = 0;
  uncorrectableCodewords = 0;
  uint8_t remainders[rsfast::kInterleave][kParity];
  if (kernel_(remainderTables_, r, kN - virtualFill_, remainders)) return;

  for (int i = 0; i < rsfast::kInterleave; ++i) {
    uint8_t any = 0;
    for (uint8_t c : remainders[i]) any |= c;
    if (any == 0) continue;
#ifdef RSFAST_X86
    if (vectorSteps_)
      rsfast::SyndromesSse41(vectorTables_, remainders[i], syndromes_);
    else
#endif
      Syndromes(remainders[i]);
    const int degree = LocatorDegree();
    int numErrors = -1;
    // A longer locator must not reach the root search, whose arrays are sized for kErrors.
    if (degree <= kErrors) {
#ifdef RSFAST_X86
      if (vectorSteps_)
        numErrors = rsfast::LocationsSse41(vectorTables_, sigma_, degree, virtualFill_ + 1, locations_);
      else
#endif
        numErrors = Locations(degree);
    }
    if (numErrors < 0 || !Magnitudes(numErrors)) {
      ++uncorrectableCodewords;
      continue;
    }
    // Bytes change only after all locations and magnitudes are known, so a failed codeword keeps
    // its received content.
    for (int e = 0; e < numErrors; ++e)
      r[(kN - locations_[e] - virtualFill_ - 1) * rsfast::kInterleave + i] ^= magnitudes_[e];
    correctedSymbols += static_cast<uint32_t>(numErrors);
  }
}

// The register holds r(x) * x^32 mod g(x); at a root of g that is the
// syndrome times root^32.
void CReedSolomonFastPath::Syndromes(const uint8_t* remainder) {
  for (int s = 0; s < kParity; ++s) {
    const uint8_t* times = rootTimes_[s];
    uint8_t v = 0;
    // Horner's rule from coefficient 31 down, with one table lookup per multiplication.
    for (int k = kParity - 1; k >= 0; --k) v = times[v] ^ remainder[k];
    syndromes_[s] = v ? MulPower(v, rootScale_[s]) : 0;
  }
}

// Berlekamp-Massey with the same registers and truncation as the
// step-by-step decoder, so sigma comes out identical coefficient by coefficient.
int CReedSolomonFastPath::LocatorDegree() {
  std::memset(sigma_, 0, sizeof sigma_);
  std::memset(correction_, 0, sizeof correction_);
  sigma_[0] = unit_;
  correction_[1] = unit_;
  // Coefficients above these indices are zero, so the loops stop there.
  int sigmaTop = 0, correctionTop = 1;
  int L = 0;
  for (int k = 0; k < kParity; ++k) {
    uint8_t d = 0;
    // L never exceeds k here, so the syndrome index stays non-negative.
    for (int j = 0; j <= L; ++j) d ^= Mul(sigma_[j], syndromes_[k - j]);
    if (d != 0) {
      const int logD = log_[d];
      const int top = sigmaTop > correctionTop ? sigmaTop : correctionTop;
      for (int j = 0; j <= top; ++j)
        sigmaNext_[j] = sigma_[j] ^ (correction_[j] ? MulPower(correction_[j], logD) : 0);
      if (2 * L <= k) {
        // The modulo matters for logD = 0, where 255 would be outside MulPower's range.
        const int inverse = (kN - logD) % kN;
        for (int j = 0; j <= sigmaTop; ++j) correction_[j] = sigma_[j] ? MulPower(sigma_[j], inverse) : 0;
        // The old correction may reach higher than sigma; leftovers there would break the rule
        // that coefficients above correctionTop are zero.
        for (int j = sigmaTop + 1; j <= correctionTop; ++j) correction_[j] = 0;
        correctionTop = sigmaTop;
        L = k + 1 - L;
      }
      std::memcpy(sigma_, sigmaNext_, top + 1);
      sigmaTop = top;
    }
    // Multiply the correction by x; the top coefficient falls off.
    std::memmove(correction_ + 1, correction_, kParity - 1);
    correction_[0] = 0;
    if (correctionTop < kParity - 1) ++correctionTop;
  }
  return L;
}

// Chien search with a running logarithm per term. The points beta^t are
// distinct, so sigma (degree at most L) has at most L roots: the search may
// stop at the L-th root, or as soon as too few points are left.
int CReedSolomonFastPath::Locations(int degree) {
  int logs[kErrors + 1], steps[kErrors + 1], terms = 0;
  const int first = virtualFill_ + 1;
  for (int j = 1; j <= degree; ++j) {
    if (sigma_[j] == 0) continue;
    steps[terms] = (poa_ * j) % kN;
    logs[terms] = (log_[sigma_[j]] + steps[terms] * first) % kN;
    ++terms;
  }
  int found = 0;
  for (int t = first; t <= kN; ++t) {
    // At t = 254 two points are left, so a search still missing three roots fails here.
    if (degree - found > kN - t + 1) return -1;
    uint8_t value = sigma_[0];
    for (int m = 0; m < terms; ++m) {
      value ^= exp_[logs[m]];
      logs[m] += steps[m];
      // Both operands were below 255, so one subtraction is enough.
      if (logs[m] >= kN) logs[m] -= kN;
    }
    if (value != 0) continue;
    locations_[found++] = static_cast<uint8_t>(kN - t);
    if (found == degree) return found;
  }
  return found == degree ? found : -1;
}

bool CReedSolomonFastPath::Magnitudes(int numErrors) {
  omega_[0] = unit_;
  for (int i = 1; i <= numErrors; ++i) {
    uint8_t w = sigma_[i] ^ syndromes_[i - 1];
    for (int j = 1; j <= i - 1; ++j) w ^= Mul(sigma_[j], syndromes_[i - 1 - j]);
    omega_[i] = w;
  }
  for (int e = 0; e < numErrors; ++e) {
    const int t = kN - locations_[e];
    const int step = (poa_ * t) % kN;  // log of beta^t
    uint8_t w = omega_[0];
    for (int j = 1, power = step; j <= numErrors; ++j) {
      if (omega_[j]) w ^= MulPower(omega_[j], power);
      power += step;
      if (power >= kN) power -= kN;
    }
    const int step2 = (2 * step) % kN;
    uint8_t derivative = sigma_[1];
    for (int m = 1, power = step2; m <= (kErrors - 1) / 2; ++m) {
      if (sigma_[2 * m + 1]) derivative ^= MulPower(sigma_[2 * m + 1], power);
      power += step2;
      if (power >= kN) power -= kN;
    }
    // The derivative is a divisor below, and its zero would be mistaken for a logarithm of 0.
    if (derivative == 0) return false;
    if (w == 0) {
      magnitudes_[e] = 0;
      continue;
    }
    int exponent = ((mo_ - 1) * step + log_[w]) % kN;
    // With mo_ = 0 the product is negative and % keeps the sign.
    if (exponent < 0) exponent += kN;
    const int denominatorLog = (log_[derivative] + step) % kN;
    // The index lies between 1 and 509, just inside exp_.
    magnitudes_[e] = exp_[exponent + kN - denominatorLog];
  }
  return true;
}
