// The noise, stability and tuner panels as a designer reads them, and the whole analysis window
// and the transistor window with them, after a match of two files with noise, a travel, lossy
// parts, a yield and the tuner opened: every number on them, in their report sections and in each
// plot's pointer readout carries its unit, or is a ratio, a count or a name's digit.

#include "fieldtext/fieldtext.h"
#include "plot/figure.h"
#include "plot/figures.h"
#include "tests/touchstone/devices.h"
#include "ui/analysis.h"
#include "ui/controls.h"
#include "ui/form1.h"
#include "ui/noisepanel.h"
#include "ui/reportsections.h"
#include "ui/stabilitypanel.h"
#include "ui/transistordialog.h"
#include "ui/tunerpanel.h"
#include "ui/yieldpanel.h"

#include <QApplication>
#include <QBuffer>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSvgGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QXmlStreamReader>

#include <fstream>
#include <memory>
#include <tuple>
#include <utility>
#include <vector>

using namespace Qt::StringLiterals;
using namespace tarvosel;

namespace {

// Each text a panel shows, and what its report sections and those of the panels in it say.
QStringList TextsOf(const QWidget* panel) {
    QStringList texts;
    for (const QLabel* label : panel->findChildren<QLabel*>()) {
        if (!label->isHidden() && !label->text().isEmpty()) {
            texts << label->text().split(u'\n');
        }
    }
    for (const QComboBox* choice : panel->findChildren<QComboBox*>()) {
        for (int i = 0; i < choice->count(); ++i) {
            texts << choice->itemText(i);
        }
    }
    QList<const QWidget*> widgets{panel};
    for (const QWidget* child : panel->findChildren<QWidget*>()) {
        widgets << child;
    }
    for (const QWidget* widget : widgets) {
        const auto* source = dynamic_cast<const ReportSource*>(widget);
        if (!source) {
            continue;
        }
        const ReportPart part = source->reportPart();
        texts << part.cover << part.assumptions;
        for (const ReportSection& section : part.sections) {
            texts << section.title << section.lines;
            texts << section.table.header;
            for (const QStringList& row : section.table.rows) {
                texts << row;
            }
        }
    }
    return texts;
}

// A number as the panels write one: a sign, digits, a point, an exponent; a complex a ± jb as
// one. Digits inside a name (C1, S21, E12, Q2) are no number.
const QString Number =
    u"(?<![\\w.′])[−-]?\\d+(?:\\.\\d+)?(?:[eE][−+-]?\\d+)?(?: [−+] j\\d+(?:\\.\\d+)?)?"_s;

// What may follow a number: its unit (a count's noun), the angle after a magnitude, or the other
// end of a range and the unit of both ("da 100 a 500 MHz", "2–6 pF", "99 su 100 schede").
const QRegularExpression Unit(u"^(?:(?: ?– ?| a | su )"_s + Number +
                              u")? ?(MHz|dB|Ω|pF|nH|%|°|∠|K\\b|schede|frequenze)"_s);

// Where a number is a ratio or a count and has no unit: N stands for the number. Taken out in
// this order.
const QStringList Unitless{
    u"(K|\\|Δ\\||μ′?|\\|Γ\\w*\\|) = N"_s, // stability factors, reflections
    u"[<>] N"_s,                          // K > 1, |Δ| < 1
    u"Q a vuoto: [^;]*"_s,                // the parts' Q
    u"(resta|restano) sotto N"_s,         // the unit circle
    u"(centro|raggio) N"_s,               // in the Γ plane
    u"fattore di rumore è N"_s,
    u"F − N"_s,
    u"1/GA = N"_s, // F of a passive network
    u"N/"_s,       // a formula's numerator: 1/(ω′CQ)
    u"±?Nσ"_s,
    u"N × N"_s,          // a grid
    u"^Q da N a N$"_s,   // a Q slider's range
    u"(?<=%) \\(N\\)"_s, // the boards of a share
    u"^N\\. "_s,         // a place in a ranking
    u"seme N"_s,
    u"Zopt N$"_s, // which of the matches
};

// The numbers of a text that carry no unit and are no ratio or count.
QStringList BareNumbers(QString text) {
    for (const QString& context : Unitless) {
        text.replace(QRegularExpression(QString(context).replace(u"N"_s, Number)), u"·"_s);
    }
    QStringList bare;
    QRegularExpressionMatchIterator found = QRegularExpression(Number).globalMatch(text);
    while (found.hasNext()) {
        const QRegularExpressionMatch m = found.next();
        if (!Unit.match(QStringView(text).mid(m.capturedEnd())).hasMatch()) {
            bare << m.captured() + u" in «"_s + text + u"»"_s;
        }
    }
    return bare;
}

// The texts a figure draws on the screen, its pointer's readout included: its paint event into
// an SVG.
QStringList ScreenTexts(QWidget* figure) {
    QBuffer bytes;
    bytes.open(QIODevice::WriteOnly);
    QSvgGenerator svg;
    svg.setOutputDevice(&bytes);
    svg.setSize(figure->size());
    figure->render(&svg);
    QStringList texts;
    QXmlStreamReader reader(bytes.data());
    while (!reader.atEnd()) {
        if (reader.readNext() == QXmlStreamReader::StartElement && reader.name() == u"text"_s) {
            texts << reader.readElementText(QXmlStreamReader::IncludeChildElements);
        }
    }
    return texts;
}

void Hover(QWidget* figure) {
    const QPointF at = QRectF(figure->rect()).center();
    QMouseEvent move(QEvent::MouseMove, at, figure->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(figure, &move);
}

} // namespace

class TestPanelUnits : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void everyNumberHasItsUnit_data();
    void everyNumberHasItsUnit();
    void plotReadoutsHaveTheirUnits();
    void picturesLeaveThePointerOut();

private:
    QTemporaryDir dir_;
    std::unique_ptr<Form1> form_;
    AnalysisWindow* window_ = nullptr;
};

