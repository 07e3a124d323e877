// One design in every view: what the window shows after a change, a file or a re-solve belongs
// to the design in force, and says what it is. Each case drives the real windows.

#include "calc/circuit.h"
#include "cli/designrun.h"
#include "designfile/designfile.h"
#include "messagebox/messagebox.h"
#include "tests/calc/design_cases.h"
#include "tests/cli/window_figures.h"
#include "tests/ui/report_text.h"
#include "ui/analysis.h"
#include "ui/commands.h"
#include "ui/controls.h"
#include "ui/designfilelink.h"
#include "ui/form1.h"
#include "ui/yieldpanel.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include <array>
#include <cstddef>
#include <memory>

using namespace tarvosel;
using namespace Qt::StringLiterals;

namespace {

// The main window's example, in Input's order.
const std::array<QString, InputCount> Example{u"20.3"_s,  u"12.9"_s, u"1"_s,   u"12.7"_s,
                                              u"-6.87"_s, u"1.6"_s,  u"5.2"_s, u"470"_s,
                                              u"6"_s,     u"50"_s,   u"9.4"_s, u"30"_s};

} // namespace

class TestOneDesign : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void noToleranceWhereTheTargetIsMissed();
    void lossyTrimmersAreLabelled();
    void staleResultsSaySo();
    void anOpenedDesignIsInForce();

private:
    // The example matched in the main window, and its analysis window open.
    void matchAndOpen();
    template <class T = QLabel> T* named(const QString& accessibleName) const {
        for (T* widget : window_->findChildren<T*>()) {
            if (widget->accessibleName() == accessibleName) {
                return widget;
            }
        }
        return nullptr;
    }
    template <class T> T* child(const QString& name) const { return window_->findChild<T*>(name); }

    QStringList messages_;
    std::unique_ptr<Form1> form_;
    AnalysisWindow* window_ = nullptr;
};

void TestOneDesign::init() {
    messages_.clear();
    SetMessagePresenter([this](const QString& message) { messages_ << message; });
    form_ = std::make_unique<Form1>();
    window_ = nullptr;
}

void TestOneDesign::cleanup() {
    form_.reset();
    SetMessagePresenter({});
}

void TestOneDesign::matchAndOpen() {
    for (std::size_t i = 0; i < InputCount; ++i) {
        form_->setBoxText(BoxOf(Input(i)), Example[i]);
    }
    form_->findChild<QAbstractButton*>(u"Command2"_s)->click();
    QVERIFY(messages_.isEmpty());
    form_->findChild<QAbstractButton*>(AnalysisButtonName.toString())->click();
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* analysis = qobject_cast<AnalysisWindow*>(w); analysis && analysis->isVisible()) {
            window_ = analysis;
        }
    }
    QVERIFY(window_ != nullptr);
}

// Trimmers away from the match miss 20 dB at f: there is no tolerance, and no ±0.00 % either.
void TestOneDesign::noToleranceWhereTheTargetIsMissed() {
    AnalysisWindow window;
    window_ = &window;
    Design d = testing::UnmatchedDesign(testing::ParallelDefaults);
    const MatchResult match = MatchC1C2(d.q1, d.Lpar, d.f, d.rfc, d.C, d.L, d.Rin, d.Xin);
    d.C1 = match.C1 * 1.5;
    d.C2 = match.C2;
    window.showMatching(MatchingOutcome{d, true});
    for (const QString& name : {u"Tolleranza di C1"_s, u"Tolleranza di C2"_s}) {
        const QString text = named(name)->text();
        QVERIFY2(text.contains(u"nessuna tolleranza: a f la perdita di ritorno è "_s),
                 qPrintable(text));
        QVERIFY2(!text.contains(u"0.00 %"_s), qPrintable(text));
    }
}

