#pragma once
#include <cstdint>

namespace herramientas {

// A small deterministic generator (splitmix64): generated stores come out the same every
// time, on every machine.
class Azar {
  public:
    explicit Azar(uint64_t semilla) : s_(semilla) {}
    uint32_t siguiente() {
        uint64_t z = (s_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return uint32_t((z ^ (z >> 31)) >> 32);
    }
    int entre(int a, int b) { return b <= a ? a : a + int(siguiente() % uint32_t(b - a + 1)); }
    double real(double a, double b) { return a + (b - a) * (siguiente() / 4294967296.0); }
    bool cada(int porCiento) { return entre(1, 100) <= porCiento; }

  private:
    uint64_t s_;
};

}  // namespace herramientas
