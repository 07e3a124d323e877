#pragma once

// What the noise panel and the transistor window say of the chain's noise: widget-free, so that
// a QtTest table reads the same texts the window shows.

#include "calc/response.h"
#include "design/noiserecord.h"
#include "touchstone/chainnoise.h"
#include "touchstone/device.h"
#include "touchstone/touchstone.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace tarvosel {

// The record's noise with the choice of what the figures analyse: the design itself, each Zopt
// match, each minimum (one text per NoiseRecord::choices).
struct NoiseView {
    bool shown = false; // Q2's file has noise data at f
    QString message;    // why there is nothing to show, when not shown
    QStringList choices;
    int chosen = 0;      // clamped to the choices
    QStringList atF;     // the figures at f of the chosen design
    QStringList matches; // one line per noise match, then what they come to
    QStringList budget;  // one line per part, then Q1 and Q2
};
NoiseView NoiseViewOf(const NoiseRecord& record, int chosen);

// The transistor window's line for a file's noise at f: its parameters, and the figure with the
// source impedance the design gives the device, where given.
QString DeviceNoiseText(const NetworkData& data, double fMHz, std::optional<Complex> zSource);

} // namespace tarvosel