// With the losses in force the header and the first root show the re-solved trimmers as such,
// beside the main window's.
void TestOneDesign::lossyTrimmersAreLabelled() {
    matchAndOpen();
    const QString c1 = form_->findChild<QLabel*>(RowOf(Control::C1Result).name.toString())->text();
    const QString c2 = form_->findChild<QLabel*>(RowOf(Control::C2Result).name.toString())->text();
    child<QLineEdit>(u"qL"_s)->setText(u"40"_s);
    child<QLineEdit>(u"qC1"_s)->setText(u"200"_s);
    child<QComboBox>(u"figuresModel"_s)->setCurrentIndex(1);
    QTest::mouseClick(child<QPushButton>(u"applyQ"_s), Qt::LeftButton);
    QVERIFY(messages_.isEmpty());
    const QString header = named(u"Progetto analizzato"_s)->text();
    const QString summary = named(u"Primo adattamento"_s)->text();
    for (const QString& text : {header, summary}) {
        QVERIFY2(
            text.contains(u"pF risolto con le perdite; finestra principale "_s + c1 + u" pF"_s),
            qPrintable(text));
        QVERIFY2(
            text.contains(u"pF risolto con le perdite; finestra principale "_s + c2 + u" pF"_s),
            qPrintable(text));
    }
    // Back to ideal figures, the main window's values stand alone again.
    child<QComboBox>(u"figuresModel"_s)->setCurrentIndex(0);
    QVERIFY(!named(u"Progetto analizzato"_s)->text().contains(u"risolto con le perdite"_s));
}

