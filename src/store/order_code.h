// A key's place in a page kind's order as two numbers compared in turn, for a store whose
// searches compare one key with many: the key is coded once, and each probe then compares
// two numbers where the page kind's Compare would read and decode both sides.
#ifndef MORAX_STORE_ORDER_CODE_H_
#define MORAX_STORE_ORDER_CODE_H_

#include <cstdint>

namespace morax {

struct OrderCode {
  uint64_t high;
  uint64_t low;
};

// -1, 0 or +1, as the codes order.
inline int16_t CompareCodes(const OrderCode& a, const OrderCode& b) {
  if (a.high != b.high) return a.high < b.high ? -1 : 1;
  if (a.low != b.low) return a.low < b.low ? -1 : 1;
  return 0;
}

// The code of an entry or of a key to search by. A store given one relies on it: for any two
// entries a and b, CompareCodes(coder(a), coder(b)) is the page kind's Compare(a, b), and it
// reads no more of an entry than that Compare does.
using OrderCoder = OrderCode (*)(const void* entry);

}  // namespace morax

#endif  // MORAX_STORE_ORDER_CODE_H_
