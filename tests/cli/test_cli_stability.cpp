// The command line's stability keys: each device's circles, the chain's check and its region
// over the travel, the cure and the resistor made part of a device, each the touchstone
// library's own figure for the same design; and the self-resonance in the chain's gain.

#include "../touchstone/devices.h"

#include "cli/designrun.h"
#include "designfile/designfile.h"
#include "tests/designfile/example_texts.h"
#include "touchstone/stability.h"
#include "touchstone/transistors.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <string>

namespace tarvosel {
namespace {

using testing::StableDevice;
using testing::UnstableDevice;

using DeviceModel = TwoPortS (*)(double);

std::string FileOf(DeviceModel device) {
    return testing::TwoPortFile(device, {1e6, 'S', "RI", 50}, "# MHz S RI R 50");
}

QJsonObject Result(const DesignTexts& design) {
    const DesignResult result = RunDesign(design);
    return QJsonDocument::fromJson(QByteArray::fromStdString(result.json)).object();
}

struct StabilityCase {
    const char* name;
    DeviceModel q1, q2; // nullptr: no file, the boxes' values
    bool travel;
    const char* stabilizer; // the design key, "" for none
};

class CliStability : public ::testing::TestWithParam<StabilityCase> {};

DesignTexts DesignFor(const StabilityCase& c) {
    DesignTexts d = testing::ExampleBoxes();
    d[DesignKey::Model] = "parallelo";
    d[DesignKey::Command] = "dimensiona";
    d[DesignKey::Analysis] = "false";
    d[DesignKey::Frequency] = "300";
    if (c.q1) {
        d[DesignKey::Q1Touchstone] = "q1.s2p";
        d[DesignKey::Q1TouchstoneData] = FileOf(c.q1);
    }
    if (c.q2) {
        d[DesignKey::Q2Touchstone] = "q2.s2p";
        d[DesignKey::Q2TouchstoneData] = FileOf(c.q2);
    }
    if (c.travel) {
        d[DesignKey::C1Min] = "0.5";
        d[DesignKey::C1Max] = "8";
        d[DesignKey::C2Min] = "0.1";
        d[DesignKey::C2Max] = "3";
    }
    d[DesignKey::Stabilizer] = c.stabilizer;
    return d;
}

TEST_P(CliStability, EveryKeyIsTheLibrarysFigure) {
    const StabilityCase& c = GetParam();
    const DesignTexts design = DesignFor(c);
    const QJsonObject json = Result(design);
    ASSERT_FALSE(json.contains(QStringLiteral("error")))
        << json.value(QStringLiteral("error")).toString().toStdString();

    TransistorInputs in;
    if (c.q1) {
        in.q1 = TransistorFileText{"q1.s2p", FileOf(c.q1)};
    }
    if (c.q2) {
        in.q2 = TransistorFileText{"q2.s2p", FileOf(c.q2)};
    }
    if (*c.stabilizer) {
        in.stabilizer = ReadStabilizer(c.stabilizer).stabilizer;
    }
    const TransistorFiles files = ReadTransistorFiles(in);
    ASSERT_TRUE(files.ok);

    // The circles at f.
    const QJsonObject stability = json.value(QStringLiteral("stability")).toObject();
    for (const auto& [key, data] : {std::pair{"q1", &files.q1}, std::pair{"q2", &files.q2}}) {
        if (!*data) {
            EXPECT_FALSE(stability.contains(QLatin1String(key)));
            continue;
        }
        const StabilityCircles circles = StabilityCirclesOf(SAt(**data, 300e6).s);
        const QJsonObject device = stability.value(QLatin1String(key)).toObject();
        for (const auto& [name, circle] :
             {std::pair{"source_circle", circles.source}, std::pair{"load_circle", circles.load}}) {
            const QJsonObject o = device.value(QLatin1String(name)).toObject();
            EXPECT_EQ(o.value(QStringLiteral("center")).toArray().at(0).toDouble(),
                      circle.center.real());
            EXPECT_EQ(o.value(QStringLiteral("center")).toArray().at(1).toDouble(),
                      circle.center.imag());
            EXPECT_EQ(o.value(QStringLiteral("radius")).toDouble(), circle.radius);
            EXPECT_EQ(o.value(QStringLiteral("stable_inside")).toBool(), circle.stableInside);
        }
    }

    // The chain's check on the design as matched.
    const QJsonObject chain = json.value(QStringLiteral("chain_stability")).toObject();
    // rfc, C and L as their four-digit texts, which the match reads.
    const auto text = [&json](const char* key) {
        return json.value(QLatin1String(key))
            .toObject()
            .value(QStringLiteral("text"))
            .toString()
            .toDouble();
    };
    const auto value = [&json](const char* key) {
        return json.value(QLatin1String(key)).toObject().value(QStringLiteral("value")).toDouble();
    };
    const Design built =
        DesignOf({Q1Model::Parallel, 1, 1, 1, 0}, 6, 300, text("rfc"), text("C"), text("L"), 1, 0,
                 {.outcome = Outcome::Done, .C1 = value("C1"), .C2 = value("C2")});
    // Only a two-port end is compared: a typed end's values come from the boxes' texts.
    if (c.q1 && c.q2) {
        const std::optional<ChainSetup> setup = ChainSetupFor(in, built, 300);
        ASSERT_TRUE(setup);
        const ChainCheck check = CheckChain(*setup, built.C1, built.C2);
        EXPECT_EQ(chain.value(QStringLiteral("checked")).toArray().at(0).toDouble(), check.lowMHz);
        EXPECT_EQ(chain.value(QStringLiteral("checked")).toArray().at(1).toDouble(), check.highMHz);
        const QJsonArray runs = chain.value(QStringLiteral("unstable")).toArray();
        ASSERT_EQ(std::size_t(runs.size()), check.unstable.size());
        for (qsizetype i = 0; i < runs.size(); ++i) {
            EXPECT_EQ(runs.at(i).toArray().at(0).toDouble(), check.unstable[i].fromMHz);
            EXPECT_EQ(runs.at(i).toArray().at(1).toDouble(), check.unstable[i].toMHz);
        }
        EXPECT_TRUE(chain.value(QStringLiteral("both_files")).toBool());
    } else {
        EXPECT_FALSE(chain.value(QStringLiteral("both_files")).toBool());
    }
    EXPECT_EQ(chain.value(QStringLiteral("stable_over_travel")).isNull(), !c.travel);
    EXPECT_EQ(chain.value(QStringLiteral("stable_over_travel")).isBool(), c.travel);
    EXPECT_FALSE(chain.value(QStringLiteral("verdict")).toString().isEmpty());

    // The cure, where a device needs one.
    const QJsonObject stabilizer = json.value(QStringLiteral("stabilizer")).toObject();
    for (const auto& [key, data, side] : {std::tuple{"q1", &files.q1, DeviceSide::Q1Output},
                                          std::tuple{"q2", &files.q2, DeviceSide::Q2Input}}) {
        const DeviceCure cure = *data ? CureOf(**data, side) : DeviceCure{};
        ASSERT_EQ(stabilizer.contains(QLatin1String(key)), cure.needed) << key;
        if (!cure.needed) {
            continue;
        }
        const QJsonObject o = stabilizer.value(QLatin1String(key)).toObject();
        const QJsonValue series = o.value(QStringLiteral("series_ohm"));
        EXPECT_EQ(series.isNull(), !cure.series.found);
        if (cure.series.found) {
            EXPECT_EQ(series.toDouble(), cure.series.ohm);
            // Both files and a match: the chain's gain with it is there.
            EXPECT_EQ(o.value(QStringLiteral("series_chain_gain_db")).isDouble(),
                      bool(c.q1 && c.q2));
            // These files have no noise data: the key is there, without a figure.
            ASSERT_TRUE(o.contains(QStringLiteral("series_chain_nf_db")));
            EXPECT_TRUE(o.value(QStringLiteral("series_chain_nf_db")).isNull());
        } else {
            EXPECT_EQ(o.value(QStringLiteral("series_message")).toString(),
                      QStringLiteral("nessun resistore in serie basta"));
        }
        EXPECT_EQ(o.value(QStringLiteral("shunt_ohm")).isNull(), !cure.shunt.found);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Designs, CliStability,
    ::testing::Values(
        StabilityCase{"BothFiles", UnstableDevice, StableDevice, false, ""},
        StabilityCase{"WithTravel", UnstableDevice, StableDevice, true, ""},
        StabilityCase{"Q2Only", nullptr, UnstableDevice, true, ""},
        StabilityCase{"StabilizedQ1", UnstableDevice, StableDevice, true, "q1 serie 40"},
        StabilityCase{"StabilizedQ2", StableDevice, UnstableDevice, false, "q2 serie 30"}),
    [](const auto& row) { return std::string(row.param.name); });

// The cure's series resistor made part of Q1: Q1 is then unconditionally stable at every file
// frequency, and the design no longer asks for a cure of Q1.
TEST(CliStabilizer, TheCureAppliedStabilisesTheDevice) {
    DesignTexts design = DesignFor({"", UnstableDevice, StableDevice, false, ""});
    const QJsonObject before = Result(design);
    const double ohm = before.value(QStringLiteral("stabilizer"))
                           .toObject()
                           .value(QStringLiteral("q1"))
                           .toObject()
                           .value(QStringLiteral("series_ohm"))
                           .toDouble();
    ASSERT_GT(ohm, 0);
    design[DesignKey::Stabilizer] =
        StabilizerText({DeviceSide::Q1Output, StabilizerKind::Series, ohm});
    const QJsonObject after = Result(design);
    const QJsonObject q1 =
        after.value(QStringLiteral("stability")).toObject().value(QStringLiteral("q1")).toObject();
    EXPECT_GE(q1.value(QStringLiteral("mu")).toDouble(), 1);
    EXPECT_FALSE(
        after.value(QStringLiteral("stabilizer")).toObject().contains(QStringLiteral("q1")));
}

TEST(CliStabilizer, RefusalsNameTheKey) {
    DesignTexts design = DesignFor({"", UnstableDevice, StableDevice, false, ""});
    // Each in its feature's object: the stabilizer with the files, the srf with the real parts.
    const auto refusal = [](const DesignTexts& d, const char* feature) {
        return Result(d)
            .value(QLatin1String(feature))
            .toObject()
            .value(QStringLiteral("error"))
            .toString();
    };
    design[DesignKey::Stabilizer] = "q1 serie -3";
    EXPECT_TRUE(refusal(design, "transistors")
                    .startsWith(QStringLiteral("La chiave \"stabilizer\" non si legge. ")));
    design[DesignKey::Stabilizer] = "";
    design[DesignKey::SrfRfc] = "-1";
    EXPECT_TRUE(refusal(design, "lossy").contains(QStringLiteral("autorisonanza di rfc")));
}

// A choke that resonates by itself changes the chain as built: its gain at f moves.
TEST(CliSelfResonance, ReachesTheChain) {
    DesignTexts design = DesignFor({"", StableDevice, StableDevice, false, ""});
    const double ideal = Result(design).value(QStringLiteral("chain_gain_db")).toDouble();
    design[DesignKey::SrfRfc] = "400";
    design[DesignKey::SrfL] = "900";
    const QJsonObject real = Result(design);
    ASSERT_TRUE(real.value(QStringLiteral("chain_gain_db")).isDouble());
    EXPECT_NE(real.value(QStringLiteral("chain_gain_db")).toDouble(), ideal);
}

} // namespace
} // namespace tarvosel
