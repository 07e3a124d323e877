#pragma once

// The command line's answer against the window's own record, figure by figure, for tests that
// run one design through both.

#include "design/record.h"
#include "design/standardrecord.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>

#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <optional>
#include <utility>
#include <vector>

namespace tarvosel::testing {

// The value at a path of keys and indices ("lossy/roots/0/C1").
inline QJsonValue Path(const QJsonObject& json, const QString& path) {
    QJsonValue at = json;
    for (const QString& step : path.split(u'/')) {
        bool index = false;
        const int i = step.toInt(&index);
        at = index ? at.toArray().at(i) : at.toObject().value(step);
    }
    return at;
}

// A number as the answer gives it, bare or as {"value", "text"}.
inline double Number(const QJsonValue& v) {
    return v.isObject() ? v.toObject().value(QStringLiteral("value")).toDouble(std::nan(""))
                        : v.toDouble(std::nan(""));
}

// Each figure of the record under its key of the answer, where the record has it: the roots
// ideal and as built, the bands and tolerances (the answer asked for the analysis), the real
// parts' and the standard values' figures. One line per figure that differs in a bit, or that the
// answer lacks; a root the window does not have must not be a match there either.
inline QStringList FiguresDiffer(const QJsonObject& json, const DesignRecord& record) {
    using Row = std::pair<QString, double>;
    std::vector<Row> rows;
    QStringList differ;
    const auto roots = [&](const QString& key, const Matches& matches) {
        for (const auto& [root, index] : {std::pair{Root::First, 0}, std::pair{Root::Second, 1}}) {
            const QString at = key + u'/' + QString::number(index);
            if (const std::optional<Design>& d = matches.of(root)) {
                rows.insert(rows.end(), {Row{at + QStringLiteral("/C1"), d->C1},
                                         Row{at + QStringLiteral("/C2"), d->C2}});
            } else if (Path(json, at + QStringLiteral("/status")).toString() ==
                       QStringLiteral("match")) {
                differ << at + QStringLiteral(": a match the window does not have");
            }
        }
    };
    const auto bands = [&](const QString& key, const Bands& b, const TwoSidedTolerance* c1,
                           const TwoSidedTolerance* c2) {
        for (std::size_t i = 0; i < b.size(); ++i) {
            if (b[i].found) {
                const QString band =
                    key + (i == 0 ? QStringLiteral("band10/") : QStringLiteral("band20/"));
                rows.insert(rows.end(),
                            {Row{band + u'0', b[i].lowMHz}, Row{band + u'1', b[i].highMHz}});
            }
        }
        if (c1 && c2) {
            for (const auto& [name, t] :
                 {std::pair{QStringLiteral("C1/"), c1}, std::pair{QStringLiteral("C2/"), c2}}) {
                const QString at = key + QStringLiteral("tolerance20/") + name;
                rows.insert(rows.end(), {Row{at + u'0', t->minus}, Row{at + u'1', t->plus}});
            }
        }
    };
    if (record.ideal.first) {
        rows.insert(rows.end(), {Row{QStringLiteral("C1"), record.ideal.first->C1},
                                 Row{QStringLiteral("C2"), record.ideal.first->C2}});
    }
    roots(QStringLiteral("roots"), record.ideal);
    if (const AnalysisRecord& a = record.analysis; !a.sweep.empty()) {
        bands({}, a.bands, &a.c1Tolerance, &a.c2Tolerance);
    }
    if (record.lossy) {
        const LossyAnalysis& lossy = *record.lossy;
        roots(QStringLiteral("lossy/roots"), record.built);
        if (record.built.first) {
            rows.insert(rows.end(), {Row{QStringLiteral("lossy/C1"), record.built.first->C1},
                                     Row{QStringLiteral("lossy/C2"), record.built.first->C2}});
        }
        rows.insert(rows.end(),
                    {Row{QStringLiteral("lossy/return_loss_ideal_trimmers_db"),
                         lossy.idealTrimmersReturnLossDb},
                     Row{QStringLiteral("lossy/transducer_loss_db"), lossy.budget.transducerLossDb},
                     Row{QStringLiteral("lossy/network_loss_db"), lossy.budget.networkLossDb}});
        const std::array parts{QStringLiteral("rfc"), QStringLiteral("L"),  QStringLiteral("C"),
                               QStringLiteral("C1"),  QStringLiteral("C2"), QStringLiteral("Lpar")};
        for (std::size_t k = 0; k < parts.size(); ++k) {
            rows.emplace_back(QStringLiteral("lossy/part_loss_percent/") + parts[k],
                              lossy.budget.lostPercent[k]);
        }
    }
    if (record.standard && record.standard->parts.allFound) {
        const StandardRecord& s = *record.standard;
        rows.insert(rows.end(), {Row{QStringLiteral("standard/rfc"), s.parts.rfc.value},
                                 Row{QStringLiteral("standard/C"), s.parts.C.value},
                                 Row{QStringLiteral("standard/L"), s.parts.L.value},
                                 Row{QStringLiteral("standard/C1"), s.parts.match.C1},
                                 Row{QStringLiteral("standard/C2"), s.parts.match.C2}});
        if (s.figured) {
            bands(QStringLiteral("standard/"), s.bands,
                  s.toleranceReached ? &s.tolerances[0].sides : nullptr,
                  s.toleranceReached ? &s.tolerances[1].sides : nullptr);
        }
    }
    for (const auto& [path, value] : rows) {
        const double given = Number(Path(json, path));
        if (std::bit_cast<quint64>(given) != std::bit_cast<quint64>(value)) {
            differ << QStringLiteral("%1: %2, the window %3")
                          .arg(path)
                          .arg(given, 0, 'g', 17)
                          .arg(value, 0, 'g', 17);
        }
    }
    return differ;
}

} // namespace tarvosel::testing
