// Pass 2: every dated event of a person or a couple found in the indexes becomes one extract
// line per known surname: surname, 0x04, place, 0x04, year, 0x04, member number, CR LF.
#ifndef MORAX_CONVERSION_EXTRACTION_H_
#define MORAX_CONVERSION_EXTRACTION_H_

#include <string>
#include <string_view>

namespace morax {

class ProgramFile;

// REQUIRES: extract_file open for writing for the whole of pass 2.
void StartExtraction(ProgramFile& extract_file, std::string_view member_number);

void ExtractPerson();
void ExtractFamily();

}  // namespace morax

#endif  // MORAX_CONVERSION_EXTRACTION_H_