// A result whose inputs have changed stays, marked out of date, until it is computed again.
void TestOneDesign::staleResultsSaySo() {
    matchAndOpen();
    const std::array<std::pair<QString, QString>, 4> travel{
        {{u"C1Min"_s, u"2"_s}, {u"C1Max"_s, u"10"_s}, {u"C2Min"_s, u"1"_s}, {u"C2Max"_s, u"8"_s}}};
    for (const auto& [name, text] : travel) {
        child<QLineEdit>(name)->setText(text);
    }
    QTest::mouseClick(child<QPushButton>(u"applyRanges"_s), Qt::LeftButton);
    auto* yield = window_->findChild<YieldPanel*>(u"yieldPanel"_s);
    yield->findChild<QLineEdit*>(u"boards"_s)->setText(u"50"_s);
    QSignalSpy ended(yield, &YieldPanel::runEnded);
    QTest::mouseClick(yield->findChild<QPushButton*>(u"runYield"_s), Qt::LeftButton);
    QVERIFY(ended.wait(20'000));
    QVERIFY(yield->result().has_value());
    QVERIFY(!yield->isOutOfDate());
    auto* status = named(u"Stato della resa"_s);
    QVERIFY(status->text().isEmpty());

    // The travel typed, not yet applied: the yield shown is of the old one.
    QTest::keyClicks(child<QLineEdit>(u"C1Max"_s), u"0"_s);
    QVERIFY(yield->isOutOfDate());
    QVERIFY(status->text().startsWith(u"Risultato non aggiornato"_s));
    QTest::mouseClick(child<QPushButton>(u"applyRanges"_s), Qt::LeftButton);
    QVERIFY(yield->isOutOfDate());
    QTest::mouseClick(yield->findChild<QPushButton*>(u"runYield"_s), Qt::LeftButton);
    QVERIFY(ended.wait(20'000));
    QVERIFY(!yield->isOutOfDate());

    // A box of the main window changed: the analysis and its yield are of the design before.
    QVERIFY(!window_->isOutOfDate());
    form_->setBoxText(Control::LBox, u"9.5"_s);
    QVERIFY(window_->isOutOfDate());
    QVERIFY(named(u"Analisi non aggiornata"_s)->text().startsWith(u"Non aggiornata"_s));
    QVERIFY(yield->isOutOfDate());
    form_->findChild<QAbstractButton*>(u"Command2"_s)->click();
    QVERIFY(!window_->isOutOfDate());
}

// "Apri progetto…" puts what the design's boxes say in force, as if typed and applied: the Q,
// the figures' choice and the travel.
void TestOneDesign::anOpenedDesignIsInForce() {
    matchAndOpen();
    child<QLineEdit>(u"qL"_s)->setText(u"40"_s);
    child<QComboBox>(u"figuresModel"_s)->setCurrentIndex(1);
    QTest::mouseClick(child<QPushButton>(u"applyQ"_s), Qt::LeftButton);
    const std::array<std::pair<QString, QString>, 4> travel{
        {{u"C1Min"_s, u"2"_s}, {u"C1Max"_s, u"10"_s}, {u"C2Min"_s, u"1"_s}, {u"C2Max"_s, u"8"_s}}};
    for (const auto& [name, text] : travel) {
        child<QLineEdit>(name)->setText(text);
    }
    QTest::mouseClick(child<QPushButton>(u"applyRanges"_s), Qt::LeftButton);
    const QString lossy = named(u"Risultati con le perdite"_s)->text();
    const QString position = named(u"Posizione di C1"_s)->text();
    QTemporaryDir dir;
    const QString path = dir.filePath(u"progetto.tarvosel"_s);
    QVERIFY(form_->findChild<DesignFileLink*>()->savePath(path));
    QVERIFY(messages_.isEmpty());

    form_ = std::make_unique<Form1>();
    QVERIFY(form_->openDesignFile(path));
    form_->findChild<QAbstractButton*>(u"Command2"_s)->click();
    form_->findChild<QAbstractButton*>(AnalysisButtonName.toString())->click();
    window_ = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* analysis = qobject_cast<AnalysisWindow*>(w); analysis && analysis->isVisible()) {
            window_ = analysis;
        }
    }
    QVERIFY(window_);
    QVERIFY(messages_.isEmpty());
    QCOMPARE(child<QComboBox>(u"figuresModel"_s)->currentIndex(), 1);
    QCOMPARE(window_->shownDesign()->losses.L, 40.0);
    QCOMPARE(named(u"Risultati con le perdite"_s)->text(), lossy);
    QCOMPARE(named(u"Posizione di C1"_s)->text(), position);
    QVERIFY(!position.contains(u"nessuna corsa indicata"_s));
    auto* yield = window_->findChild<YieldPanel*>(u"yieldPanel"_s);
    yield->findChild<QLineEdit*>(u"boards"_s)->setText(u"20"_s);
    QSignalSpy ended(yield, &YieldPanel::runEnded);
    QTest::mouseClick(yield->findChild<QPushButton*>(u"runYield"_s), Qt::LeftButton);
    QVERIFY(ended.wait(20'000));
    QVERIFY2(messages_.isEmpty(), qPrintable(messages_.join(u"\n"_s)));
    QVERIFY(yield->result().has_value());

    // The opened design's report and the command line on its file say what the window shows.
    DesignTexts texts = ReadDesignFile(QFile::encodeName(path).toStdString()).design;
    texts[DesignKey::Command] = "calcola";
    texts[DesignKey::Analysis] = "true";
    const QJsonObject json =
        QJsonDocument::fromJson(QByteArray::fromStdString(RunDesign(texts).json)).object();
    const QStringList differ = testing::FiguresDiffer(json, *window_->evaluation());
    QVERIFY2(!json.isEmpty() && differ.isEmpty(), qPrintable(differ.join(u'\n')));
    if (testing::PdfToText().isEmpty()) {
        QSKIP("pdftotext is missing (Debian package poppler-utils)");
    }
    const QString report =
        testing::Words(testing::ExportedReportText(*window_, dir.filePath(u"rapporto.pdf"_s)));
    QVERIFY(testing::HasWords(report, u"File di progetto: «progetto.tarvosel»."_s));
    const QStringList missing = testing::MissingFromReport(*window_, report, false);
    QVERIFY2(missing.isEmpty(), qPrintable(missing.join(u'\n')));
}

QTEST_MAIN(TestOneDesign)
#include "test_onedesign.moc"
