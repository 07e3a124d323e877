#pragma once

namespace tarvosel {

// Starts reading the font configuration on a thread of its own, so that it overlaps the
// toolkit's connection to the display. Call it first thing, before the QApplication exists;
// without it SetUpApplication reads the configuration itself.
void StartReadingFontConfiguration();

// What the program sets on its QApplication before the window is built: fonts, names, desktop
// entry and icon. The start-up benchmark calls it too, so it measures what a user waits for.
void SetUpApplication();

} // namespace tarvosel
