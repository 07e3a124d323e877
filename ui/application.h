#pragma once

namespace tarvosel {

// What the program sets on its QApplication before the window is built: names, desktop entry
// and icon. The start-up benchmark calls it too, so it measures what a user waits for.
void SetUpApplication();

} // namespace tarvosel
