// What the program files of every system share: the words of the run-time error report, in
// code page 437, and the count of file operations through which the test build's fault
// injection fails one.
#ifndef MORAX_PLATFORM_FILE_OPERATION_H_
#define MORAX_PLATFORM_FILE_OPERATION_H_

#include <string>
#include <string_view>

namespace morax {

constexpr std::string_view kOpening = "\x94ppning";
constexpr std::string_view kCreating = "skapande";
constexpr std::string_view kReading = "l\x84sning";
constexpr std::string_view kWriting = "skrivning";
constexpr std::string_view kPositioning = "positionering";
constexpr std::string_view kClosing = "st\x84ngning";
constexpr std::string_view kDeleting = "borttagning";
constexpr std::string_view kMeasuring = "storleksm\x84tning";

// Counts one file operation; true when the fault injection makes this one fail (the caller
// then fails it with its system's number for a device fault).
bool FileOperationFailsForTest();

// Each system's side of a file operation.
// True when the fault injection fails this operation; the system's error is then set.
bool InjectedFileFailure();
// Sets the system's error for a transfer that moved nothing (a record cut short by the end
// of the file, a device that took no bytes).
void NoteShortTransfer();
// The run-time error stop with the system's error of the failed operation.
[[noreturn]] void FailFileOperation(std::string_view operation, const std::string& path);

}  // namespace morax

#endif  // MORAX_PLATFORM_FILE_OPERATION_H_
