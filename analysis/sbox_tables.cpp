// SPDX-License-Identifier: MIT
#include "analysis/sbox_tables.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <numeric>
#include <random>

#include "cipher/seed_tables.h"

namespace jiami {

namespace {

int Parity(unsigned v) {
    return std::popcount(v) & 1;
}

// Walsh-Hadamard transform in place: f[a] becomes the sum over x of f[x] * (-1)^parity(a & x).
void Transform(std::array<int, 256>& f) {
    for (std::size_t half = 1; half < 256; half *= 2) {
        for (std::size_t i = 0; i < 256; i += 2 * half) {
            for (std::size_t j = i; j < i + half; ++j) {
                const int u = f[j];
                const int v = f[j + half];
                f[j] = u + v;
                f[j + half] = u - v;
            }
        }
    }
}

FigureSpread Spread(const std::vector<int>& values) {
    FigureSpread s;
    if (values.empty()) {
        return s;
    }
    const double n = static_cast<double>(values.size());
    s.mean = std::accumulate(values.begin(), values.end(), 0.0) / n;
    double squares = 0;
    for (int v : values) {
        squares += (v - s.mean) * (v - s.mean);
    }
    s.deviation = values.size() > 1 ? std::sqrt(squares / (n - 1)) : 0;
    const auto [least, most] = std::minmax_element(values.begin(), values.end());
    s.least = *least;
    s.most = *most;
    return s;
}

}  // namespace

ByteSubstitution KeyByteSubstitution(const KeyTables& key) {
    const CipherTables& t = key.Tables();
    ByteSubstitution s{};
    for (std::size_t j = 0; j < 256; ++j) {
        int value = 0;
        for (int k = 0; k < 8; ++k) {
            value |= ToPlainForm(t.SubstitutionBitTable[j][k]) << k;
        }
        s[j] = static_cast<std::uint8_t>(value);
    }
    return s;
}

SboxTable DifferenceTable(const ByteSubstitution& s) {
    SboxTable ddt(256);
    for (std::size_t a = 0; a < 256; ++a) {
        ddt[a].fill(0);
        for (std::size_t x = 0; x < 256; ++x) {
            ++ddt[a][s[x] ^ s[x ^ a]];
        }
    }
    return ddt;
}

SboxTable LinearTable(const ByteSubstitution& s) {
    SboxTable lat(256);
    for (std::size_t b = 0; b < 256; ++b) {
        std::array<int, 256> f{};
        for (std::size_t x = 0; x < 256; ++x) {
            f[x] = Parity(static_cast<unsigned>(b & s[x])) ? -1 : 1;
        }
        // Now f[a] is (agreements - disagreements) of parity(a & x) and parity(b & S(x)), that
        // is 2 * (agreements - 128).
        Transform(f);
        for (std::size_t a = 0; a < 256; ++a) {
            lat[a][b] = f[a] / 2;
        }
    }
    return lat;
}

int DifferentialUniformity(const SboxTable& ddt) {
    int most = 0;
    for (std::size_t a = 1; a < ddt.size(); ++a) {
        most = std::max(most, *std::max_element(ddt[a].begin(), ddt[a].end()));
    }
    return most;
}

int MaxLinearBias(const SboxTable& lat) {
    int most = 0;
    for (std::size_t a = 1; a < lat.size(); ++a) {
        for (std::size_t b = 1; b < 256; ++b) {
            most = std::max(most, std::abs(lat[a][b]));
        }
    }
    return most;
}

RandomSboxFigures MeasureRandomSboxes(RandomSboxKind kind, int samples, std::uint64_t seed) {
    std::mt19937_64 generator(seed);
    std::vector<int> uniformity;
    std::vector<int> bias;
    for (int i = 0; i < samples; ++i) {
        ByteSubstitution s;
        if (kind == RandomSboxKind::CipherKeys) {
            s = DeriveSeedTables(static_cast<std::uint32_t>(generator())).Substitution;
        } else {
            std::iota(s.begin(), s.end(), std::uint8_t{0});
            for (std::size_t j = 255; j > 0; --j) {
                std::swap(s[j], s[std::uniform_int_distribution<std::size_t>(0, j)(generator)]);
            }
        }
        uniformity.push_back(DifferentialUniformity(DifferenceTable(s)));
        bias.push_back(MaxLinearBias(LinearTable(s)));
    }
    return {samples, Spread(uniformity), Spread(bias)};
}

}  // namespace jiami
