// Inserts and then finds 100,000 person-shaped entries (an 11-byte key field and a surname,
// stored with their own length) in random key order, once in the program's heap and once in a
// heap large enough that nothing is ever swapped, and prints the cost per operation, the swap
// traffic and the ratio between the two runs.
//   store_bench [entries]
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "conversion/low_memory.h"
#include "memory/heap.h"
#include "memory/memory_reserve.h"
#include "screen/screen_start.h"
#include "store/block_bitmap.h"
#include "store/keyed_store.h"
#include "store/page_cache.h"
#include "store/store_page.h"
#include "store/swap_file.h"

namespace {

using morax::StorePage;

// Offset of the surname's own length byte: the key takes bytes 0 to 10, and the surname's
// characters start at byte 12, which leaves room for 80 of them within the 92 bytes of an entry.
constexpr int kKeyField = 11;
constexpr int kEntryBytes = 92;

// The key field is a length byte and up to 10 characters, compared bytewise.
int16_t CompareKeyFields(const void* a, const void* b) {
  const auto* x = static_cast<const uint8_t*>(a);
  const auto* y = static_cast<const uint8_t*>(b);
  const int n = std::min(x[0], y[0]);
  // memcmp orders bytes as unsigned values, so keys sort as text and not by number: "I10" comes
  // before "I9". When the shared bytes are equal the shorter key is the smaller, as "I1" before
  // "I10".
  const int c = std::memcmp(x + 1, y + 1, static_cast<size_t>(n));
  if (c != 0) return c < 0 ? -1 : 1;
  if (x[0] == y[0]) return 0;
  return x[0] < y[0] ? -1 : 1;
}

// Supplies the ordering for the store's pages. The same comparison must serve inserts and lookups,
// or an entry would be sought in another place than it was put.
class PersonShapedPage : public morax::VariablePage {
 public:
  PersonShapedPage() : VariablePage(167, 1696) {}
  int16_t Compare(const void* a, const void* b) override { return CompareKeyFields(a, b); }
};

StorePage* NewPersonShapedPage() { return morax::MakeStorePage<PersonShapedPage>(); }

struct Person {
  uint8_t bytes[kEntryBytes];
  uint16_t length;
};

std::vector<Person> MakePeople(int n) {
  // Literals are split after a hex escape because the escape takes in every hex digit that
  // follows: unsplit, the "be" of "berg" would become part of it.
  static const char* const kSurnames[] = {
      "Andersson", "Johansson", "Karlsson", "Nilsson", "Eriksson", "Larsson", "Olsson",
      "Persson", "Svensson", "Gustafsson", "Pettersson", "Jonsson", "Jansson", "Hansson",
      "Bengtsson", "J\x94" "nsson", "Lindberg", "Jakobsson", "Magnusson", "Lindstr\x94" "m", "Berg",
      "\x8e" "ng", "Holm", "Sj\x94" "berg von Wachenfeldt"};
  // The seed is fixed, so repeated runs of the same build with the same count measure the same
  // keys, surnames and order.
  std::mt19937 random(4711);
  std::vector<int> ids(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) ids[static_cast<size_t>(i)] = i + 1;
  // The numbers 1 to n occur once each, so no key is inserted twice; only their order is random.
  std::shuffle(ids.begin(), ids.end(), random);
  std::vector<Person> people(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    Person& person = people[static_cast<size_t>(i)];
    // The unused end of the key field counts towards the entry's length, so it is stored and
    // compared too and must hold defined bytes.
    std::memset(person.bytes, 0, sizeof(person.bytes));
    std::string key = "I";
    key += std::to_string(ids[static_cast<size_t>(i)]);
    person.bytes[0] = static_cast<uint8_t>(key.size());
    std::memcpy(person.bytes + 1, key.data(), key.size());
    const char* surname = kSurnames[random() % std::size(kSurnames)];
    const size_t len = std::strlen(surname);
    person.bytes[kKeyField] = static_cast<uint8_t>(len);
    std::memcpy(person.bytes + kKeyField + 1, surname, len);
    // Key "I42" with surname "Berg" gives 11 + 1 + 4 = 16 bytes; the key field counts in full
    // however short the key is.
    person.length = static_cast<uint16_t>(kKeyField + 1 + len);
  }
  return people;
}

struct Figures {
  double insert_us = 0;
  double find_us = 0;
  int64_t pages_written = 0;
  int64_t pages_read = 0;
  int64_t records_written = 0;
  long max_rss_kib = 0;
};

double MicrosecondsPer(std::chrono::steady_clock::duration d, size_t n) {
  return std::chrono::duration<double, std::micro>(d).count() / static_cast<double>(n);
}

// A high-water mark for the whole process: it never falls, so a later figure includes every
// earlier peak.
long MaxRssKib() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// The heap, page cache and store registry outlive a call, so they are started anew before the
// store is made. The reserve comes out of the heap and has to follow HeapStart.
Figures Run(uint32_t heap_bytes, const std::vector<Person>& people) {
  morax::ResetStoreRegistry();
  morax::PageCacheReset();
  morax::HeapStart(heap_bytes);
  morax::MemoryReserveStart();
  morax::InstallLowMemoryHandler(morax::LowMemoryHandler);
  morax::InitBlockBitmap();
  morax::ResetAccessClock();
  morax::SetSwapPath("");

  Figures figures;
  {
    // The inner block destroys the store before the swap counts are read and the swap file is
    // deleted.
    morax::VariableStore store(kEntryBytes, NewPersonShapedPage, kKeyField);
    const auto start = std::chrono::steady_clock::now();
    for (const Person& person : people) store.StoreInsert(person.bytes, person.length);
    const auto inserted = std::chrono::steady_clock::now();
    uint8_t found[kEntryBytes];
    size_t misses = 0;
    // Lookups follow insertion order, which is random by key. Misses are only counted here, so no
    // printing falls within the timing, though the byte comparison does.
    for (const Person& person : people) {
      if (!store.StoreFind(person.bytes, found, sizeof found) ||
          std::memcmp(found, person.bytes, person.length) != 0) {
        ++misses;
      }
    }
    const auto done = std::chrono::steady_clock::now();
    if (misses != 0) {
      std::fprintf(stderr, "store_bench: %zu entries not found as inserted\n", misses);
      std::exit(1);
    }
    figures.insert_us = MicrosecondsPer(inserted - start, people.size());
    figures.find_us = MicrosecondsPer(done - inserted, people.size());
  }
  const morax::SwapFileCounts& counts = morax::SwapCounts();
  figures.pages_written = counts.pages_written;
  figures.pages_read = counts.pages_read;
  figures.records_written = counts.records_written;
  morax::DeleteSwapFile();
  figures.max_rss_kib = MaxRssKib();
  return figures;
}

void Print(const char* name, uint32_t heap_bytes, const Figures& f) {
  std::printf("%-8s heap %6u KiB  insert %7.2f us/op  find %7.2f us/op  "
              "pages written %8lld (records %8lld)  pages read %9lld  max RSS %ld KiB\n",
              name, heap_bytes / 1024, f.insert_us, f.find_us,
              static_cast<long long>(f.pages_written), static_cast<long long>(f.records_written),
              static_cast<long long>(f.pages_read), f.max_rss_kib);
}

}  // namespace

