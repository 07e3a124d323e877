// A monkey on the real window: thousands of random clicks at the controls' places, keystrokes,
// input-method commits and pastes of hostile text (huge, non-ASCII, full-width digits, control
// characters, overflowing and malformed numbers), model switches and the commands, with every
// message box closed the way a user would close it. Input goes through the window system
// interface, so hit-testing, focus, modality and shortcuts are the real ones.
//
//   monkey [--actions N] [--analysis-actions N] [--seed S|random] [--stall-seconds N]
//          [--verbose]
//
// After the main window's actions it opens "Analisi…" and works every control of the analysis
// window: its choices, the range boxes with hostile text, the pointer over every figure and
// clicks that set the marker, each figure's menu, the real parts' typical values and the choice
// between ideal and lossy parts, and the exports (the report and the chain's Touchstone file
// among them) into a temporary folder (new files, existing ones, unwritable places, a cancelled
// dialog), with new matches in the main window between and "Transistori da file…" opened, fed
// good, bad or no files, applied and closed.
//
// Run it on an X server (tests/with-xserver.sh starts one). It fails, naming the seed and the
// action to replay, when the window crashes, hangs, or a command leaves text a user must
// never see: "inf", "nan", or a result that is not in the result layout.

#include "../touchstone/devices.h"

#include "plot/figure.h"
#include "ui/analysis.h"
#include "ui/controls.h"
#include "ui/filedialogs.h"
#include "ui/form1.h"
#include "ui/transistordialog.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QList>
#include <QMenu>
#include <QMessageBox>
#include <QMetaObject>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <array>
#include <atomic>
#include <charconv>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// ---- Where we are, for the watchdog and the crash handler ---------------------------------

char whereText[1024] = "monkey: starting\n";
// Guards whereText between the main thread, which rewrites it for each action, and the watchdog,
// which prints it. OnCrash reads without taking it: a mutex may not be locked from a signal
// handler, and when the watchdog aborts, its own thread already holds this one and would wait for
// itself.
std::mutex whereMutex;
// Clock ticks at the last sign of life. Atomic because the main thread writes it and the watchdog
// thread reads it without a lock.
std::atomic<Clock::rep> lastProgress{0};

// Writes into a fixed buffer, so that OnCrash finds finished bytes and needs no allocation. A text
// over 1023 bytes is cut by snprintf, which still ends it with a NUL but then loses the newline.
void SetWhere(const QString& text) {
    std::lock_guard lock(whereMutex);
    std::snprintf(whereText, sizeof whereText, "%s\n", qPrintable(text));
}

// Called once an action and its checks are over, so the stall limit applies to a single action and
// not to the whole run. One action that legitimately takes longer than the limit would be reported
// as a hang.
void Progress() {
    lastProgress = Clock::now().time_since_epoch().count();
}

// Uses only write, strlen, signal and raise, because the fault may have struck inside malloc or
// stdio, where printf could deadlock or fault again. Putting back the default action and raising
// the signal once more lets the process die of the original signal, so the caller sees the true
// cause.
extern "C" void OnCrash(int signal) {
    const char head[] = "monkey: CRASHED during ";
    [[maybe_unused]] auto n = write(STDERR_FILENO, head, sizeof head - 1);
    n = write(STDERR_FILENO, whereText, std::strlen(whereText));
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

// The first stamp is needed because lastProgress starts at 0, the clock's epoch: without it the
// thread could take the whole age of the clock for a stall. The thread is detached and runs until
// the process ends. It looks four times a second, so a hang is told up to about 250 ms late.
// Start-up counts too, since the next stamp comes only after the first action.
void StartWatchdog(int stallSeconds) {
    Progress();
    std::thread([stallSeconds] {
        for (;;) {
            std::this_thread::sleep_for(std::chrono::milliseconds(250));
            const Clock::time_point last{Clock::duration{lastProgress.load()}};
            if (Clock::now() - last > std::chrono::seconds(stallSeconds)) {
                // Held until the process dies, so the text cannot change while it is printed. The
                // abort then goes through OnCrash, which main has installed for SIGABRT, so a hang
                // prints the HUNG line followed by a CRASHED line naming the same action.
                std::lock_guard lock(whereMutex);
                std::fprintf(stderr, "monkey: HUNG for %d s during %s", stallSeconds, whereText);
                std::fflush(stderr);
                std::abort();
            }
        }
    }).detach();
}

// ---- Hostile text ---------------------------------------------------------------------------

class TextMaker {
public:
    // Keeps a reference to the caller's generator, which must outlive this object. Texts and
    // choices draw from the one stream, so adding or removing a single draw changes everything
    // that follows for a given seed.
    explicit TextMaker(std::mt19937_64& rng)
        : rng_(rng) {}

    // Uniform over 0 to n-1. n must be at least 1, since the distribution is undefined for an
    // upper bound below its lower one; callers that pass a size which may be zero wrap it in
    // std::max(1, ...). The standard leaves the distribution's algorithm open, so a seed replays
    // only with the same standard library.
    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }
    // chance(30) is true for the draws 0 to 29, so 0 means never and 100 means always.
    bool chance(int percent) { return pick(100) < percent; }

    // Text of a size one types.
    QString shortText() {
        // Out of ten draws, four give a well-formed number, two a listed special text, and one
        // each junk from the allowed characters, foreign characters, a number broken by one
        // foreign character, and a plain example value. The weights favour texts that get past the
        // field check.
        switch (pick(10)) {
        case 0:
        case 1:
        case 2:
        case 3:
            return number();
        case 4:
        case 5:
            return special();
        case 6:
            return junk(1 + pick(30));
        case 7:
            return unicode(1 + pick(12));
        case 8:
            // Good characters at both ends with a single foreign one between them: a check that
            // looked at only the first or the last character would let it through.
            return number() + unicode(1) + number();
        default:
            return exampleValue();
        }
    }

    // Anything, up to huge.
    QString any() {
        // One draw in eight gives long digits and one in eight a huge text; the other six are of a
        // size one types.
        switch (pick(8)) {
        case 0:
            return longDigits();
        case 1:
            return huge();
        default:
            return shortText();
        }
    }

    // A well-formed number from the allowed characters, with an exponent anywhere from tiny
    // to overflowing: these pass the field check and reach the calculations.
    QString number() {
        // Built left to right as sign, whole digits, point with decimals, exponent. For instance a
        // minus, two whole digits, one decimal and a small exponent give "-47.3e-12".
        std::string text;
        if (chance(30)) {
            text += chance(80) ? '-' : '+';
        }
        // A bare zero, perhaps signed, in 8 of 100 numbers: "0", "-0" or "+0". The digits below
        // would seldom make an exact zero, and zeros are what divisions trip over.
        if (chance(8)) {
            text += '0';
            return QString::fromStdString(text);
        }
        const int whole = pick(6);
        for (int i = 0; i < whole; ++i) {
            text += static_cast<char>('0' + pick(10));
        }
        // With no whole digits the point is forced, and at least one decimal follows it, so the
        // text holds a digit before any exponent: whole = 0 gives ".5", never "" or "e7".
        if (whole == 0 || chance(50)) {
            text += '.';
            const int decimals = 1 + pick(8);
            for (int i = 0; i < decimals; ++i) {
                text += static_cast<char>('0' + pick(10));
            }
        }
        if (chance(35)) {
            text += chance(50) ? 'e' : 'E';
            if (chance(70)) {
                text += chance(50) ? '-' : '+';
            }
            // One exponent in five lies in 300 to 999, the others in 0 to 39. As the largest
            // double is near 1.8e308, most of the large ones overflow, or underflow to zero after
            // a minus, while "1e300" still fits.
            const int exponent = chance(20) ? 300 + pick(700) : pick(40);
            text += std::to_string(exponent);
        }
        return QString::fromStdString(text);
    }

    // Mixes texts made of allowed characters that are not whole numbers ("1e+", "1.2.3"), texts
    // with a forbidden character ("nan", "1,5", "0x10") and numbers at the limits of double.
    // 1.7976931348623157e308 is the largest double and ...159e308 rounds to infinity; 4.9e-324
    // rounds to the smallest positive double and 2.4e-324 to zero; 9007199254740993 is 2^53 + 1,
    // which no double holds. The array's size must match the list: a larger one would leave null
    // pointers at its end.
    QString special() {
        static const std::array<const char*, 72> specials = {"1e999",
                                                             "-1e999",
                                                             "1E999",
                                                             "1e-999",
                                                             "-0",
                                                             "-0.0",
                                                             "0",
                                                             "0.0",
                                                             "0e0",
                                                             "00000",
                                                             "-0e-0",
                                                             "nan",
                                                             "NaN",
                                                             "-nan",
                                                             "inf",
                                                             "-inf",
                                                             "INF",
                                                             "Infinity",
                                                             ".",
                                                             "+-",
                                                             "-+",
                                                             "+",
                                                             "-",
                                                             "e",
                                                             "E",
                                                             "1e",
                                                             "1e+",
                                                             "1e-",
                                                             ".e1",
                                                             "e5",
                                                             "..",
                                                             "1..2",
                                                             "1.2.3",
                                                             "--1",
                                                             "++1",
                                                             "1e1e1",
                                                             "1-",
                                                             "1+1",
                                                             "0x10",
                                                             "1,5",
                                                             "1 000",
                                                             " 1",
                                                             "1 ",
                                                             "\t1",
                                                             "1\n2",
                                                             "1.7976931348623157e308",
                                                             "1.7976931348623159e308",
                                                             "2.2250738585072014e-308",
                                                             "4.9e-324",
                                                             "2.4e-324",
                                                             "9007199254740993",
                                                             "123456789012345678901234567890",
                                                             "1e308",
                                                             "-1e308",
                                                             "1e-308",
                                                             "1e400",
                                                             "1E+",
                                                             "+.5",
                                                             "-.5e-5",
                                                             "5.",
                                                             "0.0001",
                                                             "20.3",
                                                             "470",
                                                             "1e-15",
                                                             "1e15",
                                                             "-1e-320",
                                                             "5x",
                                                             "1e+-5",
                                                             "1.e5",
                                                             "e-",
                                                             "1E-0",
                                                             "-."};
        return QString::fromUtf8(specials[static_cast<std::size_t>(pick(specials.size()))]);
    }

    // Unlike special(), gives only texts built from the allowed characters that read as numbers,
    // so they reach the calculations. The middle values aim at squares and products: 1e154 squared
    // is 1e308 and still finite, 1e160 squared overflows, and 1e-160 squared falls below the
    // smallest normal double.
    QString edge() {
        static const std::array<const char*, 24> edges = {"0",
                                                          "-0",
                                                          "0.0",
                                                          "0e5",
                                                          "00",
                                                          "1e999",
                                                          "-1e999",
                                                          "1e400",
                                                          "1e-999",
                                                          "-1e-400",
                                                          "1e308",
                                                          "-1e308",
                                                          "1e-308",
                                                          "4.9e-324",
                                                          "1.7976931348623157e308",
                                                          "2.2250738585072014e-308",
                                                          "1e154",
                                                          "1e-154",
                                                          "1e160",
                                                          "1e-160",
                                                          "1",
                                                          "-1",
                                                          "1e-15",
                                                          "1e15"};
        // Long digits are legal numbers too, but with thousands of characters instead of about
        // twenty.
        if (chance(15)) {
            return longDigits();
        }
        return QString::fromLatin1(edges[static_cast<std::size_t>(pick(edges.size()))]);
    }

    // Every character is allowed, so the text passes a check by characters, yet it is rarely a
    // number: "-.e4+" for instance. The minus 1 keeps the array's terminating NUL out of the draw,
    // leaving 15 characters.
    QString junk(int length) {
        static const char allowed[] = "0123456789.eE-+";
        std::string text;
        for (int i = 0; i < length; ++i) {
            text += allowed[pick(sizeof allowed - 1)];
        }
        return QString::fromStdString(text);
    }

    // The length counts code points, not QString units: those above 0xFFFF take two units each, so
    // the result may be up to twice as long. None of the points is a character the field check
    // allows, though several are digits, points or signs of other scripts that a lax conversion
    // might accept.
    QString unicode(int length) {
        static const std::array<char32_t, 62> points = {
            0xFF10, 0xFF11, 0xFF15, 0xFF19, 0xFF0E, 0xFF45, 0xFF0B,  0xFF0D,  0x2212,
            0x0660, 0x0665, 0x06F5, 0x0966, 0x00B2, 0x00B9, 0x2075,  0x00BD,  0x2153,
            0x00B7, 0x00A0, 0x2009, 0x200B, 0x200D, 0x200E, 0x202E,  0xFEFF,  0x0301,
            0x03A9, 0x2126, 0x00E8, 0x00F9, 0x4E00, 0x96F6, 0x1F600, 0x1D7CE, 0x1D7D7,
            0xD800, 0xDFFF, 0xFFFD, 0xFFFF, 0x0000, 0x0001, 0x0007,  0x0008,  0x0009,
            0x000A, 0x000D, 0x001B, 0x001F, 0x007F, 0x0085, 0x2028,  0x2029,  0x0435,
            0x0415, 0x212E, 0x2024, 0x066B, 0x066C, 0xFE52, 0x00C9,  0x10FFFF};
        QString text;
        for (int i = 0; i < length; ++i) {
            const char32_t point = points[static_cast<std::size_t>(pick(points.size()))];
            // Half a surrogate pair is not a character, so it is appended as a raw unit instead of
            // going through the UCS-4 conversion. Two halves drawn in the right order still join:
            // 0xD800 followed by 0xDFFF makes the one character U+103FF.
            if (point >= 0xD800 && point <= 0xDFFF) {
                text += QChar(static_cast<char16_t>(point)); // a lone surrogate
            } else {
                text += QString::fromUcs4(&point, 1);
            }
        }
        return text;
    }

    // Starts from n copies of one digit, 300 to 6299 of them, and overwrites some at steps of 1 to
    // 7, so that runs of equal digits remain. All five shapes use allowed characters only.
    QString longDigits() {
        const int n = 300 + pick(6000);
        QString digits(n, QChar(u'0' + pick(10)));
        for (int i = 0; i < n; i += 1 + pick(7)) {
            digits[i] = QChar(u'0' + pick(10));
        }
        // The shapes test different limits. "0.", n zeros and a 1 is 10^-(n+1), which reads as
        // zero from n = 323 on; n nines overflow from n = 309 on. The second and third shapes put
        // up to 30 or 40 digits into the exponent, more than an integer type can hold.
        switch (pick(5)) {
        case 0:
            return QStringLiteral("0.") + QString(n, u'0') + u'1';
        case 1:
            return digits + u'e' + digits.left(1 + pick(30));
        case 2:
            return QStringLiteral("1e-") + digits.left(1 + pick(40));
        case 3:
            return QString(n, u'9');
        default:
            return digits;
        }
    }

    // 100 kB and more.
    QString huge() {
        // Between 100,000 and 179,999 units. The loop stops after the chunk that passes the
        // target, so the text ends slightly over it, and the extra reserve takes that chunk
        // without a new allocation.
        const qsizetype target = 100'000 + pick(80'000);
        QString text;
        text.reserve(target + 10'000);
        const int kind = pick(5);
        // One character repeated: either a digit, so that the whole text passes the field check,
        // or a letter, so that all of it fails.
        if (kind == 0) {
            return QString(target, QChar(pick(2) ? u'1' : u'\x00e8'));
        }
        // Ends because every generator used here gives at least one character a call; one that
        // could return an empty text for good would loop until the watchdog aborts.
        while (text.size() < target) {
            switch (kind) {
            case 1:
                text += number();
                break;
            case 2:
                text += junk(64);
                break;
            case 3:
                text += unicode(32);
                break;
            default:
                text += shortText();
                break;
            }
        }
        return text;
    }

    // Everyday values, so that some boxes hold input the commands accept and not just input they
    // reject.
    QString exampleValue() {
        static const std::array<const char*, 13> examples = {"20.3", "12.9", "1",   "12.7", "-6.87",
                                                             "6",    "470",  "50",  "30",   "9.4",
                                                             "1.6",  "5.2",  "-5.2"};
        return QString::fromLatin1(examples[static_cast<std::size_t>(pick(examples.size()))]);
    }

private:
    std::mt19937_64& rng_;
};

