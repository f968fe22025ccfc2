// Stand-ins for replacements that are not written yet: each hands its call
// to the run-time's routine learnt at start-up, so the operation behaves as
// the run-time's own. A stand-in is removed when its replacement arrives.
#include "longname/layer.h"
#include "longname/replacements.h"

namespace longname {

void BindTextName(TextFileRecord& record, const void* name, NameForm form) {
  RedirectTable.bind_text_name(record, name, form);
}

void CloseFile(FileRecord& record) { RedirectTable.close_file(record); }

uint16_t ArgCount() { return RedirectTable.arg_count(); }

CountedString ArgString(uint16_t index) { return RedirectTable.arg_string(index); }

CountedString SearchPath(const CountedString& name, const CountedString& dir_list) {
  return RedirectTable.search_path(name, dir_list);
}

}  // namespace longname
