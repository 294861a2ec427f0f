// Quvantel: a start screen with a Flash preview, a hub, and four small tools.
//
// How the program is put together:
//   - runtime/ is the numeric run time, plain C++: integer text, 32-bit wrapping arithmetic,
//     the 80-bit extended quotient and its 15-digit output, and the failure kinds.
//   - shell/ is the window layer and the program's own windows. Application holds the window
//     rules (show, hide, close, the failure displays); Form is the base of the six windows;
//     Edit, Button, BitBtn, Panel and StaticText are the controls the forms are made of;
//     Binding ties each control's event to its handler and is the one place where a failure
//     escaping a handler is caught and shown. Unit1 is the start screen, Unit2 the hub.
//   - tools/ holds the four tool windows, Unit3 to Unit6.
//   - forms/ holds the six Designer forms and the preview control's saved state.
//   - preview/ holds the preview control and, as a plugin of its own, the movie player.
// Everything runs on the main thread, in the event loop; handlers run one at a time.

#include "Program.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication qtApplication(argc, argv);
    return Program::run();
}