// ---- The window as the monkey sees it ------------------------------------------------------

const QRegularExpression kResultLayout(QStringLiteral("^-?[0-9]{2}\\.[0-9]{2}E[+-][0-9]{2,3}$"));
// The word boundary stands only in front, so "inf", "-inf" and "Infinity" match while the "nan"
// inside "finanza" does not. An ordinary word that begins with these letters, such as "inferiore",
// would match as well, so a text the window shows cannot use one without failing the run.
const QRegularExpression kInfOrNan(QStringLiteral("\\b(inf|nan)"),
                                   QRegularExpression::CaseInsensitiveOption);
// Compared with the whole message, so it must equal the window's text to the letter. If the
// wording there changes, the rule in check() that this message goes with empty results silently
// stops applying.
const QString kNoMatch =
    QStringLiteral("Con questi valori non è possibile l'adattamento coniugato");
// Also compared whole: check() counts this message as a rejected box, after which neither boxes
// nor results may have changed.
const QString kRfcZero = QStringLiteral("RFC non può essere 0!");

// The state that the rules compare before and after an action. Its lists run parallel to boxes_,
// results_ and captions_, so an index means the same widget in all of them.
struct Snapshot {
    QStringList boxes;    // Text1..Text15 that exist, in name order
    QStringList results;  // Label31..Label36
    QStringList captions; // every other label
    bool option1 = false, option2 = false;
};

// Keeps reports readable: up to 60 characters stay whole, and a longer text shows its first 40 and
// its size, so 6000 digits become 40 digits and "…(6000 chars)".
QString Shorten(const QString& text) {
    if (text.size() <= 60) {
        return text;
    }
    return text.left(40) + QStringLiteral("…(%1 chars)").arg(text.size());
}

// An action that opens a message box does not return until the box is closed, because the box runs
// its own event loop. The closer_ timer fires inside that loop and calls closeModal, which records
// what it saw in messages_ and failure_; the checks read both once the action is back. run() comes
// first, as it sets window_ and starts the timer, then runAnalysis() and last exitByEsci(), which
// ends the program.
class Monkey : public QObject {
public:
    Monkey(tarvosel::Form1& form, std::uint64_t seed)
        : form_(form)
        , seed_(seed)
        , rng_(seed)
        , closerRng_(seed ^ 0x9e3779b97f4a7c15ull)
        , text_(rng_) {
        const QRegularExpression controlName(
            QStringLiteral("^(Text|Label|Command|Option|Shape|Image)[0-9]+$"));
        // The search goes through the whole tree of children but keeps only names made of a known
        // word and a number. Other buttons of the window are therefore reached by random points,
        // or by their own names in the analysis phase.
        for (QWidget* widget : form.findChildren<QWidget*>()) {
            if (controlName.match(widget->objectName()).hasMatch()) {
                controls_.append(widget);
            }
        }
        // Sorts by text, so Text10 comes before Text2. The order itself does not matter, only that
        // it is the same in each run: a seed picks controls by index.
        auto byName = [](const QWidget* a, const QWidget* b) {
            return a->objectName() < b->objectName();
        };
        std::sort(controls_.begin(), controls_.end(), byName);
        for (QWidget* widget : controls_) {
            if (auto* box = qobject_cast<QLineEdit*>(widget)) {
                boxes_.append(box);
            }
        }
        // A label that is not found goes in as a null pointer, which keeps the six places and lets
        // missingControls() report it. Nothing may call take() before that test has passed.
        for (int i = 31; i <= 36; ++i) {
            results_.append(form.findChild<QLabel*>(QStringLiteral("Label%1").arg(i)));
        }
        // What is left after the six results are fixed captions, whose text check() expects never
        // to change.
        for (QWidget* widget : controls_) {
            auto* label = qobject_cast<QLabel*>(widget);
            if (label && !results_.contains(label)) {
                captions_.append(label);
            }
        }
        for (int i = 1; i <= 4; ++i) {
            commands_[i] = form.findChild<QPushButton*>(QStringLiteral("Command%1").arg(i));
        }
        option1_ = form.findChild<QRadioButton*>(QStringLiteral("Option1"));
        option2_ = form.findChild<QRadioButton*>(QStringLiteral("Option2"));
        for (int i = 1; i <= 4; ++i) {
            if (commands_[i]) {
                // Counts the clicked signal, so a command counts whether the mouse, Space or
                // another key pressed it. check() picks its rules by these counts and not by what
                // the action meant to do.
                connect(commands_[i], &QAbstractButton::clicked, this, [this, i] { ++ran_[i]; });
            }
        }
        // A short interval keeps thousands of message boxes from dominating the run. The timer
        // starts in run(), not here.
        closer_.setInterval(2);
        connect(&closer_, &QTimer::timeout, this, &Monkey::closeModal);
    }

