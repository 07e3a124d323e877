/*
 * Maps the analysis window's inputs to a design's keys and back, converting between the toolkit's
 * strings and UTF-8. Both directions walk the same key arrays, so a text returns to the field it
 * came from. Nothing is parsed as a number here: texts travel as typed. Reading treats an empty
 * text in two ways, as a value for some fields and as "keep the initial value" for others.
 */
#include "ui/designtexts.h"

#include "design/features.h"
#include "designfile/designfile.h"
#include "ui/analysisreport.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <cstddef>
#include <string>
#include <utility>

namespace tarvosel {
namespace {

// The yield's settings beside their texts in the panel.
const std::array<std::pair<DesignKey, QString YieldTexts::*>, 4> YieldSettingKeys{
    {{DesignKey::YieldBoards, &YieldTexts::boards},
     {DesignKey::YieldSeed, &YieldTexts::seed},
     {DesignKey::YieldDistribution, &YieldTexts::distribution},
     {DesignKey::YieldTarget, &YieldTexts::targetDb}}};

} // namespace

// The explicit length keeps text after an embedded null character; bytes that are not valid UTF-8
// become replacement characters.
QString FromUtf8(const std::string& utf8) {
    return QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
}

std::string ToUtf8(const QString& text) {
    return text.toUtf8().toStdString();
}

void PutYieldTexts(const YieldTexts& texts, DesignTexts& design) {
    // Keys and texts are paired by position, so SpreadKeys and the spread fields must keep the
    // same order.
    for (std::size_t i = 0; i < SpreadKeys.size(); ++i) {
        design[SpreadKeys[i]] = ToUtf8(texts.spread[i]);
    }
    for (const auto& [key, text] : YieldSettingKeys) {
        design[key] = ToUtf8(texts.*text);
    }
}

// Sets only the analysis keys, so whatever the caller has already put under other keys, such as
// the model and the main boxes, survives.
void PutAnalysisInputs(const AnalysisInputs& inputs, DesignTexts& design) {
    design[DesignKey::Span] = ToUtf8(inputs.span);
    design[DesignKey::MapSpan] = ToUtf8(inputs.mapSpan);
    for (std::size_t t = 0; t < 2; ++t) {
        for (std::size_t end = 0; end < 2; ++end) {
            design[TravelKeys[t][end]] = ToUtf8(inputs.ranges[t][end]);
        }
    }
    for (std::size_t i = 0; i < QBoxKeys.size(); ++i) {
        design[QBoxKeys[i]] = ToUtf8(inputs.parts.q[i]);
    }
    design[DesignKey::Series] = ToUtf8(inputs.parts.series);
    for (std::size_t i = 0; i < SrfBoxKeys.size(); ++i) {
        design[SrfBoxKeys[i]] = ToUtf8(inputs.parts.srf[i]);
    }
    design[DesignKey::Figures] = ToUtf8(inputs.parts.figures);
    PutYieldTexts(inputs.yield, design);
}

// Starts from default-constructed inputs, which supply the value wherever an empty text is skipped
// below.
AnalysisInputs AnalysisInputsOf(const DesignTexts& design) {
    AnalysisInputs inputs;
    inputs.span = FromUtf8(design[DesignKey::Span]);
    inputs.mapSpan = FromUtf8(design[DesignKey::MapSpan]);
    for (std::size_t t = 0; t < 2; ++t) {
        for (std::size_t end = 0; end < 2; ++end) {
            inputs.ranges[t][end] = FromUtf8(design[TravelKeys[t][end]]);
        }
    }
    for (std::size_t i = 0; i < QBoxKeys.size(); ++i) {
        inputs.parts.q[i] = FromUtf8(design[QBoxKeys[i]]);
    }
    inputs.parts.series = FromUtf8(design[DesignKey::Series]);
    for (std::size_t i = 0; i < SrfBoxKeys.size(); ++i) {
        inputs.parts.srf[i] = FromUtf8(design[SrfBoxKeys[i]]);
    }
    // An empty text leaves the initial figures, so a field saved empty does not come back empty.
    if (!design[DesignKey::Figures].empty()) {
        inputs.parts.figures = FromUtf8(design[DesignKey::Figures]);
    }
    // Unlike the settings below, these are copied even when empty, so a spread left blank stays
    // blank.
    for (std::size_t i = 0; i < SpreadKeys.size(); ++i) {
        inputs.yield.spread[i] = FromUtf8(design[SpreadKeys[i]]);
    }
    // With a seed of "7" and an empty target, the seed becomes "7" while the target keeps its
    // initial text.
    for (const auto& [key, text] : YieldSettingKeys) {
        if (!design[key].empty()) {
            inputs.yield.*text = FromUtf8(design[key]);
        }
    }
    return inputs;
}

} // namespace tarvosel
