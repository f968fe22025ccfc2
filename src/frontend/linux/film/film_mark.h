// How an earlier film of tickwave's is known: the file parses as the
// container its writer makes and carries the mark (kFilmMark) as the
// value of the container's encoder tag, the one place the writer puts it:
// - MP4: ftyp, then moov, whose udta/meta/ilst/"\251too"/data holds it
//   (a file of the ftyp box alone is a film cut short before its index);
// - WebM: the EBML header of DocType "webm", then in its Segment, before
//   the first Cluster, a global Tag whose SimpleTag ENCODER holds it;
// - GIF: the GIF89a header (signature, screen descriptor, its global
//   palette), then at once a comment extension of the mark alone, in one
//   sub-block (the container is ours, FFmpeg's muxer writes no comment).
// Text that merely mentions the mark (a title, a comment, the frames) is
// not it, and FFmpeg writes its own encoder tag into every file it makes,
// so a film it cut or re-muxed from ours is not taken for ours.
#pragma once

#include <string>

namespace host {

// `head`: the file's first bytes (the whole header must be in them).
bool Mp4HasFilmMark(const std::string& head);
bool WebmHasFilmMark(const std::string& head);
bool GifHasFilmMark(const std::string& head);

// Any of them: for a regular file open for reading, its offset left as it is.
bool HasFilmMark(int fd);

}  // namespace host