    // Names what the window lacks for the monkey to work at all.
    QString missingControls() const {
        // Must come back empty before run(): the code after it uses these pointers without testing
        // them again.
        QStringList missing;
        for (int i = 1; i <= 4; ++i) {
            if (!commands_[i]) {
                missing << QStringLiteral("Command%1").arg(i);
            }
        }
        if (!option1_ || !option2_) {
            missing << QStringLiteral("Option1/Option2");
        }
        if (boxes_.size() != 12) {
            missing << QStringLiteral("12 text boxes (found %1)").arg(boxes_.size());
        }
        if (results_.contains(nullptr)) {
            missing << QStringLiteral("Label31..Label36");
        }
        return missing.join(u", ");
    }

    bool run(int actions, bool verbose) {
        verbose_ = verbose;
        // The native window exists only once the form has been shown, so this is read here and not
        // in the constructor. Mouse and key events sent to it take Qt's route for real input, and
        // the widget under the point is found by Qt itself.
        window_ = form_.windowHandle();
        // Taken before the first action. It serves as the reference for the captions and as the
        // source of the example values that step() types back.
        initial_ = take();
        closer_.start();
        const auto start = Clock::now();
        // index_ is a member because where() puts it into every report. It counts from 0, so
        // replaying action #41 takes --actions 42.
        for (index_ = 0; index_ < actions; ++index_) {
            const auto actionStart = Clock::now();
            if (!step()) {
                return false;
            }
            const auto took = Clock::now() - actionStart;
            if (took > slowest_) {
                slowest_ = took;
                slowestAction_ = action_;
            }
            Progress();
            if ((index_ + 1) % 1000 == 0) {
                std::printf("monkey: %d actions in %.1f s\n", index_ + 1,
                            Seconds(Clock::now() - start));
                std::fflush(stdout);
            }
        }
        std::printf("monkey: %d actions in %.1f s: %d sizing, %d matching (%d with results), %d "
                    "clear; %d message boxes closed; %d pastes (%d of 100 kB+); longest box text "
                    "%lld chars; slowest action %.0f ms (%s)\n",
                    actions, Seconds(Clock::now() - start), ran_[1], ran_[2], matched_, ran_[3],
                    closed_, pastes_, hugePastes_, static_cast<long long>(longestText_),
                    Seconds(slowest_) * 1000, qPrintable(slowestAction_));
        return true;
    }

    // "Esci" ends the program: a click on it must make the event loop return.
    bool exitByEsci() {
        // After both phases: a fault here (or a leak report at exit) replays only whole.
        SetWhere(QStringLiteral("the click on Esci after all actions of seed %1 (replay: monkey "
                                "--seed %1 --actions %2 --analysis-actions %3)")
                     .arg(seed_)
                     .arg(mainActions_)
                     .arg(index_));
        exitAllowed_ = true;
        const QPoint at = Centre(commands_[4]);
        // Queued with a zero timer so that the click lands inside exec(): a quit requested before
        // the loop runs has no effect, and exec() would then wait for ever. It goes straight to
        // the window because click() refuses every point on this button.
        QTimer::singleShot(0, this,
                           [this, at] { QTest::mouseClick(window_, Qt::LeftButton, {}, at); });
        const int code = QApplication::exec();
        // The count covers the whole run, so exactly 1 also shows that no earlier action pressed
        // the button.
        if (code != 0 || ran_[4] != 1) {
            std::fprintf(stderr, "monkey: Esci gave exit code %d after %d clicks\n", code, ran_[4]);
            return false;
        }
        return true;
    }

