/*
 * Passes erasing and renaming straight to RedirectTable, with the caller's record and no checks.
 */
#include "longname/layer.h"
#include "longname/replacements.h"

namespace longname {

void EraseFile(FileRecord& record) { RedirectTable.erase_file(record); }
void RenameFile(FileRecord& record, const CountedString& new_name) {
  RedirectTable.rename_file(record, new_name);
}

}  // namespace longname
