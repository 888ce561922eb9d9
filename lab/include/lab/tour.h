// SPDX-License-Identifier: MIT
// A guided tour of the lab: steps that a teacher can follow in a class, each setting the block,
// its index, the direction and the view, explaining one idea and asking one question that the
// view answers. Tours are JSON files, so that a teacher can write another:
//   {"title": "...", "steps": [{"title": "...", "view": "network",
//     "text": "春眠不觉" or "block": "16 hex digits", "index": 2, "direction": "encrypt",
//     "explanation": "...", "question": "..."}]}
// "view" is the English word of a view's tab in lower case (rounds, network, permutation,
// avalanche, patterns, compare, mirror, attack); the block, index and direction may be left out,
// then stay as they are.
#pragma once

#include <QString>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

#include "analysis/trace.h"

class QByteArray;

namespace jiami {

struct TourStep {
    QString title;
    QString view;
    // The block as the block panel takes it: 16 hex digits, or up to 8 bytes of GBK text.
    enum class Input { Unchanged, Hex, Text };
    Input input = Input::Unchanged;
    QString block;
    std::optional<std::uint64_t> index;
    std::optional<TraceDirection> direction;
    QString explanation;
    QString question;
};

struct Tour {
    QString title;
    std::vector<TourStep> steps;
};

// Whether the lab has a view of that name; a tour naming another is not one (a null function
// takes every name).
using ViewCheck = std::function<bool(const QString& view)>;

// A tour from its JSON text; nothing, with `error` saying what is wrong and in which step, when
// it is not a tour.
std::optional<Tour> ParseTour(const QByteArray& json, QString& error,
                              const ViewCheck& hasView = {});

// A tour file of at most 1 MiB; nothing, with `error` naming the file, when it cannot be read or
// is not a tour.
std::optional<Tour> ReadTourFile(const std::filesystem::path& file, QString& error,
                                 const ViewCheck& hasView = {});

// The lab's own tour, built into the program from lab/tours/default.json.
Tour DefaultTour();

// `text` with each "{rounds N}" replaced by the round count block N gets under the key in use
// (`roundsOf`), so that a step speaks of the key shown beside it.
QString WithRoundCounts(const QString& text, const std::function<int(std::uint64_t)>& roundsOf);

}  // namespace jiami