    // The analysis window, opened from the main window's "Analisi…", every control of it.
    bool runAnalysis(int actions) {
        // After run() index_ equals the number of main actions. It is kept because the loop below
        // counts with index_ again, and the replay command needs both numbers: the analysis phase
        // starts from the state the first phase left.
        mainActions_ = index_;
        analysisPhase_ = true;
        // Deleted with all its files when this function returns, so folder_ must not be used after
        // that.
        QTemporaryDir folder;
        if (!folder.isValid()) {
            std::fprintf(stderr, "monkey: no temporary folder for the exports\n");
            return false;
        }
        folder_ = folder.path();
        if (!writeTransistorFiles()) {
            std::fprintf(stderr, "monkey: no transistor files in the temporary folder\n");
            return false;
        }
        // Exports ask this function for a path instead of opening a file dialog, and get whatever
        // chosenPath_ holds at that moment. Each export action must therefore set chosenPath_
        // before it clicks.
        tarvosel::PathChooser mainChooser =
            tarvosel::SetSavePathChooser([this](QWidget*, const QString&, const QString&,
                                                const QString&) { return chosenPath_; });
        tarvosel::PathChooser mainOpenChooser =
            tarvosel::SetOpenPathChooser([this](QWidget*, const QString&, const QString&,
                                                const QString&) { return chosenOpen_; });
        const auto start = Clock::now();
        int exports = 0, hovers = 0, marks = 0, ranges = 0, choices = 0, matches = 0, read = 0;
        int transistors = 0, parts = 0;
        const int closedBefore = closed_;
        for (index_ = 0; index_ < actions; ++index_) {
            messages_.clear();
            // True on the first pass and again after an Escape action has closed the window. A
            // match is made first, so that the window opens with something to show.
            if (!analysis() || !analysis()->isVisible()) {
                announce(QStringLiteral("example values, match, then Analisi…"));
                exampleMatch();
                click(
                    inside(form_.findChild<QPushButton*>(tarvosel::AnalysisButtonName.toString())));
            }
            tarvosel::AnalysisWindow* window = analysis();
            if (!window || !window->isVisible()) {
                // fail() wants a state before and one after. The current state given twice makes
                // it print no changed boxes, just the results and messages.
                return fail(QStringLiteral("Analisi… did not open the analysis window"), take(),
                            take());
            }
            // Out of 100: 15 keys on a choice, 25 range texts, 20 pointer moves, 9 marker clicks,
            // 3 visits to the transistors, 3 to the real parts, 3 figure menus, 10 exports, 9 new
            // matches and 3 Escapes. The branches are tried in order, each with an upper limit, so
            // widening one takes its share from the next.
            const int roll = text_.pick(100);
            if (roll < 15) {
                auto* combo = randomOf(window->findChildren<QComboBox*>());
                const std::array keys{Qt::Key_Down, Qt::Key_Up, Qt::Key_Home, Qt::Key_End};
                const Qt::Key key = keys[std::size_t(text_.pick(int(keys.size())))];
                announce(QStringLiteral("key %1 on the choice \"%2\"")
                             .arg(int(key))
                             .arg(combo->accessibleName()));
                bringIntoView(combo);
                QTest::keyClick(combo, key);
                ++choices;
            } else if (roll < 40) {
                auto boxes = window->findChildren<QLineEdit*>();
                QLineEdit* box = randomOf(boxes);
                // Cut to 64 characters, because one edge text in seven or so runs to hundreds or
                // thousands of digits, and typing goes a key at a time.
                const QString typed = text_.chance(30) ? text_.edge().left(64) : text_.shortText();
                announce(
                    QStringLiteral("range box %1: \"%2\"").arg(box->objectName(), Shorten(typed)));
                bringIntoView(box);
                box->setFocus();
                box->selectAll();
                // Typed where the keyboard has the keys, pasted where it has not.
                const QString text = typed.left(64);
                if (std::all_of(text.begin(), text.end(), [](QChar c) {
                        return c.unicode() >= 0x20 && c.unicode() < 0x7f;
                    })) {
                    QTest::keyClicks(box, text);
                } else {
                    QGuiApplication::clipboard()->setText(text);
                    QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
                }
                // The two ways to confirm a range, Return in the box and the button, each get
                // about half of the tries.
                if (text_.chance(50)) {
                    QTest::keyClick(box, Qt::Key_Return);
                } else {
                    auto* apply = window->findChild<QPushButton*>(QStringLiteral("applyRanges"));
                    bringIntoView(apply);
                    QTest::mouseClick(apply, Qt::LeftButton);
                }
                ++ranges;
            } else if (roll < 69) {
                QWidget* figure = randomOf(figures(*window));
                bringIntoView(figure);
                // From 1 to the last pixel: a figure 200 wide gives x from 1 to 199. Starting at 1
                // avoids the point (0, 0), which QTest replaces with the widget's centre, and the
                // max keeps pick() legal for a figure that has no size yet.
                const QPoint at(1 + text_.pick(std::max(1, figure->width() - 1)),
                                1 + text_.pick(std::max(1, figure->height() - 1)));
                const bool press = roll >= 60;
                announce(
                    QStringLiteral("%1 %2 at %3,%4")
                        .arg(press ? QStringLiteral("click on") : QStringLiteral("pointer over"),
                             figure->objectName())
                        .arg(at.x())
                        .arg(at.y()));
                const QString before = readouts(*window);
                QTest::mouseMove(figure, at);
                if (press) {
                    QTest::mouseClick(figure, Qt::LeftButton, {}, at);
                    ++marks;
                } else {
                    ++hovers;
                }
                // Only a figure for the summary: a pointer over an empty part of a plot need not
                // change the text, so an unchanged readout is no failure. The bool adds 0 or 1.
                read += readouts(*window) != before;
            } else if (roll < 72) {
                if (!workTransistors()) {
                    return false;
                }
                ++transistors;
            } else if (roll < 75) {
                workParts(*window);
                ++parts;
            } else if (roll < 78) {
                // Its menu: save as PNG or SVG into the folder, copy, or nothing.
                QWidget* figure = randomOf(figures(*window));
                bringIntoView(figure);
                // Set before the menu opens, since an entry that saves asks for the path while the
                // event below is still being handled.
                chosenPath_ = exportPath(QStringLiteral("picture"));
                announce(QStringLiteral("menu of %1, saving to \"%2\"")
                             .arg(figure->objectName(), chosenPath_));
                const QPoint at(figure->width() / 2, figure->height() / 2);
                QContextMenuEvent event(QContextMenuEvent::Mouse, at, figure->mapToGlobal(at));
                QApplication::sendEvent(figure, &event);
                // The user may have picked a picture, a copy or nothing, so the content is not
                // searched for text; a file that exists must merely not be empty.
                if (!checkExport(false)) {
                    return false;
                }
            } else if (roll < 88) {
                // The netlist, the CSV and the chain's Touchstone file are texts, the report a
                // PDF; the chain's export is there only while both transistors are from files.
                static const std::array<std::pair<const char*, bool>, 4> buttons{
                    {{"exportNetlist", true},
                     {"exportCsv", true},
                     {"exportReport", false},
                     {"exportTouchstone", true}}};
                const auto shown = [window](const char* name) {
                    auto* button = window->findChild<QPushButton*>(QLatin1StringView(name));
                    return button && button->isVisible();
                };
                // Counts on the conditional button being the last of the array: when it is hidden,
                // the draw runs over the first three and cannot reach it. A new button must go
                // before it.
                const int offered =
                    shown(buttons.back().first) ? int(buttons.size()) : int(buttons.size()) - 1;
                const auto& [name, text] = buttons[std::size_t(text_.pick(offered))];
                chosenPath_ = exportPath(text ? QStringLiteral("txt") : QStringLiteral("pdf"));
                announce(QStringLiteral("%1 to \"%2\"").arg(QLatin1StringView(name), chosenPath_));
                auto* button = window->findChild<QPushButton*>(QLatin1StringView(name));
                bringIntoView(button);
                QTest::mouseClick(button, Qt::LeftButton);
                ++exports;
                if (!checkExport(text)) {
                    return false;
                }
            } else if (roll < 97) {
                // A new match while the window is open: among them a second root alone.
                static const std::array<std::pair<const char*, const char*>, 5> inputs{
                    {{"1.6", "5.2"}, {"5", "14"}, {"10", "10"}, {"0.05", "5.2"}, {"1.6", "20"}}};
                const auto& [rin, xin] = inputs[std::size_t(text_.pick(int(inputs.size())))];
                announce(QStringLiteral("match with Rin %1, Xin %2").arg(rin, xin));
                exampleMatch(rin, xin);
                ++matches;
            } else {
                announce(QStringLiteral("Escape in the analysis window"));
                QTest::keyClick(window, Qt::Key_Escape);
            }
            // A list of choices or a context menu that is still open would catch the next action's
            // input.
            if (QWidget* popup = QApplication::activePopupWidget()) {
                QTest::keyClick(popup, Qt::Key_Escape);
            }
            // Delivers what the action left queued, so that the checks read the texts as they
            // finally stand.
            QApplication::processEvents();
            // closeModal runs inside a nested event loop and cannot stop the action, so its
            // complaint is picked up here.
            if (failure_.size()) {
                return fail(failure_, take(), take());
            }
            if (!checkAnalysisTexts()) {
                return false;
            }
            Progress();
        }
        // Counts all files in the folder, including the two transistor files written at the start,
        // so it is no count of successful exports.
        const int written = int(QDir(folder_).entryList(QDir::Files).size());
        std::printf("monkey: %d analysis actions in %.1f s: %d choices, %d range checks, %d "
                    "hovers and %d marker clicks (%d changed a readout), %d exports (%d files "
                    "there), %d new matches, %d entries of a figure's menu, %d visits to the "
                    "transistors (%d files read), %d to the real parts; %d message boxes "
                    "closed\n",
                    actions, Seconds(Clock::now() - start), choices, ranges, hovers, marks, read,
                    exports, written, matches, figureMenus_, transistors, filesRead_, parts,
                    closed_ - closedBefore);
        // The replaced choosers capture this object, so they must not stay in place once it is
        // gone. A failing return skips this, but main then leaves the process without running
        // anything more.
        tarvosel::SetSavePathChooser(std::move(mainChooser));
        tarvosel::SetOpenPathChooser(std::move(mainOpenChooser));
        analysisPhase_ = false;
        return true;
    }

private:
    // Looked up anew on each call instead of being remembered, so a window that was closed and
    // deleted leaves no stale pointer. Gives null when there is none.
    tarvosel::AnalysisWindow* analysis() const {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (auto* window = qobject_cast<tarvosel::AnalysisWindow*>(top)) {
                return window;
            }
        }
        return nullptr;
    }

    // Draws among the visible widgets only. If none is visible it takes the first of the list
    // without using up a random number, and for an empty list it gives null, which the callers do
    // not test: they rely on the window having at least one widget of the kind.
    template <typename T> T* randomOf(const QList<T*>& widgets) {
        QList<T*> shown;
        for (T* widget : widgets) {
            if (widget->isVisible()) {
                shown.append(widget);
            }
        }
        return shown.isEmpty() ? widgets.value(0) : shown[text_.pick(int(shown.size()))];
    }

    // The fixed order of names keeps a seed on the same figure. A name the window does not have is
    // left out, so the draw then runs over fewer.
    static QList<QWidget*> figures(const QWidget& window) {
        QList<QWidget*> found;
        for (const char* name :
             {"returnLossPlot", "mismatchLossPlot", "smithChart", "trimmerMap"}) {
            if (auto* figure = window.findChild<QWidget*>(QLatin1StringView(name))) {
                found.append(figure);
            }
        }
        return found;
    }

    // Scrolled to, as a user scrolls before reaching for a control below the fold.
    void bringIntoView(QWidget* widget) {
        // Needs an open analysis window, since it uses the result of analysis() directly.
        if (auto* scroll = analysis()->findChild<QScrollArea*>()) {
            scroll->ensureWidgetVisible(widget);
        }
    }

    // The main window back on the example values (with Q2's input as given), then a match.
    void exampleMatch(const char* rin = "1.6", const char* xin = "5.2") {
        if (!option1_->isChecked()) {
            click(inside(option1_));
        }
        for (const tarvosel::ControlRow& row : tarvosel::ControlTable()) {
            if (row.kind == tarvosel::Kind::TextBox) {
                if (auto* box = form_.findChild<QLineEdit*>(row.name.toString())) {
                    box->setText(row.text.toString());
                }
            }
        }
        // Written after the table's values, because the loop above fills these two boxes as well
        // and would put the example's input back.
        form_.findChild<QLineEdit*>(QStringLiteral("Text14"))->setText(QLatin1StringView(rin));
        form_.findChild<QLineEdit*>(QStringLiteral("Text15"))->setText(QLatin1StringView(xin));
        QTest::mouseClick(commands_[2], Qt::LeftButton);
    }

    // A new name, an existing file, a folder, a place that cannot be written, or a cancel; texts
    // and pictures each with names of their own.
    QString exportPath(const QString& suffix) {
        const QDir dir(folder_);
        // Of six draws, one is a cancel (an empty path), one an existing file, one the folder
        // itself, one a file in a folder that does not exist, and two a fresh name. index_ makes
        // the fresh names differ from action to action.
        switch (text_.pick(6)) {
        case 0:
            return {};
        case 1: {
            const QString path = dir.filePath(QStringLiteral("old.") + suffix);
            QFile old(path);
            // Rewritten each time, so that there is something to replace. The text is not empty
            // and holds neither "inf" nor "nan", so checkExport() accepts the file unchanged when
            // the question whether to replace it is answered with No.
            if (old.open(QIODevice::WriteOnly)) {
                old.write("what was there before\n");
            }
            return path;
        }
        case 2:
            return folder_;
        case 3:
            return dir.filePath(QStringLiteral("missing/out.") + suffix);
        default:
            return dir.filePath(QStringLiteral("out-%1.").arg(index_) + suffix);
        }
    }

    // A stable two-port over 100–500 MHz, around the example's 470 MHz, and a file that does
    // not read.
    bool writeTransistorFiles() {
        // Generated from the shared test device, so the good file follows the same conventions as
        // the other tests. In the bad one the data row has four numbers, where a two-port row
        // takes nine.
        const std::string good = tarvosel::testing::TwoPortFile(
            tarvosel::testing::StableDevice, {1e6, 'S', "RI", 50}, "# MHz S RI R 50");
        const std::array<std::pair<QString, QByteArray>, 2> files{
            {{QStringLiteral("q.s2p"), QByteArray::fromStdString(good)},
             {QStringLiteral("bad.s2p"), QByteArrayLiteral("# MHz\n100 1 2 3\n")}}};
        for (const auto& [name, bytes] : files) {
            QFile file(QDir(folder_).filePath(name));
            // write() gives the number of bytes taken, so a full disk shows as a short count here
            // and not later as a puzzling read failure.
            if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
                return false;
            }
        }
        return true;
    }

    // "Transistori da file…": each side given the good file, the bad one or nothing, maybe
    // "Applica" and a match with what it wrote, then "Chiudi". Its reports never show inf or nan.
    bool workTransistors() {
        announce(QStringLiteral("Transistori da file…"));
        click(inside(form_.findChild<QPushButton*>(tarvosel::TransistorButtonName.toString())));
        tarvosel::TransistorDialog* dialog = form_.transistors().dialog();
        if (!dialog || !dialog->isVisible()) {
            return fail(QStringLiteral("Transistori da file… did not open its window"), take(),
                        take());
        }
        for (const char* pick : {"pickQ1", "pickQ2"}) {
            // 0 is the good file, 1 the bad one, 2 a cancelled dialog, with equal odds and drawn
            // for each side apart. The path goes into chosenOpen_ before the click, because the
            // replaced chooser returns it during the click.
            const int which = text_.pick(3);
            chosenOpen_ = which == 2
                              ? QString()
                              : QDir(folder_).filePath(which == 0 ? QStringLiteral("q.s2p")
                                                                  : QStringLiteral("bad.s2p"));
            announce(QStringLiteral("%1 with \"%2\"")
                         .arg(QLatin1StringView(pick), QFileInfo(chosenOpen_).fileName()));
            QTest::mouseClick(dialog->findChild<QPushButton*>(QLatin1StringView(pick)),
                              Qt::LeftButton);
            // Counts the good files handed over; whether the dialog took them is not looked at
            // here.
            filesRead_ += which == 0;
        }
        // Pressed whatever the two files were, so applying with one side or both missing is tried
        // too.
        if (text_.chance(60)) {
            announce(QStringLiteral("Applica in Transistori da file"));
            QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("apply")),
                              Qt::LeftButton);
            if (text_.chance(50)) {
                announce(QStringLiteral("match with the transistors' values"));
                QTest::mouseClick(commands_[2], Qt::LeftButton);
            }
        }
        for (const char* name : {"reportQ1", "reportQ2"}) {
            const auto* report = dialog->findChild<QLabel*>(QLatin1StringView(name));
            if (report && kInfOrNan.match(report->text()).hasMatch()) {
                return fail(QStringLiteral("the transistors' window shows \"%1\"")
                                .arg(Shorten(report->text())),
                            take(), take());
            }
        }
        announce(QStringLiteral("Chiudi in Transistori da file"));
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("close")), Qt::LeftButton);
        // A window left open would stand over the main window for the actions that follow, so it
        // is reported at once.
        if (dialog->isVisible()) {
            return fail(QStringLiteral("Chiudi left the transistors' window open"), take(), take());
        }
        return true;
    }

    // The real parts: "Valori tipici", maybe applied, and the figures on ideal or lossy parts.
    void workParts(QWidget& window) {
        // Both controls may be missing or hidden, and then that part is skipped without a failure.
        auto* typical = window.findChild<QPushButton*>(QStringLiteral("typicalQ"));
        auto* model = window.findChild<QComboBox*>(QStringLiteral("figuresModel"));
        if (typical && typical->isVisible()) {
            announce(QStringLiteral("Valori tipici"));
            bringIntoView(typical);
            QTest::mouseClick(typical, Qt::LeftButton);
            auto* apply = window.findChild<QPushButton*>(QStringLiteral("applyQ"));
            if (apply && apply->isVisible() && text_.chance(50)) {
                announce(QStringLiteral("Valori tipici, then apply"));
                bringIntoView(apply);
                QTest::mouseClick(apply, Qt::LeftButton);
            }
        }
        if (model && model->isVisible()) {
            const int index = text_.pick(model->count());
            announce(QStringLiteral("figures on \"%1\"").arg(model->itemText(index)));
            bringIntoView(model);
            // Set by program, so the combo box sends currentIndexChanged, and only when the index
            // differs from the present one; the activated signal belongs to real input.
            model->setCurrentIndex(index);
        }
    }

    // A file an export wrote is not empty, and a text (not a picture) holds no inf or nan; a
    // refused one is as it was.
    bool checkExport(bool text) {
        // An empty path was a cancel and a folder cannot become a file, so there is nothing to
        // read. These two must be sorted out first, because a folder does exist and would then
        // fail to open.
        if (chosenPath_.isEmpty() || QFileInfo(chosenPath_).isDir()) {
            return true;
        }
        QFile file(chosenPath_);
        if (!file.exists()) {
            return true; // refused, with its message
        }
        if (!file.open(QIODevice::ReadOnly)) {
            return fail(QStringLiteral("an exported file cannot be read back"), take(), take());
        }
        const QByteArray bytes = file.readAll();
        const QString written = QString::fromUtf8(bytes);
        // The bytes are decoded for a binary file as well, but only to show them in the report:
        // the search for inf and nan is limited to texts, where those letters mean a number that
        // went wrong.
        if (bytes.isEmpty() || (text && kInfOrNan.match(written).hasMatch())) {
            return fail(QStringLiteral("an export wrote \"%1\"").arg(Shorten(written)), take(),
                        take());
        }
        return true;
    }

    // What the pointer and the marker show, together.
    static QString readouts(const QWidget& window) {
        // Finds the readout labels by the start of their accessible name and joins their texts
        // just to compare them. If those names change, this gives an empty text, and the summary
        // shows that no readout changed.
        QString text;
        for (const QLabel* label : window.findChildren<QLabel*>()) {
            if (label->accessibleName().startsWith(u"Valore")) {
                text += label->text();
            }
        }
        return text;
    }

    // No text of the analysis window may show inf or nan, whatever was done to it.
    bool checkAnalysisTexts() {
        tarvosel::AnalysisWindow* window = analysis();
        if (!window) {
            return true;
        }
        // Includes labels that are hidden at the moment, whose text would come into view later.
        for (const QLabel* label : window->findChildren<QLabel*>()) {
            if (kInfOrNan.match(label->text()).hasMatch()) {
                return fail(
                    QStringLiteral("the analysis window shows \"%1\"").arg(Shorten(label->text())),
                    take(), take());
            }
        }
        for (const QString& message : messages_) {
            if (kInfOrNan.match(message).hasMatch()) {
                return fail(QStringLiteral("a message shows inf or nan"), take(), take());
            }
        }
        return true;
    }

    static double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

    // Names the action together with the command that repeats it. The description goes in last on
    // purpose: it may quote arbitrary text, and a "%1" inside it would be filled by any arg() call
    // that came after.
    QString where(const QString& what) const {
        if (analysisPhase_) {
            return QStringLiteral("analysis action #%1 of seed %2 (replay: monkey --seed %2 "
                                  "--actions %3 --analysis-actions %4): %5")
                .arg(index_)
                .arg(seed_)
                .arg(mainActions_)
                .arg(index_ + 1)
                .arg(what);
        }
        return QStringLiteral("action #%1 of seed %2 (replay: monkey --seed %2 --actions %3): %4")
            .arg(index_)
            .arg(seed_)
            .arg(index_ + 1)
            .arg(what);
    }

    // In the form's coordinates, which are those of the native window that QTest clicks on. The
    // widget must be a descendant of the form, as mapTo asks.
    QRect inWindow(const QWidget* widget) const {
        return QRect(widget->mapTo(&form_, QPoint(0, 0)), widget->size());
    }
    QPoint Centre(const QWidget* widget) const { return inWindow(widget).center(); }

    // A point inside the control, never (0, 0), which QTest would move to the window's centre.
    QPoint inside(const QWidget* widget) {
        const QRect r = inWindow(widget);
        return {r.left() + text_.pick(std::max(1, r.width())),
                std::max(1, r.top() + text_.pick(std::max(1, r.height())))};
    }

    // One pixel wider than the button on each side, so a point on its very border counts as a hit.
    bool onExit(QPoint p) const {
        return inWindow(commands_[4]).adjusted(-1, -1, 1, 1).contains(p);
    }

    // isVisibleTo asks whether the box would show if the form did, so the boxes of the model not
    // in force are left out. Null only if no box is shown at all; step() does not test for it.
    QLineEdit* randomVisibleBox() {
        QList<QLineEdit*> shown;
        for (QLineEdit* box : boxes_) {
            if (box->isVisibleTo(&form_)) {
                shown.append(box);
            }
        }
        return shown.isEmpty() ? nullptr : shown[text_.pick(shown.size())];
    }

    // A click that would end the program is dropped. The action still counts and is checked, with
    // nothing changed.
    void click(QPoint p, Qt::MouseButton button = Qt::LeftButton) {
        if (!onExit(p)) {
            QTest::mouseClick(window_, button, {}, p);
        }
    }

    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = {}, const QString& text = {}) {
        // The monkey never leaves by the keyboard: Esci is tried once, at the end.
        const bool activates = key == Qt::Key_Space || key == Qt::Key_Return ||
                               key == Qt::Key_Enter || key == Qt::Key_Select;
        // Swapped for Tab, not dropped, so that the focus moves on from the button.
        if (activates && form_.focusWidget() == commands_[4]) {
            key = Qt::Key_Tab;
        }
        // The text is what a box inserts; the key code alone inserts nothing. Strokes such as
        // Ctrl+A therefore go out with an empty text.
        QTest::sendKeyEvent(QTest::Click, window_, key, text, modifiers);
    }

    void type(const QString& text) {
        for (qsizetype i = 0; i < text.size(); ++i) {
            QString one(text[i]);
            // Both halves of a surrogate pair travel in one key event, as a keyboard would send
            // the character. A half without its partner goes alone.
            if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
                one += text[++i];
            }
            // Zero for a pair, which matches no range below and leaves the key unknown. Such
            // characters, and the foreign ones, still reach the box through the event's text. The
            // key codes matter for the others because press() recognises Space by its code.
            const char16_t c = one.size() == 1 ? one[0].unicode() : 0;
            Qt::Key key = Qt::Key_unknown;
            if (c >= u'0' && c <= u'9') {
                key = static_cast<Qt::Key>(Qt::Key_0 + (c - u'0'));
            } else if (c >= u'a' && c <= u'z') {
                key = static_cast<Qt::Key>(Qt::Key_A + (c - u'a'));
            } else if (c >= u'A' && c <= u'Z') {
                key = static_cast<Qt::Key>(Qt::Key_A + (c - u'A'));
            } else if (c == u'.') {
                key = Qt::Key_Period;
            } else if (c == u'-') {
                key = Qt::Key_Minus;
            } else if (c == u'+') {
                key = Qt::Key_Plus;
            } else if (c == u' ') {
                key = Qt::Key_Space;
            }
            press(key, {}, one);
        }
    }

    // Said before the action runs, so that a crash or a hang in it names it.
    void announce(const QString& what) {
        action_ = what;
        SetWhere(where(what));
        if (verbose_) {
            std::printf("#%d %s\n", index_, qPrintable(what));
            // Flushed at once, so that after a crash the last line printed is the action that was
            // running.
            std::fflush(stdout);
        }
    }

    // One random action, then the checks of what it may have changed.
    bool step() {
        const Snapshot before = take();
        // Kept because an action may edit the focused box and then move on: check() accepts a
        // change in the box that had the focus before or has it after.
        QWidget* focusBefore = form_.focusWidget();
        const std::array<int, 5> ranBefore = ran_;
        messages_.clear();
        editsMany_ = false;

        // Out of 100: 18 clicks on a random control, 3 on a random point, 2 double clicks, 1 right
        // click, 21 typed texts, 9 pastes, 3 input-method commits, 14 single keys, 4 model
        // switches, 6 sizings, 10 matchings, 1 clear and 8 returns to the example values. Clearing
        // is kept rare because it leaves the commands nothing to calculate with.
        const int roll = text_.pick(100);
        if (roll < 18) {
            // The list also holds captions, shapes and the hidden boxes of the other model. A
            // click at such a place must do no harm, and check() confirms that it ran no command
            // and changed no text.
            QWidget* control = controls_[text_.pick(controls_.size())];
            announce(QStringLiteral("click on ") + control->objectName());
            click(inside(control));
        } else if (roll < 21) {
            const QPoint p(1 + text_.pick(form_.width() - 1), 1 + text_.pick(form_.height() - 1));
            announce(QStringLiteral("click at %1,%2").arg(p.x()).arg(p.y()));
            click(p);
        } else if (roll < 23) {
            QLineEdit* box = randomVisibleBox();
            announce(QStringLiteral("double click on ") + box->objectName());
            QTest::mouseDClick(window_, Qt::LeftButton, {}, inside(box));
        } else if (roll < 24) {
            QLineEdit* box = randomVisibleBox();
            announce(QStringLiteral("right click on ") + box->objectName());
            click(inside(box), Qt::RightButton);
        } else if (roll < 45) {
            QLineEdit* box = randomVisibleBox();
            // Every key relays out the whole line, so a box of 100 kB takes a tenth of a second
            // a key: a few keys there tell as much as many.
            const QString typed =
                box->text().size() > 20'000 ? text_.shortText().left(3) : text_.shortText();
            const bool replace = text_.chance(50);
            announce(QStringLiteral("type into %1%2: \"%3\"")
                         .arg(box->objectName(),
                              replace ? QStringLiteral(" (all selected)") : QString(),
                              Shorten(typed)));
            click(inside(box));
            // With everything selected the first character replaces the old text; otherwise the
            // text goes in at the clicked position, which makes mixtures of old and new.
            if (replace) {
                press(Qt::Key_A, Qt::ControlModifier);
            }
            type(typed);
        } else if (roll < 54) {
            QLineEdit* box = randomVisibleBox();
            // About a quarter of the pastes are huge: 15 in 100 directly, and one in eight of the
            // other 85 through any(). One that adds to a box of at most 100,000 characters brings
            // it to roughly 280,000.
            const QString pasted = text_.chance(15) ? text_.huge() : text_.any();
            // Huge pastes replace what is there once a box is huge, so that none grows past
            // about 300 kB and the run stays within its time.
            const bool replace = text_.chance(50) || box->text().size() > 100'000;
            announce(QStringLiteral("paste into %1%2: \"%3\"")
                         .arg(box->objectName(),
                              replace ? QStringLiteral(" (all selected)") : QString(),
                              Shorten(pasted)));
            ++pastes_;
            hugePastes_ += pasted.size() >= 100'000;
            // It stays on the clipboard, so a later Ctrl+V or Shift+Insert stroke pastes it again,
            // into whichever box then has the focus, until something else is copied.
            QGuiApplication::clipboard()->setText(pasted);
            click(inside(box));
            if (replace) {
                press(Qt::Key_A, Qt::ControlModifier);
            }
            press(Qt::Key_V, Qt::ControlModifier);
        } else if (roll < 57) {
            // What an input method hands over, control characters and all.
            const QString committed =
                text_.chance(50) ? text_.unicode(1 + text_.pick(8)) : text_.shortText();
            announce(QStringLiteral("input method commit: \"%1\"").arg(Shorten(committed)));
            // Sent straight to the focused widget, so the text arrives without any key event. It
            // thus tests whether the box itself copes with such text, apart from its handling of
            // keys.
            if (QWidget* focus = form_.focusWidget()) {
                QInputMethodEvent event;
                event.setCommitString(committed);
                QApplication::sendEvent(focus, &event);
            }
        } else if (roll < 71) {
            // Tab is listed twice below and so comes up twice as often as any other stroke, which
            // moves the focus around more. Keys like Space and Return may run the focused command,
            // and check() then judges the action as that command.
            struct Stroke {
                Qt::Key key;
                Qt::KeyboardModifiers modifiers;
                const char* name;
            };
            static const std::array<Stroke, 31> strokes = {{
                {Qt::Key_Backspace, {}, "Backspace"},
                {Qt::Key_Delete, {}, "Delete"},
                {Qt::Key_Home, {}, "Home"},
                {Qt::Key_End, {}, "End"},
                {Qt::Key_Left, {}, "Left"},
                {Qt::Key_Right, {}, "Right"},
                {Qt::Key_Up, {}, "Up"},
                {Qt::Key_Down, {}, "Down"},
                {Qt::Key_Tab, {}, "Tab"},
                {Qt::Key_Tab, {}, "Tab"},
                {Qt::Key_Backtab, Qt::ShiftModifier, "Shift+Tab"},
                {Qt::Key_Return, {}, "Return"},
                {Qt::Key_Enter, Qt::KeypadModifier, "Enter"},
                {Qt::Key_Escape, {}, "Escape"},
                {Qt::Key_Space, {}, "Space"},
                {Qt::Key_A, Qt::ControlModifier, "Ctrl+A"},
                {Qt::Key_C, Qt::ControlModifier, "Ctrl+C"},
                {Qt::Key_X, Qt::ControlModifier, "Ctrl+X"},
                {Qt::Key_V, Qt::ControlModifier, "Ctrl+V"},
                {Qt::Key_Z, Qt::ControlModifier, "Ctrl+Z"},
                {Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier, "Ctrl+Shift+Z"},
                {Qt::Key_Y, Qt::ControlModifier, "Ctrl+Y"},
                {Qt::Key_Home, Qt::ShiftModifier, "Shift+Home"},
                {Qt::Key_End, Qt::ShiftModifier, "Shift+End"},
                {Qt::Key_Left, Qt::ControlModifier | Qt::ShiftModifier, "Ctrl+Shift+Left"},
                {Qt::Key_Backspace, Qt::ControlModifier, "Ctrl+Backspace"},
                {Qt::Key_Insert, Qt::ShiftModifier, "Shift+Insert"},
                {Qt::Key_Delete, Qt::ShiftModifier, "Shift+Delete"},
                {Qt::Key_F1, {}, "F1"},
                {Qt::Key_PageUp, {}, "PageUp"},
                {Qt::Key_Menu, {}, "Menu"},
            }};
            const Stroke& stroke = strokes[static_cast<std::size_t>(text_.pick(strokes.size()))];
            announce(QStringLiteral("key %1 in %2")
                         .arg(QLatin1StringView(stroke.name),
                              form_.focusWidget() ? form_.focusWidget()->objectName()
                                                  : QStringLiteral("nothing")));
            press(stroke.key, stroke.modifiers);
        } else if (roll < 75) {
            QRadioButton* option = text_.chance(50) ? option1_ : option2_;
            announce(QStringLiteral("click on ") + option->objectName());
            click(inside(option));
        } else if (roll < 91) {
            // Rolls 75 to 80 press the sizing command and 81 to 90 the matching one, which has
            // more outcomes to check.
            QPushButton* command = commands_[roll < 81 ? 1 : 2];
            announce(QStringLiteral("click on ") + command->objectName());
            click(inside(command));
        } else if (roll < 92) {
            announce(QStringLiteral("click on Command3"));
            click(inside(commands_[3]));
        } else {
            // A user who starts again from the example values, so that the commands also get
            // past their checks and the calculations see the hostile numbers typed next.
            announce(QStringLiteral("type the example values back"));
            // Lifts the rule that an action changes only the focused box, because this one walks
            // through all of them.
            editsMany_ = true;
            for (qsizetype i = 0; i < boxes_.size(); ++i) {
                // Hidden boxes are passed over, as nothing can be typed into them, and so are
                // those that already hold their value. The index is valid for both lists because
                // take() reads the boxes in this order.
                if (boxes_[i]->isVisibleTo(&form_) && boxes_[i]->text() != initial_.boxes[i]) {
                    click(inside(boxes_[i]));
                    press(Qt::Key_A, Qt::ControlModifier);
                    type(initial_.boxes[i]);
                }
            }
            // Then one value at an edge of the calculations: zeros that divide, overflows,
            // underflows, the largest and smallest doubles.
            if (text_.chance(60)) {
                QLineEdit* box = randomVisibleBox();
                const QString edge = text_.edge();
                announce(QStringLiteral("type the example values back, then \"%1\" into %2")
                             .arg(Shorten(edge), box->objectName()));
                click(inside(box));
                press(Qt::Key_A, Qt::ControlModifier);
                // Each listed edge is short enough to type. Only longDigits() can pass 64
                // characters, and even its "1e-" shape, with at most 43, is typed.
                if (edge.size() > 64) {
                    // Typed a key at a time, thousands of digits take minutes.
                    QGuiApplication::clipboard()->setText(edge);
                    press(Qt::Key_V, Qt::ControlModifier);
                } else {
                    type(edge);
                }
            }
        }

        // Popups (a box's context menu) go away the way a user dismisses them.
        if (QWidget* popup = QApplication::activePopupWidget()) {
            QTest::keyClick(popup, Qt::Key_Escape);
        }
        // Lets queued signals and layout changes finish before the second snapshot, which would
        // otherwise show a half-done state.
        QApplication::processEvents();

        const Snapshot after = take();
        // ran_ counts over the whole run, so the difference tells which commands this one action
        // ran, and how often.
        std::array<int, 5> ran{};
        for (std::size_t i = 0; i < ran.size(); ++i) {
            ran[i] = ran_[i] - ranBefore[i];
        }
        return check(before, after, ran, focusBefore);
    }

    Snapshot take() const {
        Snapshot s;
        for (const QLineEdit* box : boxes_) {
            s.boxes << box->text();
        }
        for (const QLabel* label : results_) {
            s.results << label->text();
        }
        for (const QLabel* label : captions_) {
            s.captions << label->text();
        }
        s.option1 = option1_->isChecked();
        s.option2 = option2_->isChecked();
        return s;
    }

    // Returns false in all cases, so that a rule can report and leave in one statement. It prints
    // the boxes that differ, all six results on both sides and the messages of the action.
    bool fail(const QString& why, const Snapshot& before, const Snapshot& after) {
        std::fprintf(stderr, "monkey: FAILED at %s\n  %s\n", qPrintable(where(action_)),
                     qPrintable(why));
        for (qsizetype i = 0; i < boxes_.size(); ++i) {
            if (before.boxes[i] != after.boxes[i]) {
                std::fprintf(
                    stderr, "  %s: \"%s\" -> \"%s\"\n", qPrintable(boxes_[i]->objectName()),
                    qPrintable(Shorten(before.boxes[i])), qPrintable(Shorten(after.boxes[i])));
            }
        }
        for (qsizetype i = 0; i < results_.size(); ++i) {
            std::fprintf(stderr, "  Label%lld: \"%s\" -> \"%s\"\n", static_cast<long long>(31 + i),
                         qPrintable(before.results[i]), qPrintable(after.results[i]));
        }
        for (const QString& message : messages_) {
            std::fprintf(stderr, "  message: \"%s\"\n", qPrintable(message));
        }
        return false;
    }

    QString boxText(const Snapshot& s, const QString& name) const {
        for (qsizetype i = 0; i < boxes_.size(); ++i) {
            if (boxes_[i]->objectName() == name) {
                return s.boxes[i];
            }
        }
        return {};
    }

    // The rules that hold after any action come first, then those of the command that ran: none,
    // clear, sizing, and last the matching. Each command's part returns, so a rule for all
    // commands must stand before them.
    bool check(const Snapshot& before, const Snapshot& after, const std::array<int, 5>& ran,
               QWidget* focusBefore) {
        for (const QString& box : after.boxes) {
            longestText_ = std::max(longestText_, box.size());
        }
        if (ran[4] != 0 && !exitAllowed_) {
            return fail(QStringLiteral("Esci was pressed by the monkey itself"), before, after);
        }
        if (failure_.size()) {
            return fail(failure_, before, after);
        }
        // Always: one model in force, its controls shown, the other's hidden, fixed captions
        // untouched, the results either all written in the result layout or all empty.
        if (after.option1 == after.option2) {
            return fail(QStringLiteral("Option1 and Option2 are both %1")
                            .arg(after.option1 ? "set" : "unset"),
                        before, after);
        }
        // Text1, Text4 and Text10 belong to Option1, Text2 and Text5 to Option2. With Option2 set,
        // Text2 gives parallelBox false and option1 false; these are equal, so the box is expected
        // to be shown.
        for (const char* name : {"Text1", "Text4", "Text10", "Text2", "Text5"}) {
            const auto* box = form_.findChild<QLineEdit*>(QLatin1StringView(name));
            const bool parallelBox =
                std::strcmp(name, "Text2") != 0 && std::strcmp(name, "Text5") != 0;
            if (box->isVisibleTo(&form_) != (parallelBox == after.option1)) {
                return fail(QStringLiteral("%1 is %2 with %3 set")
                                .arg(QLatin1StringView(name),
                                     box->isVisibleTo(&form_) ? "shown" : "hidden",
                                     after.option1 ? "Option1" : "Option2"),
                            before, after);
            }
        }
        if (after.captions != initial_.captions) {
            return fail(QStringLiteral("a caption other than Label31..Label36 changed"), before,
                        after);
        }
        // Both tests ask for all six labels, so a mixture, say five results and an empty one,
        // satisfies neither and fails below.
        const bool resultsEmpty = std::all_of(after.results.begin(), after.results.end(),
                                              [](const QString& t) { return t.isEmpty(); });
        const bool resultsWritten =
            std::all_of(after.results.begin(), after.results.end(),
                        [](const QString& t) { return kResultLayout.match(t).hasMatch(); });
        if (!resultsEmpty && !resultsWritten) {
            return fail(QStringLiteral("result captions outside the result layout"), before, after);
        }
        for (const QString& message : messages_) {
            if (kInfOrNan.match(message).hasMatch()) {
                return fail(QStringLiteral("a message shows inf or nan"), before, after);
            }
        }

        // Esci is left out, since a press of it has already failed above. More than one here would
        // mean that a click or a key got through to the window while a message box stood over it.
        const int commands = ran[1] + ran[2] + ran[3];
        if (commands > 1) {
            return fail(QStringLiteral("one action ran %1 commands").arg(commands), before, after);
        }
        auto changedBoxes = [&] {
            QStringList changed;
            for (qsizetype i = 0; i < boxes_.size(); ++i) {
                if (before.boxes[i] != after.boxes[i]) {
                    changed << boxes_[i]->objectName();
                }
            }
            return changed;
        };
        const QStringList changed = changedBoxes();

        if (commands == 0) {
            // Editing touches the box that has the focus, and nothing else.
            QWidget* focusAfter = form_.focusWidget();
            for (const QString& name : editsMany_ ? QStringList() : changed) {
                if ((!focusBefore || focusBefore->objectName() != name) &&
                    (!focusAfter || focusAfter->objectName() != name)) {
                    return fail(name + QStringLiteral(" changed without focus or command"), before,
                                after);
                }
            }
            // Results stay on show while boxes are edited or the model is switched; only a command
            // may replace or clear them.
            if (after.results != before.results) {
                return fail(QStringLiteral("results changed without a command"), before, after);
            }
            if (!messages_.isEmpty()) {
                return fail(QStringLiteral("a message without a command"), before, after);
            }
            return true;
        }
        if (messages_.size() > 1) {
            return fail(QStringLiteral("one command showed %1 messages").arg(messages_.size()),
                        before, after);
        }
        const QString message = messages_.value(0);
        // The first two messages are recognised by how they begin, so what follows may vary. A
        // true value means that a box was rejected and the command should have stopped before
        // calculating.
        const bool fieldMessage =
            message.startsWith(QStringLiteral("Hai dimenticato")) ||
            message.startsWith(QStringLiteral("Errore di inserimento dati")) || message == kRfcZero;

        if (ran[3]) {
            // Looks at all twelve boxes, so the hidden ones of the other model must be empty too.
            if (!std::all_of(after.boxes.begin(), after.boxes.end(),
                             [](const QString& t) { return t.isEmpty(); }) ||
                !resultsEmpty || !message.isEmpty()) {
                return fail(QStringLiteral("Azzera left text behind"), before, after);
            }
            return true;
        }
        if (ran[1]) {
            // The sizing either writes everything or shows a message and writes nothing.
            if (!message.isEmpty()) {
                if (!changed.isEmpty() || after.results != before.results) {
                    return fail(QStringLiteral("the sizing wrote although it showed a message"),
                                before, after);
                }
                return true;
            }
            for (const QString& name : changed) {
                if (name != u"Text7" && name != u"Text8" && name != u"Text13") {
                    return fail(QStringLiteral("the sizing wrote into ") + name, before, after);
                }
            }
            // Tests the three boxes whether or not they changed: a second sizing from the same
            // input writes the same texts, which leaves the list of changes empty.
            for (const char* name : {"Text7", "Text8", "Text13"}) {
                const QString written = boxText(after, QLatin1StringView(name));
                if (!kResultLayout.match(written).hasMatch()) {
                    return fail(QStringLiteral("%1 written outside the result layout")
                                    .arg(QLatin1StringView(name)),
                                before, after);
                }
            }
            if (after.results != before.results) {
                return fail(QStringLiteral("the sizing changed the results"), before, after);
            }
            return true;
        }
        // The matching command: besides the results it may only set C to 0.0001, and only once
        // every box has passed its check.
        for (const QString& name : changed) {
            // A change passes only if all three hold: the box is Text8, no box was rejected, and
            // the new text is exactly "0.0001".
            if (name != u"Text8" || fieldMessage ||
                boxText(after, QStringLiteral("Text8")) != u"0.0001") {
                return fail(QStringLiteral("the matching wrote into ") + name, before, after);
            }
        }
        if (fieldMessage && after.results != before.results) {
            return fail(QStringLiteral("a rejected box changed the results"), before, after);
        }
        if (message == kNoMatch && !resultsEmpty) {
            return fail(QStringLiteral("no match, yet results on show"), before, after);
        }
        // A match that shows no message must have filled all six labels. With other messages both
        // full and empty results are accepted here.
        if (message.isEmpty()) {
            if (!resultsWritten) {
                return fail(QStringLiteral("a match without six results"), before, after);
            }
            ++matched_;
        }
        return true;
    }

    // Runs inside the message box's own event loop: reads the box, then closes it like a user,
    // by its OK button, Enter, Escape or the frame's close button. Clicks on the main window
    // first, which the modal box must swallow.
    void closeModal() {
        // A figure's menu runs a loop of its own. One of its entries is triggered from that loop,
        // not from here, so that a message the entry shows is closed as any other; the menu
        // goes once nothing modal is left.
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            menu && analysisPhase_) {
            // The timer keeps firing while the menu is open, so the menu is remembered and its
            // entry is drawn only once.
            if (menu != handledMenu_) {
                handledMenu_ = menu;
                const QList<QAction*> entries = menu->actions();
                // The upper bound is the number of entries itself, one past the last index. With
                // three entries the draws are 0 to 3, and 3 means that none is chosen and the menu
                // is closed.
                const int pick =
                    std::uniform_int_distribution<int>(0, int(entries.size()))(closerRng_);
                if (pick < entries.size()) {
                    QMetaObject::invokeMethod(entries[pick], &QAction::trigger,
                                              Qt::QueuedConnection);
                    ++figureMenus_;
                    return;
                }
            }
            // Closing waits until no message box stands over the menu, as that box has to be dealt
            // with first.
            if (!QApplication::activeModalWidget()) {
                menu->close();
                return;
            }
        }
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible()) {
            return;
        }
        auto* box = qobject_cast<QMessageBox*>(modal);
        // What follows happens once for each new box: its text is recorded and the way to close it
        // is drawn. Later ticks on the same box only try again.
        if (modal != current_) {
            current_ = modal;
            attempts_ = 0;
            // A file dialog or any other modal window counts as a failure, since the choosers were
            // replaced. It is still closed further down, so that the action can return and the
            // failure be reported.
            if (!box) {
                failure_ = QStringLiteral("a modal window that is not a message box: ") +
                           modal->metaObject()->className();
            } else {
                messages_ << box->text();
                // The analysis window's exports may ask whether to replace a file.
                const int buttons = int(box->buttons().size());
                // Only in the analysis phase may a box have two buttons, and they must be Yes and
                // No; elsewhere a box has exactly one.
                const bool question = analysisPhase_ && buttons == 2 &&
                                      box->button(QMessageBox::Yes) && box->button(QMessageBox::No);
                if (box->windowTitle() != u"Tarvosel" || (buttons != 1 && !question)) {
                    failure_ = QStringLiteral("a message box titled \"%1\" with %2 buttons")
                                   .arg(box->windowTitle())
                                   .arg(box->buttons().size());
                }
                // For one new box in four. If the click got past the box, it would run the
                // matching command, which in the main phase shows as a second command in the same
                // action.
                if (std::uniform_int_distribution<int>(0, 3)(closerRng_) == 0) {
                    QTest::mouseClick(window_, Qt::LeftButton, {}, Centre(commands_[2]));
                }
            }
            method_ = std::uniform_int_distribution<int>(0, 3)(closerRng_);
        }
        // With a tick every 2 ms, 500 tries last about a second or more, well over what a box
        // needs to close.
        if (++attempts_ > 500) {
            failure_ = QStringLiteral("a message box does not close");
            modal->hide(); // so that the failure can be told
            return;
        }
        if (!box) {
            modal->close();
            return;
        }
        if (box->buttons().size() == 2) {
            // Even methods answer Yes and odd ones No, so both answers are equally likely.
            QAbstractButton* answer =
                box->button(method_ % 2 == 0 ? QMessageBox::Yes : QMessageBox::No);
            QTest::mouseClick(answer, Qt::LeftButton);
            // Counted only once the box is really gone. If it is still there, the next tick tries
            // the same way again.
            if (!box->isVisible()) {
                ++closed_;
            }
            return;
        }
        switch (method_) {
        case 0:
            if (QAbstractButton* ok = box->buttons().value(0)) {
                QTest::mouseClick(ok, Qt::LeftButton);
            }
            break;
        case 1:
            QTest::keyClick(box, Qt::Key_Return);
            break;
        case 2:
            QTest::keyClick(box, Qt::Key_Escape);
            break;
        default:
            box->close();
            break;
        }
        if (!box->isVisible()) {
            ++closed_;
        }
    }

    tarvosel::Form1& form_;
    std::uint64_t seed_;
    // Declared before text_, which holds a reference to it: members are built in the order of
    // their declaration.
    std::mt19937_64 rng_;
    // A stream of its own for closeModal, which draws when the timer fires. Its draws thus never
    // shift the texts and actions that follow from rng_.
    std::mt19937_64 closerRng_;
    TextMaker text_;
    QWindow* window_ = nullptr;
    QList<QWidget*> controls_;
    QList<QLineEdit*> boxes_;
    QList<QLabel*> results_;
    QList<QLabel*> captions_;
    // Indexed by the number in the name: 1 is the sizing, 2 the matching, 3 the clear command and
    // 4 Esci. Place 0 stays null.
    std::array<QPushButton*, 5> commands_{};
    QRadioButton* option1_ = nullptr;
    QRadioButton* option2_ = nullptr;
    QTimer closer_;
    // Becomes null when the box is deleted, so a new box that happens to get the same address
    // still counts as new. handledMenu_ is guarded for the same reason.
    QPointer<QWidget> current_;
    int attempts_ = 0;
    int method_ = 0;
    // The message texts of the current action only; each action clears it before it starts.
    QStringList messages_;
    // Set from inside a nested event loop and read after the action has returned. Any text in it
    // ends the run.
    QString failure_;
    Snapshot initial_;
    std::array<int, 5> ran_{};
    bool exitAllowed_ = false;
    bool analysisPhase_ = false;
    int mainActions_ = 0;
    int figureMenus_ = 0;
    QPointer<QMenu> handledMenu_;
    // The paths that the replaced choosers hand out next; an empty one stands for a cancelled
    // dialog.
    QString folder_, chosenPath_, chosenOpen_;
    int filesRead_ = 0;
    bool verbose_ = false;
    bool editsMany_ = false; // this action edits several boxes
    int index_ = 0;
    QString action_;
    int closed_ = 0, matched_ = 0, pastes_ = 0, hugePastes_ = 0;
    qsizetype longestText_ = 0;
    Clock::duration slowest_{};
    QString slowestAction_;
};

