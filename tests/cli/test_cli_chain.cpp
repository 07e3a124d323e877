// The chain and its stability on one design with both files, Q1 not unconditionally stable and a
// travel: the analysis window's chain and stability panels and the command line's
// "chain_gain_db", "chain_stability" and "stabilizer" show the same evaluation, to the bit.

#include "../touchstone/devices.h"

#include "cli/designrun.h"
#include "design/chainrecord.h"
#include "designfile/designfile.h"
#include "messagebox/messagebox.h"
#include "touchstone/device.h"
#include "touchstone/interstage.h"
#include "touchstone/stability.h"
#include "ui/analysis.h"
#include "ui/designfilelink.h"
#include "ui/form1.h"
#include "ui/stabilitytexts.h"
#include "ui/transistordialog.h"
#include "ui/valuelabel.h"

#include <QAbstractButton>
#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <bit>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

using namespace tarvosel;
using namespace tarvosel::testing;
using namespace Qt::StringLiterals;

// Builds one design through the window's own widgets and takes the evaluation the analysis window
// holds as the reference for two readers. The labels are compared with it as displayed text, then
// the JSON that RunDesign gives for the same design, saved to disk and read back, is compared bit
// for bit. The order matters: device files are applied before the clicks, the travel is derived
// from the first evaluation, and the record is fetched again once the travel is set.
class TestCliChain : public QObject {
    Q_OBJECT

private slots:
    void panelsAndCommandLineAgree();

private:
    // Holds both device files and the saved design; Qt removes the directory with the test object.
    QTemporaryDir dir_;
};

namespace {

// Compares patterns instead of values because QCOMPARE on two doubles accepts a small relative
// difference, and == takes 0.0 and -0.0 as equal.
quint64 Bits(double v) {
    return std::bit_cast<quint64>(v);
}

// A JSON number or null against a figure or none.
bool Same(const QJsonValue& json, const std::optional<double>& figure) {
    return figure ? json.isDouble() && Bits(json.toDouble()) == Bits(*figure) : json.isNull();
}

// A label that isn't found reads as empty text, so a renamed widget shows up as a failed
// comparison with the expected text, not as a null dereference.
QString Label(const QWidget& window, const QString& name) {
    const auto* label = window.findChild<QLabel*>(name);
    return label ? label->text() : QString();
}

} // namespace