int main(int argc, char** argv) {
  // atoi gives 0 for text that is no number, so the check below refuses that as well as zero and
  // negative counts.
  const int n = argc > 1 ? std::atoi(argv[1]) : 100000;
  if (n <= 0) {
    std::fprintf(stderr, "usage: store_bench [entries]\n");
    return 2;
  }
  // The swap file goes to the current directory; keep it out of the caller's.
  const std::filesystem::path scratch =
      std::filesystem::temp_directory_path() / ("store_bench_" + std::to_string(getpid()));
  std::filesystem::create_directories(scratch);
  std::filesystem::current_path(scratch);
  morax::ScreenStartDetached();

  const std::vector<Person> people = MakePeople(n);
  // The longest surname has 23 characters, so an entry takes at most 35 bytes, and the default
  // 100,000 entries about 3.5 million bytes before page overhead, against 67,108,864 here.
  constexpr uint32_t kLargeHeap = 64u * 1024 * 1024;
  std::printf("%d person-shaped entries in random key order; max RSS with the entries made: "
              "%ld KiB\n",
              n, MaxRssKib());
  // The program's heap first, so that its peak memory is not the large heap's.
  const Figures program = Run(morax::kDefaultHeapBytes, people);
  Print("program", morax::kDefaultHeapBytes, program);
  const Figures large = Run(kLargeHeap, people);
  Print("no swap", kLargeHeap, large);
  // Above 1 the program's heap is the slower: 12 us against 4 us prints 3.00.
  std::printf("ratio program/no swap: insert %.2f  find %.2f\n", program.insert_us / large.insert_us,
              program.find_us / large.find_us);

  // Step out of the scratch directory first, so that the process is not left standing in a removed
  // one.
  std::filesystem::current_path(scratch.parent_path());
  std::filesystem::remove_all(scratch);
  return 0;
}