// Takes plain decimal digits only: "", "-1", " 5" and "12x" are refused, and so is a number too
// large for 64 bits. "12x" has already put 12 into value by then, so the result must be tested
// before value is used.
bool ParseCount(std::string_view text, std::uint64_t& value) {
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc{} && ptr == text.data() + text.size();
}

} // namespace

int main(int argc, char* argv[]) {
    std::uint64_t actions = 3000;
    std::uint64_t analysisActions = 300;
    // A fixed default, so that two plain runs do the same actions.
    std::uint64_t seed = 20240611;
    std::uint64_t stallSeconds = 30;
    bool verbose = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // An option given last without its value matches none of the branches and ends in the
        // usage text.
        const bool hasValue = i + 1 < argc;
        bool ok = true;
        if (arg == "--actions" && hasValue) {
            ok = ParseCount(argv[++i], actions);
        } else if (arg == "--analysis-actions" && hasValue) {
            ok = ParseCount(argv[++i], analysisActions);
        } else if (arg == "--seed" && hasValue) {
            const std::string_view value = argv[++i];
            if (value == "random") {
                // The seed drawn here is printed below, so even a random run can be repeated.
                seed = std::random_device{}();
            } else {
                ok = ParseCount(value, seed);
            }
        } else if (arg == "--stall-seconds" && hasValue) {
            // Zero is refused, as the watchdog would then report a hang at its first look.
            ok = ParseCount(argv[++i], stallSeconds) && stallSeconds > 0;
        } else if (arg == "--verbose") {
            verbose = true;
        } else {
            ok = false;
        }
        if (!ok) {
            std::fprintf(stderr,
                         "usage: %s [--actions N] [--analysis-actions N] [--seed S|random] "
                         "[--stall-seconds N] [--verbose]\n",
                         argv[0]);
            return 2;
        }
    }
    std::printf("monkey: seed %llu, %llu actions\n", static_cast<unsigned long long>(seed),
                static_cast<unsigned long long>(actions));
    // Written out before anything can crash, so that the seed is known even if the window fails to
    // open.
    std::fflush(stdout);

    // Installed before the watchdog starts and before the window exists, so a fault during
    // start-up is reported too, with the text "starting".
    for (const int signal : {SIGSEGV, SIGABRT, SIGFPE, SIGBUS, SIGILL}) {
        std::signal(signal, OnCrash);
    }
    StartWatchdog(static_cast<int>(stallSeconds));

    QApplication app(argc, argv);
    // Opening and saving designs is tested on its own; here a dialog would only stall the run.
    const auto giveUp = [](QWidget*, const QString&, const QString&, const QString&) {
        return QString();
    };
    // Set before the form exists. runAnalysis() puts its own choosers in their place and hands
    // these back at its end.
    tarvosel::SetOpenPathChooser(giveUp);
    tarvosel::SetSavePathChooser(giveUp);
    tarvosel::Form1 form;
    form.show();
    form.activateWindow();
    // run() needs the native window, and clicks sent before the window is on the screen could be
    // lost.
    if (!QTest::qWaitForWindowExposed(&form)) {
        std::fprintf(stderr, "monkey: the window never showed\n");
        return 1;
    }
    Monkey monkey(form, seed);
    if (const QString missing = monkey.missingControls(); !missing.isEmpty()) {
        std::fprintf(stderr, "monkey: the window lacks %s\n", qPrintable(missing));
        return 1;
    }
    // The order matters and each step needs the one before: the timer and the window handle come
    // from run(), and the last click ends the program.
    if (!monkey.run(static_cast<int>(actions), verbose) ||
        !monkey.runAnalysis(static_cast<int>(analysisActions)) || !monkey.exitByEsci()) {
        std::fflush(stdout);
        // Leaves without destructors or exit handlers, since a failed run may have stopped in a
        // state that cannot be taken down in order. This also skips the flushing of stdout, hence
        // the explicit one before it.
        std::_Exit(1);
    }
    return 0;
}
