// SPDX-License-Identifier: MIT
// The two fields a learner types a key into, its seed and its seven schedule digits, made and
// read the same way wherever the lab asks for a key. The fields belong to the layout they are
// put in.
#pragma once

#include <optional>
#include <string>

#include "cipher/cipher.h"

class QLineEdit;
class QString;

namespace jiami {

class KeyFields {
  public:
    KeyFields(const QString& seedName, const QString& scheduleName);

    QLineEdit* Seed() const noexcept { return seed_; }
    QLineEdit* Schedule() const noexcept { return schedule_; }

    // The key typed; nothing, with `error` set to what is expected, when it is not a key.
    std::optional<CipherKey> Key(std::string& error) const;
    void Clear();
    void SetEnabled(bool enabled);

  private:
    QLineEdit* seed_;
    QLineEdit* schedule_;
};

}  // namespace jiami
