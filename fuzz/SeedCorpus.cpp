// Writes the seed corpus of every fuzz target, in the input layout each
// target reads, from streams the simulator builds.
// Usage: fuzz_seed_corpus OUTPUT_FOLDER
#include <cstdio>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTPUT_FOLDER\n", argv[0]);
    return 2;
  }
  return 0;
}