void TestCliChain::panelsAndCommandLineAgree() {
    QStringList shown;
    // Messages are collected in shown, which must still be empty after the ranges are applied. The
    // lambda refers to a local, so the previous presenter is put back further down.
    const MessagePresenter previous =
        SetMessagePresenter([&shown](const QString& message) { shown << message; });
    const auto write = [this](const QString& name, const std::string& bytes) {
        const QString path = dir_.filePath(name);
        // The stream is a temporary: it is flushed and closed at the end of this statement, so the
        // file is complete before its path reaches loadFile.
        std::ofstream(path.toStdString()) << bytes;
        return path;
    };
    auto form = std::make_unique<Form1>();
    form->transistors().open();
    TransistorDialog& dialog = *form->transistors().dialog();
    // The braces and the option line state one format twice, MHz, S-parameters, real and imaginary
    // pairs, 50 ohm; change them together.
    QVERIFY(dialog.loadFile(
        DeviceSide::Q1Output,
        write(u"q1.s2p"_s, TwoPortFile(UnstableDevice, {1e6, 'S', "RI", 50}, "# MHz S RI R 50"))));
    QVERIFY(dialog.loadFile(
        DeviceSide::Q2Input,
        write(u"q2.s2p"_s, TwoPortFile(StableDevice, {1e6, 'S', "RI", 50}, "# MHz S RI R 50"))));
    dialog.apply();
    form->findChild<QAbstractButton*>(u"Command2"_s)->click();
    form->findChild<QAbstractButton*>(u"Command5"_s)->click();
    AnalysisWindow* window = nullptr;
    // The analysis window is a top-level widget, so it is searched for in the application and not
    // under the form. The first match is kept.
    for (QWidget* top : QApplication::topLevelWidgets()) {
        window = window ? window : qobject_cast<AnalysisWindow*>(top);
    }
    QVERIFY(window);
    const std::shared_ptr<const DesignRecord> first = window->evaluation();
    QVERIFY(first && first->design && first->chain);
    // A reference into the first record: the shared pointer first keeps it alive even when the
    // window moves on to another evaluation.
    const Design& d = *first->design;
    // Each travel runs from 0.6 to 1.5 times the computed trimmer, so the design's own point lies
    // inside it: a C1 of 5 gives 3 to 7.5.
    for (const auto& [name, text] : {std::pair{u"C1Min"_s, SixDigits(0.6 * d.C1)},
                                     std::pair{u"C1Max"_s, SixDigits(1.5 * d.C1)},
                                     std::pair{u"C2Min"_s, SixDigits(0.6 * d.C2)},
                                     std::pair{u"C2Max"_s, SixDigits(1.5 * d.C2)}}) {
        window->findChild<QLineEdit*>(name)->setText(QString::fromStdString(text));
    }
    window->findChild<QPushButton*>(u"applyRanges"_s)->click();
    QVERIFY2(shown.isEmpty(), qPrintable(shown.join(u"\n"_s)));
    const std::shared_ptr<const DesignRecord> record = window->evaluation();
    QVERIFY(record && record->chain);
    const ChainRecord& chain = *record->chain;
    // These conditions keep the rest from passing on nothing: region is dereferenced below, and a
    // needed cure in the first place ensures that at least one stabilizer is compared.
    QVERIFY(chain.chain && chain.atF.ok && chain.region && !chain.stableOnMap.empty());
    QVERIFY(chain.cures[0] && chain.cures[0]->cure.needed);

    // The panels render the record.
    const StabilityView view = StabilityViewOf(chain, StabilityPlane::Q1Load);
    QCOMPARE(Label(*window, u"stabilityCheck"_s), DisplayedText(view.check));
    QCOMPARE(Label(*window, u"stabilityTravel"_s), DisplayedText(view.travel));
    QCOMPARE(Label(*window, u"stabilityCircles"_s), DisplayedText(view.circles.join(u'\n')));
    // Only the end is compared, so the label may carry other text ahead of the cure lines.
    QVERIFY(Label(*window, u"stabilityCure"_s).endsWith(DisplayedText(view.cure.join(u'\n'))));
    QCOMPARE(Label(*window, u"chainGt"_s),
             DisplayedText(u"GT della catena a %1 MHz: %2 dB"_s.arg(
                 QString::fromStdString(SixDigits(d.f)),
                 QString::fromStdString(SixDigits(Db(chain.atF.gtChain))))));

    // The command line on the design as saved.
    const QString saved = dir_.filePath(u"progetto.tarvosel"_s);
    // The command line starts from the file, so the agreement below also depends on saving and
    // reading back each number that enters the evaluation.
    QVERIFY(form->findChild<DesignFileLink*>()->savePath(saved));
    SetMessagePresenter(previous);
    const DesignResult result = RunDesign(ReadDesignFile(saved.toStdString()).design);
    const QJsonObject json =
        QJsonDocument::fromJson(QByteArray::fromStdString(result.json)).object();
    QVERIFY2(Bits(json.value(u"chain_gain_db"_s).toDouble()) == Bits(Db(chain.atF.gtChain)),
             result.json.c_str());

    const QJsonObject stability = json.value(u"chain_stability"_s).toObject();
    const ChainCheck& check = chain.check;
    QCOMPARE(Bits(stability.value(u"checked"_s).toArray().at(0).toDouble()), Bits(check.lowMHz));
    QCOMPARE(Bits(stability.value(u"checked"_s).toArray().at(1).toDouble()), Bits(check.highMHz));
    const QJsonArray runs = stability.value(u"unstable"_s).toArray();
    // Sizes are compared first because the loop indexes check.unstable by the JSON's count; a
    // failed QCOMPARE returns from the test before that.
    QCOMPARE(std::size_t(runs.size()), check.unstable.size());
    for (qsizetype i = 0; i < runs.size(); ++i) {
        QCOMPARE(Bits(runs.at(i).toArray().at(0).toDouble()), Bits(check.unstable[i].fromMHz));
        QCOMPARE(Bits(runs.at(i).toArray().at(1).toDouble()), Bits(check.unstable[i].toMHz));
    }
    QCOMPARE(stability.value(u"stable_over_travel"_s).toBool(), chain.region->allStable);
    // twentyDbInside has three states: no value is written as null, which must stay distinct from
    // false.
    QCOMPARE(stability.value(u"region20_stable"_s).isNull(), !chain.region->twentyDbInside);
    if (chain.region->twentyDbInside) {
        QCOMPARE(stability.value(u"region20_stable"_s).toBool(), *chain.region->twentyDbInside);
    }
    QCOMPARE(stability.value(u"verdict"_s).toString(),
             QString::fromStdString(ChainCheckVerdict(check)));

    const QJsonObject cures = json.value(u"stabilizer"_s).toObject();
    for (const std::optional<ChainCure>& cure : chain.cures) {
        const QString key = cure && cure->side == DeviceSide::Q2Input ? u"q2"_s : u"q1"_s;
        if (!cure || !cure->cure.needed) {
            // A cure that isn't needed must leave its key out of the object. An empty entry names
            // no side, so the key chosen for it is not looked up.
            QVERIFY(!cure || !cures.contains(key));
            continue;
        }
        const QJsonObject o = cures.value(key).toObject();
        // Each row pairs a resistor with the chain rematched around it; its name is the prefix of
        // three keys, such as series_ohm, series_chain_gain_db and series_chain_nf_db.
        for (const auto& [name, value, rematched] :
             {std::tuple{u"series"_s, &cure->cure.series, &cure->series},
              std::tuple{u"shunt"_s, &cure->cure.shunt, &cure->shunt}}) {
            QVERIFY2(Same(o.value(name + u"_ohm"_s),
                          value->found ? std::optional(value->ohm) : std::nullopt),
                     qPrintable(key + name));
            QVERIFY(Same(o.value(name + u"_chain_gain_db"_s),
                         *rematched ? std::optional((*rematched)->gainDb) : std::nullopt));
            // Null has two sources here: no rematched chain, or a rematched chain whose nfDb is
            // itself empty.
            QVERIFY(Same(o.value(name + u"_chain_nf_db"_s),
                         *rematched ? (*rematched)->nfDb : std::nullopt));
        }
    }
}

// With Qt Widgets in the build this main creates a QApplication, which the form and its windows
// need before they are constructed.
QTEST_MAIN(TestCliChain)
#include "test_cli_chain.moc"
