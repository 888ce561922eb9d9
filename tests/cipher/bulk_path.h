// SPDX-License-Identifier: MIT
// Tests that run once per bulk path: the portable tables and the AVX-512 fast path. The fast
// path's runs are skipped, saying so, on a processor without it.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <tuple>
#include <type_traits>

#include "cipher/cipher.h"

namespace jiami::test {

// Selects the path for the test and puts the previous one back afterwards.
class BulkPathScope {
  public:
    explicit BulkPathScope(BulkPath path)
        : previous_(ActiveBulkPath()), got_(SelectBulkPath(path)) {}
    ~BulkPathScope() { SelectBulkPath(previous_); }
    BulkPathScope(const BulkPathScope&) = delete;
    BulkPathScope& operator=(const BulkPathScope&) = delete;

    BulkPath Got() const { return got_; }

  private:
    BulkPath previous_;
    BulkPath got_;
};

inline const char* FastPathMissing() {
    return "this processor has no AVX-512 with VBMI and GFNI: the fast path is not tested here";
}

inline std::string PathName(BulkPath path) {
    return path == BulkPath::Fast ? "Fast" : "Portable";
}

inline const auto BothPaths = ::testing::Values(BulkPath::Portable, BulkPath::Fast);

// A test run once per path; `Param` is the path, or a tuple that holds one.
template <typename Param = BulkPath>
class OnBulkPath : public ::testing::TestWithParam<Param> {
  protected:
    void SetUp() override {
        if (Path() == BulkPath::Fast && !FastBulkPathSupported()) {
            GTEST_SKIP() << FastPathMissing();
        }
        scope_.emplace(Path());
    }

    BulkPath Path() const {
        if constexpr (std::is_same_v<Param, BulkPath>) {
            return this->GetParam();
        } else {
            return std::get<BulkPath>(this->GetParam());
        }
    }

  private:
    std::optional<BulkPathScope> scope_;
};

}  // namespace jiami::test
