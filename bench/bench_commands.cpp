// What a user waits for after a click on "Dimensiona rfc, L e C" or "Calcola C1 e C2" with the
// window's example values, in three widening spans:
//   Handler  QAbstractButton::click() until the boxes or captions are written;
//   Click    a real mouse press and release, with the events they cause, until written;
//   Repaint  the same click, then the repaint that puts the new text on screen.
// Each iteration first empties what the command writes, outside the timing, so that every
// click really changes text.
//
// Runs on the offscreen platform unless QT_QPA_PLATFORM says otherwise.

#include "fieldtext/fieldtext.h"
#include "messagebox/messagebox.h"
#include "ui/controls.h"
#include "ui/form1.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QList>
#include <QObject>
#include <QPushButton>
#include <QRadioButton>
#include <QString>
#include <QStringList>
#include <QTest>

#include <chrono>
#include <string>
#include <utility>

namespace {

tarvosel::Form1* form = nullptr;
QStringList messages;
QList<std::pair<tarvosel::Control, QString>> exampleTexts; // each box's text at the start
bool failed = false; // a benchmark that cannot measure fails the run

using tarvosel::Control;
const QList<Control> kSizingBoxes = {Control::RfcBox, Control::CBox, Control::LBox};
const QList<Control> kMatchingCaptions = {Control::C1Result,  Control::C2Result, Control::ReqResult,
                                          Control::XeqResult, Control::RResult,  Control::XResult};

enum class Span { Handler, Click, Repaint };

void Fail(benchmark::State& state, const QString& why) {
    failed = true;
    state.SkipWithError(qPrintable(why));
}

// Counts the paint events of one control, to show that "Repaint" really repainted.
class PaintCounter : public QObject {
public:
    int paints = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            ++paints;
        }
        return QObject::eventFilter(watched, event);
    }
};

template <typename T> T* Widget(Control key) {
    return form->findChild<T*>(tarvosel::RowOf(key).name.toString());
}

QString OutputText(Control key) {
    if (const auto* box = Widget<QLineEdit>(key)) {
        return box->text();
    }
    if (const auto* label = Widget<QLabel>(key)) {
        return label->text();
    }
    return {};
}

void BM_Command(benchmark::State& state, Control commandKey, Control optionKey, Span span) {
    auto* command = Widget<QPushButton>(commandKey);
    auto* option = Widget<QRadioButton>(optionKey);
    if (!command || !option) {
        Fail(state, QStringLiteral("the window has no such command or option button"));
        return;
    }
    for (const auto& [box, text] : exampleTexts) {
        form->setBoxText(box, text);
    }
    QTest::mouseClick(option, Qt::LeftButton);
    QApplication::processEvents();

    const bool sizing = commandKey == Control::SizingButton;
    const QList<Control>& outputs = sizing ? kSizingBoxes : kMatchingCaptions;
    PaintCounter counter;
    QWidget* watched = Widget<QWidget>(outputs.front());
    if (watched) {
        watched->installEventFilter(&counter);
    }
    int paints = 0;
    messages.clear();

    for (auto _ : state) {
        for (const Control output : outputs) {
            if (sizing) {
                form->setBoxText(output, {});
            } else {
                form->setCaption(output, {});
            }
        }
        QApplication::processEvents();

        const int paintsBefore = counter.paints;
        const auto start = std::chrono::steady_clock::now();
        if (span == Span::Handler) {
            command->click();
        } else {
            QTest::mouseClick(command, Qt::LeftButton);
        }
        if (span == Span::Repaint) {
            QApplication::processEvents();
        }
        const auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        paints += counter.paints - paintsBefore;
    }

    if (watched) {
        watched->removeEventFilter(&counter);
    }
    for (const Control output : outputs) {
        if (OutputText(output).isEmpty()) {
            Fail(state,
                 tarvosel::RowOf(output).name.toString() + QStringLiteral(" was not written"));
            return;
        }
    }
    if (!messages.isEmpty()) {
        Fail(state, QStringLiteral("unexpected message: ") + messages.front());
        return;
    }
    // Repaints of the first written control within the timed span: 1 with Repaint, else 0.
    state.counters["paints"] = benchmark::Counter(paints, benchmark::Counter::kAvgIterations);
}

void Register(const char* label, Control command, Control option) {
    const std::pair<Span, const char*> spans[] = {
        {Span::Handler, "Handler"}, {Span::Click, "Click"}, {Span::Repaint, "Repaint"}};
    for (const auto& [span, spanName] : spans) {
        const std::string name = std::string(label) + "/" + spanName;
        benchmark::RegisterBenchmark(name.c_str(), BM_Command, command, option, span)
            ->UseManualTime()
            ->Unit(benchmark::kMicrosecond);
    }
}

} // namespace

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    tarvosel::Form1 window;
    form = &window;
    window.show();
    if (!QTest::qWaitForWindowExposed(&window)) {
        return 1;
    }
    for (const tarvosel::ControlRow& row : tarvosel::ControlTable()) {
        if (row.kind == tarvosel::Kind::TextBox) {
            exampleTexts.append({row.key, window.boxText(row.key)});
        }
    }
    // The example values give no message; should one come, it is recorded instead of blocking.
    const auto previous =
        tarvosel::SetMessagePresenter([](const QString& message) { messages.append(message); });

    Register("Sizing/Parallel", Control::SizingButton, Control::ParallelOption);
    Register("Sizing/Series", Control::SizingButton, Control::SeriesOption);
    Register("Matching/Parallel", Control::MatchingButton, Control::ParallelOption);
    Register("Matching/Series", Control::MatchingButton, Control::SeriesOption);

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    tarvosel::SetMessagePresenter(previous);
    return failed ? 1 : 0;
}
