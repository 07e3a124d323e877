#pragma once

#include "ui/tuning.h"

#include <QString>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <optional>

class QComboBox;
class QSlider;

namespace tarvosel {

class AnalysisWindow;

inline constexpr QStringView TunerOpenText = u"Regolazione dal vivo…";

// "Regolazione dal vivo": every part of the design and both trimmers on sliders, the copy
// analysed off the GUI thread as they move (the newest position only; those in between are
// dropped), its figures beside them.
class TunerPanel : public QWidget {
    Q_OBJECT

public:
    TunerPanel(QWidget* parent, AnalysisWindow& window);
    ~TunerPanel() override; // waits for the analysis under way

    // The design the copy starts from and "Ripristina" returns to; none: nothing to tune.
    void setDesign(const std::optional<Design>& design);
    void setRanges(const std::optional<TrimmerRange>& c1, const std::optional<TrimmerRange>& c2);

    // The copy as it stands, and whether its figures show its latest position.
    const Design& tuned() const;
    bool settled() const;
    std::uint64_t lastAsked() const; // the sequence of the newest position asked for
    const TunedAnalysis& shown() const;

    // A drag on the figures, in their own terms (as the mouse gives them).
    void dragMapTo(double c1, double c2, bool released);
    void dragSmithTo(double gammaRe, double gammaIm, bool released);

    void restore(); // "Ripristina"
    void apply();   // "Applica al progetto"

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Parts;
    std::unique_ptr<Parts> p_;

    void build();
    void resetRows();
    void partMoved(std::size_t row, bool released);
    void valueTyped(std::size_t row);
    void spreadTyped(std::size_t row);
    void ask(bool released, std::optional<Impedance> presented = std::nullopt);
    void takeResult();
    void showResult();
    void showRowValue(std::size_t row);
};

// The panel's place in the analysis window: a button that builds the tuner when first pressed,
// so that neither start-up nor the window pays for it before.
QWidget* BuildTunerPanel(QWidget* parent, AnalysisWindow& window);

} // namespace tarvosel
