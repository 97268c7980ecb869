// The whole conversion of one input, in process: the bytes become in.ged in a scratch current
// directory and RunMorax converts them to ut.txt. Whatever the input, the run must end
// normally (status 0: problems in the input are logged, never fatal), leave the input as it
// was and delete the swap file, and its outputs must keep their forms: every extract line
// has four fields (surname, place, a four-digit year, the member number) and ends in CR LF,
// their number is the count the summary reports, and GED.LOG has its pass markers in order.
// The heap is small, so longer inputs run the stores through the swap file; the same input
// converted again in a heap that never runs short (the run checks that it did not swap) must
// give the same extract and log byte for byte.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>

#include "conversion/indexes.h"
#include "conversion/run_sequence.h"
#include "fuzz_scratch.h"
#include "memory/heap.h"
#include "store/keyed_store.h"
#include "store/page_cache.h"
#include "store/swap_file.h"

namespace {

using morax::fuzz::Fail;

// Room for the read buffer, the memory reserve and two or three pages: some fifty persons
// with long surnames already swap, so inputs of a few KiB (fuzz/run gives at most 8 KiB)
// reach the swap file.
constexpr uint32_t kHeapBytes = 16 * 1024;

// A heap the input cannot fill: the indexes hold less than twice the input's bytes, their
// pages are at least half full. Far smaller than a fixed large heap, which every run would
// have to map and poison anew.
uint32_t RoomyHeapBytes(size_t input_bytes) {
  constexpr uint32_t kFixedNeeds = 64 * 1024;  // read buffer, reserve, nodes, screen window
  return kFixedNeeds + static_cast<uint32_t>(16 * input_bytes);
}
constexpr char kMember[] = "4711";
constexpr std::string_view kLineEnd = "\r\n";
constexpr char kFieldSeparator = '\x04';

void CheckExtract(std::string_view extract) {
  int32_t lines = 0;
  while (!extract.empty()) {
    const size_t end = extract.find(kLineEnd);
    if (end == std::string_view::npos) Fail("an extract line without CR LF");
    std::string_view line = extract.substr(0, end);
    extract.remove_prefix(end + kLineEnd.size());
    std::string_view fields[4];
    for (int i = 0; i < 3; ++i) {
      const size_t separator = line.find(kFieldSeparator);
      if (separator == std::string_view::npos) Fail("an extract line with fewer than four fields");
      fields[i] = line.substr(0, separator);
      line.remove_prefix(separator + 1);
    }
    fields[3] = line;
    if (line.find(kFieldSeparator) != std::string_view::npos || line.find('\r') != line.npos ||
        line.find('\n') != line.npos) {
      Fail("an extract line with more than four fields");
    }
    for (std::string_view field : {fields[0], fields[1]}) {
      if (field.find('\r') != field.npos || field.find('\n') != field.npos) {
        Fail("a line end inside an extract field");
      }
    }
    if (fields[2].size() != 4 || fields[2].find_first_not_of("0123456789") != fields[2].npos) {
      Fail("an extract year that is not four digits");
    }
    if (fields[3] != kMember) Fail("an extract line without the member number");
    ++lines;
  }
  if (lines != morax::LinesWritten()) Fail("the extract holds another number of lines");
}

void CheckLog(std::string_view log) {
  constexpr std::string_view kStart = "\r\n\r\nStartar pass 1\r\n";
  constexpr std::string_view kMiddle = "Pass 1 klart\r\n\r\nStartar pass 2\r\n";
  constexpr std::string_view kEnd = "Pass 2 klart\r\n";
  if (log.substr(0, kStart.size()) != kStart) Fail("GED.LOG does not begin with pass 1");
  if (log.size() < kEnd.size() || log.substr(log.size() - kEnd.size()) != kEnd) {
    Fail("GED.LOG does not end with the end of pass 2");
  }
  if (log.find(kMiddle) == std::string_view::npos) Fail("GED.LOG lacks the change of passes");
}

struct Outputs {
  std::string extract;
  std::string log;
};

Outputs Convert(std::string_view input, uint32_t heap_bytes) {
  char program[] = "morax";
  char input_name[] = "in.ged";
  char extract_name[] = "ut.txt";
  char member[sizeof kMember];
  std::copy(std::begin(kMember), std::end(kMember), member);
  char* argv[] = {program, input_name, extract_name, member, nullptr};
  const int status = morax::RunMorax(4, argv, heap_bytes);

  if (status != 0) Fail("the conversion ended with status " + std::to_string(status));
  if (morax::fuzz::ReadWholeFile("in.ged") != input) Fail("the input was changed");
  if (morax::fuzz::FileExists("KVSWAP.TMP")) Fail("the swap file was left behind");
  Outputs outputs{morax::fuzz::ReadWholeFile("ut.txt"), morax::fuzz::ReadWholeFile("GED.LOG")};
  CheckExtract(outputs.extract);
  CheckLog(outputs.log);
  return outputs;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  morax::fuzz::EnterScratchDirectory();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const morax::fuzz::InputScope scope;
  const std::string_view input = morax::fuzz::AsText(data, size);
  morax::fuzz::WriteWholeFile("in.ged", input);
  const Outputs small = Convert(input, kHeapBytes);
  const Outputs roomy = Convert(input, RoomyHeapBytes(size));
  const morax::SwapFileCounts& swaps = morax::SwapCounts();
  if (swaps.pages_written != 0 || swaps.pages_read != 0) {
    Fail("the roomy heap ran short: the runs compared would both swap");
  }
  if (small.extract != roomy.extract) Fail("swapping changes the extract");
  if (small.log != roomy.log) Fail("swapping changes GED.LOG");
  // What the input allocated goes with it (the indexes' nodes, the heap's bookkeeping):
  // libFuzzer runs an input again, with a leak check, whenever it leaves more allocated than
  // it found.
  morax::ResetStoreRegistry();
  morax::PageCacheReset();
  morax::DropIndexes();
  morax::HeapStart(0);
  return 0;
}
