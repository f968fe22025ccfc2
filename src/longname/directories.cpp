/*
 * Passes the making, removing, changing and querying of directories straight to the matching
 * RedirectTable entries, with no error handling of its own.
 */
#include "longname/layer.h"
#include "longname/replacements.h"

namespace longname {

void MakeDir(const CountedString& name) { RedirectTable.make_dir(name); }
void RemoveDir(const CountedString& name) { RedirectTable.remove_dir(name); }
void ChangeDir(const CountedString& name) { RedirectTable.change_dir(name); }
void GetCurrentDir(uint8_t drive, CountedString& result, uint16_t capacity) {
  RedirectTable.get_current_dir(drive, result, capacity);
}

}  // namespace longname
