// The signals the screen layer answers. Ctrl-C (SIGINT) is noted as Ctrl-Break, to be acted on
// at the next console output or key read. A signal that ends the program (SIGTERM, SIGHUP, a
// fault such as SIGSEGV, ...) first hands the terminal back, then does its default. Ctrl-Z
// hands the terminal back for the stop and takes it again on continuing. A resize is noted
// for the next refresh. A reader of the output that went away stops nothing.
#ifndef MORAX_SCREEN_INTERRUPTS_H_
#define MORAX_SCREEN_INTERRUPTS_H_

namespace morax {

// REQUIRES: DisplayStart has run.
void InterruptsStart();
// Installs nothing; only forgets a noted Ctrl-C.
void InterruptsStartDetached();

bool BreakNoted();
void ClearBreak();
void NoteBreakForTest();

}  // namespace morax

#endif  // MORAX_SCREEN_INTERRUPTS_H_
