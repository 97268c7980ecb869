// The system's numbers for the failures that the program and its tests bring about
// themselves, so that a test states the status that a run-time error gives on the system it
// runs on.
#ifndef MORAX_PLATFORM_ERROR_NUMBERS_H_
#define MORAX_PLATFORM_ERROR_NUMBERS_H_

namespace morax {

// A device that did not do what it was asked: a short transfer, the injected fault of the
// test build (EIO on a POSIX system, ERROR_GEN_FAILURE on Windows).
extern const int kErrorNumberDeviceFault;
// A file to be created where a directory stands (EISDIR; ERROR_ACCESS_DENIED on Windows).
extern const int kErrorNumberIsDirectory;

}  // namespace morax

#endif  // MORAX_PLATFORM_ERROR_NUMBERS_H_
