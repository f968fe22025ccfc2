/*
 * Binding, opening and creating files go to the routines saved in RedirectTable, since a patched
 * RuntimeTable would lead straight back here without end.
 */
#include "longname/layer.h"
#include "longname/replacements.h"

namespace longname {

void BindFileName(FileRecord& record, const void* name, NameForm form) {
  RedirectTable.bind_file_name(record, name, form);
}
void OpenFile(FileRecord& record, uint16_t record_size) {
  RedirectTable.open_file(record, record_size);
}
void CreateFile(FileRecord& record, uint16_t record_size) {
  RedirectTable.create_file(record, record_size);
}

}  // namespace longname
