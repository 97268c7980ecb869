#include "conversion/run_sequence.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "console/attributes.h"
#include "console/boxes.h"
#include "console/key_reader.h"
#include "console/screen_dump.h"
#include "conversion/char_set.h"
#include "conversion/extraction.h"
#include "conversion/ged_line.h"
#include "conversion/header.h"
#include "conversion/indexes.h"
#include "conversion/low_memory.h"
#include "conversion/run_log.h"
#include "conversion/text_file.h"
#include "conversion/version.h"
#include "memory/heap.h"
#include "memory/memory_reserve.h"
#include "platform/program_exit.h"
#include "platform/output_file.h"
#include "platform/program_file.h"
#include "screen/console_output.h"
#include "screen/screen_start.h"
#include "store/block_bitmap.h"
#include "store/internal_error.h"
#include "store/keyed_store.h"
#include "store/page_cache.h"
#include "store/store_page.h"
#include "store/swap_file.h"
#include "text/int_to_str.h"

namespace morax {

namespace {

// The member number goes into every extract line, so it keeps the field width of a name.
// File names are taken whole: a cut name would read or replace a file the user never named.
constexpr size_t kMaxMemberNumberBytes = 80;
constexpr uint16_t kInputBufferBytes = 6400;
constexpr int kClosingRow = 10;

constexpr std::string_view kLeadingLineSkipped =
    "\"Level number\" \x84r ej 0 i b\x94rjan av filen, raden skippas";
constexpr std::string_view kUnknownRecord = "Ok\x84nd \"tag\" med \"level number\" 0, skippas";

struct RunFiles {
  std::string input_name;
  std::string extract_name;
  std::string member_number;
  OutputFile extract;
  TextFile input;
};

// An exact comparison of the whole tag; the name's length is known, so this is one compare
// of a few bytes per record rather than a library call.
template <size_t N>
bool TagIs(std::string_view tag, const char (&name)[N]) {
  return tag.size() == N - 1 && std::memcmp(tag.data(), name, N - 1) == 0;
}


void WriteBanner() {
  ConsoleWriteLine("MORAX - version " + IntToStr(kVersion) + " - fr\x86n MORAX-projektet.");
  ConsoleWriteLine("Synpunkter och felrapporter tas tacksamt emot.");
  ConsoleWriteLine();
}

void WriteUsage() {
  ConsoleWriteLine();
  ConsoleWriteLine("MORAX - Skapar utdrag till ORTREG ur en GEDCOM-fil");
  ConsoleWriteLine("Anrop:");
  ConsoleWriteLine("MORAX infil utfil medlemsnummer");
  ConsoleWriteLine("Felutskrifter och annan information i GED.LOG");
  ConsoleWriteLine();
}

// The fixed files of the current directory that the program writes itself.
bool IsFixedFile(const std::string& name) {
  return ProgramFile::SameFile(name, kRunLogName) ||
         ProgramFile::SameFile(name, SwapFileName()) ||
         ProgramFile::SameFile(name, std::string(kScreenDumpName));
}

// Ends a run that reached its end or a command-line stop: the terminal is handed back before
// the status is answered.
int EndRun(int status) {
  RestoreTerminal();
  return status;
}

int64_t MeasureInput(const std::string& name) {
  ProgramFile bytes;
  bytes.OpenForReading(name);
  const int64_t size = bytes.Size();
  bytes.Close();
  return size;
}

bool UseColour() {
  DisplayAdapter adapter = CurrentDisplayAdapter();
  int mode = CurrentVideoMode();
  bool colour_adapter = adapter == DisplayAdapter::kCga || adapter == DisplayAdapter::kEga ||
                        adapter == DisplayAdapter::kVga;
  return colour_adapter && mode != 2 && mode != 7;
}

// The reader of a record that a pass reads, from the tag of its line; nullptr for a record the
// pass skips.
using RecordReader = void (*)();

RecordReader Pass1Reader(std::string_view tag) {
  if (TagIs(tag, "INDI")) return CollectPerson;
  if (TagIs(tag, "FAM")) return CollectFamily;
  if (TagIs(tag, "HEAD")) return ReadHeader;
  if (TagIs(tag, "SUBM")) return ReadSubmitter;
  return nullptr;
}

RecordChoice ChooseInPass1(std::string_view tag) {
  return Pass1Reader(tag) ? RecordChoice::kRead : RecordChoice::kSkip;
}

void RunPass1(RunFiles& files) {
  LogText("");
  LogText("Startar pass 1");
  files.input.Open(files.input_name);
  // Pass 2 goes on in the set that pass 1 ended with, like any header's choice.
  if (files.input.has_byte_order_mark()) NoteByteOrderMark();
  StartPass("Pass1", QuietRunUse::kKeep);
  ReadGedLine();
  while (!AtEndOfInput()) {
    if (const RecordReader read = Pass1Reader(GedLine().tag)) {
      read();
    } else {
      SkipRecords(ChooseInPass1, {});
    }
  }
  LogText("Pass 1 klart");
}

RecordReader Pass2Reader(std::string_view tag) {
  if (TagIs(tag, "INDI")) return ExtractPerson;
  if (TagIs(tag, "FAM")) return ExtractFamily;
  return nullptr;
}

RecordChoice ChooseInPass2(std::string_view tag) {
  if (Pass2Reader(tag)) return RecordChoice::kRead;
  const bool silent =
      TagIs(tag, "HEAD") || TagIs(tag, "SUBM") || TagIs(tag, "SOUR") || TagIs(tag, "TITL");
  return silent ? RecordChoice::kSkip : RecordChoice::kSkipLogged;
}

void RunPass2(RunFiles& files) {
  LogText("");
  LogText("Startar pass 2");
  StartPass("Pass2", QuietRunUse::kTake);
  files.input.Open(files.input_name);
  StartExtraction(files.extract, files.member_number);
  // The end of the input reads as a level-0 line, so this ends on any input.
  do {
    ReadGedLine();
    if (GedLine().level != 0) LogLine(kLeadingLineSkipped);
  } while (GedLine().level != 0);
  while (!AtEndOfInput()) {
    if (const RecordReader read = Pass2Reader(GedLine().tag)) {
      read();
    } else {
      SkipRecords(ChooseInPass2, kUnknownRecord);
    }
  }
  LogText("Pass 2 klart");
}

void RunPasses(RunFiles& files) {
  SetInputSize(MeasureInput(files.input_name));
  ClearWindow();
  // Without the large buffer the input is read through the file's own small one; the user has
  // seen the memory report by then.
  void* buffer = nullptr;
  AllocateChecked(buffer, kInputBufferBytes, false);
  files.input.SetBuffer(static_cast<uint8_t*>(buffer), buffer ? kInputBufferBytes : 0);
  files.input.Open(files.input_name);
  SetInputFile(&files.input);
  CreateRunLog();
  LogText("");

  RunPass1(files);
  RunPass2(files);

  files.input.Close();
  SetInputFile(nullptr);
  files.input.SetBuffer(nullptr, 0);
  FreeAndClear(buffer, kInputBufferBytes);
  CloseRunLog();
  files.extract.Close();

  GoToXY(1, kClosingRow);
  ClearToEndOfLine();
  ConsoleWriteLine("Klart!");
  ConsoleWriteLine();
}

void WriteSummary() {
  ConsoleWriteLine(IntToStr(PersonsRead()) + " personer och " + IntToStr(FamiliesRead()) +
                   " giften l\x84sta, " + IntToStr(LinesWritten()) +
                   " rader skrivna till utfilen.");
  ConsoleWriteLine("Inspektera GED.LOG.");
  ConsoleWriteLine();
}

}  // namespace

int RunMorax(int argc, char** argv, uint32_t heap_bytes) {
  // Every module back to the program's start, in the order they are built on each other, so
  // that one process can run many conversions.
  HeapStart(heap_bytes);
  MemoryReserveStart();
  LowMemoryHandlerReset();
  ScreenStart();
  ConsoleReset();
  KeyReaderReset();
  ResetAccessClock();
  ResetStoreRegistry();
  PageCacheReset();
  GedLineReset();
  CharSetReset();
  SetSwapPath("");
  // GED.LOG says why a run ended early, from the moment the log exists.
  InstallStopNoteHook(LogStopReason);

  if (argc < 4) {
    WriteUsage();
    WriteBanner();
    return EndRun(kExitUsage);
  }

  RunFiles files;
  files.input_name = argv[1];
  files.extract_name = argv[2];
  if (files.input_name.empty() || !ProgramFile::CanOpenForReading(files.input_name)) {
    ConsoleWriteLine("Infilen saknas");
    return EndRun(kExitUsage);
  }
  // Reading one of the program's own output files would replace the input before it is read.
  if (IsFixedFile(files.input_name)) RefuseOpening(files.input_name);
  if (ProgramFile::SameFile(files.extract_name, files.input_name) ||
      IsFixedFile(files.extract_name) || !files.extract.TryCreate(files.extract_name)) {
    ConsoleWriteLine("Kan ej skapa utfilen");
    return EndRun(kExitUsage);
  }
  files.member_number = std::string_view(argv[3]).substr(0, kMaxMemberNumberBytes);

  HideCursor();
  InstallLowMemoryHandler(LowMemoryHandler);
  InstallInternalErrorReport(ReportInternalError);
  ConsoleStart();
  InitBlockBitmap();
  ActiveAttributes() = UseColour() ? ColourAttributes : MonoAttributes;
  CreateIndexes();

  RunPasses(files);

  WriteSummary();
  DeleteSwapFile();
  RestoreNormalCursor();
  WriteBanner();
  return EndRun(0);
}

}  // namespace morax
