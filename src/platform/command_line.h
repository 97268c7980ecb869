// The program's arguments as UTF-8 texts. A POSIX system hands them over as they were typed;
// Windows hands main() its arguments in the ANSI code page, which loses every character that
// the code page lacks, so there they are taken again from the command line the system keeps
// in UTF-16.
#ifndef MORAX_PLATFORM_COMMAND_LINE_H_
#define MORAX_PLATFORM_COMMAND_LINE_H_

namespace morax {

// The arguments of main(argc, argv) in UTF-8, argc of them and a null pointer after them.
// The texts live until the program ends. REQUIRES: argc and argv are main()'s own.
char** Utf8Arguments(int argc, char** argv);

}  // namespace morax

#endif  // MORAX_PLATFORM_COMMAND_LINE_H_
