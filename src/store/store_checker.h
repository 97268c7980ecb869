// The store checker: the rules the keyed stores, the page cache and the block bitmap keep
// between two operations, checked over every store of the registry. The tests and the
// keyed-store fuzzer call it after every operation; the program never does, so it is not part
// of the program's build.
#ifndef MORAX_STORE_STORE_CHECKER_H_
#define MORAX_STORE_STORE_CHECKER_H_

#include <string>

namespace morax {

// The first broken rule, or "" when all hold:
//   - a node holds 1 to 49 references, its cursor in 0..49, its Total their entry counts'
//     sum, and a store's Count its nodes' Totals' sum;
//   - a reference has a block of the bitmap that no other reference has, at least one entry,
//     and, while its page is present, the page's Count and sound counts; a pinned page is
//     present; the first and last entry its store keeps are the page's own (zero-padded),
//     or none are kept because one is longer than the store's entry length;
//   - a store's list of its nodes' first blocks, while it is made, is theirs, and so are
//     the ordinal ends and finger codes it holds as known and its list of every page's first
//     code while it holds it as current;
//   - the bitmap holds exactly the blocks of the references;
//   - the swap order has one entry for each present page, none above its page's stamp.
// Reads no page back, so it changes nothing, swap counts included.
std::string BrokenStoreRule();
// The first page out in the swap file whose record does not pass its check, has counts out
// of its bounds, holds another entry count than its reference or other first and last entries
// than its store keeps, or "". Reads every such record (without counting it).
std::string BrokenSwapRecord();

}  // namespace morax

#endif  // MORAX_STORE_STORE_CHECKER_H_
