#include "store/memory_reserve.h"

#include <gtest/gtest.h>

#include <vector>

#include "screen/screen_start.h"
#include "store/heap.h"

namespace morax {
namespace {

class MemoryReserveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    MemoryReserveStart();
    ScreenStartDetached();
  }
};

// A request fits only when the largest block also holds the 580 bytes of the reserve.
TEST_F(MemoryReserveTest, CheckKeepsTheReserveFree) {
  struct Case {
    uint32_t arena;
    uint16_t size;
    bool fits;
  };
  const Case cases[] = {
      {2640, 2060, true},   // exactly size + 580
      {2640, 2061, false},  // one byte short
      {2624, 2048, false},  // the request alone would fit
      {6400 + 592, 6400, true},
      {6400 + 576, 6400, false},
      {592, 12, true},
  };
  for (const Case& c : cases) {
    HeapStart(c.arena);
    EXPECT_EQ(CheckMemory(c.size, true), c.fits) << c.arena << " " << c.size;
    void* p = nullptr;
    EXPECT_EQ(AllocateChecked(p, c.size, false), c.fits);
    EXPECT_EQ(p != nullptr, c.fits);
  }
}

TEST_F(MemoryReserveTest, TheReserveCanBeLoweredForAReport) {
  HeapStart(2048);
  EXPECT_FALSE(CheckMemory(2048, false));
  SetMemoryReserve(0);
  EXPECT_TRUE(CheckMemory(2048, false));
  EXPECT_EQ(MemoryReserve(), 0);
  MemoryReserveStart();
  EXPECT_EQ(MemoryReserve(), 580);
}

// The handler is asked again and again, with the request's figures, until memory suffices.
struct HookLog {
  std::vector<void*> held;  // blocks the hook gives back one per call
  int calls = 0;
  bool last_stop = false;
  bool last_report = false;
  uint16_t last_size = 0;
};
HookLog* hook_log = nullptr;

bool ReleasingHook(bool stop, bool report, uint16_t size) {
  ++hook_log->calls;
  hook_log->last_stop = stop;
  hook_log->last_report = report;
  hook_log->last_size = size;
  if (hook_log->held.empty()) return false;
  HeapRelease(hook_log->held.back(), 1024);
  hook_log->held.pop_back();
  return true;
}

TEST_F(MemoryReserveTest, CheckRetriesWhileTheHandlerFreesMemory) {
  HookLog log;
  hook_log = &log;
  HeapStart(8 * 1024);
  for (int i = 0; i < 8; ++i) log.held.push_back(HeapAllocate(1024));
  InstallLowMemoryHandler(ReleasingHook);
  // 2048 + 580 needs three neighbouring blocks of 1024: the three released last.
  EXPECT_TRUE(CheckMemory(2048, true));
  EXPECT_EQ(log.calls, 3);
  EXPECT_TRUE(log.last_stop);
  EXPECT_TRUE(log.last_report);
  EXPECT_EQ(log.last_size, 2048);
  // Asking for more than there can be ends when the handler has nothing left.
  log.calls = 0;
  EXPECT_FALSE(CheckMemory(60000, false));
  EXPECT_EQ(log.calls, 6);
  EXPECT_FALSE(log.last_stop);
  hook_log = nullptr;
}

TEST_F(MemoryReserveTest, DefaultHandlerRefusesAtOnce) {
  EXPECT_FALSE(DefaultLowMemoryHandler(true, true, 1));
  HeapStart(1024);
  void* p = reinterpret_cast<void*>(1);
  EXPECT_FALSE(AllocateChecked(p, 1024, true));
  EXPECT_EQ(p, nullptr);
}

TEST_F(MemoryReserveTest, FreeAndClearReleasesOnceAndClears) {
  HeapStart(4096);
  void* p = nullptr;
  ASSERT_TRUE(AllocateChecked(p, 1000, true));
  const uint32_t taken = TotalFree();
  FreeAndClear(p, 1000);
  EXPECT_EQ(p, nullptr);
  EXPECT_EQ(TotalFree(), 4096u);
  EXPECT_GT(TotalFree(), taken);
  FreeAndClear(p, 1000);
  EXPECT_EQ(TotalFree(), 4096u);
}

TEST_F(MemoryReserveTest, AllocateOrStopEndsTheProgramOnRefusal) {
  HeapStart(4096);
  void* p = nullptr;
  AllocateOrStop(p, 1000);
  EXPECT_NE(p, nullptr);
  EXPECT_EXIT(AllocateOrStop(p, 4000), ::testing::ExitedWithCode(3), "");
}

}  // namespace
}  // namespace morax
