#include "platform/program_file.h"

#include <windows.h>

#include <string>

#include "platform/error_numbers.h"
#include "platform/file_operation.h"
#include "platform/win32/wide_text.h"

namespace morax {

const int kErrorNumberDeviceFault = ERROR_GEN_FAILURE;
// A folder does not open as a file: the system refuses access to it.
const int kErrorNumberIsDirectory = ERROR_ACCESS_DENIED;

namespace {

// What a failure reports when the system gave no number of its own.
constexpr DWORD kDeviceFailure = ERROR_GEN_FAILURE;

HANDLE HandleOf(intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

// Others may read and write the files meanwhile, as they could on the PC; the program's own
// guard against one file under two names is SameFile.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

HANDLE OpenHandle(const std::string& path, DWORD access, DWORD disposition, DWORD flags = 0) {
  const std::wstring wide = WideFromUtf8(path);
  return CreateFileW(wide.c_str(), access, kShareAll, nullptr, disposition,
                     FILE_ATTRIBUTE_NORMAL | flags, nullptr);
}

intptr_t OpenCounted(const std::string& path, DWORD access, DWORD disposition) {
  if (InjectedFileFailure()) return -1;
  return reinterpret_cast<intptr_t>(OpenHandle(path, access, disposition));
}

// An OVERLAPPED that places a transfer at an offset of a file opened for plain transfers.
OVERLAPPED At(int64_t offset) {
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(offset & 0xFFFFFFFF);
  at.OffsetHigh = static_cast<DWORD>(offset >> 32);
  return at;
}

// A transfer is at most this large, so its count fits a DWORD.
constexpr size_t kLargestTransfer = 1 << 30;

// The ends of input that are no failure: a pipe whose writer closed, a read past the end at a
// position.
bool EndOfInput(DWORD error) { return error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF; }

}  // namespace

bool InjectedFileFailure() {
  if (!FileOperationFailsForTest()) return false;
  SetLastError(kDeviceFailure);
  return true;
}

void NoteShortTransfer() { SetLastError(kDeviceFailure); }

void FailFileOperation(std::string_view operation, const std::string& path) {
  const DWORD error = GetLastError();
  RunTimeError(error != 0 ? static_cast<int>(error) : static_cast<int>(kDeviceFailure),
               operation, path);
}

ProgramFile::~ProgramFile() {
  if (is_open()) CloseHandle(HandleOf(fd_));
}

void ProgramFile::OpenForReading(const std::string& path) {
  path_ = path;
  position_ = -1;
  fd_ = OpenCounted(path, GENERIC_READ, OPEN_EXISTING);
  if (!is_open()) FailFileOperation(kOpening, path);
}

void ProgramFile::Create(const std::string& path) {
  path_ = path;
  position_ = -1;
  fd_ = OpenCounted(path, GENERIC_WRITE, CREATE_ALWAYS);
  if (!is_open()) FailFileOperation(kCreating, path);
}

// CREATE_ALWAYS empties a replaced file before it answers.
bool ProgramFile::BeingEmptied() const { return false; }

bool ProgramFile::TryCreate(const std::string& path) {
  path_ = path;
  position_ = -1;
  fd_ = OpenCounted(path, GENERIC_WRITE, CREATE_ALWAYS);
  return is_open();
}

void ProgramFile::CreateForUpdate(const std::string& path) {
  path_ = path;
  position_ = -1;
  fd_ = OpenCounted(path, GENERIC_READ | GENERIC_WRITE, CREATE_ALWAYS);
  if (!is_open()) FailFileOperation(kCreating, path);
}

std::ptrdiff_t ProgramFile::SystemRead(void* buffer, size_t n) {
  DWORD got = 0;
  const DWORD wanted = static_cast<DWORD>(n < kLargestTransfer ? n : kLargestTransfer);
  OVERLAPPED at = At(position_);
  if (!ReadFile(HandleOf(fd_), buffer, wanted, &got, position_ < 0 ? nullptr : &at)) {
    if (EndOfInput(GetLastError())) return 0;
    return -1;
  }
  if (position_ >= 0) position_ += got;
  return static_cast<ssize_t>(got);
}

std::ptrdiff_t ProgramFile::SystemWrite(const void* data, size_t n) {
  DWORD written = 0;
  const DWORD wanted = static_cast<DWORD>(n < kLargestTransfer ? n : kLargestTransfer);
  OVERLAPPED at = At(position_);
  if (!WriteFile(HandleOf(fd_), data, wanted, &written, position_ < 0 ? nullptr : &at)) {
    return -1;
  }
  if (position_ >= 0) position_ += written;
  return static_cast<ssize_t>(written);
}

// The position is only noted: the next transfer goes there through its OVERLAPPED offset,
// one call where a seek and a transfer would take two.
void ProgramFile::Seek(int64_t offset) {
  if (InjectedFileFailure()) FailFileOperation(kPositioning, path_);
  if (offset < 0) {
    SetLastError(ERROR_NEGATIVE_SEEK);
    FailFileOperation(kPositioning, path_);
  }
  position_ = offset;
}

int64_t ProgramFile::Size() {
  if (InjectedFileFailure()) FailFileOperation(kMeasuring, path_);
  // A pipe or a device has no size, and what it gave cannot be read a second time (Wine
  // shows a Unix pipe as a device).
  if (GetFileType(HandleOf(fd_)) != FILE_TYPE_DISK) {
    SetLastError(ERROR_SEEK_ON_DEVICE);
    FailFileOperation(kMeasuring, path_);
  }
  LARGE_INTEGER size;
  if (!GetFileSizeEx(HandleOf(fd_), &size)) FailFileOperation(kMeasuring, path_);
  return static_cast<int64_t>(size.QuadPart);
}

void ProgramFile::Close() {
  const HANDLE handle = HandleOf(fd_);
  fd_ = -1;
  if (InjectedFileFailure()) {
    if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
    SetLastError(kDeviceFailure);
    FailFileOperation(kClosing, path_);
  }
  if (!CloseHandle(handle)) FailFileOperation(kClosing, path_);
}

void ProgramFile::Delete(const std::string& path) {
  if (InjectedFileFailure() || !DeleteFileW(WideFromUtf8(path).c_str())) FailFileOperation(kDeleting, path);
}

bool ProgramFile::CanOpenForReading(const std::string& path) {
  // A question, not an operation that can fail: the fault injection does not count it. A
  // folder does not open without FILE_FLAG_BACKUP_SEMANTICS.
  if (path.empty()) return false;
  const HANDLE handle = OpenHandle(path, GENERIC_READ, OPEN_EXISTING);
  if (handle == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION information;
  const bool directory = GetFileInformationByHandle(handle, &information) &&
                         (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  CloseHandle(handle);
  return !directory;
}

namespace {

struct FileIdentity {
  DWORD volume;
  DWORD index_high;
  DWORD index_low;
};

// The volume serial number and file index of an existing file or folder (its attributes only
// are read, so a file that is locked for reading is still known).
bool IdentityOf(const std::string& path, FileIdentity* identity) {
  const HANDLE handle =
      OpenHandle(path, FILE_READ_ATTRIBUTES, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS);
  if (handle == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION information;
  const bool known = GetFileInformationByHandle(handle, &information);
  CloseHandle(handle);
  if (!known) return false;
  *identity = {information.dwVolumeSerialNumber, information.nFileIndexHigh,
               information.nFileIndexLow};
  return true;
}

// The absolute form of a name, with "." and ".." resolved and the separators made one kind.
std::wstring FullPath(const std::string& path) {
  const std::wstring wide = WideFromUtf8(path);
  const DWORD length = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (length == 0) return wide;
  std::wstring full(length, L'\0');
  const DWORD written = GetFullPathNameW(wide.c_str(), length, full.data(), nullptr);
  full.resize(written);
  return full;
}

}  // namespace

bool ProgramFile::SameFile(const std::string& a, const std::string& b) {
  FileIdentity identity_a, identity_b;
  if (IdentityOf(a, &identity_a) && IdentityOf(b, &identity_b)) {
    return identity_a.volume == identity_b.volume &&
           identity_a.index_high == identity_b.index_high &&
           identity_a.index_low == identity_b.index_low;
  }
  // Names on Windows are told apart without regard to case: ged.log is GED.LOG.
  const std::wstring full_a = FullPath(a);
  const std::wstring full_b = FullPath(b);
  return CompareStringOrdinal(full_a.c_str(), static_cast<int>(full_a.size()), full_b.c_str(),
                              static_cast<int>(full_b.size()), TRUE) == CSTR_EQUAL;
}

void RefuseOpening(const std::string& path) {
  RunTimeError(ERROR_INVALID_PARAMETER, kOpening, path);
}

}  // namespace morax