void TestPanelUnits::initTestCase() {
    form_ = std::make_unique<Form1>();
    form_->show();
    QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
    const std::string network =
        testing::TwoPortFile(testing::StableDevice, {1e6, 'S', "MA", 50}, "# MHz S MA R 50");
    const std::string noise = "100 0.6 0.5 -20 0.3\n300 0.8 0.45 -60 0.25\n500 1.1 0.4 -95 0.2\n";
    form_->transistors().open();
    TransistorDialog& dialog = *form_->transistors().dialog();
    for (const auto& [side, name, text] :
         {std::tuple{DeviceSide::Q1Output, u"q1.s2p"_s, network},
          std::tuple{DeviceSide::Q2Input, u"q2.s2p"_s, network + noise}}) {
        const QString path = dir_.filePath(name);
        std::ofstream(path.toStdString()) << text;
        QVERIFY(dialog.loadFile(side, path));
    }
    dialog.apply();
    dialog.close();
    QTest::mouseClick(form_->findChild<QWidget*>(u"Command1"_s), Qt::LeftButton);
    QTest::mouseClick(form_->findChild<QWidget*>(u"Command2"_s), Qt::LeftButton);
    QTest::mouseClick(form_->findChild<QWidget*>(u"Command5"_s), Qt::LeftButton);
    for (QWidget* top : QApplication::topLevelWidgets()) {
        window_ = window_ ? window_ : qobject_cast<AnalysisWindow*>(top);
    }
    QVERIFY(window_ && QTest::qWaitForWindowExposed(window_));
    // A travel around the match and lossy parts: the lines of the travel and of the losses too.
    const auto result = [this](Control label) {
        return ReadNumber(form_->findChild<QLabel*>(RowOf(label).name.toString())->text());
    };
    const double c1 = result(Control::C1Result), c2 = result(Control::C2Result);
    QVERIFY(c1 > 0 && c2 > 0);
    for (const auto& [name, value] :
         {std::pair{u"C1Min"_s, c1 * 0.5}, std::pair{u"C1Max"_s, c1 * 2},
          std::pair{u"C2Min"_s, c2 * 0.5}, std::pair{u"C2Max"_s, c2 * 2}}) {
        window_->findChild<QLineEdit*>(name)->setText(QString::number(value));
    }
    QTest::mouseClick(window_->findChild<QPushButton*>(u"applyRanges"_s), Qt::LeftButton);
    QTest::mouseClick(window_->findChild<QPushButton*>(u"typicalQ"_s), Qt::LeftButton);
    window_->findChild<QComboBox*>(u"figuresModel"_s)->setCurrentIndex(1);
    // A yield of a few boards: its classes, shares and ranking.
    auto* yield = window_->findChild<YieldPanel*>();
    QVERIFY(yield);
    window_->findChild<QLineEdit*>(u"spread_L"_s)->setText(u"5"_s);
    window_->findChild<QLineEdit*>(u"spread_C"_s)->setText(u"5"_s);
    window_->findChild<QLineEdit*>(u"boards"_s)->setText(u"100"_s);
    QSignalSpy ended(yield, &YieldPanel::runEnded);
    QTest::mouseClick(window_->findChild<QPushButton*>(u"runYield"_s), Qt::LeftButton);
    QVERIFY(ended.wait(30'000) && yield->result());
    QTest::mouseClick(window_->findChild<QWidget*>(u"tunerOpen"_s), Qt::LeftButton);
    auto* tuner = window_->findChild<TunerPanel*>();
    QVERIFY(tuner);
    QTRY_VERIFY_WITH_TIMEOUT(tuner->settled(), 20000);
    form_->transistors().open(); // again, now that the design is matched
}

void TestPanelUnits::cleanupTestCase() {
    form_.reset();
}

void TestPanelUnits::everyNumberHasItsUnit_data() {
    QTest::addColumn<QString>("panel");
    QTest::newRow("noise") << QString::fromLatin1(NoisePanelName);
    QTest::newRow("stability") << QString::fromLatin1(StabilityPanelName);
    QTest::newRow("tuner") << u"tunerPanel"_s;
    QTest::newRow("the whole window") << QString();
    QTest::newRow("the transistor window") << u"transistors"_s;
}

void TestPanelUnits::everyNumberHasItsUnit() {
    QFETCH(QString, panel);
    const QWidget* widget = panel.isEmpty()             ? window_
                            : panel == u"transistors"_s ? form_->transistors().dialog()
                                                        : window_->findChild<QWidget*>(panel);
    QVERIFY(widget && !widget->isHidden());
    QStringList bare;
    for (const QString& text : TextsOf(widget)) {
        bare << BareNumbers(text);
    }
    QVERIFY2(bare.isEmpty(), qPrintable(bare.join(u'\n')));
}

// The pointer over each plot of the window and its panels: what it adds to the drawing, the
// frequency and each curve's value, carries the unit.
void TestPanelUnits::plotReadoutsHaveTheirUnits() {
    const QList<plot::XYPlot*> plots = window_->findChildren<plot::XYPlot*>();
    QVERIFY(plots.size() >= 7); // the window's, the chain's and the noise panel's two, the tuner's
    QStringList bare;
    for (plot::XYPlot* figure : plots) {
        const QStringList before = ScreenTexts(figure);
        Hover(figure);
        QStringList readout = ScreenTexts(figure);
        for (const QString& text : before) {
            readout.removeOne(text);
        }
        QVERIFY2(!readout.isEmpty(), qPrintable(figure->objectName()));
        for (const QString& text : readout) {
            for (const QString& number : BareNumbers(text)) {
                bare << figure->objectName() + u": "_s + number;
            }
        }
    }
    QVERIFY2(bare.isEmpty(), qPrintable(bare.join(u'\n')));
}

// Every figure on show offers its exports from a button on show inside it, and a picture of
// any figure, whichever figure the pointer is over, is the one taken with the pointer away: a
// readout, crosshair or marker that follows the pointer, here or in a figure linked to it, is
// never exported.
void TestPanelUnits::picturesLeaveThePointerOut() {
    QList<plot::Figure*> shown;
    for (plot::Figure* figure : window_->findChildren<plot::Figure*>()) {
        if (figure->isVisibleTo(window_)) {
            QEvent leave(QEvent::Leave);
            QCoreApplication::sendEvent(figure, &leave);
            shown << figure;
        }
    }
    QVERIFY(shown.size() >= 10);
    std::vector<QByteArray> away;
    for (plot::Figure* figure : shown) {
        const QToolButton* button = figure->exportButton();
        QVERIFY2(button && button->isVisibleTo(figure) &&
                     figure->rect().contains(button->geometry()),
                 qPrintable(figure->objectName()));
        away.push_back(figure->toPng());
    }
    for (plot::Figure* hovered : shown) {
        Hover(hovered);
        for (qsizetype i = 0; i < shown.size(); ++i) {
            QVERIFY2(shown[i]->toPng() == away[std::size_t(i)],
                     qPrintable(hovered->objectName() + u" under the pointer, "_s +
                                shown[i]->objectName() + u" exported"_s));
        }
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(hovered, &leave);
    }
}

QTEST_MAIN(TestPanelUnits)
#include "test_panelunits.moc"
