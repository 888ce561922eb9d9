// SPDX-License-Identifier: MIT
#include "lab/tour.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <exception>

#include "commands/files.h"
#include "lab/lab_widgets.h"
#include "lab/state_grid.h"

// The built-in tour's resource lives in this static library: nothing would pull its object file
// into a program unless something names it. Q_INIT_RESOURCE must stand outside any namespace.
static void InitTourResource() {
    Q_INIT_RESOURCE(tours);
}

namespace jiami {

namespace {

// The message in ReadTourFile spells this limit out as 1 MiB, so the two must change together.
constexpr std::size_t MaxTourBytes = 1u << 20;

// The largest index a JSON number holds exactly.
constexpr double MaxExactIndex = 9007199254740992.0;  // 2^53

// Trimming serves the emptiness test only; the text is stored with its spaces. An absent key
// passes only when it is not required, and then out keeps its value. A JSON null is present but is
// no string, so it is refused.
bool Text(const QJsonObject& object, const char* key, QString& out, QString& error,
          bool required = true) {
    const QJsonValue value = object.value(QLatin1String(key));
    if (value.isUndefined() && !required) {
        return true;
    }
    if (!value.isString() || value.toString().trimmed().isEmpty()) {
        error = QStringLiteral("\"%1\" 应是非空文本 (should be a text, not empty)")
                    .arg(QLatin1String(key));
        return false;
    }
    out = value.toString();
    return true;
}

bool ParseStep(const QJsonObject& object, TourStep& step, QString& error,
               const ViewCheck& hasView) {
    static const QStringList Keys = {QStringLiteral("title"),       QStringLiteral("view"),
                                     QStringLiteral("block"),       QStringLiteral("text"),
                                     QStringLiteral("index"),       QStringLiteral("direction"),
                                     QStringLiteral("explanation"), QStringLiteral("question")};
    for (const QString& key : object.keys()) {
        if (!Keys.contains(key)) {
            error = QStringLiteral("不认识的键 unknown key \"%1\"").arg(key);
            return false;
        }
    }
    if (!Text(object, "title", step.title, error) || !Text(object, "view", step.view, error) ||
        !Text(object, "explanation", step.explanation, error) ||
        !Text(object, "question", step.question, error)) {
        return false;
    }
    if (hasView && !hasView(step.view)) {
        error = QStringLiteral("\"view\": 实验室没有视图 \"%1\" (the lab has no view \"%1\")")
                    .arg(step.view);
        return false;
    }
    if (object.contains(QStringLiteral("block")) && object.contains(QStringLiteral("text"))) {
        error = QStringLiteral("\"block\" 与 \"text\" 只能有一个 (give block or text, not both)");
        return false;
    }
    for (const auto& [key, input] :
         {std::pair{"block", TourStep::Input::Hex}, std::pair{"text", TourStep::Input::Text}}) {
        if (!object.contains(QLatin1String(key))) {
            continue;
        }
        const QJsonValue value = object.value(QLatin1String(key));
        QString problem;
        const bool ok = value.isString() &&
                        (input == TourStep::Input::Hex ? ParseHexInput(value.toString(), problem)
                                                       : ParseTextInput(value.toString(), problem))
                            .has_value();
        if (!ok) {
            error = QStringLiteral("\"%1\": %2")
                        .arg(QLatin1String(key), problem.isEmpty()
                                                     ? QStringLiteral("应是文本 (should be a text)")
                                                     : problem);
            return false;
        }
        step.input = input;
        step.block = value.toString();
    }
    if (object.contains(QStringLiteral("index"))) {
        const double index = object.value(QStringLiteral("index")).toDouble(-1);
        if (index < 0 || index > MaxExactIndex ||
            index != static_cast<double>(static_cast<std::uint64_t>(index))) {
            error = QStringLiteral(
                "\"index\" 应是 0 到 2^53 的整数 (should be a whole number from "
                "0 to 2^53)");
            return false;
        }
        step.index = static_cast<std::uint64_t>(index);
    }
    if (object.contains(QStringLiteral("direction"))) {
        const QString direction = object.value(QStringLiteral("direction")).toString();
        if (direction == QStringLiteral("encrypt")) {
            step.direction = TraceDirection::Encrypt;
        } else if (direction == QStringLiteral("decrypt")) {
            step.direction = TraceDirection::Decrypt;
        } else {
            error = QStringLiteral(
                "\"direction\" 应是 \"encrypt\" 或 \"decrypt\" (should be "
                "\"encrypt\" or \"decrypt\")");
            return false;
        }
    }
    return true;
}

}  // namespace

std::optional<Tour> ParseTour(const QByteArray& json, QString& error, const ViewCheck& hasView) {
    QJsonParseError parse{};
    const QJsonDocument document = QJsonDocument::fromJson(json, &parse);
    if (parse.error != QJsonParseError::NoError) {
        error = QStringLiteral("不是 JSON (not JSON): %1, 位置 at offset %2")
                    .arg(parse.errorString())
                    .arg(parse.offset);
        return std::nullopt;
    }
    const QJsonObject object = document.object();
    Tour tour;
    if (!document.isObject() || !Text(object, "title", tour.title, error)) {
        if (!document.isObject()) {
            error = QStringLiteral("应是一个 JSON 对象 (should be one JSON object)");
        }
        return std::nullopt;
    }
    const QJsonArray steps = object.value(QStringLiteral("steps")).toArray();
    if (steps.isEmpty()) {
        error = QStringLiteral("\"steps\" 应是非空数组 (should be an array of steps, not empty)");
        return std::nullopt;
    }
    for (qsizetype i = 0; i < steps.size(); ++i) {
        TourStep step;
        QString problem;
        if (!steps[i].isObject() || !ParseStep(steps[i].toObject(), step, problem, hasView)) {
            error = QStringLiteral("第 %1 步 step %1: %2")
                        .arg(i + 1)
                        .arg(problem.isEmpty() ? QStringLiteral("应是对象 (should be an object)")
                                               : problem);
            return std::nullopt;
        }
        tour.steps.push_back(std::move(step));
    }
    return tour;
}

std::optional<Tour> ReadTourFile(const std::filesystem::path& file, QString& error,
                                 const ViewCheck& hasView) {
    std::optional<std::string> bytes;
    try {
        // A FIFO or a device would hold the window: regular files only.
        InputFile in(file, InputFile::Accept::RegularFile);
        bytes = ReadWholeFile(in, MaxTourBytes);
    } catch (const std::exception& e) {
        error = FileErrorText(file, e);
        return std::nullopt;
    }
    if (!bytes) {
        error = QStringLiteral("%1: 文件超过 1 MiB (larger than 1 MiB)").arg(FromPath(file));
        return std::nullopt;
    }
    QString problem;
    std::optional<Tour> tour = ParseTour(QByteArray::fromStdString(*bytes), problem, hasView);
    if (!tour) {
        error = QStringLiteral("%1: %2").arg(FromPath(file), problem);
    }
    return tour;
}

QString WithRoundCounts(const QString& text, const std::function<int(std::uint64_t)>& roundsOf) {
    static const QRegularExpression Rounds(QStringLiteral("\\{rounds (\\d{1,19})\\}"));
    QString out;
    qsizetype done = 0;
    for (QRegularExpressionMatchIterator it = Rounds.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        bool ok = false;
        const std::uint64_t index = match.captured(1).toULongLong(&ok);
        out += text.mid(done, match.capturedStart() - done);
        out += ok ? QString::number(roundsOf(index)) : match.captured();
        done = match.capturedEnd();
    }
    return out + text.mid(done);
}

Tour DefaultTour() {
    // Must run before the file is opened, because the path below exists only once the resource is
    // registered.
    InitTourResource();
    QFile file(QStringLiteral(":/tours/default.json"));
    QString error;
    std::optional<Tour> tour;
    if (file.open(QIODevice::ReadOnly)) {
        tour = ParseTour(file.readAll(), error);
    }
    // The built-in tour is tested; a build without it is broken, not the user's doing.
    if (!tour) {
        throw std::logic_error("the built-in tour cannot be read: " + error.toStdString());
    }
    return *tour;
}

}  // namespace jiami
