#pragma once

// The program's main sequence.
namespace Program {

// Creates the six windows in order, Form1 to Form6, each from its form, all hidden, and
// registers them with the application object (which must exist). Throws what building a
// window throws; the windows built until then stay registered.
void createWindows();
// Destroys the windows, in creation order.
void destroyWindows();

// The whole program: the application object, the windows, the start screen shown, the event
// loop. Returns the exit code: 0 after a normal end, 1 after a start-up failure (shown in the
// "Application Error" box first). A QApplication must exist.
int run();

} // namespace Program
