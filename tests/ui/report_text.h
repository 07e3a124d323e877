#pragma once

// The analysis window's PDF report as a user saves it, read back as text by the system's PDF
// tools, for tests that look for what the window shows in it.

#include "ui/filedialogs.h"

#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QWidget>

#include <algorithm>
#include <array>

namespace tarvosel::testing {

inline QString PdfToText() {
    return QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
}

// "Esporta rapporto PDF…" into path, the path chooser answering, then the pages' text laid out
// as on them, each page's footer left out: a paragraph reads on across a page break. Empty where
// anything fails.
inline QString ExportedReportText(QWidget& window, const QString& path) {
    const QString pdftotext = PdfToText();
    auto* button = window.findChild<QPushButton*>(QStringLiteral("exportReport"));
    if (pdftotext.isEmpty() || !button) {
        return {};
    }
    QFile::remove(path); // no question whether to replace it
    const PathChooser previous = SetSavePathChooser(
        [&path](QWidget*, const QString&, const QString&, const QString&) { return path; });
    QTest::mouseClick(button, Qt::LeftButton);
    SetSavePathChooser(previous);
    if (!QFile::exists(path)) {
        return {};
    }
    QProcess process;
    process.start(pdftotext, {QStringLiteral("-layout"), QStringLiteral("-enc"),
                              QStringLiteral("UTF-8"), path, QStringLiteral("-")});
    if (!process.waitForFinished(60000) || process.exitCode() != 0) {
        return {};
    }
    QStringList lines = QString::fromUtf8(process.readAllStandardOutput()).split(u'\n');
    const QRegularExpression footer(QStringLiteral("rapporto di analisi +pagina [0-9]+ *$"));
    lines.removeIf([&footer](const QString& line) { return line.contains(footer); });
    return lines.join(u'\n');
}

// Words between single spaces, one before the first and after the last: the report wraps its
// lines where the window does not.
inline QString Words(const QString& text) {
    static const QRegularExpression space(QStringLiteral("\\s+"));
    return u' ' + text.split(space, Qt::SkipEmptyParts).join(u' ') + u' ';
}

// Whether the report has text's words, whole: a figure there is followed by a space or a mark.
inline bool HasWords(const QString& reportWords, const QString& text) {
    const QRegularExpression words(QStringLiteral("(^| )") +
                                   QRegularExpression::escape(Words(text).trimmed()) +
                                   QStringLiteral("(?=[ ,;.:)])"));
    return reportWords.contains(words);
}

// How a text the window shows stands in the report.
enum class Cut {
    Lines, // each line as it is
    Parts, // each part between " · ", one a line in the report
};

// A value label of the analysis window: its accessible name, or its object name where it has
// none; `always` where a design with files, noise, losses, a series, a travel and a yield shows
// it.
struct ValueRow {
    const char16_t* name;
    Cut cut = Cut::Lines;
    bool always = true;
};

// Every value the analysis window shows, as the report must say it.
inline constexpr std::array ShownInReport{
    ValueRow{u"Analisi non aggiornata", Cut::Lines, false},
    ValueRow{u"Progetto analizzato", Cut::Parts},
    ValueRow{u"Ipotesi"},
    ValueRow{u"Primo adattamento"},
    ValueRow{u"Secondo adattamento"},
    ValueRow{u"Banda a 10 dB"},
    ValueRow{u"Banda a 20 dB"},
    ValueRow{u"Punti non definiti", Cut::Lines, false},
    ValueRow{u"Tolleranza di C1"},
    ValueRow{u"Tolleranza di C2"},
    ValueRow{u"Perdita di ritorno con C1 e C2 come mostrati"},
    ValueRow{u"Posizione di C1"},
    ValueRow{u"Posizione di C2"},
    ValueRow{u"Ipotesi sulle perdite"},
    ValueRow{u"Risultati con le perdite"},
    ValueRow{u"Risultati con i valori normalizzati"},
    ValueRow{u"Stato della resa", Cut::Lines, false},
    ValueRow{u"Resa"},
    ValueRow{u"Classi delle schede"},
    ValueRow{u"Componenti per resa persa"},
    ValueRow{u"chainAssumptions"},
    ValueRow{u"chainGt"},
    ValueRow{u"chainAtF"},
    ValueRow{u"chainCheck"},
    ValueRow{u"noiseMessage", Cut::Lines, false},
    ValueRow{u"noiseAtF"},
    ValueRow{u"noiseMatches"},
    ValueRow{u"noiseBudget"},
    ValueRow{u"stabilityCircles"},
    ValueRow{u"stabilityCheck"},
    ValueRow{u"stabilityTravel"},
    ValueRow{u"stabilityCure", Cut::Lines, false},
    ValueRow{u"stabilizerInForce", Cut::Lines, false},
};

// What the pointer or the marker asks for, and a word on another export: not the report's.
inline constexpr std::array<QStringView, 4> NotInReport{
    u"Valore sotto il mouse", u"Valore al marcatore", u"Valore sotto il mouse sulla mappa",
    u"Netlist con i transistori fissi a f"};

// The texts in which a label's text must stand in the report; the line the report sets as a
// table, one row an item of it.
inline QStringList InReport(const QString& text, Cut cut) {
    constexpr QStringView TableLine = u"Potenza persa nei componenti";
    QStringList texts;
    for (const QString& line :
         text.split(cut == Cut::Parts ? QStringLiteral(" · ") : QStringLiteral("\n"),
                    Qt::SkipEmptyParts)) {
        if (!line.startsWith(TableLine)) {
            texts << line;
            continue;
        }
        QString items = line.mid(line.indexOf(QStringLiteral(": ")) + 2);
        items.chop(items.endsWith(u'.') ? 1 : 0);
        texts << items.split(QStringLiteral(", "));
    }
    return texts;
}

// What of the values the window shows the report's words lack, one line each; a value label
// the table above does not know is one. A line without a figure may be worded the report's own
// way. everySection: each row marked `always` must be shown. The live tuner is no part of the
// report.
inline QStringList MissingFromReport(const QWidget& window, const QString& reportWords,
                                     bool everySection) {
    const QWidget* tuner = window.findChild<QWidget*>(QStringLiteral("tunerPanel"));
    static const QRegularExpression figure(QStringLiteral("[0-9]"));
    QStringList missing;
    std::array<bool, ShownInReport.size()> shown{};
    for (const QLabel* label : window.findChildren<QLabel*>()) {
        if (!label->textInteractionFlags().testFlag(Qt::TextSelectableByMouse) ||
            !label->isVisibleTo(&window) || label->text().isEmpty() ||
            (tuner && tuner->isAncestorOf(label))) {
            continue;
        }
        const auto named = [label](QStringView name) {
            return name == label->accessibleName() || name == label->objectName();
        };
        const auto row = std::find_if(ShownInReport.begin(), ShownInReport.end(),
                                      [&named](const ValueRow& r) { return named(r.name); });
        if (row == ShownInReport.end()) {
            if (std::none_of(NotInReport.begin(), NotInReport.end(), named)) {
                missing << QStringLiteral("unknown «%1» %2: %3")
                               .arg(label->accessibleName(), label->objectName(), label->text());
            }
            continue;
        }
        shown[std::size_t(row - ShownInReport.begin())] = true;
        for (const QString& text : InReport(label->text(), row->cut)) {
            if (text.contains(figure) && !HasWords(reportWords, text)) {
                missing << QString::fromUtf16(row->name) + QStringLiteral(": «") + text +
                               QStringLiteral("»");
            }
        }
    }
    for (std::size_t i = 0; everySection && i < shown.size(); ++i) {
        if (ShownInReport[i].always && !shown[i]) {
            missing << QString::fromUtf16(ShownInReport[i].name) + QStringLiteral(": not shown");
        }
    }
    return missing;
}

} // namespace tarvosel::testing
