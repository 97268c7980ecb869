// The header and submitter records of pass 1: echoed to GED.LOG, and the header's CHAR line
// decides the input's character set.
#ifndef MORAX_CONVERSION_HEADER_H_
#define MORAX_CONVERSION_HEADER_H_

namespace morax {

void ReadHeader();
void ReadSubmitter();

}  // namespace morax

#endif  // MORAX_CONVERSION_HEADER_H_
