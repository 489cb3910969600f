// Fuzz target: the version list of the program update (newvers.txt).
// Checked: a found entry's new version lies in 0..255, its date is a
// calendar date when it has one, and its notes lie inside the text.
#include "FuzzSupport.h"

#include "online/ServiceReplies.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const char* text = reinterpret_cast<const char*>(data);
    for (uint32_t own : {PackProgramVersion(22, 0, 0), PackProgramVersion(1, 2, 3)}) {
        ProgramUpdateEntry entry;
        if (!FindProgramUpdateEntry(text, size, own, &entry)) continue;
        FUZZ_CHECK(entry.newMajor >= 0 && entry.newMajor <= 255 && entry.newMinor >= 0 && entry.newMinor <= 255 &&
                   entry.newBuild >= 0 && entry.newBuild <= 255);
        FUZZ_CHECK(!entry.hasDate || IsCalendarDate(entry.date));
        FUZZ_CHECK(entry.notesOffset <= size && entry.notesLength <= size - entry.notesOffset);
    }
    return 0;
}
