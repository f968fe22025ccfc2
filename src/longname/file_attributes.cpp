#include "longname/layer.h"
#include "longname/replacements.h"

namespace longname {

void GetAttributes(FileRecord& record, uint16_t& attributes) {
  RedirectTable.get_attributes(record, attributes);
}
void SetAttributes(FileRecord& record, uint16_t attributes) {
  RedirectTable.set_attributes(record, attributes);
}
void GetFileTime(FileRecord& record, uint32_t& time) { RedirectTable.get_file_time(record, time); }
void SetFileTime(FileRecord& record, uint32_t time) { RedirectTable.set_file_time(record, time); }

}  // namespace longname
